#include "still/row_kernels.h"

#include <cstring>

#include "frame/rgb_to_ycbcr.h"
#include "still/pixel_decoding.h"

namespace nuv {
namespace {

template <int BytesPerPixel>
YCbCr ConvertPixel(const uint8_t *pixel) {
    Rgb colour = PixelColour(pixel, BytesPerPixel);
    return RgbToYCbCr(colour.r, colour.g, colour.b, ColorVariant::Still);
}

template <int BytesPerPixel>
void ScalarChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    for (int x = 0; x < width; ++x) {
        YCbCr value = ConvertPixel<BytesPerPixel>(pixels + x * BytesPerPixel);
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
        YCbCr value = ConvertPixel<BytesPerPixel>(pixels + x * BytesPerPixel);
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

void ScalarTileLuma(const uint8_t *band, uint8_t *tiles) {
    for (int group = 0; group < kFrameWidth / 4; ++group) {
        for (int line = 0; line < kBandLines; ++line) {
            std::memcpy(tiles, band + line * kFrameWidth + 4 * group, 4);
            tiles += 4;
        }
    }
}

void ScalarTileChroma(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                      uint8_t *tiles) {
    for (int group = 0; group < kFrameWidth / 4; ++group) {
        for (int band = 0; band < 2; ++band) {
            const uint8_t *cb = band == 0 ? cbEven : cbOdd;
            const uint8_t *cr = band == 0 ? crEven : crOdd;
            for (int row = 0; row < kChromaLines; ++row) {
                int at = row * kChromaWidth + 2 * group;
                tiles[0] = cb[at];
                tiles[1] = cb[at + 1];
                tiles[2] = cr[at];
                tiles[3] = cr[at + 1];
                tiles += 4;
            }
        }
    }
}

void ScalarExpandRow(const uint8_t *sourceRow, const uint16_t *columnSource, const ColumnShuffle &,
                     int32_t bytesPerPixel, uint8_t *line) {
    ExpandRow(sourceRow, columnSource, bytesPerPixel, line);
}

void ScalarGatherRow(const uint8_t *sourceRow, const uint16_t *columnSource, const ColumnGather &,
                     int32_t bytesPerPixel, uint8_t *line) {
    ExpandRow(sourceRow, columnSource, bytesPerPixel, line);
}

void ScalarWidenBytes(const uint8_t *source, const ByteWidening &widening, uint8_t *out) {
    for (int32_t i = 0; i < widening.count; ++i) {
        out[i] = source[widening.sources[i]];
    }
}

const RowKernels kScalarKernels = {
    SimdLevel::Scalar,
    {ScalarChromaRow<2>, ScalarChromaRow<3>, ScalarChromaRow<4>},
    {ScalarLumaRow<2>, ScalarLumaRow<3>, ScalarLumaRow<4>},
    ScalarTileLuma,
    ScalarTileChroma,
    ScalarExpandRow,
    {ScalarFullChromaRow<2>, ScalarFullChromaRow<3>, ScalarFullChromaRow<4>},
    ScalarWidenBytes,
    ScalarGatherRow,
};

}  // namespace

const RowKernels &RowKernelsFor(SimdLevel level) {
    return PickKernels({&kScalarKernels, NUVUTILS_SSE41_KERNELS(Sse41RowKernels), NUVUTILS_AVX2_KERNELS(Avx2RowKernels),
                        NUVUTILS_AVXVNNI_KERNELS(AvxVnniRowKernels), NUVUTILS_AVX512_KERNELS(Avx512RowKernels)},
                       level);
}

const RowKernels &ActiveRowKernels() { return RowKernelsFor(ActiveSimdLevel()); }

}  // namespace nuv
