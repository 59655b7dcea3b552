// The page in a real browser: Chromium, headless, loads it from a local
// server, is given pictures and overlays through its file pickers, downloads
// the converted files, and shows them: the screenshot of its screen must be
// the frame read back, with the overlay mixed in at its place, spread over the
// aspect's width.
import assert from 'node:assert/strict';
import { accessSync, constants, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

import { drawOsdOver, frameToRGBA, readOsd } from '../../dist/index.js';
import { startServer } from '../../scripts/serve.mjs';
import { convertNatively } from '../support/native.mjs';
import { bitmap4, noise, rgbaTarga } from '../support/pictures.mjs';

const web = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const samples = join(dirname(web), 'samples');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const dirs = ['/usr/bin', ...(process.env.PATH ?? '').split(delimiter)];
  for (const dir of dirs) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium or name it in CHROMIUM');
}

let server;
let browser;
let page;
let folder;
const downloads = () => join(folder, 'downloads');

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'nuvutils-page-'));
  server = await startServer(join(web, 'page'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--force-color-profile=srgb',
    `--user-data-dir=${join(folder, 'profile')}`];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  browser = await puppeteer.launch({ executablePath: findChromium(), args, headless: true,
    defaultViewport: { width: 1500, height: 1000, deviceScaleFactor: 1 } });
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('requestfailed', (request) => errors.push(new Error(`${request.url()} failed`)));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads() });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 20000 });
  assert.deepEqual(errors, []);
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(folder, { recursive: true, force: true });
});

function drawnCount() {
  return page.$eval('#screen', (screen) => Number(screen.dataset.drawn));
}

// Does what act() does on the page and waits for the screen to be drawn anew.
async function andDrawn(act) {
  const before = await drawnCount();
  await act();
  await page.waitForFunction((n) => Number(document.getElementById('screen').dataset.drawn) > n, {}, before);
  const status = await page.$eval('#status', (s) => ({ text: s.textContent, error: s.classList.contains('error') }));
  assert.equal(status.error, false, status.text);
}

async function setValue(selector, value) {
  await page.$eval(selector, (input, v) => {
    input.value = v;
    input.dispatchEvent(new Event('change'));
  }, value);
}

async function pick(selector, path) {
  await (await page.$(selector)).uploadFile(path);
}

async function downloaded(button, name) {
  const path = join(downloads(), name);
  rmSync(path, { force: true });
  await page.click(button);
  for (let waited = 0; waited < 15000; waited += 100) {
    if (existsSync(path) && !readdirSync(downloads()).some((f) => f.endsWith('.crdownload'))) {
      return new Uint8Array(readFileSync(path));
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`${name} was not downloaded (${readdirSync(downloads())})`);
}

async function screenshot() {
  const png = PNG.sync.read(Buffer.from(await (await page.$('#screen')).screenshot({ type: 'png' })));
  return { width: png.width, height: png.height, data: png.data };
}

function pngFile(name, width, height, rgba) {
  const png = new PNG({ width, height });
  png.data = Buffer.from(rgba);
  const path = join(folder, name);
  writeFileSync(path, PNG.sync.write(png));
  return path;
}

// Compares the screen with the frame's pixels (overlay mixed in) spread over
// the screen's width, wherever the frame is flat around the spot that a
// screen pixel shows, so that resampling cannot change it. Returns how many
// screen pixels of each named region were compared.
function assertScreenShows(shot, frame, regions) {
  assert.equal(shot.height, frame.height);
  const stretch = frame.width / shot.width;
  const at = (x, y) => 4 * (y * frame.width + x);
  const counts = Object.fromEntries(Object.keys(regions).map((name) => [name, 0]));
  for (let y = 1; y < shot.height - 1; y += 3) {
    for (let sx = 0; sx < shot.width; sx += 3) {
      const centre = (sx + 0.5) * stretch - 0.5;
      const x0 = Math.max(0, Math.floor(centre) - 2);
      const x1 = Math.min(frame.width - 1, Math.ceil(centre) + 2);
      const reference = at(Math.round(Math.min(Math.max(centre, 0), frame.width - 1)), y);
      let flat = true;
      for (let yy = y - 1; yy <= y + 1 && flat; ++yy) {
        for (let xx = x0; xx <= x1 && flat; ++xx) {
          for (let c = 0; c < 3; ++c) {
            if (frame.data[at(xx, yy) + c] !== frame.data[reference + c]) flat = false;
          }
        }
      }
      if (!flat) continue;
      const shown = 4 * (y * shot.width + sx);
      for (let c = 0; c < 3; ++c) {
        assert.ok(Math.abs(shot.data[shown + c] - frame.data[reference + c]) <= 2,
          `screen ${sx},${y}: ${shot.data.subarray(shown, shown + 3)} for ${frame.data.subarray(reference, reference + 3)}`);
      }
      for (const [name, [left, top, right, bottom]] of Object.entries(regions)) {
        if (centre >= left && centre < right && y >= top && y < bottom) ++counts[name];
      }
    }
  }
  for (const [name, count] of Object.entries(counts)) {
    assert.ok(count >= 20, `only ${count} screen pixels compared in the ${name}`);
  }
}

test('a picture of the frame\'s size: the frame of its own pixels, an overlay bitmap at its place', async () => {
  const picture = join(samples, 'testcard_pal.png');
  const decoded = PNG.sync.read(readFileSync(picture));
  // Blocks of 8 x 8 in three colours; levels 0, 2 and 4.
  const palette = [[255, 255, 255], [200, 20, 20], [0, 0, 0]];
  const overlayBitmap = bitmap4(64, 32, palette, (x, y) => ((x >> 3) + (y >> 3)) % 3);
  const overlayPath = join(folder, 'menu-strip.bmp');
  writeFileSync(overlayPath, overlayBitmap);
  const levels = [0, 2, 4];
  const place = [96, 64];

  await andDrawn(() => pick('#pictures', picture));
  await setValue('#levels', levels.join(','));
  await setValue('#overlay-x', String(place[0]));
  await setValue('#overlay-y', String(place[1]));
  await andDrawn(() => pick('#overlay', overlayPath));
  const frame = await downloaded('#download-frame', 'testcard_pal.ybr');
  const osd = await downloaded('#download-overlay', 'menu-strip.osd');

  const [nativeFrame, nativeOsd] = convertNatively([
    { kind: 'still', input: rgbaTarga(decoded.width, decoded.height, decoded.data), outputSize: 622080 },
    { kind: 'osd', input: overlayBitmap, levels: [...levels, ...new Array(13).fill(0)] },
  ]);
  assert.ok(Buffer.from(frame).equals(Buffer.from(nativeFrame.output)), 'the frame is the native library\'s');
  assert.ok(Buffer.from(osd).equals(Buffer.from(nativeOsd.output)), 'the overlay is the native library\'s');

  const expected = drawOsdOver(frameToRGBA(nativeFrame.output), readOsd(nativeOsd.output), ...place);
  const shot = await screenshot();
  assert.equal(shot.width, 768);
  assertScreenShows(shot, expected, {
    picture: [0, 0, 720, 576],
    overlay: [place[0], place[1], place[0] + 64, place[1] + 32],
  });
});

test('a photo in a 16:9 frame: bars of the chosen colour, an overlay picture, the safe areas', async () => {
  await page.click('input[name="aspect"][value="16:9"]');
  await setValue('#bars', '#204080');
  await page.click('#overlay-clear');
  await andDrawn(() => pick('#pictures', join(samples, 'photo.png')));
  // An overlay picture of three colours in stripes, one of them invisible,
  // of a size that the page pads with invisible pixels to 96 x 24.
  const colors = [[255, 255, 0, 255], [0, 0, 0, 0], [20, 200, 60, 128]];
  const overlayRgba = new Uint8Array(90 * 23 * 4);
  for (let i = 0; i < 90 * 23; ++i) overlayRgba.set(colors[((i % 90) >> 4) % 3], 4 * i);
  await setValue('#overlay-x', '300');
  await setValue('#overlay-y', '400');
  await andDrawn(() => pick('#overlay', pngFile('label.png', 90, 23, overlayRgba)));

  const frame = await downloaded('#download-frame', 'photo.ybr');
  const osd = await downloaded('#download-overlay', 'label.osd');
  assert.equal(frame.length, 622080);
  const overlay = readOsd(osd);
  assert.deepEqual([overlay.width, overlay.height], [96, 24]);
  const levelAt = (x, y) => overlay.levels[overlay.indices[y * 96 + x]];
  assert.deepEqual([levelAt(0, 0), levelAt(16, 0), levelAt(32, 22), levelAt(92, 0), levelAt(0, 23)], [0, 4, 2, 4, 4]);

  const shown = frameToRGBA(frame);
  // A portrait photo at 16:9 leaves bars at both sides.
  for (const x of [2, 717]) {
    const bar = shown.data.subarray(4 * (288 * 720 + x), 4 * (288 * 720 + x) + 3);
    [0x20, 0x40, 0x80].forEach((c, i) => assert.ok(Math.abs(bar[i] - c) <= 3, `bar at ${x}: ${bar}`));
  }
  const expected = drawOsdOver(shown, overlay, 300, 400);
  const shot = await screenshot();
  assert.equal(shot.width, 1024);
  assertScreenShows(shot, expected, {
    'left bar': [0, 0, 200, 576],
    'right bar': [520, 0, 720, 576],
    overlay: [300, 400, 396, 424],
  });

  await andDrawn(() => page.click('#safe-areas'));
  const safe = await screenshot();
  // The action-safe outline 5 % in from the left, the title-safe 10 %, half-way down.
  const pixel = (x, y) => Array.from(safe.data.subarray(4 * (y * safe.width + x), 4 * (y * safe.width + x) + 3));
  assert.deepEqual(pixel(51, 288), [0, 255, 255]);
  assert.deepEqual(pixel(102, 288), [255, 255, 0]);
});

test('NTSC with the anti-flicker filter: the frame of the picture\'s own pixels, filtered', async () => {
  await page.click('input[name="video"][value="ntsc"]');
  await page.click('input[name="aspect"][value="4:3"]');
  await page.click('#safe-areas');
  await page.click('#overlay-clear');
  await page.click('#anti-flicker');
  const rgba = noise(720 * 480 * 4, 17).map((v, i) => (i % 4 === 3 ? 255 : v));
  await andDrawn(() => pick('#pictures', pngFile('noise card.png', 720, 480, rgba)));
  const frame = await downloaded('#download-frame', 'noise card.ybr');
  const [native] = convertNatively([{ kind: 'still', input: rgbaTarga(720, 480, rgba), outputSize: 518400,
    antiFlicker: true }]);
  assert.ok(Buffer.from(frame).equals(Buffer.from(native.output)), 'the frame is the native library\'s');
  const shot = await screenshot();
  assert.deepEqual([shot.width, shot.height], [640, 480]);
});

test('pictures dropped on the page join the list, and the one chosen is the one converted', async () => {
  const count = await page.$eval('#picture-list', (list) => list.options.length);
  await andDrawn(() => page.evaluate(async () => {
    const transfer = new DataTransfer();
    for (const [name, color] of [['red.png', '#ff0000'], ['blue.png', '#0000ff']]) {
      const canvas = document.createElement('canvas');
      canvas.width = 720;
      canvas.height = 480;
      const context = canvas.getContext('2d');
      context.fillStyle = color;
      context.fillRect(0, 0, 720, 480);
      const blob = await new Promise((done) => canvas.toBlob(done, 'image/png'));
      transfer.items.add(new File([blob], name, { type: 'image/png' }));
    }
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }));
  assert.deepEqual(await page.$eval('#picture-list', (list) => [list.options.length, list.value]),
    [count + 2, 'blue.png']);
  await andDrawn(() => page.select('#picture-list', 'red.png'));
  const frame = await downloaded('#download-frame', 'red.ybr');
  const red = frameToRGBA(frame).data.subarray(0, 3);
  assert.ok(red[0] > 240 && red[1] < 15 && red[2] < 15, `the frame shows ${red}`);
});
