// The two input files the library reads, written from pixels that a page or a
// host already holds: an uncompressed 32-bit Targa image from RGBA, and a 4-bit
// bitmap from palette indices.

export const TARGA_HEADER_BYTES = 18;
const TARGA_TRUE_COLOR = 2;
const TARGA_TOP_DOWN = 0x20;  // first stored row is the picture's top
const TARGA_MAX_SIDE = 0xffff;

// Checks the size of an RGBA picture that is to become a Targa image; the
// image's header holds each side in 16 bits.
export function checkRgbaSize(pixels, width, height) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1 ||
      width > TARGA_MAX_SIDE || height > TARGA_MAX_SIDE) {
    throw new RangeError(`a picture of ${width} x ${height} pixels cannot become a Targa image ` +
      `(each side 1 to ${TARGA_MAX_SIDE})`);
  }
  if (pixels.length !== width * height * 4) {
    throw new RangeError(`${pixels.length} bytes are not ${width} x ${height} RGBA pixels ` +
      `(${width * height * 4} bytes)`);
  }
}

export function targaLength(width, height) {
  return TARGA_HEADER_BYTES + width * height * 4;
}

// Writes the Targa image of an RGBA picture (top row first, as canvases hold
// it) into target at offset: one pass over the pixels, red and blue swapped
// into the file's blue, green, red, alpha order.
export function writeTarga(pixels, width, height, target, offset) {
  const header = target.subarray(offset, offset + TARGA_HEADER_BYTES);
  header.fill(0);
  header[2] = TARGA_TRUE_COLOR;
  header[12] = width & 0xff;
  header[13] = width >> 8;
  header[14] = height & 0xff;
  header[15] = height >> 8;
  header[16] = 32;
  header[17] = TARGA_TOP_DOWN;
  const start = offset + TARGA_HEADER_BYTES;
  const count = width * height;
  if (start % 4 === 0 && pixels.byteOffset % 4 === 0) {
    // A word per pixel: RGBA read as a little-endian word is 0xAABBGGRR.
    const from = new Uint32Array(pixels.buffer, pixels.byteOffset, count);
    const to = new Uint32Array(target.buffer, target.byteOffset + start, count);
    for (let i = 0; i < count; ++i) {
      const rgba = from[i];
      to[i] = (rgba & 0xff00ff00) | ((rgba >>> 16) & 0xff) | ((rgba & 0xff) << 16);
    }
    return;
  }
  for (let i = 0; i < count; ++i) {
    const at = start + 4 * i;
    target[at] = pixels[4 * i + 2];
    target[at + 1] = pixels[4 * i + 1];
    target[at + 2] = pixels[4 * i];
    target[at + 3] = pixels[4 * i + 3];
  }
}

const BITMAP_FILE_HEADER_BYTES = 14;
const BITMAP_INFO_HEADER_BYTES = 40;
const BITMAP_COLORS = 16;
const BITMAP_PIXELS_AT = BITMAP_FILE_HEADER_BYTES + BITMAP_INFO_HEADER_BYTES + 4 * BITMAP_COLORS;

// A 4-bit bitmap file image (rows bottom first, each padded to 4 bytes) of a
// picture of palette indices, top row first; palette holds up to 16 [r, g, b]
// colours, the rest of the bitmap's table is black.
export function indexedBitmap(indices, width, height, palette) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1 ||
      width > 0xffff || height > 0xffff) {
    throw new RangeError(`a picture of ${width} x ${height} pixels cannot become a bitmap`);
  }
  if (indices.length !== width * height) {
    throw new RangeError(`${indices.length} indices are not ${width} x ${height} pixels`);
  }
  if (!Array.isArray(palette) || palette.length < 1 || palette.length > BITMAP_COLORS) {
    throw new RangeError('the palette holds 1 to 16 colours');
  }
  const rowBytes = Math.ceil(width / 8) * 4;
  const length = BITMAP_PIXELS_AT + rowBytes * height;
  const bitmap = new Uint8Array(length);
  const view = new DataView(bitmap.buffer);
  bitmap[0] = 0x42;  // "BM"
  bitmap[1] = 0x4d;
  view.setUint32(2, length, true);
  view.setUint32(10, BITMAP_PIXELS_AT, true);
  view.setUint32(14, BITMAP_INFO_HEADER_BYTES, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 4, true);
  view.setUint32(34, rowBytes * height, true);
  view.setUint32(46, BITMAP_COLORS, true);
  palette.forEach((color, i) => {
    if (!Array.isArray(color) || color.length !== 3 ||
        !color.every((c) => Number.isInteger(c) && c >= 0 && c <= 255)) {
      throw new RangeError(`palette colour ${i} is not [r, g, b] of 0 to 255`);
    }
    const at = BITMAP_FILE_HEADER_BYTES + BITMAP_INFO_HEADER_BYTES + 4 * i;
    bitmap[at] = color[2];
    bitmap[at + 1] = color[1];
    bitmap[at + 2] = color[0];
  });
  for (let y = 0; y < height; ++y) {
    const row = BITMAP_PIXELS_AT + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const index = indices[y * width + x];
      if (!(index < palette.length)) {
        throw new RangeError(`index ${index} at ${x},${y} is beyond the palette's ${palette.length} colours`);
      }
      bitmap[row + (x >> 1)] |= x % 2 === 0 ? index << 4 : index;
    }
  }
  return bitmap;
}
