// The native library that the package's bytes are compared with: the one the
// caller names in NUVUTILS_NATIVE_LIBRARY, else built here from the checkout.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const checkout = dirname(web);

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
  if (result.error || result.status !== 0) {
    throw new Error(`${command} ${args.join(' ')} failed: ${result.error?.message ?? result.stderr}`);
  }
  return result.stdout;
}

let library = null;

export function nativeLibrary() {
  if (library === null) {
    library = process.env.NUVUTILS_NATIVE_LIBRARY;
    if (!library) {
      const build = join(web, 'build', 'native');
      run('cmake', ['-S', checkout, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
        '-DNUVUTILS_BUILD_TOOL=OFF', '-DNUVUTILS_BUILD_TESTS=OFF']);
      run('cmake', ['--build', build, '--target', 'nuvUtils', '-j', process.env.OMP_NUM_THREADS || '4']);
      library = join(build, 'libnuvUtils.so');
    }
    if (!existsSync(library)) {
      throw new Error(`no native library at ${library}`);
    }
  }
  return library;
}

// Converts each case ({kind: 'still', input, outputSize, antiFlicker} or
// {kind: 'osd', input, levels}, input a Uint8Array) with the native library:
// [{status, text, progress, output}], output null after a failure.
export function convertNatively(cases) {
  const folder = mkdtempSync(join(tmpdir(), 'nuvutils-native-'));
  try {
    const request = {
      library: nativeLibrary(),
      cases: cases.map((c, i) => {
        const input = join(folder, `${i}.in`);
        writeFileSync(input, c.input);
        return { ...c, input, output: join(folder, `${i}.out`), antiFlicker: c.antiFlicker ? 1 : 0,
          levels: c.levels ?? null };
      }),
    };
    const result = spawnSync('python3', [join(web, 'test', 'native_reference.py')],
      { input: JSON.stringify(request), encoding: 'utf8', maxBuffer: 1 << 28 });
    if (result.status !== 0) {
      throw new Error(`the native reference failed: ${result.stderr}`);
    }
    return JSON.parse(result.stdout).map((r, i) => ({
      ...r,
      output: r.status === 0 ? new Uint8Array(readFileSync(request.cases[i].output)) : null,
    }));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export function fixture(path) {
  return new Uint8Array(readFileSync(join(checkout, 'tests', 'fixtures', path)));
}
