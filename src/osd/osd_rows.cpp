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

void SplitFourBitRowsScalar(const OsdRowTables &tables, const FieldRows &rows) {
    // The chosen pixel of the pair in each input byte, shifted into the high
    // nibble and in the low nibble. Only this kernel reads them, so it builds
    // them, as short loops without branches that the compiler turns into
    // vector code.
    uint8_t high[256], low[256];
    for (int left = 0; left < kOsdColorCount; ++left) {
        for (int right = 0; right < kOsdColorCount; ++right) {
            const uint8_t takeRight = static_cast<uint8_t>(~tables.shown[left]) & tables.shown[right];
            const uint8_t pixel = static_cast<uint8_t>(left ^ ((left ^ right) & takeRight));
            high[left * kOsdColorCount + right] = static_cast<uint8_t>(pixel << 4);
            low[left * kOsdColorCount + right] = pixel;
        }
    }
    ForEachFieldRow(rows, [&high, &low, &rows](const uint8_t *in, uint8_t *out) {
        for (std::size_t k = 0; k < rows.outBytes; ++k) {
            out[k] = static_cast<uint8_t>(high[in[2 * k]] | low[in[2 * k + 1]]);
        }
    });
}

// The two output bytes of the four pairs in each 1-bit input byte.
void BuildOneBitTable(const TransparencyTable &transparency, OsdRowTables *tables) {
    uint8_t pairs[4];  // by pair, the left pixel in bit 1
    for (int pair = 0; pair < 4; ++pair) {
        pairs[pair] = ChoosePixel(transparency, pair >> 1, pair & 1);
    }
    uint8_t nibbles[16];  // the output byte of the two pairs in each half of an input byte
    for (int nibble = 0; nibble < 16; ++nibble) {
        nibbles[nibble] = static_cast<uint8_t>(pairs[nibble >> 2] << 4 | pairs[nibble & 3]);
    }
    for (int byte = 0; byte < 256; ++byte) {
        tables->oneBit[byte][0] = nibbles[byte >> 4];
        tables->oneBit[byte][1] = nibbles[byte & 15];
    }
}

const OsdRowKernels kScalarKernels = {SimdLevel::Scalar, SplitFourBitRowsScalar};

// AVX-VNNI's dot products do not speed the split up: that level takes AVX2's.
constexpr const OsdRowKernels *kNoKernels = nullptr;

}  // namespace

void BuildOsdRowTables(const TransparencyTable &transparency, int bitsPerPixel, OsdRowTables *tables) {
    // A call converts rows of one depth only: the other depth's tables would
    // cost as much as a few rows.
    if (bitsPerPixel == 1) {
        BuildOneBitTable(transparency, tables);
        return;
    }
    int shownCount = 0;
    for (int index = 0; index < kOsdColorCount; ++index) {
        tables->shown[index] = transparency.levels[index] == kTransparentLevel ? 0x00 : 0xFF;
        tables->leftKeys[index] = static_cast<uint8_t>(index << 4 ^ (tables->shown[index] & 0x80));
        shownCount += tables->shown[index] & 1;
    }
    tables->keepsLeft = shownCount == 0 || shownCount == kOsdColorCount;
}

void SplitOneBitRows(const OsdRowTables &tables, const FieldRows &rows) {
    ForEachFieldRow(rows, [&tables, &rows](const uint8_t *in, uint8_t *out) {
        for (std::size_t k = 0; k < rows.outBytes / 2; ++k) {
            std::memcpy(out + 2 * k, tables.oneBit[in[k]], 2);
        }
    });
}

const OsdRowKernels &OsdRowKernelsFor(SimdLevel level) {
    return PickKernels({&kScalarKernels, NUVUTILS_SSE41_KERNELS(Sse41OsdRowKernels),
                        NUVUTILS_AVX2_KERNELS(Avx2OsdRowKernels), kNoKernels,
                        NUVUTILS_AVX512_KERNELS(Avx512OsdRowKernels),
                        NUVUTILS_WASM_SIMD128_KERNELS(WasmSimd128OsdRowKernels),
                        NUVUTILS_NEON_KERNELS(NeonOsdRowKernels)},
                       level);
}

const OsdRowKernels &ActiveOsdRowKernels() { return OsdRowKernelsFor(ActiveSimdLevel()); }

}  // namespace nuv
