// Row kernels of the still conversion. The band code owns the geometry (which
// rows, in which order); a row function converts or tiles one row and knows
// nothing of images. Each job has a scalar reference here and vector versions
// of the same arithmetic, chosen once from the CPU's flags. Every version
// gives the same bytes as the reference for every input.
#ifndef NUVUTILS_STILL_ROW_KERNELS_H
#define NUVUTILS_STILL_ROW_KERNELS_H

#include <cstdint>

#include "cpu/cpu_features.h"
#include "still/column_maps.h"
#include "still/frame_geometry.h"

namespace nuv {

// Pixels of a row in the image's byte order (B, G, R[, A], or 1-5-5-5 words
// little-endian) to the still variant of the colour mapping: y[i] for every
// pixel, cb[i / 2] and cr[i / 2] for every even pixel i.
using ChromaRowFunction = void (*)(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr);
// The same without chroma, for the lines that keep none.
using LumaRowFunction = void (*)(const uint8_t *pixels, int width, uint8_t *y);
// One luma band (16 rows of 720 bytes, raster order) to its 180 tiles.
using TileLumaFunction = void (*)(const uint8_t *band, uint8_t *tiles);
// The chroma of a band pair (8 Cb and 8 Cr rows of 360 bytes per band) to
// its 180 tiles: per tile 16 entries Cb Cb Cr Cr, the even band's rows first.
using TileChromaFunction = void (*)(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd,
                                    const uint8_t *crOdd, uint8_t *tiles);

// Pixels of a row to the colour mapping with chroma for every pixel: y[i],
// cb[i] and cr[i] for each pixel i. A row that the frame widens is converted
// once at its own width; each frame column pair then takes the chroma of the
// source pixel it shows.
using FullChromaRowFunction = void (*)(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr);

// The output bytes of a byte gather (column_maps.h) from source: a frame line
// from a stored source row, or a frame line or chroma row from a row
// converted at its own width.
using GatherBytesFunction = void (*)(const uint8_t *source, const ByteGather &gather, uint8_t *out);

// Which chroma samples a vector row conversion stores.
enum class ChromaSamples { None, EvenPixels, EveryPixel };

struct RowKernels {
    SimdLevel level;
    ChromaRowFunction chromaRow[3];  // index: bytes per pixel - 2
    LumaRowFunction lumaRow[3];
    TileLumaFunction tileLuma;
    TileChromaFunction tileChroma;
    FullChromaRowFunction fullChromaRow[3];
    GatherBytesFunction gatherBytes;
    int32_t gatherChunkBytes;  // the chunk size of the tables gatherBytes takes
};

// The kernels of level, or of the highest level below it that this build has.
const RowKernels &RowKernelsFor(SimdLevel level);

// The kernels of ActiveSimdLevel().
const RowKernels &ActiveRowKernels();

// The vector sets, defined where the build compiled them with their
// instruction sets (see NUVUTILS_SSE41_KERNELS). The AVX-VNNI and AVX-512
// sets leave null the jobs they do not speed up, which RowKernelsFor fills
// from the set below.
const RowKernels *Sse41RowKernels();
const RowKernels *Avx2RowKernels();
const RowKernels *AvxVnniRowKernels();
const RowKernels *Avx512RowKernels();
const RowKernels *WasmSimd128RowKernels();
const RowKernels *NeonRowKernels();

}  // namespace nuv

#endif
