// Where the OSD conversion finds the pixel rows: at the file header's
// pixel-data offset when that lies at or after the end of the colour table and
// every row fits from there, else right after the table.
#include <gtest/gtest.h>

#include <string>

#include "nuvUtils.h"
#include "support/osd_bitmaps.h"

namespace {

using osdtest::Bytes;

constexpr std::size_t kOffsetAt = 10;

// The pixel bytes of the 16 x 2 example, bottom row first, and its fields.
const Bytes kPixels = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const Bytes kFields = {0x02, 0x46, 0x8A, 0xCE, 0x13, 0x57, 0x9B, 0xDF};

// 16 x 2 at 4 bits: the colour table, then gap bytes (0xFF, which would read
// as index 15 everywhere), then the pixels; the file header's offset as given.
Bytes Bitmap(const Bytes &table, uint32_t colorsUsed, std::size_t gap, uint32_t offset) {
    Bytes pixels(gap, 0xFF);
    pixels.insert(pixels.end(), kPixels.begin(), kPixels.end());
    Bytes bitmap = osdtest::MakeBitmap(16, 2, 4, table, pixels, colorsUsed);
    osdtest::PutU32(bitmap, kOffsetAt, offset);
    return bitmap;
}

TEST(OsdPixelOffset, RowsStartAtTheFileHeaderOffsetWhenItIsUsable) {
    const Bytes table16 = osdtest::GreyTable(16);
    const Bytes table2(table16.begin(), table16.begin() + 8);
    const uint32_t end16 = 54 + 64;  // the end of a 16-entry table
    const uint32_t end2 = 54 + 8;
    struct Case {
        const char *what;
        Bytes bitmap;
        Bytes reference;  // the same picture with its rows right after the table
    };
    const Bytes plain16 = Bitmap(table16, 0, 0, end16);
    const Bytes plain2 = Bitmap(table2, 2, 0, end2);
    const Case cases[] = {
        {"no gap", plain16, plain16},
        {"a 32-byte gap", Bitmap(table16, 0, 32, end16 + 32), plain16},
        {"a 4 KiB gap", Bitmap(table16, 0, 4096, end16 + 4096), plain16},
        // Some writers store all 16 entries but count only the colours used.
        {"2 colours used, 16 stored", Bitmap(table16, 2, 0, end16), plain2},
        {"2 colours used, offset 0", Bitmap(table2, 2, 0, 0), plain2},
        {"offset 0", Bitmap(table16, 0, 0, 0), plain16},
        {"offset inside the table", Bitmap(table16, 0, 0, 54 + 20), plain16},
        {"offset just before the table's end", Bitmap(table16, 0, 0, end16 - 1), plain16},
        {"offset past the end", Bitmap(table16, 0, 0, end16 + 1000), plain16},
        {"rows would run 1 byte past the end", Bitmap(table16, 0, 0, end16 + 1), plain16},
        {"offset 0xFFFFFFFF", Bitmap(table16, 0, 0, 0xFFFFFFFFu), plain16},
    };
    for (const Case &c : cases) {
        const osdtest::OsdRun reference = osdtest::RunOsd(c.reference, 100);
        ASSERT_EQ(reference.status, 0) << c.what;
        ASSERT_EQ(Bytes(reference.buffer.begin() + 84, reference.buffer.begin() + 92), kFields) << c.what;
        const osdtest::OsdRun run = osdtest::RunOsd(c.bitmap, 100);
        ASSERT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.length, 92) << c.what;
        EXPECT_EQ(run.buffer, reference.buffer) << c.what;
    }
}

TEST(OsdPixelOffset, OneBitRowsAfterAGap) {
    const Bytes pixels = {0x55, 0xAA, 0x00, 0xFF, 0xAA, 0x55, 0xFF, 0x00};
    Bytes gapped(32, 0xFF);
    gapped.insert(gapped.end(), pixels.begin(), pixels.end());
    Bytes bitmap = osdtest::MakeBitmap(32, 2, 1, osdtest::GreyTable(2), gapped);
    osdtest::PutU32(bitmap, kOffsetAt, 54 + 8 + 32);
    const osdtest::OsdRun run = osdtest::RunOsd(bitmap, 101);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(Bytes(run.buffer.begin() + 84, run.buffer.begin() + 100),
              Bytes({0x11, 0x11, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x11, 0x11}));
}

// Rows that fit neither from the stated offset nor from the table's end: the
// bitmap is refused as one too short always was.
TEST(OsdPixelOffset, RowsThatFitNowhereAreRefused) {
    Bytes bitmap = Bitmap(osdtest::GreyTable(16), 0, 0, 54 + 64 + 8);
    bitmap.resize(bitmap.size() - 1);
    EXPECT_EQ(osdtest::RunOsd(bitmap, 100).status, NUVUTILS_OSD_BAD_FORMAT);
}

}  // namespace
