/*
 * Converts 16 colour entries from blue, green, red order to Cr, Cb, Y, Y and applies each index's
 * blend mask. Entries the bitmap lacks arrive as zeros and so take the black substitute too.
 */
#include "osd/osd_palette.h"

#include "reporting/error_text.h"
#include "format/colour.h"
#include "format/osd_buffer.h"

namespace nuv {

namespace {

// Black is shown as a dark grey, 30, 30, 30.
constexpr uint8_t kBlackSubstitute = 30;

}  // namespace

UtilStatus BuildOsdPalette(const OsdBitmap &bitmap, OsdPalette *palette, const TransparencyTable &transparency) {
    uint8_t table[kOsdColorCount * kColorEntrySize];
    CopyColorTable(bitmap, table);
    for (int index = 0; index < kOsdColorCount; ++index) {
        const uint8_t *color = table + index * kColorEntrySize;
        uint8_t blue = color[0], green = color[1], red = color[2];
        if (red == 0 && green == 0 && blue == 0) {
            red = green = blue = kBlackSubstitute;
        }
        const nuvformat::YCbCr converted = nuvformat::RgbToYCbCr(red, green, blue, nuvformat::ColorVariant::Palette);
        // As unsigned, a negative level becomes a huge one, so a single comparison rejects both
        // ends before the mask lookup. Entries converted earlier stay in palette on failure.
        const uint32_t level = static_cast<uint32_t>(transparency.levels[index]);
        if (level > static_cast<uint32_t>(kTransparentLevel)) {
            return Fail(Failure::kOsdBadTransparency);
        }
        const uint8_t mask = nuvformat::kOsdLevelMasks[level];
        uint8_t *entry = palette->bytes + index * 4;
        // A component of 130 becomes 32 after the shift and 0xE0 with the blend bits, before
        // masking.
        entry[0] = static_cast<uint8_t>((0xC0 | converted.cr >> 2) & mask);
        entry[1] = static_cast<uint8_t>((0xC0 | converted.cb >> 2) & mask);
        entry[2] = static_cast<uint8_t>((0xC0 | converted.y >> 2) & mask);
        entry[3] = entry[2];
    }
    return NUVUTILS_OK;
}

}  // namespace nuv
