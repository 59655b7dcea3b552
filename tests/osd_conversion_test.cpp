/*
 * Runs the OSD conversion through RunOsd on small bitmaps with hand-worked results, then on one of
 * the largest size. The output is a 20-byte header, a 64-byte palette and two fields: field 1 from
 * the even rows counted from the top, field 2 from the odd ones. Each horizontal pair of pixels
 * yields one 4-bit index. Besides the bytes, the tests check the status, the length, the last
 * error text and that nothing is written beyond the expected end. The palette's contents are not
 * compared with expected colours here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "support/osd_bitmaps.h"
#include "support/last_error.h"

namespace {

using osdtest::Bytes;

// Joins the parts in order, so expected output can be written piece by piece.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Takes height before width, the order in the buffer. Both are single bytes with the high byte
// fixed at 0, so this serves only sizes up to 255. The first 12 bytes stay spaces.
Bytes Header(uint8_t height, uint8_t width) {
    Bytes header(20, 0x20);
    const uint8_t sizes[] = {height, 0, width, 0, 0, 0, 1, 0};
    std::copy(std::begin(sizes), std::end(sizes), header.begin() + 12);
    return header;
}

// The pixel bytes of the 16 x 2 example, bottom row first.
Bytes Example16x2() {
    // The lower row reads 1, 0, 3, 2 and so on, the upper one 0, 1, 2, 3. The members of each pair
    // thus differ, which shows which one was picked.
    return osdtest::MakeBitmap(16, 2, 4, osdtest::GreyTable(16),
                               {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB,
                                0xCD, 0xEF});
}

// 16 x 4 at 4 bits whose rows, top to bottom, hold only index 0, 1, 2 and 3.
Bytes Example16x4() {
    Bytes pixels;
    // Bitmap rows are stored from the bottom, so the lowest row's index 3 comes first. Multiplying
    // by 0x11 puts the index into both halves of a byte, and 8 such bytes make 16 pixels.
    for (uint8_t index : {3, 2, 1, 0}) {
        pixels.insert(pixels.end(), 8, static_cast<uint8_t>(index * 0x11));
    }
    return osdtest::MakeBitmap(16, 4, 4, osdtest::GreyTable(16), pixels);
}

Bytes Example32x2() {
    // The upper row is the second group, 0xAA 0x55 0xFF 0x00. 0xAA is four pairs 1 0, whose first
    // pixels give index 1 four times: 0x11, 0x11.
    return osdtest::MakeBitmap(32, 2, 1, osdtest::GreyTable(2), {0x55, 0xAA, 0x00, 0xFF, 0xAA, 0x55, 0xFF, 0x00});
}

// 48 x 2 at 1 bit: 6 pixel bytes and 2 padding bytes (0xEE) per row.
Bytes Padded48x2() {
    return osdtest::MakeBitmap(48, 2, 1, osdtest::GreyTable(2),
                               {0xF0, 0x0F, 0x00, 0xFF, 0x55, 0xAA, 0xEE, 0xEE, 0x0F, 0xF0, 0xFF, 0x00, 0xAA, 0x55,
                                0xEE, 0xEE});
}

// The first pixel of a pair wins unless it is transparent (level 4) and the second is not. The
// upper row's pair 0, 1 gives 0; with index 0 transparent it gives 1, turning the first byte from
// 0x02 into 0x12; with both transparent it gives 0 again.
TEST(OsdConversion, WorkedExamplesGiveTheirFields) {
    struct Case {
        const char *what;
        Bytes bitmap;
        TransparencyTable levels;
        Bytes header, field1, field2;
    };
    const Case cases[] = {
        {"16 x 2", Example16x2(), {}, Header(2, 16), {0x02, 0x46, 0x8A, 0xCE}, {0x13, 0x57, 0x9B, 0xDF}},
        {"16 x 2, index 0 transparent",
         Example16x2(),
         osdtest::Levels({{0, 4}}),
         Header(2, 16),
         {0x12, 0x46, 0x8A, 0xCE},
         {0x13, 0x57, 0x9B, 0xDF}},
        {"16 x 2, indexes 0 and 1 transparent",
         Example16x2(),
         osdtest::Levels({{0, 4}, {1, 4}}),
         Header(2, 16),
         {0x02, 0x46, 0x8A, 0xCE},
         {0x13, 0x57, 0x9B, 0xDF}},
        {"16 x 2, odd indexes transparent",
         Example16x2(),
         osdtest::Levels({{1, 4}, {3, 4}, {5, 4}, {7, 4}, {9, 4}, {11, 4}, {13, 4}, {15, 4}}),
         Header(2, 16),
         {0x02, 0x46, 0x8A, 0xCE},
         {0x02, 0x46, 0x8A, 0xCE}},
        {"16 x 4",
         Example16x4(),
         {},
         Header(4, 16),
         {0x00, 0x00, 0x00, 0x00, 0x22, 0x22, 0x22, 0x22},
         {0x11, 0x11, 0x11, 0x11, 0x33, 0x33, 0x33, 0x33}},
        {"32 x 2 at 1 bit",
         Example32x2(),
         {},
         Header(2, 32),
         {0x11, 0x11, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00},
         {0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x11, 0x11}},
        {"32 x 2 at 1 bit, levels 1 to 3 do not matter",
         Example32x2(),
         osdtest::Levels({{0, 3}, {1, 1}}, 2),
         Header(2, 32),
         {0x11, 0x11, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00},
         {0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x11, 0x11}},
        // At 1 bit the pair rule is the same as at 4 bits.
        {"32 x 2 at 1 bit, index 0 transparent",
         Example32x2(),
         osdtest::Levels({{0, 4}}),
         Header(2, 32),
         {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x00, 0x00},
         {0x11, 0x11, 0x11, 0x11, 0x00, 0x00, 0x11, 0x11}},
        {"32 x 2 at 1 bit, index 1 transparent",
         Example32x2(),
         osdtest::Levels({{1, 4}}),
         Header(2, 32),
         {0x00, 0x00, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x11}},
        // Row padding is not taken for pixels.
        {"48 x 2 at 1 bit, padded rows",
         Padded48x2(),
         {},
         Header(2, 48),
         {0x00, 0x11, 0x11, 0x00, 0x11, 0x11, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00},
         {0x11, 0x00, 0x00, 0x11, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x11, 0x11}},
    };
    for (const Case &c : cases) {
        for (bool extraBytes : {false, true}) {
            Bytes bitmap = c.bitmap;
            if (extraBytes) {
                bitmap.insert(bitmap.end(), 37, 0xEF);  // bytes after the last row are ignored
            }
            // 20 header bytes and 64 palette bytes precede the fields.
            const int32_t total = static_cast<int32_t>(84 + c.field1.size() + c.field2.size());
            // A marker text, so that the check at the end can tell that a successful conversion
            // leaves the last error alone.
            nuv::SetLastErrorText("before");
            // 8 spare bytes give room to notice a write past the end of field 2.
            const osdtest::OsdRun run = osdtest::RunOsd(bitmap, total + 8, &c.levels);
            ASSERT_EQ(run.status, 0) << c.what;
            EXPECT_EQ(run.length, total) << c.what;
            EXPECT_EQ(Bytes(run.buffer.begin(), run.buffer.begin() + 20), c.header) << c.what;
            EXPECT_EQ(Bytes(run.buffer.begin() + 84, run.buffer.begin() + total), Concat({c.field1, c.field2}))
                << c.what;
            EXPECT_TRUE(osdtest::UntouchedFrom(run.buffer, static_cast<std::size_t>(total))) << c.what;
            EXPECT_EQ(LastError(), "before") << c.what;
        }
    }
}

// A piece is written whole or not at all: at 87 bytes field 1 would end at 88, so only the first
// 84 bytes are filled. The status is -15 until all 92 fit.
TEST(OsdConversion, BufferSizeThresholdsWriteThePiecesThatFit) {
    const Bytes bitmap = Example16x2();
    // A run at the exact size is the reference whose leading bytes the smaller runs must
    // reproduce.
    const osdtest::OsdRun full = osdtest::RunOsd(bitmap, 92);
    ASSERT_EQ(full.status, 0);
    ASSERT_EQ(full.length, 92);
    struct Case {
        int32_t size;
        UtilStatus status;
        std::size_t written;  // header 20, palette to 84, field 1 to 88, field 2 to 92
    };
    const Case cases[] = {
        {-1, -15, 0},  {0, -15, 0},   {19, -15, 0},  {20, -15, 20}, {50, -15, 20}, {83, -15, 20}, {84, -15, 84},
        {87, -15, 84}, {88, -15, 88}, {91, -15, 88}, {92, 0, 92},   {93, 0, 92},   {400, 0, 92},
    };
    for (const Case &c : cases) {
        nuv::SetLastErrorText("before");
        const osdtest::OsdRun run = osdtest::RunOsd(bitmap, c.size);
        EXPECT_EQ(run.status, c.status) << c.size;
        // A refused run shows -7 as its length, neither the 92 needed nor the number of bytes
        // written.
        EXPECT_EQ(run.length, c.status == 0 ? 92 : -7) << c.size;
        EXPECT_EQ(LastError(), c.status == 0 ? "before" : "Osd buffer is too small to contain the converted osd image")
            << c.size;
        EXPECT_TRUE(std::equal(run.buffer.begin(), run.buffer.begin() + c.written, full.buffer.begin())) << c.size;
        EXPECT_TRUE(osdtest::UntouchedFrom(run.buffer, c.written)) << c.size;
    }
}

TEST(OsdConversion, LargestFieldConvertsCompletely) {
    // 720 x 728: F = 65520, the largest field the 16-bit sizes allow.
    osdtest::IndexImage image{720, 728, {}};
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            // Mixes column and row so that neighbouring pixels and rows vary; the mask keeps the
            // index within 0 to 15.
            image.indexes.push_back(static_cast<uint8_t>((x * 7 + y * 3 + (x ^ y)) & 15));
        }
    }
    const TransparencyTable levels = osdtest::Levels({{2, 4}, {5, 4}, {11, 4}});
    const Bytes bitmap = osdtest::EncodeBitmap(image, 4, osdtest::GreyTable(16));
    // Counted after the inputs are built and compared at the end, so an allocation the conversion
    // failed to release would show.
    const long live = nuv::LiveAllocationCount();
    const osdtest::OsdRun run = osdtest::RunOsd(bitmap, 84 + 2 * 65520, &levels);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.length, 84 + 2 * 65520);
    // Spelled out because Header takes only one byte per size: 728 is 0x02D8 and 720 is 0x02D0.
    EXPECT_EQ(Bytes(run.buffer.begin(), run.buffer.begin() + 20),
              Concat({Bytes(12, 0x20), {0xD8, 0x02, 0xD0, 0x02, 0, 0, 1, 0}}));
    // Compared as a plain truth value, so a mismatch does not print 131040 bytes twice.
    EXPECT_TRUE(Bytes(run.buffer.begin() + 84, run.buffer.end()) == osdtest::ModelFields(image, levels));
    EXPECT_EQ(nuv::LiveAllocationCount(), live);
}

}  // namespace
