/** Bytes of a still frame: 720 x 576 (PAL) and 720 x 480 (NTSC), YCbCr 4:2:0 in the decoder's tiles. */
export declare const PAL_FRAME_SIZE: 622080;
export declare const NTSC_FRAME_SIZE: 518400;

export type Video = 'pal' | 'ntsc';

export interface StillOptions {
  /** The frame's height: 576 lines (622080 bytes) or 480 lines (518400 bytes). */
  video: Video;
  /** Mixes each stored row with the next before converting; 24- and 32-bit pictures only. */
  antiFlicker?: boolean;
  /** Told how far the conversion has got, in percent, ending with 100 on success. */
  onProgress?: (percent: number) => void;
}

export interface OsdOptions {
  /** Blend level per palette index, 0 (opaque) to 4 (invisible); missing indices are 0. */
  levels?: number[];
}

/** A failed conversion: the library's status (negative) and its error text, "" where it has none. */
export declare class NuvUtilsError extends Error {
  readonly name: 'NuvUtilsError';
  readonly status: number;
  readonly text: string;
}

export type Rgb = [number, number, number];

/**
 * Pixels as canvases hold them: RGBA, top row first; usable as ImageData's contents.
 * (The declarations name typed arrays' buffers, which TypeScript 5.7 and later know.)
 */
export interface RgbaPicture {
  width: number;
  height: number;
  data: Uint8ClampedArray<ArrayBuffer>;
}

/** An OSD buffer's picture at full width, top row first. */
export interface OsdPicture extends RgbaPicture {
  /** Palette index of every pixel. */
  indices: Uint8Array<ArrayBuffer>;
  /** The 16 palette colours as shown. */
  palette: Rgb[];
  /** The 16 blend levels, 0 (opaque) to 4 (invisible); data's alpha stands for them. */
  levels: number[];
}

export interface NuvUtils {
  /** Whether this instance runs the build with 128-bit SIMD instructions. */
  readonly simd: boolean;
  /** An uncompressed true-colour Targa image (16, 24 or 32 bits, any size) as a still frame. */
  still(targa: Uint8Array, options: StillOptions): Uint8Array<ArrayBuffer>;
  /** RGBA pixels, top row first (a canvas's ImageData.data), as a still frame. */
  stillFromRGBA(pixels: Uint8Array | Uint8ClampedArray, width: number, height: number,
    options: StillOptions): Uint8Array<ArrayBuffer>;
  /** A 1- or 4-bit bitmap file image as an OSD buffer. */
  osd(bitmap: Uint8Array, options?: OsdOptions): Uint8Array<ArrayBuffer>;
  /** Palette indices (top row first) with up to 16 colours and their blend levels as an OSD buffer. */
  osdFromIndexed(indices: Uint8Array, width: number, height: number, palette: Rgb[],
    levels?: number[] | null): Uint8Array<ArrayBuffer>;
}

export interface CreateOptions {
  /** false: the build for every engine, even where SIMD runs. Default: SIMD where the engine has it. */
  simd?: boolean;
  /** The chosen build's .wasm bytes (nuvutils-core-simd.wasm or nuvutils-core.wasm), for hosts that cannot load the file beside this module. */
  wasmBinary?: ArrayBuffer | Uint8Array;
}

export declare function createNuvUtils(options?: CreateOptions): Promise<NuvUtils>;

/** Whether this engine runs WebAssembly's 128-bit SIMD instructions. */
export declare function simdSupported(): boolean;

/** A still frame's stored pixels (720 columns, 576 or 480 lines) as RGBA. */
export declare function frameToRGBA(frame: Uint8Array): RgbaPicture;

/** An OSD buffer's pixels, colours and levels. */
export declare function readOsd(osd: Uint8Array): OsdPicture;

/** Mixes an overlay into a frame's pixels (changed in place) at column x, line y, as the decoder mixes it. */
export declare function drawOsdOver(frame: RgbaPicture,
  overlay: Pick<OsdPicture, 'width' | 'height' | 'indices' | 'palette' | 'levels'>, x: number, y: number): RgbaPicture;
