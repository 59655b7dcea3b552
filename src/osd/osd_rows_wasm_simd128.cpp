// The 4-bit row kernel on WebAssembly's 128-bit vectors: 16 pairs per step,
// the x86 128-bit kernel's steps in SIMD128 instructions.
#include "osd/osd_rows.h"

#if defined(NUVUTILS_HAVE_WASM_SIMD128)

#include <wasm_simd128.h>

#include <cstring>

namespace nuv {
namespace wasm128 {
namespace {

// 16 input bytes (pairs) to 16 chosen pixels, one per byte lane (see
// OsdRowTables::leftKeys; a swizzle of an index above 15 gives 0).
v128_t ChoosePixels(v128_t leftKeys, v128_t shown, v128_t pairs) {
    const v128_t left = wasm_u8x16_shr(pairs, 4);
    const v128_t keyed = wasm_v128_xor(pairs, wasm_i8x16_swizzle(leftKeys, left));
    return wasm_v128_bitselect(keyed, left, wasm_i8x16_swizzle(shown, keyed));
}

// Pixels in byte lanes 2k and 2k + 1 to 16 x pixel 2k + pixel 2k + 1 in 16-bit lane k.
v128_t PackPixelPairs(v128_t pixels) {
    return wasm_v128_or(wasm_i16x8_shl(wasm_v128_and(pixels, wasm_i16x8_splat(0x00FF)), 4), wasm_u16x8_shr(pixels, 8));
}

void SplitFourBitRowsWasm(const OsdRowTables &tables, const FieldRows &rows) {
    const v128_t leftKeys = wasm_v128_load(tables.leftKeys);
    const v128_t shown = wasm_v128_load(tables.shown);
    const std::size_t outBytes = rows.outBytes;
    ForEachFieldRow(rows, [leftKeys, shown, outBytes](const uint8_t *in, uint8_t *out) {
        if (outBytes >= 16) {
            // The last block ends at the row's end and may overlap the one before,
            // which it writes again with the same bytes.
            for (std::size_t block = 0; block < outBytes; block += 16) {
                const std::size_t k = block + 16 <= outBytes ? block : outBytes - 16;
                const v128_t first = wasm_v128_load(in + 2 * k);
                const v128_t second = wasm_v128_load(in + 2 * k + 16);
                wasm_v128_store(out + k,
                                wasm_u8x16_narrow_i16x8(PackPixelPairs(ChoosePixels(leftKeys, shown, first)),
                                                        PackPixelPairs(ChoosePixels(leftKeys, shown, second))));
            }
            return;
        }
        for (std::size_t k = 0; k + 4 <= outBytes; k += 4) {
            const v128_t packed = PackPixelPairs(ChoosePixels(leftKeys, shown, wasm_v128_load64_zero(in + 2 * k)));
            const uint32_t four =
                static_cast<uint32_t>(wasm_i32x4_extract_lane(wasm_u8x16_narrow_i16x8(packed, packed), 0));
            std::memcpy(out + k, &four, 4);
        }
    });
}

const OsdRowKernels kKernels = {SimdLevel::WasmSimd128, SplitFourBitRowsWasm};

}  // namespace
}  // namespace wasm128

const OsdRowKernels *WasmSimd128OsdRowKernels() { return &wasm128::kKernels; }

}  // namespace nuv

#endif
