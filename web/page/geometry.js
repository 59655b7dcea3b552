// Where a picture goes in a still frame, and how the screen shows the frame.
// The frame stores 720 columns of non-square pixels; the screen spreads them
// over the width of its aspect:
//   PAL  720 x 576: 768 x 576 square pixels at 4:3, 1024 x 576 at 16:9;
//   NTSC 720 x 480: 640 x 480 at 4:3, 853 x 480 at 16:9.
// A picture has square pixels, except one of exactly the frame's size, which
// is taken as a frame already.

export const FRAME_WIDTH = 720;

export function frameHeightOf(video) {
  return video === 'ntsc' ? 480 : 576;
}

// Width in square pixels of a frame of this height at aspect '4:3' or '16:9'.
export function displayWidth(height, aspect) {
  return aspect === '16:9' ? Math.floor(height * 16 / 9) : Math.floor(height * 4 / 3);
}

// How wide a stored pixel is against its height.
function pixelAspect(height, aspect) {
  const pal = height === 576;
  if (aspect === '16:9') return pal ? 64 / 45 : 32 / 27;
  return pal ? 16 / 15 : 8 / 9;
}

// contain: all of the picture, bars around it; cover: the frame filled, the
// picture's centre kept; stretch: the picture's edges on the frame's. The
// picture is scaled to scaledWidth x scaledHeight stored pixels, of which the
// part from (cropX, cropY), shownWidth x shownHeight, goes to (left, top).
export function placePicture(width, height, frameHeight, aspect, fit) {
  let scaledWidth = FRAME_WIDTH;
  let scaledHeight = frameHeight;
  if (fit !== 'stretch' && !(width === FRAME_WIDTH && height === frameHeight)) {
    const stretch = pixelAspect(frameHeight, aspect);
    const byWidth = FRAME_WIDTH * stretch / width;
    const byHeight = frameHeight / height;
    const contain = fit === 'contain';
    const scale = contain ? Math.min(byWidth, byHeight) : Math.max(byWidth, byHeight);
    // Rounding must neither leave a one-pixel bar in cover nor overflow the frame in contain.
    const stored = (size, side) => Math.max(1, contain ? Math.min(Math.round(size), side) : Math.max(Math.round(size), side));
    scaledWidth = stored(width * scale / stretch, FRAME_WIDTH);
    scaledHeight = stored(height * scale, frameHeight);
  }
  const shownWidth = Math.min(scaledWidth, FRAME_WIDTH);
  const shownHeight = Math.min(scaledHeight, frameHeight);
  return {
    scaledWidth, scaledHeight, shownWidth, shownHeight,
    cropX: Math.floor((scaledWidth - shownWidth) / 2),
    cropY: Math.floor((scaledHeight - shownHeight) / 2),
    left: Math.floor((FRAME_WIDTH - shownWidth) / 2),
    top: Math.floor((frameHeight - shownHeight) / 2),
  };
}

// The action-safe area keeps 90 % of each side, the title-safe 80 %: the
// columns or lines left outside on each side, rounded to the nearest.
export const SAFE_AREAS = [{ percent: 90, color: '#00ffff' }, { percent: 80, color: '#ffff00' }];

export function safeAreaMargin(size, percent) {
  return Math.floor((size * (100 - percent) + 100) / 200);
}

// Blend level 0 (opaque) to 4 (invisible) for an alpha value, to the nearest.
export function blendLevelForAlpha(alpha) {
  return Math.floor(((255 - alpha) * 4 + 127) / 255);
}
