/*
 * Converts and tiles rows one pixel at a time as the scalar reference, and builds the table of
 * kernels for every SIMD level. Each vector set that the build has is copied and its null jobs are
 * filled from the nearest completed set below it, down to the scalar set, which has no null job.
 * Callers therefore get a set whose function pointers can be called without a check. The table is
 * built once, on the first request, and is only read after that.
 */
#include "still/row_kernels.h"

#include <cstring>

#include "format/colour.h"
#include "format/still_frame.h"
#include "still/pixel_decoding.h"

namespace nuv {
namespace {

template <int BytesPerPixel>
nuvformat::YCbCr ConvertPixel(const uint8_t *pixel) {
    Rgb colour = PixelColour(pixel, BytesPerPixel);
    return nuvformat::RgbToYCbCr(colour.r, colour.g, colour.b, nuvformat::ColorVariant::Still);
}

// Chroma is taken from the even pixel alone, not averaged with its neighbour. An odd width rounds
// up: 5 pixels write 5 luma bytes and 3 samples to each of cb and cr, the last from pixel 4.
template <int BytesPerPixel>
void ScalarChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    for (int x = 0; x < width; ++x) {
        nuvformat::YCbCr value = ConvertPixel<BytesPerPixel>(pixels + x * BytesPerPixel);
        y[x] = value.y;
        if (x % 2 == 0) {
            cb[x / 2] = value.cb;
            cr[x / 2] = value.cr;
        }
    }
}

template <int BytesPerPixel>
void ScalarFullChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    for (int x = 0; x < width; ++x) {
        nuvformat::YCbCr value = ConvertPixel<BytesPerPixel>(pixels + x * BytesPerPixel);
        y[x] = value.y;
        cb[x] = value.cb;
        cr[x] = value.cr;
    }
}

template <int BytesPerPixel>
void ScalarLumaRow(const uint8_t *pixels, int width, uint8_t *y) {
    for (int x = 0; x < width; ++x) {
        y[x] = ConvertPixel<BytesPerPixel>(pixels + x * BytesPerPixel).y;
    }
}

void ScalarGatherBytes(const uint8_t *source, const ByteGather &gather, uint8_t *out) {
    GatherBytesFrom(source, gather, 0, out);
}

// The three entries of each row array stand for 2, 3 and 4 bytes per pixel, so callers index them
// with the pixel size less 2.
const RowKernels kScalarKernels = {
    SimdLevel::Scalar,
    {ScalarChromaRow<2>, ScalarChromaRow<3>, ScalarChromaRow<4>},
    {ScalarLumaRow<2>, ScalarLumaRow<3>, ScalarLumaRow<4>},
    nuvformat::TileLumaBand,
    nuvformat::TileChromaBandPair,
    {ScalarFullChromaRow<2>, ScalarFullChromaRow<3>, ScalarFullChromaRow<4>},
    ScalarGatherBytes,
    kMinGatherChunkBytes,
};

// A vector set with the jobs it leaves (null) taken from below, the set of
// the level under it that the build has. Copied here, in code built for any
// CPU of the target, since the wide levels' files may use their instructions
// for any of their code.
RowKernels Completed(const RowKernels &own, const RowKernels &below) {
    // The copy keeps its own level, even for jobs that it borrows.
    RowKernels kernels = own;
    for (int kind = 0; kind < 3; ++kind) {
        kernels.chromaRow[kind] = own.chromaRow[kind] != nullptr ? own.chromaRow[kind] : below.chromaRow[kind];
        kernels.lumaRow[kind] = own.lumaRow[kind] != nullptr ? own.lumaRow[kind] : below.lumaRow[kind];
        kernels.fullChromaRow[kind] =
            own.fullChromaRow[kind] != nullptr ? own.fullChromaRow[kind] : below.fullChromaRow[kind];
    }
    kernels.tileLuma = own.tileLuma != nullptr ? own.tileLuma : below.tileLuma;
    kernels.tileChroma = own.tileChroma != nullptr ? own.tileChroma : below.tileChroma;
    // The function and its chunk size move together, because the gather tables must be laid out
    // for the function that reads them.
    if (own.gatherBytes == nullptr) {
        kernels.gatherBytes = below.gatherBytes;
        kernels.gatherChunkBytes = below.gatherChunkBytes;
    }
    return kernels;
}

// Each level's completed set, null where the build has none.
struct CompletedSets {
    RowKernels sets[kSimdLevelCount];
    // These point into sets of the same object, so a copy of the struct would still point into the
    // original.
    const RowKernels *byLevel[kSimdLevelCount];

    CompletedSets() : sets(), byLevel() {
        const RowKernels *const own[kSimdLevelCount] = {&kScalarKernels,
                                                        NUVUTILS_SSE41_KERNELS(Sse41RowKernels),
                                                        NUVUTILS_AVX2_KERNELS(Avx2RowKernels),
                                                        NUVUTILS_AVXVNNI_KERNELS(AvxVnniRowKernels),
                                                        NUVUTILS_AVX512_KERNELS(Avx512RowKernels),
                                                        NUVUTILS_WASM_SIMD128_KERNELS(WasmSimd128RowKernels),
                                                        NUVUTILS_NEON_KERNELS(NeonRowKernels)};
        sets[0] = kScalarKernels;
        byLevel[0] = &sets[0];
        // Levels are filled upwards, since each one borrows from sets that must already be
        // complete. The order of own has to match the values of SimdLevel, as the index is cast to
        // it.
        for (int at = 1; at < kSimdLevelCount; ++at) {
            if (own[at] != nullptr) {
                sets[at] = Completed(*own[at], PickKernels(byLevel, static_cast<SimdLevel>(at - 1)));
                byLevel[at] = &sets[at];
            }
        }
    }
};

}  // namespace

const RowKernels &RowKernelsFor(SimdLevel level) {
    // A static local, so the returned references stay valid between calls.
    static const CompletedSets completed;
    return PickKernels(completed.byLevel, level);
}

const RowKernels &ActiveRowKernels() { return RowKernelsFor(ActiveSimdLevel()); }

}  // namespace nuv
