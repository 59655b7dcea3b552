// The page: pictures decoded by the browser, fitted into a frame, converted by
// the library and drawn back from the converted frame itself at the screen's
// aspect, with an OSD overlay mixed in at its place.
import { createNuvUtils, drawOsdOver, frameToRGBA, NuvUtilsError, readOsd } from './lib/index.js';
import {
  blendLevelForAlpha, displayWidth, FRAME_WIDTH, frameHeightOf, placePicture, SAFE_AREAS, safeAreaMargin,
} from './geometry.js';

const OSD_COLORS = 16;
const $ = (id) => document.getElementById(id);
const screen = $('screen');

const state = {
  pictures: [],      // { name, bitmap }
  frame: null,       // the converted frame of the chosen picture
  frameName: '',
  overlay: null,     // { name, source: bytes of a bitmap or null, osd, picture }
  drawn: 0,
};
let nuv = null;

function say(text, isError = false) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('error', isError);
}

function describe(error) {
  if (error instanceof NuvUtilsError) {
    return error.text ? `${error.text.trim()} (status ${error.status})` : `failed with status ${error.status}`;
  }
  return error.message;
}

function checked(name) {
  return document.querySelector(`input[name="${name}"]:checked`).value;
}

function settings() {
  return {
    video: checked('video'),
    aspect: checked('aspect'),
    fit: $('fit').value,
    bars: $('bars').value,
    antiFlicker: $('anti-flicker').checked,
    safeAreas: $('safe-areas').checked,
  };
}

function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function canvas2d(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas.getContext('2d', { willReadFrequently: true });
}

function decode(file) {
  return createImageBitmap(file, { imageOrientation: 'from-image', premultiplyAlpha: 'none' });
}

// The frame's picture before conversion: bars, and the picture resized and
// cropped into its place (a picture of the frame's size is taken as it is).
function composeFrame(bitmap, s) {
  const height = frameHeightOf(s.video);
  const context = canvas2d(FRAME_WIDTH, height);
  context.fillStyle = s.bars;
  context.fillRect(0, 0, FRAME_WIDTH, height);
  const place = placePicture(bitmap.width, bitmap.height, height, s.aspect, s.fit);
  const xScale = bitmap.width / place.scaledWidth;
  const yScale = bitmap.height / place.scaledHeight;
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, place.cropX * xScale, place.cropY * yScale, place.shownWidth * xScale,
    place.shownHeight * yScale, place.left, place.top, place.shownWidth, place.shownHeight);
  return context.getImageData(0, 0, FRAME_WIDTH, height).data;
}

function convert() {
  const index = $('picture-list').selectedIndex;
  state.frame = null;
  if (nuv === null || index < 0) {
    draw();
    return;
  }
  const { name, bitmap } = state.pictures[index];
  const s = settings();
  try {
    const started = performance.now();
    state.frame = nuv.stillFromRGBA(composeFrame(bitmap, s), FRAME_WIDTH, frameHeightOf(s.video),
      { video: s.video, antiFlicker: s.antiFlicker });
    state.frameName = `${baseName(name)}.ybr`;
    say(`${name}: ${bitmap.width} x ${bitmap.height}, converted in ${Math.round(performance.now() - started)} ms`);
  } catch (error) {
    say(`${name}: ${describe(error)}`, true);
  }
  draw();
}

// The screen: the converted frame read back, the overlay mixed in, the
// stored columns spread over the aspect's width, the safe areas on top.
function draw() {
  const s = settings();
  const height = frameHeightOf(s.video);
  const width = displayWidth(height, s.aspect);
  screen.width = width;
  screen.height = height;
  const context = screen.getContext('2d');
  context.fillStyle = '#000';
  context.fillRect(0, 0, width, height);
  $('download-frame').disabled = state.frame === null;
  $('download-overlay').disabled = state.overlay === null;
  $('overlay-clear').disabled = state.overlay === null;
  if (state.frame !== null) {
    const shown = frameToRGBA(state.frame);
    if (state.overlay !== null) {
      const x = Number($('overlay-x').value);
      const y = Number($('overlay-y').value);
      try {
        drawOsdOver(shown, state.overlay.picture, x, y);
      } catch (error) {
        say(describe(error), true);
      }
    }
    const stored = canvas2d(shown.width, shown.height);
    stored.putImageData(new ImageData(shown.data, shown.width, shown.height), 0, 0);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(stored.canvas, 0, 0, width, height);
  }
  if (s.safeAreas) {
    context.lineWidth = 1;
    for (const area of SAFE_AREAS) {
      const left = safeAreaMargin(width, area.percent);
      const top = safeAreaMargin(height, area.percent);
      context.strokeStyle = area.color;
      context.strokeRect(left + 0.5, top + 0.5, width - 1 - 2 * left, height - 1 - 2 * top);
    }
  }
  screen.dataset.drawn = String(++state.drawn);
}

async function addPictures(files) {
  const list = $('picture-list');
  for (const file of files) {
    try {
      state.pictures.push({ name: file.name, bitmap: await decode(file) });
      list.add(new Option(file.name));
    } catch {
      say(`${file.name}: this browser cannot decode it as a picture`, true);
    }
  }
  list.disabled = state.pictures.length === 0;
  if (state.pictures.length > 0) {
    list.selectedIndex = state.pictures.length - 1;
    convert();
  }
}

function bitmapLevels() {
  const text = $('levels').value.trim();
  if (text === '') {
    return undefined;
  }
  const levels = text.split(',').map((part) => Number(part.trim()));
  if (levels.length > OSD_COLORS || !levels.every(Number.isInteger)) {
    throw new Error('the blend levels are up to 16 whole numbers, separated by commas');
  }
  return levels;
}

function isFewColorBitmap(bytes) {
  return bytes.length >= 30 && bytes[0] === 0x42 && bytes[1] === 0x4d && (bytes[28] | (bytes[29] << 8)) <= 4;
}

// A picture's colours as palette indices, the picture padded with invisible
// pixels on the right and at the bottom to the sizes an OSD overlay takes (a
// width of a multiple of 16, an even height); a colour's alpha gives its blend
// level, and every invisible pixel is one colour.
function indexColors({ width, height, data }) {
  const paddedWidth = Math.ceil(width / 16) * 16;
  const paddedHeight = Math.ceil(height / 2) * 2;
  const palette = [];
  const levels = [];
  const byKey = new Map();
  const indexOf = (rgb, level) => {
    const key = `${rgb}/${level}`;
    let index = byKey.get(key);
    if (index === undefined) {
      if (palette.length === OSD_COLORS) {
        throw new Error('the picture has more than 16 colours; an OSD overlay has at most 16');
      }
      index = palette.length;
      byKey.set(key, index);
      palette.push(rgb);
      levels.push(level);
    }
    return index;
  };
  const indices = new Uint8Array(paddedWidth * paddedHeight);
  for (let y = 0; y < paddedHeight; ++y) {
    for (let x = 0; x < paddedWidth; ++x) {
      const at = 4 * (y * width + x);
      const level = x < width && y < height ? blendLevelForAlpha(data[at + 3]) : 4;
      indices[y * paddedWidth + x] = indexOf(level === 4 ? [0, 0, 0] : [data[at], data[at + 1], data[at + 2]], level);
    }
  }
  return { width: paddedWidth, height: paddedHeight, indices, palette, levels };
}

async function makeOverlay(name, bytes) {
  if (isFewColorBitmap(bytes)) {
    return { name, source: bytes, osd: nuv.osd(bytes, { levels: bitmapLevels() }) };
  }
  const bitmap = await decode(new Blob([bytes]));
  const context = canvas2d(bitmap.width, bitmap.height);
  context.drawImage(bitmap, 0, 0);
  const { width, height, indices, palette, levels } =
    indexColors(context.getImageData(0, 0, bitmap.width, bitmap.height));
  const padded = width !== bitmap.width || height !== bitmap.height
    ? `, padded from ${bitmap.width} x ${bitmap.height} with invisible pixels` : '';
  return { name, source: null, padded, osd: nuv.osdFromIndexed(indices, width, height, palette, levels) };
}

async function loadOverlay(name, bytes) {
  try {
    const overlay = await makeOverlay(name, bytes);
    overlay.picture = readOsd(overlay.osd);
    state.overlay = overlay;
    say(`${name}: an overlay of ${overlay.picture.width} x ${overlay.picture.height}${overlay.padded ?? ''}, ` +
      `${overlay.osd.length} bytes`);
  } catch (error) {
    say(`${name}: ${describe(error)}`, true);
  }
  draw();
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function wire() {
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    addPictures([...event.dataTransfer.files]);
  });
  $('pictures').addEventListener('change', (event) => {
    addPictures([...event.target.files]);
    event.target.value = '';
  });
  $('picture-list').addEventListener('change', convert);
  for (const input of document.querySelectorAll('input[name="video"], input[name="aspect"]')) {
    input.addEventListener('change', convert);
  }
  for (const id of ['fit', 'bars', 'anti-flicker']) {
    $(id).addEventListener('change', convert);
  }
  for (const id of ['safe-areas', 'overlay-x', 'overlay-y']) {
    $(id).addEventListener('change', draw);
  }
  $('overlay').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) {
      await loadOverlay(`${baseName(file.name)}.osd`, new Uint8Array(await file.arrayBuffer()));
    }
  });
  $('levels').addEventListener('change', () => {
    if (state.overlay?.source) {
      loadOverlay(state.overlay.name, state.overlay.source);
    }
  });
  $('overlay-clear').addEventListener('click', () => {
    state.overlay = null;
    draw();
  });
  // A click on the screen puts the overlay's top-left corner there.
  screen.addEventListener('click', (event) => {
    const bounds = screen.getBoundingClientRect();
    $('overlay-x').value = String(Math.floor((event.clientX - bounds.left) * FRAME_WIDTH / bounds.width));
    $('overlay-y').value = String(Math.floor((event.clientY - bounds.top) * screen.height / bounds.height));
    draw();
  });
  $('download-frame').addEventListener('click', () => download(state.frame, state.frameName));
  $('download-overlay').addEventListener('click', () => download(state.overlay.osd, state.overlay.name));
}

wire();
draw();
try {
  nuv = await createNuvUtils();
  document.documentElement.dataset.ready = 'true';
  say('Ready: drop or pick a picture.');
  convert();
} catch (error) {
  say(`The converter could not start: ${error.message}`, true);
}
