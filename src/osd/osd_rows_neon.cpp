// The 4-bit row kernel on 64-bit ARM's 128-bit NEON registers: 16 pairs per
// step, the x86 128-bit kernel's steps in NEON instructions.
#include "osd/osd_rows.h"

#if defined(NUVUTILS_HAVE_NEON)

#include <arm_neon.h>

#include <cstring>

namespace nuv {
namespace neon {
namespace {

// 16 input bytes (pairs) to 16 chosen pixels, one per byte lane (see
// OsdRowTables::leftKeys; a table lookup of an index above 15 gives 0).
uint8x16_t ChoosePixels(uint8x16_t leftKeys, uint8x16_t shown, uint8x16_t pairs) {
    const uint8x16_t left = vshrq_n_u8(pairs, 4);
    const uint8x16_t keyed = veorq_u8(pairs, vqtbl1q_u8(leftKeys, left));
    return vbslq_u8(vqtbl1q_u8(shown, keyed), keyed, left);
}

// Pixels in byte lanes 2k and 2k + 1 to 16 x pixel 2k + pixel 2k + 1, one byte each.
uint8x8_t PackPixelPairs(uint8x16_t pixels) {
    const uint16x8_t pairs = vreinterpretq_u16_u8(pixels);
    return vmovn_u16(vorrq_u16(vshlq_n_u16(vandq_u16(pairs, vdupq_n_u16(0x00FF)), 4), vshrq_n_u16(pairs, 8)));
}

void SplitFourBitRowsNeon(const OsdRowTables &tables, const FieldRows &rows) {
    const uint8x16_t leftKeys = vld1q_u8(tables.leftKeys);
    const uint8x16_t shown = vld1q_u8(tables.shown);
    const std::size_t outBytes = rows.outBytes;
    ForEachFieldRow(rows, [leftKeys, shown, outBytes](const uint8_t *in, uint8_t *out) {
        if (outBytes >= 16) {
            // The last block ends at the row's end and may overlap the one before,
            // which it writes again with the same bytes.
            for (std::size_t block = 0; block < outBytes; block += 16) {
                const std::size_t k = block + 16 <= outBytes ? block : outBytes - 16;
                vst1q_u8(out + k,
                         vcombine_u8(PackPixelPairs(ChoosePixels(leftKeys, shown, vld1q_u8(in + 2 * k))),
                                     PackPixelPairs(ChoosePixels(leftKeys, shown, vld1q_u8(in + 2 * k + 16)))));
            }
            return;
        }
        for (std::size_t k = 0; k + 4 <= outBytes; k += 4) {
            const uint8x16_t pairs = vcombine_u8(vld1_u8(in + 2 * k), vdup_n_u8(0));
            const uint32_t four =
                vget_lane_u32(vreinterpret_u32_u8(PackPixelPairs(ChoosePixels(leftKeys, shown, pairs))), 0);
            std::memcpy(out + k, &four, 4);
        }
    });
}

const OsdRowKernels kKernels = {SimdLevel::Neon, SplitFourBitRowsNeon};

}  // namespace
}  // namespace neon

const OsdRowKernels *NeonOsdRowKernels() { return &neon::kKernels; }

}  // namespace nuv

#endif
