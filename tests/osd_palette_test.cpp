/*
 * Checks how a bitmap's colour table and a table of transparency levels become a palette of 16
 * four-byte entries. Most tests build a small bitmap, run it through ValidateOsdBitmap and hand
 * the resulting record to BuildOsdPalette, then compare entries with worked values or expect -10
 * for a bad level. The last test goes through the whole conversion and looks at the palette inside
 * its output buffer.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "osd/bitmap_info.h"
#include "osd/osd_palette.h"
#include "support/osd_bitmaps.h"
#include "support/last_error.h"

namespace {

using osdtest::Bytes;

// A valid 16 x 2 bitmap with the given colour table.
Bytes BitmapWithColors(const Bytes &colorTable, uint16_t bits = 4, uint32_t colorsUsed = 0) {
    // Stored rows are padded to a multiple of 4 bytes: 16 pixels fill 8 bytes at 4 bits, but at 1
    // bit they need 2 bytes plus 2 of padding.
    const std::size_t rowBytes = bits == 4 ? 8 : 4;
    return osdtest::MakeBitmap(16, 2, bits, colorTable, Bytes(2 * rowBytes, 0), colorsUsed);
}

// The record points into the bitmap's bytes, so those must outlive its use; a temporary passed
// here lasts to the end of the caller's full expression. EXPECT_EQ is needed because ASSERT_EQ
// cannot be used in a function that returns a value.
nuv::OsdBitmap Checked(const Bytes &bitmap) {
    nuv::OsdBitmap checked{};
    EXPECT_EQ(nuv::ValidateOsdBitmap(bitmap.data(), static_cast<int32_t>(bitmap.size()), &checked), 0);
    return checked;
}

std::array<uint8_t, 4> Entry(const nuv::OsdPalette &palette, int index) {
    return {palette.bytes[index * 4], palette.bytes[index * 4 + 1], palette.bytes[index * 4 + 2],
            palette.bytes[index * 4 + 3]};
}

TEST(OsdPalette, WorkedEntriesAtEveryLevel) {
    struct Case {
        uint8_t red, green, blue, reserved;
        int32_t level;
        std::array<uint8_t, 4> entry;
    };
    // An entry holds Cr, Cb, Y, Y, each shifted right by 2, with 3 minus the level in the top two
    // bits. Y 133, Cb 72, Cr 58 at level 0 give 0xC0 plus 14, 18, 33 and 33. Level 4 makes all
    // four bytes zero. Only exact black is replaced by 30, 30, 30: red 1 already gives a different
    // Y.
    const Case cases[] = {
        {0, 0, 0, 0, 0, {0xE0, 0xE0, 0xC3, 0xC3}},  // black is shown as 30, 30, 30
        {0, 0, 0, 0, 2, {0x60, 0x60, 0x43, 0x43}},
        {0, 0, 0, 0x7F, 0, {0xE0, 0xE0, 0xC3, 0xC3}},  // the reserved byte plays no part
        {30, 30, 30, 0, 0, {0xE0, 0xE0, 0xC3, 0xC3}},
        {1, 0, 0, 0, 0, {0xE0, 0xE0, 0xC0, 0xC0}},
        {255, 255, 255, 0, 0, {0xE0, 0xE0, 0xFB, 0xFB}},
        {255, 255, 255, 0, 2, {0x60, 0x60, 0x7B, 0x7B}},
        {255, 0, 0, 0, 0, {0xF5, 0xD8, 0xCF, 0xCF}},
        {255, 0, 0, 0, 1, {0xB5, 0x98, 0x8F, 0x8F}},
        {255, 0, 0, 0, 2, {0x75, 0x58, 0x4F, 0x4F}},
        {255, 0, 0, 0, 3, {0x35, 0x18, 0x0F, 0x0F}},
        {255, 0, 0, 0, 4, {0x00, 0x00, 0x00, 0x00}},
        {0, 0, 255, 0, 0, {0xDC, 0xF5, 0xC3, 0xC3}},
        {0, 0, 255, 0, 2, {0x5C, 0x75, 0x43, 0x43}},
        {0, 255, 0, 0, 0, {0xCE, 0xD2, 0xE1, 0xE1}},  // Y 133, Cb 72, Cr 58
    };
    for (const Case &c : cases) {
        // The colour sits at index 1 of a 1-bit table, so the entry is placed by index.
        const Bytes bitmap = BitmapWithColors({9, 9, 9, 0, c.blue, c.green, c.red, c.reserved}, 1);
        const TransparencyTable levels = osdtest::Levels({{1, c.level}});
        nuv::OsdPalette palette;
        // The non-zero fill means that the zeros expected at level 4 must have been written by the
        // call.
        std::memset(palette.bytes, 0x11, sizeof palette.bytes);
        ASSERT_EQ(nuv::BuildOsdPalette(Checked(bitmap), &palette, levels), 0);
        EXPECT_EQ(Entry(palette, 1), c.entry)
            << int{c.red} << "," << int{c.green} << "," << int{c.blue} << " level " << c.level;
    }
}

TEST(OsdPalette, EntriesBeyondTheBitmapsColorsAreBlack) {
    struct Case {
        uint16_t bits;
        uint32_t colorsUsed;
        int firstMissing;
    };
    const Case cases[] = {{4, 2, 2}, {1, 0, 2}, {4, 0, 16}, {4, 15, 15}};
    for (const Case &c : cases) {
        // A count of 0 stands for the full table, 2 entries at 1 bit and 16 at 4 bits.
        const int present = c.colorsUsed != 0 ? static_cast<int>(c.colorsUsed) : 1 << c.bits;
        Bytes table;
        for (int i = 0; i < present; ++i) {
            table.insert(table.end(), {0, 0, 255, 0});  // red
        }
        nuv::OsdPalette palette;
        ASSERT_EQ(nuv::BuildOsdPalette(Checked(BitmapWithColors(table, c.bits, c.colorsUsed)), &palette,
                                       TransparencyTable{}),
                  0);
        for (int index = 0; index < 16; ++index) {
            const std::array<uint8_t, 4> expected = index < c.firstMissing
                                                        ? std::array<uint8_t, 4>{0xF5, 0xD8, 0xCF, 0xCF}
                                                        : std::array<uint8_t, 4>{0xE0, 0xE0, 0xC3, 0xC3};
            EXPECT_EQ(Entry(palette, index), expected) << "index " << index << ", " << present << " colours";
        }
    }
}

TEST(OsdPalette, EveryLevelOutsideZeroToFourIsRefused) {
    const Bytes bitmap = BitmapWithColors(osdtest::GreyTable(2), 1);
    // Index 15 lies beyond this bitmap's two colours, yet a bad level there must be refused too.
    for (int index : {0, 1, 15}) {
        for (int32_t level : {5, -1, 100, INT32_MIN}) {
            nuv::SetLastErrorText("before");
            nuv::OsdPalette palette;
            EXPECT_EQ(nuv::BuildOsdPalette(Checked(bitmap), &palette, osdtest::Levels({{index, level}})), -10)
                << "level " << level << " at " << index;
            EXPECT_EQ(LastError(), "Invalid value in tranparency struct");
        }
    }
}

TEST(OsdPalette, ThroughTheExportWithoutATableEveryByteKeepsItsTopBits) {
    const Bytes bitmap = BitmapWithColors(osdtest::GreyTable(16));
    const osdtest::OsdRun run = osdtest::RunOsd(bitmap, 92);
    ASSERT_EQ(run.status, 0);
    // The 16 entries take bytes 20 to 83, and top bits 0xC0 are those of level 0.
    for (int i = 20; i < 84; ++i) {
        EXPECT_EQ(run.buffer[i] & 0xC0, 0xC0) << "palette byte " << i - 20;
    }

    nuv::SetLastErrorText("before");
    const TransparencyTable bad = osdtest::Levels({{15, 5}});
    // The refusal must also leave the number of live allocations as it was.
    const long live = nuv::LiveAllocationCount();
    const osdtest::OsdRun refused = osdtest::RunOsd(bitmap, 92, &bad);
    EXPECT_EQ(refused.status, -10);
    EXPECT_EQ(LastError(), "Invalid value in tranparency struct");
    EXPECT_TRUE(osdtest::UntouchedFrom(refused.buffer, 0));
    EXPECT_EQ(refused.length, -7);
    EXPECT_EQ(nuv::LiveAllocationCount(), live);
}

}  // namespace
