// The library in WebAssembly, for Node and browsers: still frames from Targa
// images or canvas pixels, OSD buffers from bitmaps or palette indices, and the
// converted files read back into pixels for display.
import { checkRgbaSize, indexedBitmap, targaLength, writeTarga } from './images.js';

export { drawOsdOver, frameToRGBA, NTSC_FRAME_SIZE, PAL_FRAME_SIZE, readOsd } from './frame_pixels.js';
import { NTSC_FRAME_SIZE, PAL_FRAME_SIZE } from './frame_pixels.js';

const FRAME_SIZES = { pal: PAL_FRAME_SIZE, ntsc: NTSC_FRAME_SIZE };

// The largest OSD buffer the library makes: width x height stays below 2^19.
const OSD_BUFFER_LIMIT = 84 + (1 << 19) / 4;
const ERROR_TEXT_BYTES = 1000;
// The caption that the library puts before a message it shows in place of an
// error box, on its standard error.
const ERROR_BOX_PREFIX = 'Error: ';

// A failed conversion: the library's status and its own error text ("" when
// the library has none for this failure).
export class NuvUtilsError extends Error {
  constructor(status, text) {
    super(text ? `${text.trimEnd()} (status ${status})` : `conversion failed with status ${status}`);
    this.name = 'NuvUtilsError';
    this.status = status;
    this.text = text;
  }
}

// The smallest module that uses a 128-bit SIMD instruction: valid where the
// engine has them.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
  0, 65, 0, 253, 15, 253, 98, 11]);

export function simdSupported() {
  return typeof WebAssembly === 'object' && WebAssembly.validate(SIMD_PROBE);
}

async function loadBytes(url) {
  if (url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  // Node's fetch reads no file: URLs, and the loader's own reading of the
  // .wasm does not work under Node either; the bytes are handed to it.
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`cannot load ${url}: ${response.status} ${response.statusText}`);
  }
  return new Uint8Array(await response.arrayBuffer());
}

function asBytes(value, name) {
  if (value instanceof Uint8Array || value instanceof Uint8ClampedArray) {
    return value;
  }
  throw new TypeError(`${name} must be a Uint8Array`);
}

function levelTable(levels) {
  if (levels === undefined || levels === null) {
    return null;
  }
  if (!Array.isArray(levels) || levels.length > 16 || !levels.every(Number.isInteger)) {
    throw new TypeError('levels must be an array of at most 16 integers, one per palette index');
  }
  const table = new Int32Array(16);
  table.set(levels);
  return table;
}

class NuvUtils {
  #core;
  #simd;
  #call = null;  // what the conversion under way reports to

  constructor(core, simd, output) {
    this.#core = core;
    this.#simd = simd;
    output.printErr = (line) => this.#printError(line);
    const progress = core.addFunction((percent) => this.#reportProgress(percent), 'vi');
    core._SetProgressCallback(progress);
  }

  get simd() {
    return this.#simd;
  }

  #reportProgress(percent) {
    const call = this.#call;
    if (call === null || call.onProgress === undefined || call.thrown !== undefined) {
      return;
    }
    // An exception must not unwind through the library, which would keep
    // what it holds; it is thrown once the conversion has returned.
    try {
      call.onProgress(percent);
    } catch (error) {
      call.thrown = error;
    }
  }

  // Runs convert(call) with the library's progress reports and standard
  // error going to call; a conversion started from a progress callback gets
  // a call of its own. A failed conversion's error wins over the callback's.
  #run(onProgress, convert) {
    if (onProgress !== undefined && typeof onProgress !== 'function') {
      throw new TypeError('onProgress must be a function');
    }
    const outer = this.#call;
    const call = { onProgress, errorLines: [], thrown: undefined };
    this.#call = call;
    try {
      const result = convert(call);
      if (call.thrown !== undefined) {
        throw call.thrown;
      }
      return result;
    } finally {
      this.#call = outer;
    }
  }

  // The library's standard error while a call runs: only the line of an
  // error box that the library shows in place of an error text.
  #printError(line) {
    if (this.#call !== null) {
      this.#call.errorLines.push(line);
    } else {
      console.error(line);
    }
  }

  #malloc(size) {
    const pointer = this.#core._malloc(Math.max(size, 1));
    if (pointer === 0) {
      throw new RangeError(`cannot allocate ${size} bytes of WebAssembly memory`);
    }
    return pointer;
  }

  #lastErrorText() {
    const core = this.#core;
    const buffer = this.#malloc(ERROR_TEXT_BYTES);
    try {
      core._nuvUtilsPrintErr(buffer, ERROR_TEXT_BYTES - 1);
      const bytes = core.HEAPU8.subarray(buffer, buffer + ERROR_TEXT_BYTES);
      return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
    } finally {
      core._free(buffer);
    }
  }

  // Runs the still conversion on an image of imageLength bytes that
  // fill(heap, at) writes into the library's memory.
  #convertStill(imageLength, fill, options) {
    const { video, antiFlicker = false, onProgress } = options ?? {};
    // An unknown video format goes to the library as an output size of 0,
    // which it refuses with its own status and text.
    const outputSize = Object.hasOwn(FRAME_SIZES, video) ? FRAME_SIZES[video] : 0;
    return this.#run(onProgress, (call) => {
      const core = this.#core;
      const image = this.#malloc(imageLength + 2);
      let output = 0;
      try {
        output = this.#malloc(outputSize);
        fill(core.HEAPU8, image + 2);
        const status = (core._nuvUtilsTga2YbrBuff(image + 2, imageLength, output, outputSize,
          antiFlicker ? 1 : 0) << 16) >> 16;
        if (status !== 0) {
          const box = call.errorLines.find((line) => line.startsWith(ERROR_BOX_PREFIX));
          throw new NuvUtilsError(status, box !== undefined ? box.slice(ERROR_BOX_PREFIX.length) : this.#lastErrorText());
        }
        return core.HEAPU8.slice(output, output + outputSize);
      } finally {
        core._free(image);
        core._free(output);
      }
    });
  }

  still(targa, options) {
    const bytes = asBytes(targa, 'targa');
    return this.#convertStill(bytes.length, (heap, at) => heap.set(bytes, at), options);
  }

  stillFromRGBA(pixels, width, height, options) {
    asBytes(pixels, 'pixels');
    checkRgbaSize(pixels, width, height);
    // The image starts 2 bytes into its allocation, so that its pixels, behind
    // the 18-byte header, are word-aligned for the one copy that swaps them
    // into the Targa order.
    return this.#convertStill(targaLength(width, height),
      (heap, at) => writeTarga(pixels, width, height, heap, at), options);
  }

  osd(bitmap, options) {
    const bytes = asBytes(bitmap, 'bitmap');
    const table = levelTable(options?.levels);
    return this.#run(undefined, () => {
      const core = this.#core;
      const pointers = [];
      const allocate = (size) => {
        const pointer = this.#malloc(size);
        pointers.push(pointer);
        return pointer;
      };
      try {
        const input = allocate(bytes.length);
        const output = allocate(OSD_BUFFER_LIMIT);
        const length = allocate(4);
        const levels = table === null ? 0 : allocate(64);
        core.HEAPU8.set(bytes, input);
        if (table !== null) {
          new Int32Array(core.HEAPU8.buffer, levels, 16).set(table);
        }
        const status = (core._nuvUtilsBmp2OsdBuff(input, bytes.length, output, OSD_BUFFER_LIMIT, length,
          levels) << 16) >> 16;
        if (status !== 0) {
          // -1 (working memory ran out) carries no text of its own.
          throw new NuvUtilsError(status, status === -1 ? '' : this.#lastErrorText());
        }
        const written = new Int32Array(core.HEAPU8.buffer, length, 1)[0];
        return core.HEAPU8.slice(output, output + written);
      } finally {
        pointers.forEach((pointer) => core._free(pointer));
      }
    });
  }

  osdFromIndexed(indices, width, height, palette, levels) {
    asBytes(indices, 'indices');
    return this.osd(indexedBitmap(indices, width, height, palette), { levels });
  }
}

// Loads the library: the SIMD build where the engine runs it (unless
// options.simd is false), else the build for every engine. options.wasmBinary
// gives the .wasm's bytes instead of loading the one beside this module.
export async function createNuvUtils(options = {}) {
  const simd = options.simd ?? simdSupported();
  const name = simd ? 'nuvutils-core-simd' : 'nuvutils-core';
  const { default: createCore } = await import(`./${name}.js`);
  const wasmBinary = options.wasmBinary ?? await loadBytes(new URL(`${name}.wasm`, import.meta.url));
  const output = { printErr: (line) => console.error(line) };
  const core = await createCore({
    wasmBinary,
    print: (line) => console.log(line),
    printErr: (line) => output.printErr(line),
  });
  return new NuvUtils(core, simd, output);
}
