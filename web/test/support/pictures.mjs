// Small input files made from fixed formulas, written here independently of
// the package's own writers so that the tests compare two makings.

// The same pseudo-random bytes on every run.
export function noise(length, seed) {
  const bytes = new Uint8Array(length);
  let state = seed >>> 0 || 1;
  for (let i = 0; i < length; ++i) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

// An uncompressed true-colour Targa image. pixels: width x height x bytes
// per pixel in storage order (bottom row first unless descriptor says top).
export function targa({ width, height, bits = 24, descriptor = 0, id = 0, colorMap = null, pixels = null,
  seed = 1, imageType = 2 }) {
  const bytesPerPixel = Math.floor(bits / 8);
  const mapBytes = colorMap ? Math.floor(colorMap.length * colorMap.entryBits / 8) : 0;
  const pixelBytes = pixels ?? noise(width * height * bytesPerPixel, seed);
  const out = new Uint8Array(18 + id + mapBytes + pixelBytes.length);
  const view = new DataView(out.buffer);
  out[0] = id;
  out[1] = colorMap ? 1 : 0;
  out[2] = imageType;
  if (colorMap) {
    view.setUint16(5, colorMap.length, true);
    out[7] = colorMap.entryBits;
  }
  view.setUint16(12, width, true);
  view.setUint16(14, height, true);
  out[16] = bits;
  out[17] = descriptor;
  out.set(noise(id + mapBytes, seed + 7), 18);
  out.set(pixelBytes, 18 + id + mapBytes);
  return out;
}

// A Targa image's pixels as RGBA, top row first (24- or 32-bit images of
// the form targa() writes without id or colour map).
export function targaToRgba(image) {
  const view = new DataView(image.buffer, image.byteOffset, image.byteLength);
  const width = view.getUint16(12, true);
  const height = view.getUint16(14, true);
  const bytesPerPixel = image[16] / 8;
  const topDown = (image[17] & 0x20) !== 0;
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const stored = topDown ? y : height - 1 - y;
    for (let x = 0; x < width; ++x) {
      const from = 18 + (stored * width + x) * bytesPerPixel;
      const to = 4 * (y * width + x);
      rgba[to] = image[from + 2];
      rgba[to + 1] = image[from + 1];
      rgba[to + 2] = image[from];
      rgba[to + 3] = bytesPerPixel === 4 ? image[from + 3] : 255;
    }
  }
  return { width, height, rgba };
}

// A 4-bit bitmap's palette indices (top row first) and colours, read from a
// file image with a 40-byte info header and 4-byte-padded rows.
export function readBitmap4(bitmap) {
  const view = new DataView(bitmap.buffer, bitmap.byteOffset, bitmap.byteLength);
  const width = view.getInt32(18, true);
  const height = view.getInt32(22, true);
  if (view.getUint16(28, true) !== 4) {
    throw new Error('not a 4-bit bitmap');
  }
  const colors = view.getUint32(46, true) || 16;
  const palette = [];
  for (let i = 0; i < colors; ++i) {
    const at = 54 + 4 * i;
    palette.push([bitmap[at + 2], bitmap[at + 1], bitmap[at]]);
  }
  const pixelsAt = view.getUint32(10, true);
  const rowBytes = Math.ceil(width / 8) * 4;
  const indices = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = pixelsAt + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const packed = bitmap[row + (x >> 1)];
      indices[y * width + x] = x % 2 === 0 ? packed >> 4 : packed & 15;
    }
  }
  return { width, height, palette, indices };
}

// A 32-bit top-down Targa image of RGBA pixels, top row first.
export function rgbaTarga(width, height, rgba) {
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    pixels.set([rgba[4 * i + 2], rgba[4 * i + 1], rgba[4 * i], rgba[4 * i + 3]], 4 * i);
  }
  return targa({ width, height, bits: 32, descriptor: 0x20, pixels });
}

// A 4-bit bitmap file image: pixel(x, y) gives the palette index of each
// pixel, top row first; rows are stored bottom first, padded to 4 bytes.
export function bitmap4(width, height, palette, pixel) {
  const rowBytes = Math.ceil(width / 8) * 4;
  const pixelsAt = 54 + 4 * palette.length;
  const out = new Uint8Array(pixelsAt + rowBytes * height);
  const view = new DataView(out.buffer);
  out.set([0x42, 0x4d]);
  view.setUint32(2, out.length, true);
  view.setUint32(10, pixelsAt, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 4, true);
  view.setUint32(46, palette.length, true);
  palette.forEach(([r, g, b], i) => out.set([b, g, r, 0], 54 + 4 * i));
  for (let y = 0; y < height; ++y) {
    const row = pixelsAt + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      out[row + (x >> 1)] |= x % 2 === 0 ? pixel(x, y) << 4 : pixel(x, y);
    }
  }
  return out;
}
