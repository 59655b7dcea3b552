// Bitmaps written by ImageMagick and Pillow (see fixtures/osd/make_fixtures.py),
// converted and compared with fields built from the pixels as any bitmap reader
// decodes them.
#include <gtest/gtest.h>

#include <string>

#include "reporting/error_text.h"
#include "format/colour.h"
#include "nuvUtils.h"
#include "support/osd_bitmaps.h"

namespace {

using osdtest::Bytes;

// Works out the 64 palette bytes from the bitmap's own colours, four per index in the order Cr,
// Cb, Y, Y. The transparency level, 0 to 4, selects the mask and must stay in that range, since it
// indexes the array unchecked.
Bytes ExpectedPalette(const Bytes &colorTable, const TransparencyTable &levels) {
    static const uint8_t kMasks[] = {0xFF, 0xBF, 0x7F, 0x3F, 0x00};
    Bytes palette;
    for (std::size_t index = 0; index < 16; ++index) {
        uint8_t blue = 0, green = 0, red = 0;
        // A 1-bit bitmap's table may end after two colours. The remaining indexes stay black here
        // and so take the replacement below.
        if (index * 4 + 3 < colorTable.size()) {
            blue = colorTable[index * 4];
            green = colorTable[index * 4 + 1];
            red = colorTable[index * 4 + 2];
        }
        // Pure black is replaced by the grey 30, 30, 30 before conversion, whether it came from
        // the table or from a missing entry.
        if (red == 0 && green == 0 && blue == 0) {
            red = green = blue = 30;
        }
        const nuvformat::YCbCr c = nuvformat::RgbToYCbCr(red, green, blue, nuvformat::ColorVariant::Palette);
        const uint8_t mask = kMasks[levels.levels[index]];
        // The shift binds before the OR, so the value's upper six bits land below two set bits,
        // which the mask then thins out. A luma of 128 gives 0xC0 | 0x20 = 0xE0; level 1 makes it
        // 0xA0, level 3 makes it 0x20 and level 4 clears it.
        const uint8_t y = static_cast<uint8_t>((0xC0 | c.y >> 2) & mask);
        palette.insert(palette.end(), {static_cast<uint8_t>((0xC0 | c.cr >> 2) & mask),
                                       static_cast<uint8_t>((0xC0 | c.cb >> 2) & mask), y, y});
    }
    return palette;
}

// The file is decoded by the test's own reader, and ModelFields builds the expected fields from
// those pixels.
TEST(OsdFixtures, CommonWritersBitmapsConvertToTheirPixels) {
    struct Case {
        const char *file;
        int bits;
        int32_t width, height;
    };
    const Case cases[] = {
        {"imagemagick_4bit_64x8.bmp", 4, 64, 8},
        {"imagemagick_1bit_48x6.bmp", 1, 48, 6},
        {"pillow_1bit_80x4.bmp", 1, 80, 4},
    };
    const TransparencyTable tables[] = {
        {},
        osdtest::Levels({{0, 4}}),
        osdtest::Levels({{1, 4}, {2, 4}, {5, 3}, {7, 4}}, 1),
    };
    for (const Case &c : cases) {
        const Bytes file = osdtest::ReadFixture(c.file);
        osdtest::IndexImage image;
        Bytes colorTable;
        ASSERT_TRUE(osdtest::DecodeBitmap(file, &image, &colorTable)) << c.file;
        // Depth and size are confirmed first, so a replaced fixture fails here and not as a
        // puzzling difference in the fields.
        ASSERT_EQ(osdtest::GetU16(file, osdtest::kBitsAt), static_cast<uint32_t>(c.bits)) << c.file;
        ASSERT_EQ(image.width, c.width) << c.file;
        ASSERT_EQ(image.height, c.height) << c.file;
        for (const TransparencyTable &levels : tables) {
            const Bytes fields = osdtest::ModelFields(image, levels);
            // The buffer is exactly as long as the result, so everything from byte 84 to its end
            // must be field data.
            const int32_t total = static_cast<int32_t>(84 + fields.size());
            const osdtest::OsdRun run = osdtest::RunOsd(file, total, &levels);
            ASSERT_EQ(run.status, 0) << c.file;
            EXPECT_EQ(run.length, total) << c.file;
            EXPECT_EQ(osdtest::GetU16(run.buffer, 12), static_cast<uint32_t>(c.height)) << c.file;
            EXPECT_EQ(osdtest::GetU16(run.buffer, 14), static_cast<uint32_t>(c.width)) << c.file;
            EXPECT_EQ(Bytes(run.buffer.begin() + 20, run.buffer.begin() + 84), ExpectedPalette(colorTable, levels))
                << c.file;
            EXPECT_EQ(Bytes(run.buffer.begin() + 84, run.buffer.end()), fields) << c.file;
        }
    }
}

// The refusal must come with status -11 and its own error text, and leave the output buffer
// untouched.
TEST(OsdFixtures, PillowsEightBitPaletteIsRefused) {
    const Bytes file = osdtest::ReadFixture("pillow_8bit_16x2.bmp");
    ASSERT_EQ(osdtest::GetU16(file, osdtest::kBitsAt), 8u);
    nuv::SetLastErrorText("before");
    // A 16 x 2 picture needs only 92 bytes, so 200 rules out the buffer size as the reason for
    // refusal.
    const osdtest::OsdRun run = osdtest::RunOsd(file, 200);
    EXPECT_EQ(run.status, -11);
    char text[100];
    nuv::CopyLastErrorText(text, sizeof text);
    EXPECT_STREQ(text, "Maximum colors  - 16(4bpp)");
    EXPECT_TRUE(osdtest::UntouchedFrom(run.buffer, 0));
}

}  // namespace
