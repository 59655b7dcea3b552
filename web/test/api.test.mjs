// The package's own side: errors, progress, the files it writes from pixels and
// the converted files read back into pixels.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { createNuvUtils, drawOsdOver, frameToRGBA, NuvUtilsError, readOsd } from '../dist/index.js';
import { fixture } from './support/native.mjs';
import { noise, readBitmap4, targa, targaToRgba } from './support/pictures.mjs';

let nuv;
before(async () => {
  nuv = await createNuvUtils();
});

function same(a, b) {
  return Buffer.from(a.buffer, a.byteOffset, a.byteLength).equals(Buffer.from(b.buffer, b.byteOffset, b.byteLength));
}

describe('failures', () => {
  test('a refusal throws a NuvUtilsError with the library\'s status and text', () => {
    const cases = [
      { convert: () => nuv.still(noise(17, 1), { video: 'pal' }), status: -1,
        text: 'Error reading image file header' },
      { convert: () => nuv.still(targa({ width: 64, height: 40 }).subarray(0, 900), { video: 'ntsc' }), status: -1,
        text: 'ConvertTGA() failed\nStill image error' },
      { convert: () => nuv.still(targa({ width: 4, height: 4, bits: 16 }), { video: 'pal', antiFlicker: true }),
        status: -1, text: 'Anti Flickering Filter, support only three byte per pixel(24 bit color)' },
      { convert: () => nuv.still(targa({ width: 4, height: 4 }), {}), status: -5, text: 'Wrong Video format' },
      { convert: () => nuv.osd(fixture('host/osd_4bit_24x4.bmp')), status: -13,
        text: 'Width must be a multiple of 16' },
    ];
    for (const c of cases) {
      assert.throws(c.convert, (error) => {
        assert.ok(error instanceof NuvUtilsError && error instanceof Error);
        assert.equal(error.name, 'NuvUtilsError');
        assert.equal(error.status, c.status);
        assert.equal(error.text, c.text);
        assert.ok(error.message.includes(c.text.split('\n')[0]), error.message);
        return true;
      });
    }
  });

  test('a failure leaves the next conversion as it would be alone', () => {
    const image = targa({ width: 30, height: 20, seed: 4 });
    const alone = nuv.still(image, { video: 'pal' });
    assert.throws(() => nuv.still(image.subarray(0, 100), { video: 'pal' }), NuvUtilsError);
    assert.throws(() => nuv.osd(noise(60, 2)), NuvUtilsError);
    assert.ok(same(nuv.still(image, { video: 'pal' }), alone));
  });

  test('arguments of the wrong kind are refused before the library runs', () => {
    const cases = [
      [() => nuv.still([1, 2, 3], { video: 'pal' }), TypeError],
      [() => nuv.still(targa({ width: 4, height: 4 }), { video: 'pal', onProgress: 5 }), TypeError],
      [() => nuv.stillFromRGBA(new Uint8Array(15), 2, 2, { video: 'pal' }), RangeError],
      [() => nuv.stillFromRGBA(new Uint8Array(0), 0, 0, { video: 'pal' }), RangeError],
      [() => nuv.stillFromRGBA(new Uint8Array(4 * 65536), 65536, 1, { video: 'pal' }), RangeError],
      [() => nuv.osd(fixture('host/osd_4bit_64x8.bmp'), { levels: [0.5] }), TypeError],
      [() => nuv.osd(fixture('host/osd_4bit_64x8.bmp'), { levels: new Array(17).fill(0) }), TypeError],
      [() => nuv.osdFromIndexed(new Uint8Array(31), 16, 2, [[0, 0, 0]], null), RangeError],
      [() => nuv.osdFromIndexed(new Uint8Array(32).fill(1), 16, 2, [[0, 0, 0]]), RangeError],
      [() => nuv.osdFromIndexed(new Uint8Array(32), 16, 2, [[0, 0, 256]]), RangeError],
      [() => frameToRGBA(new Uint8Array(622079)), RangeError],
      [() => readOsd(new Uint8Array(84)), RangeError],
    ];
    for (const [call, kind] of cases) {
      assert.throws(call, kind);
    }
  });
});

describe('progress', () => {
  test('arrives rising and ends with 100', () => {
    const seen = [];
    nuv.still(targa({ width: 200, height: 150 }), { video: 'pal', onProgress: (p) => seen.push(p) });
    assert.ok(seen.length > 10, `only ${seen.length} reports`);
    assert.equal(seen.at(-1), 100);
    assert.ok(seen.every((p, i) => p >= 0 && p <= 100 && (i === 0 || p >= seen[i - 1])), String(seen));
  });

  test('a callback that throws gets its exception once the conversion is done', () => {
    let calls = 0;
    const boom = new Error('stop');
    assert.throws(() => nuv.still(targa({ width: 50, height: 50 }), { video: 'pal', onProgress: () => {
      ++calls;
      throw boom;
    } }), (error) => error === boom);
    assert.equal(calls, 1);
    // Nothing was left behind: the library converts on, without that callback.
    const image = targa({ width: 50, height: 50 });
    assert.equal(nuv.still(image, { video: 'pal' }).length, 622080);
  });

  test('a conversion inside a callback reports to its own callback', () => {
    const image = targa({ width: 40, height: 40, seed: 9 });
    const expected = nuv.still(image, { video: 'ntsc' });
    const outer = [];
    const inner = [];
    let nested = null;
    const frame = nuv.still(image, { video: 'ntsc', onProgress: (p) => {
      outer.push(p);
      if (nested === null) {
        nested = nuv.still(image, { video: 'ntsc', onProgress: (q) => inner.push(q) });
      }
    } });
    assert.ok(same(frame, expected) && same(nested, expected));
    assert.equal(outer.at(-1), 100);
    assert.equal(inner.at(-1), 100);
    assert.ok(outer.length > 1 && inner.length > 1);
  });
});

describe('stillFromRGBA', () => {
  test('gives the frame of the same pixels as a Targa image', () => {
    const cases = [
      { image: targa({ width: 720, height: 576, bits: 32, seed: 21 }), video: 'pal' },
      { image: targa({ width: 64, height: 48, seed: 24 }), video: 'ntsc' },
      // More than the module's memory at its start.
      { image: targa({ width: 2200, height: 2000, bits: 32, seed: 25 }), video: 'pal' },
      // The filter mixes each stored row with the next one: the pixels are
      // stored top row first.
      { image: targa({ width: 97, height: 53, descriptor: 0x20, seed: 22 }), video: 'ntsc', antiFlicker: true },
      { image: targa({ width: 1, height: 1, bits: 32, descriptor: 0x20, seed: 23 }), video: 'pal' },
    ];
    for (const c of cases) {
      const { width, height, rgba } = targaToRgba(c.image);
      const image = c.image.slice();
      const expected = nuv.still(c.image, c);
      // At a word boundary, off one, and as a canvas's own array.
      const unaligned = new Uint8Array(rgba.length + 1).subarray(1);
      unaligned.set(rgba);
      for (const pixels of [rgba, unaligned, new Uint8ClampedArray(rgba)]) {
        assert.ok(same(nuv.stillFromRGBA(pixels, width, height, c), expected), `${width} x ${height}`);
      }
      // The filter works on the library's copy: the caller's image and pixels stay.
      assert.ok(same(c.image, image));
      assert.ok(same(rgba, targaToRgba(image).rgba));
    }
  });
});

describe('osdFromIndexed', () => {
  test('gives the OSD buffer of the same indices as a bitmap', () => {
    const bitmap = fixture('osd/imagemagick_4bit_64x8.bmp');
    const { width, height, palette, indices } = readBitmap4(bitmap);
    const levels = [0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 4, 0, 0, 1, 3, 2].slice(0, palette.length);
    assert.ok(same(nuv.osdFromIndexed(indices, width, height, palette, levels), nuv.osd(bitmap, { levels })));
  });
});

describe('reading back', () => {
  // Blocks of one colour, each on whole 2 x 2 chroma blocks.
  const colors = [[0, 0, 0], [255, 255, 255], [128, 128, 128], [64, 64, 64], [255, 0, 0], [0, 255, 0],
    [0, 0, 255], [224, 172, 140], [30, 60, 90]];

  function blocks(width, height, side) {
    const rgba = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const color = colors[(Math.floor(x / side) + Math.floor(y / side)) % colors.length];
        rgba.set([...color, 255], 4 * (y * width + x));
      }
    }
    return rgba;
  }

  test('a frame shows its picture again: greys exactly, colours within 3', () => {
    for (const [video, height] of [['pal', 576], ['ntsc', 480]]) {
      const rgba = blocks(720, height, 16);
      const shown = frameToRGBA(nuv.stillFromRGBA(rgba, 720, height, { video }));
      assert.equal(shown.width, 720);
      assert.equal(shown.height, height);
      for (let i = 0; i < rgba.length; i += 4) {
        const grey = rgba[i] === rgba[i + 1] && rgba[i + 1] === rgba[i + 2];
        for (let c = 0; c < 4; ++c) {
          const error = Math.abs(shown.data[i + c] - rgba[i + c]);
          assert.ok(grey ? error === 0 : error <= 3,
            `${video} pixel ${(i / 4) % 720},${Math.floor(i / 2880)}: ${shown.data[i + c]} for ${rgba[i + c]}`);
        }
      }
    }
  });

  test('each stored byte is read at its place in the tiles', () => {
    const frame = nuv.stillFromRGBA(new Uint8Array(720 * 576 * 4).fill(128), 720, 576, { video: 'pal' });
    const plain = frameToRGBA(frame).data;
    // Y of (5, 17); Cb of the 2 x 2 block at (4, 16); Cr of the block at (718, 574).
    const cases = [
      { offset: 11589, pixels: [[5, 17]] },
      { offset: 414816, pixels: [[4, 16], [5, 16], [4, 17], [5, 17]] },
      { offset: 622079, pixels: [[718, 574], [719, 574], [718, 575], [719, 575]] },
    ];
    for (const c of cases) {
      const changed = frame.slice();
      changed[c.offset] = 200;
      const data = frameToRGBA(changed).data;
      const differing = [];
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] !== plain[i] || data[i + 1] !== plain[i + 1] || data[i + 2] !== plain[i + 2]) {
          differing.push([(i / 4) % 720, Math.floor(i / 4 / 720)]);
        }
      }
      assert.deepEqual(differing, c.pixels, `byte ${c.offset}`);
    }
  });

  test('an OSD buffer gives its indices, colours and levels back', () => {
    const width = 32;
    const height = 6;
    const palette = colors.slice(0, 6);
    const indices = noise(width * height, 5).map((v) => v % palette.length);
    const levels = [0, 1, 2, 3, 4, 2];
    const overlay = readOsd(nuv.osdFromIndexed(indices, width, height, palette, levels));
    assert.equal(overlay.width, width);
    assert.equal(overlay.height, height);
    assert.deepEqual(overlay.levels.slice(0, 6), [0, 1, 2, 3, 4, 2]);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        // Each stored pixel stands for a pair; the left one is kept, unless
        // it is invisible and the right one is not.
        const left = indices[y * width + (x & ~1)];
        const right = indices[y * width + (x | 1)];
        const kept = levels[left] === 4 && levels[right] !== 4 ? right : left;
        assert.equal(overlay.indices[y * width + x], kept, `pixel ${x},${y}`);
      }
    }
    for (const [i, color] of palette.entries()) {
      if (levels[i] === 4) continue;
      // Black is shown as the library converts it, as (30, 30, 30).
      const converted = color.every((c) => c === 0) ? [30, 30, 30] : color;
      converted.forEach((c, k) => assert.ok(Math.abs(overlay.palette[i][k] - c) <= 8, `colour ${i}: ${overlay.palette[i]}`));
    }
    overlay.indices.forEach((index, i) => {
      assert.equal(overlay.data[4 * i + 3], [255, 191, 128, 64, 0][levels[index]], `alpha of pixel ${i}`);
    });
  });

  test('an overlay covers the frame by its levels, at its place', () => {
    const frame = { width: 8, height: 4, data: new Uint8ClampedArray(8 * 4 * 4).fill(100) };
    const overlay = { width: 5, height: 1, indices: new Uint8Array([0, 1, 2, 3, 4]),
      palette: [[200, 0, 40], [200, 0, 40], [200, 0, 40], [200, 0, 40], [200, 0, 40]], levels: [0, 1, 2, 3, 4] };
    drawOsdOver(frame, overlay, 3, 2);
    const row = Array.from(frame.data.subarray(4 * (2 * 8 + 3), 4 * (2 * 8 + 8)));
    assert.deepEqual(row, [200, 0, 40, 100, 175, 25, 55, 100, 150, 50, 70, 100, 125, 75, 85, 100, 100, 100, 100, 100]);
    assert.ok(frame.data.subarray(0, 4 * (2 * 8 + 3)).every((v) => v === 100));
    assert.throws(() => drawOsdOver(frame, overlay, 4, 0), RangeError);
    assert.throws(() => drawOsdOver(frame, overlay, 0, -1), RangeError);
  });
});
