// Where the page puts a picture in the frame and how it shows the frame: the
// same places as the command-line tool's.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { blendLevelForAlpha, displayWidth, placePicture, safeAreaMargin } from '../page/geometry.js';

test('pictures are placed by the pixel aspect of the frame and the screen', () => {
  const cases = [
    // A square: bars at the sides, as wide as the pixel aspect makes it.
    { picture: [300, 300], height: 576, aspect: '4:3', fit: 'contain', shown: [540, 576], at: [90, 0], crop: [0, 0] },
    { picture: [300, 300], height: 480, aspect: '4:3', fit: 'contain', shown: [540, 480], at: [90, 0], crop: [0, 0] },
    { picture: [300, 300], height: 576, aspect: '16:9', fit: 'contain', shown: [405, 576], at: [157, 0], crop: [0, 0] },
    { picture: [300, 300], height: 480, aspect: '16:9', fit: 'contain', shown: [405, 480], at: [157, 0], crop: [0, 0] },
    // A banner: 768 x 192 square pixels, bars above and below.
    { picture: [1600, 400], height: 576, aspect: '4:3', fit: 'contain', shown: [720, 192], at: [0, 192], crop: [0, 0] },
    // Cover scales the banner to 2160 x 576 and shows its middle.
    { picture: [1600, 400], height: 576, aspect: '4:3', fit: 'cover', shown: [720, 576], at: [0, 0], crop: [720, 0] },
    { picture: [1600, 400], height: 576, aspect: '4:3', fit: 'stretch', shown: [720, 576], at: [0, 0], crop: [0, 0] },
    // A picture of the frame's size is a frame already, whatever the fit.
    { picture: [720, 576], height: 576, aspect: '16:9', fit: 'cover', shown: [720, 576], at: [0, 0], crop: [0, 0] },
    { picture: [720, 480], height: 480, aspect: '4:3', fit: 'contain', shown: [720, 480], at: [0, 0], crop: [0, 0] },
    // Rounding leaves no bar of one pixel in cover, and never overflows in contain.
    { picture: [1, 1], height: 576, aspect: '4:3', fit: 'contain', shown: [540, 576], at: [90, 0], crop: [0, 0] },
    { picture: [4000, 1], height: 576, aspect: '4:3', fit: 'contain', shown: [720, 1], at: [0, 287], crop: [0, 0] },
  ];
  for (const c of cases) {
    const place = placePicture(...c.picture, c.height, c.aspect, c.fit);
    const name = `${c.picture.join(' x ')} ${c.fit} at ${c.aspect}, ${c.height} lines`;
    assert.deepEqual([place.shownWidth, place.shownHeight], c.shown, name);
    assert.deepEqual([place.left, place.top], c.at, name);
    assert.deepEqual([place.cropX, place.cropY], c.crop, name);
  }
});

test('the screen\'s width, its safe areas and the blend level of an alpha', () => {
  assert.deepEqual([[576, '4:3'], [576, '16:9'], [480, '4:3'], [480, '16:9']].map(([h, a]) => displayWidth(h, a)),
    [768, 1024, 640, 853]);
  assert.deepEqual([[768, 90], [768, 80], [576, 90], [1024, 80]].map(([s, p]) => safeAreaMargin(s, p)),
    [38, 77, 29, 102]);
  assert.deepEqual([255, 224, 223, 128, 96, 32, 31, 0].map(blendLevelForAlpha), [0, 0, 1, 2, 2, 3, 4, 4]);
});
