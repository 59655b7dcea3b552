// Times the still conversion of a 720 x 576 24-bit Targa image (the PAL test
// card) in the package under Node, both builds, beside the native library at
// its scalar level and at the best level this CPU has. Rounds interleave the
// contenders; each one's median per-call time is printed with its ratio to
// the native scalar level. Absolute times move on a shared machine; ratios
// within one run hold. The frames are checked equal first.
//
//   node bench/still_speed.mjs [--rounds N]
//
// The native library is NUVUTILS_NATIVE_LIBRARY, else built as the tests build it.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { createNuvUtils } from '../dist/index.js';
import { convertNatively, nativeLibrary } from '../test/support/native.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const imagePath = join(here, '..', '..', 'samples', 'testcard_pal.tga');
const image = new Uint8Array(readFileSync(imagePath));
const roundsAt = process.argv.indexOf('--rounds');
const rounds = roundsAt > 0 ? Number(process.argv[roundsAt + 1]) : 15;
const targetBatchSeconds = 0.05;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// A native contender: a child process that times batches on request.
function nativeContender(name, env) {
  const child = spawn('python3', [join(here, 'native_still_timing.py'), nativeLibrary(), imagePath],
    { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return {
    name,
    async time(count) {
      child.stdin.write(`${count}\n`);
      const { value, done } = await lines.next();
      if (done) throw new Error(`${name} stopped`);
      return Number(value);
    },
    stop() { child.stdin.end(); },
  };
}

function wasmContender(name, nuv) {
  return {
    name,
    async time(count) {
      const start = performance.now();
      for (let i = 0; i < count; ++i) nuv.still(image, { video: 'pal' });
      return (performance.now() - start) / 1000;
    },
    stop() {},
  };
}

const scalar = await createNuvUtils({ simd: false });
const simd = await createNuvUtils({ simd: true });
const expected = convertNatively([{ kind: 'still', input: image, outputSize: 622080 }])[0].output;
for (const nuv of [scalar, simd]) {
  if (!Buffer.from(nuv.still(image, { video: 'pal' })).equals(Buffer.from(expected))) {
    throw new Error(`the ${nuv.simd ? 'SIMD128' : 'scalar'} build's frame differs from the native library's`);
  }
}

const contenders = [
  nativeContender('native scalar', { NUVUTILS_FORCE_SCALAR: '1' }),
  nativeContender('native best level', {}),
  wasmContender('wasm-scalar', scalar),
  wasmContender('wasm-SIMD128', simd),
];
// Calls per batch: enough for targetBatchSeconds, from one warm-up batch each.
const counts = [];
for (const contender of contenders) {
  const seconds = await contender.time(3);
  counts.push(Math.max(1, Math.round(targetBatchSeconds / (seconds / 3))));
}
const perCall = contenders.map(() => []);
for (let round = 0; round < rounds; ++round) {
  for (const [i, contender] of contenders.entries()) {
    perCall[i].push(await contender.time(counts[i]) / counts[i]);
  }
}
contenders.forEach((c) => c.stop());

const medians = perCall.map(median);
const targets = { 'wasm-scalar': 3, 'wasm-SIMD128': 2 };
console.log(`still, 720 x 576 24-bit Targa to PAL, median of ${rounds} rounds:`);
contenders.forEach((c, i) => {
  const ratio = medians[i] / medians[0];
  const target = targets[c.name] ? `  (target within ${targets[c.name]} x: ${ratio <= targets[c.name] ? 'met' : 'MISSED'})` : '';
  console.log(`  ${c.name.padEnd(18)} ${(medians[i] * 1000).toFixed(3).padStart(8)} ms  ${ratio.toFixed(2)} x native scalar${target}`);
});
