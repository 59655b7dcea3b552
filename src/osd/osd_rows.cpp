#include "osd/osd_rows.h"

#include <cstring>

#include "osd/bitmap_info.h"

namespace nuv {

namespace {

uint8_t ChoosePixel(const TransparencyTable &transparency, int left, int right) {
    const bool leftHidden = transparency.levels[left] == kTransparentLevel;
    const bool rightHidden = transparency.levels[right] == kTransparentLevel;
    return static_cast<uint8_t>(leftHidden && !rightHidden ? right : left);
}

void SplitFourBitRowScalar(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes) {
    for (std::size_t k = 0; k < outBytes; ++k) {
        out[k] = static_cast<uint8_t>(tables.fourBitHigh[in[2 * k]] | tables.fourBitLow[in[2 * k + 1]]);
    }
}

const OsdRowKernels kScalarKernels = {SimdLevel::Scalar, SplitFourBitRowScalar};

// AVX-VNNI's dot products do not speed the split up: that level takes AVX2's.
constexpr const OsdRowKernels *kNoKernels = nullptr;

}  // namespace

void BuildOsdRowTables(const TransparencyTable &transparency, OsdRowTables *tables) {
    for (int byte = 0; byte < 256; ++byte) {
        const uint8_t pixel = ChoosePixel(transparency, byte >> 4, byte & 15);
        tables->fourBitHigh[byte] = static_cast<uint8_t>(pixel << 4);
        tables->fourBitLow[byte] = pixel;
    }
    uint8_t pairs[4];  // by pair, the left pixel in bit 1
    for (int pair = 0; pair < 4; ++pair) {
        pairs[pair] = ChoosePixel(transparency, pair >> 1, pair & 1);
    }
    for (int byte = 0; byte < 256; ++byte) {
        tables->oneBit[byte][0] = static_cast<uint8_t>(pairs[byte >> 6] << 4 | pairs[byte >> 4 & 3]);
        tables->oneBit[byte][1] = static_cast<uint8_t>(pairs[byte >> 2 & 3] << 4 | pairs[byte & 3]);
    }
    for (int index = 0; index < kOsdColorCount; ++index) {
        tables->hidden[index] = transparency.levels[index] == kTransparentLevel ? 0xFF : 0x00;
    }
}

void SplitOneBitRow(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes) {
    for (std::size_t k = 0; k < outBytes / 2; ++k) {
        std::memcpy(out + 2 * k, tables.oneBit[in[k]], 2);
    }
}

const OsdRowKernels &OsdRowKernelsFor(SimdLevel level) {
    return PickKernels({&kScalarKernels, NUVUTILS_SSE41_KERNELS(Sse41OsdRowKernels),
                        NUVUTILS_AVX2_KERNELS(Avx2OsdRowKernels), kNoKernels,
                        NUVUTILS_AVX512_KERNELS(Avx512OsdRowKernels),
                        NUVUTILS_WASM_SIMD128_KERNELS(WasmSimd128OsdRowKernels)},
                       level);
}

const OsdRowKernels &ActiveOsdRowKernels() { return OsdRowKernelsFor(ActiveSimdLevel()); }

}  // namespace nuv
