// Row kernels of the still conversion. The band code owns the geometry (which
// rows, in which order); a row function converts or tiles one row and knows
// nothing of images. Each job has a scalar reference here and vector versions
// of the same arithmetic, chosen once from the CPU's flags. Every version
// gives the same bytes as the reference for every input.
#ifndef NUVUTILS_STILL_ROW_KERNELS_H
#define NUVUTILS_STILL_ROW_KERNELS_H

#include <cstdint>

#include "frame/cpu_features.h"
#include "still/column_maps.h"
#include "still/column_widening.h"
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

// out[i] = source[widening.sources[i]] for i below widening.count. The source
// may be read up to 16 bytes past the last byte that a shuffled chunk uses
// (a row with kRowSpareBytes behind it).
using WidenBytesFunction = void (*)(const uint8_t *source, const ByteWidening &widening, uint8_t *out);

// A frame line of 720 stored pixels gathered from a source row, as ExpandRow
// gives it; the row and the line have kRowSpareBytes behind them.
using GatherRowFunction = void (*)(const uint8_t *sourceRow, const uint16_t *columnSource,
                                   const ColumnGather &gather, int32_t bytesPerPixel, uint8_t *line);

// A source row to a frame line of 720 stored pixels (column_widening.h).
using ExpandRowFunction = void (*)(const uint8_t *sourceRow, const uint16_t *columnSource,
                                   const ColumnShuffle &shuffle, int32_t bytesPerPixel, uint8_t *line);

// Which chroma samples a vector row conversion stores.
enum class ChromaSamples { None, EvenPixels, EveryPixel };

struct RowKernels {
    SimdLevel level;
    ChromaRowFunction chromaRow[3];  // index: bytes per pixel - 2
    LumaRowFunction lumaRow[3];
    TileLumaFunction tileLuma;
    TileChromaFunction tileChroma;
    ExpandRowFunction expandRow;
    FullChromaRowFunction fullChromaRow[3];
    WidenBytesFunction widenBytes;
    GatherRowFunction gatherRow;
};

// The kernels of level, or of the highest level below it that this build has.
const RowKernels &RowKernelsFor(SimdLevel level);

// The kernels of ActiveSimdLevel().
const RowKernels &ActiveRowKernels();

// The vector sets, defined where the build compiled them with their
// instruction sets (see NUVUTILS_SSE41_KERNELS).
const RowKernels *Sse41RowKernels();
const RowKernels *Avx2RowKernels();
const RowKernels *AvxVnniRowKernels();
const RowKernels *Avx512RowKernels();

}  // namespace nuv

#endif
