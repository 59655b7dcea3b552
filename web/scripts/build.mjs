// Builds the package into dist/: the library compiled by emscripten twice, once
// for every WebAssembly engine and once with the 128-bit SIMD instructions
// (which the library's SIMD128 kernels use where the build offers them), each as
// a loader module and its .wasm, beside the package's own modules from src/;
// and a copy of all of it into page/lib/ for the page.
//
//   node scripts/build.mjs
//
// Needs emcmake, em++, cmake and ninja on PATH (Debian: emscripten, cmake,
// ninja-build).
import { spawnSync } from 'node:child_process';
import { accessSync, constants, copyFileSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = dirname(dirname(fileURLToPath(import.meta.url)));
const checkout = dirname(web);
const dist = join(web, 'dist');
const jobs = process.env.OMP_NUM_THREADS || '4';

// Debian's emscripten runs its optimiser under the system's Node, which finds
// the modules it needs (acorn) only through NODE_PATH.
const env = { ...process.env };
env.NODE_PATH = [env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':');

// emscripten builds its system libraries into its cache on first use; a user
// who may not write the installed cache gets one in the build folder.
function ensureWritableCache() {
  const probe = spawnSync('em-config', ['CACHE'], { encoding: 'utf8', env });
  const cache = probe.status === 0 ? probe.stdout.trim() : '';
  try {
    accessSync(cache, constants.W_OK);
  } catch {
    env.EM_CACHE = join(web, 'build', 'emscripten-cache');
    console.log(`emscripten's cache ${cache || '(unknown)'} is not writable: using ${env.EM_CACHE}`);
  }
}

function run(command, args) {
  console.log(`+ ${command} ${args.join(' ')}`);
  const result = spawnSync(command, args, { stdio: 'inherit', env });
  if (result.error) {
    throw new Error(`cannot run ${command}: ${result.error.message}`);
  }
  if (result.status !== 0) {
    throw new Error(`${command} failed with status ${result.status}`);
  }
}

// Only what the package calls is exported; everything else is dropped.
const exportedFunctions = [
  '_malloc',
  '_free',
  '_nuvUtilsTga2YbrBuff',
  '_nuvUtilsBmp2OsdBuff',
  '_nuvUtilsPrintErr',
  '_SetProgressCallback',
];

const variants = [
  { name: 'nuvutils-core', flags: [] },
  { name: 'nuvutils-core-simd', flags: ['-msimd128'] },
];

ensureWritableCache();
rmSync(dist, { recursive: true, force: true });
mkdirSync(dist, { recursive: true });

for (const variant of variants) {
  const build = join(web, 'build', variant.name);
  const compileFlags = variant.flags.join(' ');
  run('emcmake', [
    'cmake', '-S', checkout, '-B', build, '-G', 'Ninja',
    '-DCMAKE_BUILD_TYPE=Release',
    '-DNUVUTILS_BUILD_TOOL=OFF',
    '-DNUVUTILS_BUILD_TESTS=OFF',
    `-DCMAKE_C_FLAGS=${compileFlags}`,
    `-DCMAKE_CXX_FLAGS=${compileFlags}`,
  ]);
  run('cmake', ['--build', build, '--target', 'nuvUtils', '-j', jobs]);
  run('em++', [
    '-O3', ...variant.flags,
    join(build, 'libnuvUtils.a'),
    '-o', join(dist, `${variant.name}.js`),
    '--no-entry',
    '-sMODULARIZE=1',
    '-sEXPORT_ES6=1',
    '-sEXPORT_NAME=createCore',
    // The package hands the loader the .wasm's bytes itself, in Node and in
    // browsers alike, so the loader needs no code of its own for Node.
    '-sENVIRONMENT=web,worker',
    '-sFILESYSTEM=0',
    '-sALLOW_MEMORY_GROWTH=1',
    '-sMAXIMUM_MEMORY=2GB',
    // One slot for the progress callback's trampoline.
    '-sALLOW_TABLE_GROWTH=1',
    `-sEXPORTED_FUNCTIONS=${exportedFunctions.join(',')}`,
    '-sEXPORTED_RUNTIME_METHODS=addFunction',
  ]);
}

for (const file of readdirSync(join(web, 'src'))) {
  copyFileSync(join(web, 'src', file), join(dist, file));
}
// The page carries its own copy, so that its folder alone is the whole site.
const pageLibrary = join(web, 'page', 'lib');
rmSync(pageLibrary, { recursive: true, force: true });
mkdirSync(pageLibrary);
for (const file of readdirSync(dist)) {
  copyFileSync(join(dist, file), join(pageLibrary, file));
}
console.log(`built ${dist} and ${pageLibrary}`);
