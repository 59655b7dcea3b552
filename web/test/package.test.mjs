// The package as npm packs it: what it holds, and that a host importing it by
// name in a folder of its own converts with it, with both builds.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const web = dirname(dirname(fileURLToPath(import.meta.url)));

function run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, encoding: 'utf8' });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

test('the packed package installs and converts in a host of its own', (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'nuvutils-pack-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const [packed] = JSON.parse(run('npm', ['pack', '--json', '--pack-destination', folder], web));
  const files = packed.files.map((f) => f.path).sort();
  assert.deepEqual(files, ['LICENSE', 'README.md', 'dist/frame_pixels.js', 'dist/images.js', 'dist/index.d.ts',
    'dist/index.js', 'dist/nuvutils-core-simd.js', 'dist/nuvutils-core-simd.wasm', 'dist/nuvutils-core.js',
    'dist/nuvutils-core.wasm', 'package.json']);

  const host = join(folder, 'host');
  mkdirSync(join(host, 'node_modules'), { recursive: true });
  run('tar', ['-xzf', join(folder, packed.filename), '-C', folder]);
  renameSync(join(folder, 'package'), join(host, 'node_modules', 'nuvutils'));
  writeFileSync(join(host, 'convert.mjs'), `
    import { createNuvUtils, NuvUtilsError } from 'nuvutils';
    const targa = new Uint8Array(18 + 3 * 4);
    targa.set([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0]);
    for (const simd of [false, true]) {
      const nuv = await createNuvUtils({ simd });
      const frame = nuv.still(targa, { video: 'ntsc' });
      let status = 0;
      try { nuv.osd(new Uint8Array(10)); } catch (error) { status = error instanceof NuvUtilsError && error.status; }
      console.log(nuv.simd, frame.length, status);
    }
  `);
  assert.equal(run('node', ['convert.mjs'], host), 'false 518400 -12\ntrue 518400 -12\n');
});
