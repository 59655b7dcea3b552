// The package converts exactly as the native library does: the same frames and
// OSD buffers byte for byte, the same statuses and error texts, the same
// progress reports, for both WebAssembly builds.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { createNuvUtils, NuvUtilsError } from '../dist/index.js';
import { convertNatively, fixture } from './support/native.mjs';
import { noise, targa } from './support/pictures.mjs';

const PAL = 622080;
const NTSC = 518400;
const VIDEO_SIZES = { pal: PAL, ntsc: NTSC };
const LEVELS = [0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 4, 0, 0, 1, 3, 2];

function truncated(image, by) {
  return image.subarray(0, image.length - by);
}

function withDepth(image, bits) {
  const copy = image.slice();
  copy[16] = bits;
  return copy;
}

function withType(image, type) {
  const copy = image.slice();
  copy[2] = type;
  return copy;
}

function bitmapWith(bitmap, offset, writer) {
  const copy = bitmap.slice();
  writer(new DataView(copy.buffer), offset);
  return copy;
}

const palFrameImage = targa({ width: 720, height: 576, seed: 11 });
const stillCases = [
  { name: '720 x 576, 24-bit, bottom-up, direct', image: palFrameImage, video: 'pal' },
  { name: '720 x 576 scaled to 480 lines', image: palFrameImage, video: 'ntsc' },
  { name: '720 x 480, 32-bit, top-down', image: targa({ width: 720, height: 480, bits: 32, descriptor: 0x28, seed: 2 }),
    video: 'ntsc' },
  { name: '16-bit, smaller, both sides repeated', image: targa({ width: 100, height: 75, bits: 16, seed: 3 }),
    video: 'pal' },
  { name: 'larger than the frame, rows and columns dropped',
    image: targa({ width: 1001, height: 703, descriptor: 0x20, seed: 4 }), video: 'pal' },
  // 17 MB: more than the module's memory at its start, which must grow.
  { name: 'larger than the first memory', image: targa({ width: 2400, height: 1800, bits: 32, seed: 12 }),
    video: 'ntsc' },
  { name: 'a single pixel', image: targa({ width: 1, height: 1, bits: 32, seed: 5 }), video: 'ntsc' },
  { name: 'image id and colour map skipped',
    image: targa({ width: 50, height: 30, id: 5, colorMap: { length: 4, entryBits: 24 }, seed: 6 }), video: 'pal' },
  { name: 'right-to-left rows', image: targa({ width: 33, height: 17, descriptor: 0x10, seed: 7 }), video: 'pal' },
  { name: 'anti-flicker, 24-bit', image: targa({ width: 91, height: 61, seed: 8 }), video: 'pal', antiFlicker: true },
  { name: 'anti-flicker, 32-bit, frame size', image: targa({ width: 720, height: 576, bits: 32, seed: 9 }),
    video: 'pal', antiFlicker: true },
  { name: 'fixture: 24-bit 90 x 60', image: fixture('host/still_24bit_90x60.tga'), video: 'pal' },
  { name: 'fixture: 16-bit 64 x 50', image: fixture('host/still_16bit_64x50.tga'), video: 'ntsc' },
  { name: 'fixture: 32-bit top-down', image: fixture('still/magick_32_top_down.tga'), video: 'pal' },
  { name: 'fixture: RGBA bottom-up, anti-flicker', image: fixture('still/pillow_rgba_bottom_up.tga'), video: 'ntsc',
    antiFlicker: true },
  // Refusals.
  { name: '8 bits per pixel', image: withDepth(targa({ width: 8, height: 8, seed: 1 }), 8), video: 'pal' },
  { name: 'run-length encoded', image: withType(targa({ width: 8, height: 8 }), 10), video: 'pal' },
  { name: 'pixel rows cut short', image: truncated(targa({ width: 64, height: 40 }), 100), video: 'pal' },
  { name: 'shorter than a header', image: targa({ width: 8, height: 8 }).subarray(0, 17), video: 'pal' },
  { name: 'width 0', image: targa({ width: 0, height: 8 }), video: 'pal' },
  { name: '16-bit with anti-flicker', image: targa({ width: 16, height: 8, bits: 16 }), video: 'pal',
    antiFlicker: true },
  { name: 'unknown video format', image: targa({ width: 8, height: 8 }), video: 'secam' },
];

const hostBitmap = fixture('host/osd_4bit_64x8.bmp');
const osdCases = [
  { name: 'fixture: 4-bit 64 x 8 with levels', bitmap: hostBitmap, levels: LEVELS },
  { name: 'fixture: 4-bit 64 x 8 without levels', bitmap: hostBitmap },
  { name: 'fixture: 4-bit 208 x 6', bitmap: fixture('host/osd_4bit_208x6.bmp'), levels: LEVELS },
  { name: 'fixture: 1-bit 32 x 4', bitmap: fixture('host/osd_1bit_32x4.bmp'), levels: [4, 0] },
  { name: 'fixture: 1-bit 48 x 6, padded rows', bitmap: fixture('osd/imagemagick_1bit_48x6.bmp') },
  { name: 'fixture: 1-bit 80 x 4', bitmap: fixture('osd/pillow_1bit_80x4.bmp'), levels: [0, 4] },
  { name: 'fixture: 4-bit 64 x 8 from another writer', bitmap: fixture('osd/imagemagick_4bit_64x8.bmp'),
    levels: LEVELS.slice(0, 5) },
  // Refusals.
  { name: '8 bits per pixel', bitmap: fixture('osd/pillow_8bit_16x2.bmp') },
  { name: 'width not a multiple of 16', bitmap: fixture('host/osd_4bit_24x4.bmp') },
  { name: 'odd height', bitmap: bitmapWith(hostBitmap, 22, (v, at) => v.setInt32(at, 7, true)) },
  { name: 'info header of another size', bitmap: bitmapWith(hostBitmap, 14, (v, at) => v.setUint32(at, 12, true)) },
  { name: 'a level beyond 4', bitmap: hostBitmap, levels: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5] },
  { name: 'a negative level', bitmap: hostBitmap, levels: [-1] },
  { name: 'pixel rows cut short', bitmap: hostBitmap.subarray(0, hostBitmap.length - 40) },
  { name: 'shorter than the headers', bitmap: noise(40, 3) },
];

// What a package call gives, in the native reference's terms.
function outcome(convert) {
  try {
    return { status: 0, text: '', output: convert() };
  } catch (error) {
    assert.ok(error instanceof NuvUtilsError, `not a NuvUtilsError: ${error}`);
    return { status: error.status, text: error.text, output: null };
  }
}

function assertSame(actual, expected, name) {
  assert.equal(actual.status, expected.status, `${name}: status`);
  assert.equal(actual.text, expected.text, `${name}: error text`);
  if (expected.status === 0) {
    assert.equal(actual.output.length, expected.output.length, `${name}: length`);
    assert.ok(Buffer.from(actual.output).equals(Buffer.from(expected.output)), `${name}: bytes differ`);
  }
}

let native;
before(() => {
  native = {
    still: convertNatively(stillCases.map((c) => ({ kind: 'still', input: c.image,
      outputSize: VIDEO_SIZES[c.video] ?? 0, antiFlicker: c.antiFlicker }))),
    osd: convertNatively(osdCases.map((c) => ({ kind: 'osd', input: c.bitmap, levels: c.levels && [
      ...c.levels, ...new Array(16 - c.levels.length).fill(0)] }))),
  };
  // The table must exercise both outcomes.
  assert.ok(native.still.some((r) => r.status === 0) && native.still.some((r) => r.status !== 0));
  assert.ok(native.osd.some((r) => r.status === 0) && native.osd.some((r) => r.status !== 0));
});

for (const simd of [false, true]) {
  describe(simd ? 'SIMD128 build' : 'scalar build', () => {
    let nuv;
    before(async () => {
      nuv = await createNuvUtils({ simd });
      assert.equal(nuv.simd, simd);
    });

    test('still frames, statuses, texts and progress equal the native library\'s', () => {
      stillCases.forEach((c, i) => {
        const progress = [];
        const actual = outcome(() => nuv.still(c.image.slice(), { video: c.video, antiFlicker: c.antiFlicker,
          onProgress: (percent) => progress.push(percent) }));
        assertSame(actual, native.still[i], c.name);
        assert.deepEqual(progress, native.still[i].progress, `${c.name}: progress`);
      });
    });

    test('OSD buffers, statuses and texts equal the native library\'s', () => {
      osdCases.forEach((c, i) => {
        assertSame(outcome(() => nuv.osd(c.bitmap, { levels: c.levels })), native.osd[i], c.name);
      });
    });
  });
}
