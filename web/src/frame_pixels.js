// The converted files read back into pixels for display: a still frame's tiled
// luma and chroma areas de-tiled and mapped back to RGB, and an OSD buffer's
// two fields re-interlaced and widened back to full width, with each palette
// colour's blend level.

export const FRAME_WIDTH = 720;
export const PAL_FRAME_SIZE = 622080;
export const NTSC_FRAME_SIZE = 518400;

const TILE_BYTES = 64;
const BAND_RECORD_BYTES = 11520;
const OSD_HEADER_BYTES = 20;
const OSD_FIELDS_AT = 84;

// Y0 = 0.299 R + 0.587 G + 0.114 B and the two colour differences, as the
// library converts; its inverse maps them back.
const FORWARD = [[0.299, 0.587, 0.114], [-0.1690, -0.3316, 0.5000], [0.5000, -0.4186, -0.0813]];

function invert(m) {
  const det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
              m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
              m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  const inverse = [[0, 0, 0], [0, 0, 0], [0, 0, 0]];
  for (let r = 0; r < 3; ++r) {
    for (let c = 0; c < 3; ++c) {
      const r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inverse[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
  return inverse;
}

const TO_RGB = invert(FORWARD);
const STILL_BLACK = 16;
const STILL_WHITE = 221;

// Each stored value stands for a range of originals; the middle of the range
// is shown, no colour for neutral chroma, and for the black level the darkest
// luma that keeps the pixel's colour.
const mapping = (() => {
  const stillLow = new Array(256).fill(-1);
  const stillHigh = new Array(256).fill(-1);
  const paletteLow = new Array(64).fill(-1);
  const paletteHigh = new Array(64).fill(-1);
  for (let y0 = 0; y0 < 256; ++y0) {
    const y1 = y0 >= 16 ? y0 - 16 : 0;
    const still = 16 + Math.floor(y1 * 219 / 255);
    const palette = y1 >> 2;
    if (stillLow[still] < 0) stillLow[still] = y0;
    stillHigh[still] = y0;
    if (paletteLow[palette] < 0) paletteLow[palette] = y0;
    paletteHigh[palette] = y0;
  }
  const stillLuma = new Float64Array(256);
  const stillChroma = new Float64Array(256);
  for (let v = 0; v < 256; ++v) {
    const nearest = Math.min(Math.max(v, STILL_BLACK), STILL_WHITE);
    stillLuma[v] = nearest === STILL_BLACK ? -1 : (stillLow[nearest] + stillHigh[nearest]) / 2;
    const clamped = Math.min(Math.max(v, 44), 212);
    const low = (clamped - 44) * 255 / 168 - 128;
    const high = (clamped - 43) * 255 / 168 - 128;
    stillChroma[v] = low <= 0 && 0 < high ? 0 : (low + high) / 2;
  }
  const paletteLuma = new Float64Array(64);
  const paletteChroma = new Float64Array(64);
  for (let v = 0; v < 64; ++v) {
    const nearest = Math.min(v, 59);
    paletteLuma[v] = (paletteLow[nearest] + paletteHigh[nearest]) / 2 + 0.5;
    const chroma = Math.min(Math.max(4 * v + 2, 44), 212);
    paletteChroma[v] = (chroma - 44) * 255 / 168 - 128;
  }
  return { stillLuma, stillChroma, blackLevelTop: stillHigh[STILL_BLACK], paletteLuma, paletteChroma };
})();

function clampByte(value) {
  return value <= 0 ? 0 : value >= 255 ? 255 : Math.round(value);
}

function putRgb(out, at, y0, cb, cr) {
  out[at] = clampByte(TO_RGB[0][0] * y0 + TO_RGB[0][1] * cb + TO_RGB[0][2] * cr);
  out[at + 1] = clampByte(TO_RGB[1][0] * y0 + TO_RGB[1][1] * cb + TO_RGB[1][2] * cr);
  out[at + 2] = clampByte(TO_RGB[2][0] * y0 + TO_RGB[2][1] * cb + TO_RGB[2][2] * cr);
}

function blackLevelLuma(cb, cr) {
  let y0 = 0;
  for (const row of TO_RGB) {
    y0 = Math.max(y0, -(row[1] * cb + row[2] * cr) / row[0]);
  }
  return Math.min(y0, mapping.blackLevelTop);
}

export function frameHeight(frame) {
  if (frame.length === PAL_FRAME_SIZE) return 576;
  if (frame.length === NTSC_FRAME_SIZE) return 480;
  throw new RangeError(`${frame.length} bytes are not a still frame (${PAL_FRAME_SIZE} or ${NTSC_FRAME_SIZE})`);
}

// The frame's stored pixels, 720 columns of 576 or 480 lines, as RGBA.
export function frameToRGBA(frame) {
  const height = frameHeight(frame);
  const chromaAt = FRAME_WIDTH * height;
  const data = new Uint8ClampedArray(FRAME_WIDTH * height * 4);
  const { stillLuma, stillChroma } = mapping;
  for (let y = 0; y < height; ++y) {
    const lumaRow = (y >> 4) * BAND_RECORD_BYTES + (y & 15) * 4;
    const chromaRow = chromaAt + (y >> 5) * BAND_RECORD_BYTES + ((y & 31) >> 1) * 4;
    for (let x = 0; x < FRAME_WIDTH; ++x) {
      const tile = (x >> 2) * TILE_BYTES;
      const cbAt = chromaRow + tile + ((x >> 1) & 1);
      const cb = stillChroma[frame[cbAt]];
      const cr = stillChroma[frame[cbAt + 2]];
      let y0 = stillLuma[frame[lumaRow + tile + (x & 3)]];
      if (y0 < 0) y0 = blackLevelLuma(cb, cr);
      const at = 4 * (y * FRAME_WIDTH + x);
      putRgb(data, at, y0, cb, cr);
      data[at + 3] = 255;
    }
  }
  return { width: FRAME_WIDTH, height, data };
}

// Alpha that stands for a blend level: 0 opaque to 4 invisible, by quarters.
const LEVEL_ALPHA = [255, 191, 128, 64, 0];

// An OSD buffer's picture at full width, top row first: the palette index of
// every pixel, the palette's colours and blend levels, and the RGBA that shows
// them (alpha from the level).
export function readOsd(osd) {
  const view = new DataView(osd.buffer, osd.byteOffset, osd.byteLength);
  const height = osd.length >= OSD_HEADER_BYTES ? view.getUint16(12, true) : 0;
  const width = osd.length >= OSD_HEADER_BYTES ? view.getUint16(14, true) : 0;
  const fieldBytes = width * height / 8;
  if (width === 0 || height === 0 || width % 16 !== 0 || height % 2 !== 0 ||
      osd.length !== OSD_FIELDS_AT + 2 * fieldBytes) {
    throw new RangeError(`${osd.length} bytes are not an OSD buffer`);
  }
  const palette = [];
  const levels = [];
  for (let i = 0; i < 16; ++i) {
    const entry = osd.subarray(OSD_HEADER_BYTES + 4 * i, OSD_HEADER_BYTES + 4 * i + 4);
    if (entry.every((b) => b === 0)) {
      palette.push([0, 0, 0]);
      levels.push(4);
      continue;
    }
    // Blend codes 11, 10, 01, 00 in bits 7-6 are levels 0 to 3.
    levels.push(3 - (entry[2] >> 6));
    const rgb = new Uint8ClampedArray(3);
    putRgb(rgb, 0, mapping.paletteLuma[entry[2] & 0x3f], mapping.paletteChroma[entry[1] & 0x3f],
      mapping.paletteChroma[entry[0] & 0x3f]);
    palette.push(Array.from(rgb));
  }
  const indices = new Uint8Array(width * height);
  const data = new Uint8ClampedArray(width * height * 4);
  const rowBytes = width / 4;
  for (let y = 0; y < height; ++y) {
    const row = OSD_FIELDS_AT + (y % 2) * fieldBytes + (y >> 1) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const stored = x >> 1;
      const packed = osd[row + (stored >> 1)];
      const index = stored % 2 === 0 ? packed >> 4 : packed & 15;
      const at = y * width + x;
      indices[at] = index;
      data.set(palette[index], 4 * at);
      data[4 * at + 3] = LEVEL_ALPHA[levels[index]];
    }
  }
  return { width, height, indices, palette, levels, data };
}

// Mixes an overlay (as readOsd gives it) into a frame's pixels (as
// frameToRGBA gives them, changed in place) with its top-left corner at
// column x, line y, as the decoder mixes it: each colour covers the frame by
// its blend level, from level 0 (opaque) by quarters down to level 4. The
// overlay must fit inside the frame.
export function drawOsdOver(frame, overlay, x, y) {
  if (!Number.isInteger(x) || !Number.isInteger(y) || x < 0 || y < 0 ||
      overlay.width > frame.width - x || overlay.height > frame.height - y) {
    throw new RangeError(`the OSD overlay of ${overlay.width} x ${overlay.height} at ${x},${y} does not fit ` +
      `the ${frame.width} x ${frame.height} frame`);
  }
  for (let row = 0; row < overlay.height; ++row) {
    for (let column = 0; column < overlay.width; ++column) {
      const index = overlay.indices[row * overlay.width + column];
      const level = overlay.levels[index];
      const color = overlay.palette[index];
      const at = 4 * ((y + row) * frame.width + x + column);
      for (let c = 0; c < 3; ++c) {
        frame.data[at + c] = (color[c] * (4 - level) + frame.data[at + c] * level + 2) >> 2;
      }
    }
  }
  return frame;
}
