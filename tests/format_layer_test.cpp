// The format layer on its own: the header verdicts, the OSD buffer's header,
// the frame's tiling and its inverse, the resizing rule and the colour
// mapping's inverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "format/bitmap_header.h"
#include "format/colour.h"
#include "format/colour_inverse.h"
#include "format/little_endian.h"
#include "format/osd_buffer.h"
#include "format/picture_writers.h"
#include "format/still_frame.h"
#include "format/tga_header.h"

namespace {

using nuvformat::Bytes;

// Patches single bytes of an acceptable header, then parses and judges it. The last two cases hold
// two faults at once and fix the order: the colour-map type is judged before the pixel size, and
// the image type before the dimensions.
TEST(FormatTga, EachVerdictInTheConversionsOrder) {
    struct Case {
        const char *what;
        // Offset 1 is the colour-map type, 2 the image type, 12 and 14 the low bytes of width and
        // height, 16 the pixel depth. Clearing a dimension takes both of its bytes: 720 is 0x02D0,
        // so zeroing offset 12 alone would leave 512.
        std::vector<std::pair<int, uint8_t>> changes;  // offset, byte of a 720 x 576 24-bit header
        nuvformat::TgaVerdict verdict;
    };
    const Case cases[] = {
        {"true colour", {}, nuvformat::TgaVerdict::kTaken},
        {"16 bits", {{16, 16}}, nuvformat::TgaVerdict::kTaken},
        {"20 bits, taken as 2 bytes", {{16, 20}}, nuvformat::TgaVerdict::kTaken},
        {"colour-map type 2", {{1, 2}}, nuvformat::TgaVerdict::kColorMapType},
        {"run-length true colour", {{2, 10}}, nuvformat::TgaVerdict::kNotTrueColour},
        {"colour-mapped", {{2, 1}}, nuvformat::TgaVerdict::kNotTrueColour},
        {"no width", {{12, 0}, {13, 0}}, nuvformat::TgaVerdict::kNoPixels},
        {"no height", {{14, 0}, {15, 0}}, nuvformat::TgaVerdict::kNoPixels},
        {"15 bits", {{16, 15}}, nuvformat::TgaVerdict::kPixelSize},
        {"40 bits", {{16, 40}}, nuvformat::TgaVerdict::kPixelSize},
        // The first of several faults is the one reported.
        {"bad map type and 8 bits", {{1, 3}, {16, 8}}, nuvformat::TgaVerdict::kColorMapType},
        {"grey-scale without width", {{2, 3}, {12, 0}, {13, 0}}, nuvformat::TgaVerdict::kNotTrueColour},
    };
    for (const Case &c : cases) {
        // Built anew for every case, so one case's changes cannot leak into the next.
        Bytes bytes = nuvformat::TgaHeaderBytes(720, 576, 24, nuvformat::kTgaTopOriginBit);
        for (const auto &[offset, value] : c.changes) {
            bytes[offset] = value;
        }
        nuvformat::TgaHeader header;
        // Parsing succeeds even for the faulty headers: ReadTgaHeader only needs enough bytes, and
        // the verdict on their values is JudgeTgaHeader's.
        ASSERT_TRUE(nuvformat::ReadTgaHeader(bytes.data(), int64_t(bytes.size()), &header)) << c.what;
        EXPECT_EQ(nuvformat::JudgeTgaHeader(header), c.verdict) << c.what;
    }
    nuvformat::TgaHeader header;
    // One byte short of the 18-byte header, the read has to fail. The temporary buffer lives until
    // the end of the full expression, so its pointer is valid during the call.
    EXPECT_FALSE(nuvformat::ReadTgaHeader(Bytes(17).data(), 17, &header));
}

// The two-byte fields other than width have differing halves, so a swapped byte order or two
// exchanged fields would show in the values read back.
TEST(FormatTga, HeaderWrittenIsReadBackFieldByField) {
    nuvformat::TgaHeader written;
    written.idLength = 7;
    written.colorMapType = 1;
    written.imageType = 2;
    written.colorMapFirstEntry = 0x1234;
    written.colorMapLength = 0xFEDC;
    written.colorMapEntrySize = 15;
    written.xOrigin = 0x0102;
    written.yOrigin = 0xA0B0;
    written.width = 65535;
    written.height = 1;
    written.pixelDepth = 32;
    written.descriptor = 0x38;
    uint8_t bytes[nuvformat::kTgaHeaderSize];
    nuvformat::WriteTgaHeader(written, bytes);
    // Width is 0xFFFF and reads the same in either byte order, so this line fixes only its offset.
    // The order is settled by byte 5, the low half of 0xFEDC.
    EXPECT_EQ(bytes[12], 0xFF);
    EXPECT_EQ(bytes[5], 0xDC);  // little-endian
    nuvformat::TgaHeader read;
    ASSERT_TRUE(nuvformat::ReadTgaHeader(bytes, sizeof bytes, &read));
    // Gathering the fields as ints lets one comparison cover the header, and a failure prints both
    // lists as numbers.
    EXPECT_EQ(std::vector<int>({read.idLength, read.colorMapType, read.imageType, read.colorMapFirstEntry,
                                read.colorMapLength, read.colorMapEntrySize, read.xOrigin, read.yOrigin, read.width,
                                read.height, read.pixelDepth, read.descriptor}),
              std::vector<int>({7, 1, 2, 0x1234, 0xFEDC, 15, 0x0102, 0xA0B0, 65535, 1, 32, 0x38}));
    // 15-bit entries take two bytes each: 18 + 7 + 0xFEDC x 2.
    EXPECT_EQ(nuvformat::TgaPixelOffset(read), 18 + 7 + 0xFEDC * 2);
    // Descriptor 0x38 is binary 0011 1000. Bit 5 (0x20) puts the first row at the top, so the
    // image is not bottom-up; bit 4 (0x10) makes rows run from right to left; the low four bits
    // hold 8.
    EXPECT_FALSE(nuvformat::TgaBottomUp(read));
    EXPECT_TRUE(nuvformat::TgaRightToLeft(read));
}

// The input is R, G, B with the top row first, whatever the flag says. The flag decides only the
// order in which rows are stored and what the header states about it.
TEST(FormatTga, Writer24StoresRowsInEitherOrder) {
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2, top row first
    const Bytes top = nuvformat::MakeTga24(2, 2, rgb, true);
    const Bytes bottom = nuvformat::MakeTga24(2, 2, rgb, false);
    // The file holds pixels as B, G, R, so the first pixel 1, 2, 3 is stored as 3, 2, 1. With
    // neither an id nor a colour map the pixels start at byte 18.
    EXPECT_EQ(Bytes(top.begin() + 18, top.end()), Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    EXPECT_EQ(Bytes(bottom.begin() + 18, bottom.end()), Bytes({9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
    nuvformat::TgaHeader header;
    // The stored row order is only usable if the header states it too. The pixels end at 18 + 2 x
    // 2 x 3 = 30, which must be the whole file.
    ASSERT_TRUE(nuvformat::ReadTgaHeader(bottom.data(), int64_t(bottom.size()), &header));
    EXPECT_TRUE(nuvformat::TgaBottomUp(header));
    EXPECT_EQ(nuvformat::TgaPixelsEnd(header), int64_t(bottom.size()));
}

// Builds a bitmap from the case's sizes, overwrites header fields, cuts the end and judges the
// result. The 12-byte header at 8 bits shows that too many bits are reported before a wrong header
// size.
TEST(FormatBitmap, EachVerdictInTheConversionsOrder) {
    const Bytes table = nuvformat::ColorTable(std::vector<nuvformat::Rgb>(16, nuvformat::Rgb{1, 2, 3}));
    struct Case {
        const char *what;
        int32_t width, height;
        uint16_t bits;
        // These are written over the finished file, so the header can contradict the contents,
        // such as 17 colours stated over a table of 16.
        std::vector<std::pair<int, uint32_t>> fields;  // 32-bit field at an offset, set after writing
        // A row of 32 pixels at 4 bits takes 16 bytes, so a cut of 16 removes exactly one row.
        int32_t cut;                                   // bytes taken off the end
        nuvformat::BitmapVerdict verdict;
    };
    using V = nuvformat::BitmapVerdict;
    // A width of 0 and a height of -4 get kSize, not kWidth or kHeight. An OSD field takes width x
    // height / 8 bytes, so 1024 x 512 gives 65536, one more than 16 bits can hold.
    const Case cases[] = {
        {"4 bits", 32, 4, 4, {}, 0, V::kTaken},
        {"1 bit", 32, 4, 1, {}, 0, V::kTaken},
        {"8 bits", 32, 4, 8, {}, 0, V::kTooManyBits},
        {"8 bits and a 12-byte header", 32, 4, 8, {{nuvformat::kBitmapHeaderSizeAt, 12}}, 0, V::kTooManyBits},
        {"a 108-byte header", 32, 4, 4, {{nuvformat::kBitmapHeaderSizeAt, 108}}, 0, V::kHeaderSize},
        {"width 24", 24, 4, 4, {}, 0, V::kWidth},
        {"height 3", 32, 3, 4, {}, 0, V::kHeight},
        {"run lengths", 32, 4, 4, {{nuvformat::kBitmapCompressionAt, 2}}, 0, V::kCompressed},
        {"2 bits", 32, 4, 2, {}, 0, V::kDepth},
        {"top-down", 32, -4, 4, {}, 0, V::kSize},
        {"no width", 0, 4, 4, {}, 0, V::kSize},
        {"1024 x 512, a field beyond 16 bits", 1024, 512, 4, {}, 0, V::kSize},
        {"17 colours", 32, 4, 4, {{nuvformat::kBitmapColorsUsedAt, 17}}, 0, V::kTooManyColors},
        {"a row short", 32, 4, 4, {}, 16, V::kEndsEarly},
    };
    for (const Case &c : cases) {
        // A top-down bitmap has a negative height but as many rows as its magnitude. Used as it
        // is, it would turn into an enormous unsigned size for the pixel buffer below.
        const int64_t rows = c.height < 0 ? -c.height : c.height;
        const Bytes pixels(std::size_t(nuvformat::BitmapRowStride(c.width, c.bits) * rows), 0x12);
        Bytes bitmap = nuvformat::MakeBitmap(c.width, c.height, c.bits, table, pixels, 16);
        for (const auto &[offset, value] : c.fields) {
            nuvformat::StoreLe32(bitmap.data() + offset, value);
        }
        // The cut comes after the header is complete, so the sizes stated there still describe the
        // uncut picture.
        bitmap.resize(bitmap.size() - std::size_t(c.cut));
        nuvformat::OsdBitmapLayout layout;
        EXPECT_EQ(nuvformat::JudgeOsdBitmap(bitmap.data(), int64_t(bitmap.size()), &layout), c.verdict) << c.what;
    }
    nuvformat::OsdBitmapLayout layout;
    // The file header of 14 bytes and the info header of 40 make 54, so 53 bytes cannot hold both.
    EXPECT_EQ(nuvformat::JudgeOsdBitmap(Bytes(53).data(), 53, &layout), V::kTooShort);
}

// The stated pixel offset is a hint: it counts only if it lies at or after the end of the colour
// table and leaves room for the rows. Otherwise the rows are taken to follow the table directly.
TEST(FormatBitmap, PixelsStartWhereTheFileHeaderSaysWhenTheRowsFitFromThere) {
    const Bytes table = nuvformat::ColorTable({{0, 0, 0}, {255, 255, 255}});
    const Bytes rows(2 * 8, 0xF0);  // 48 x 2 at 1 bit: rows of 6 bytes padded to 8
    struct Case {
        uint32_t stated;
        std::size_t gap;  // bytes between the table and the rows
        int64_t start;
    };
    // Two headers of 54 bytes together, then two table entries of 4 bytes each: 62.
    const int64_t tableEnd = 54 + 8;
    // Without a gap the file is 62 + 16 = 78 bytes long. With the gap it is 82, and rows from 66
    // end exactly there. An offset of 126 would put their end at 142, so the start falls back to
    // 62.
    const Case cases[] = {
        {0, 0, tableEnd},  // no offset: right after the table
        {uint32_t(tableEnd), 0, tableEnd},
        {uint32_t(tableEnd + 4), 4, tableEnd + 4},  // a gap the writer left
        {uint32_t(tableEnd - 4), 0, tableEnd},      // inside the table
        {uint32_t(tableEnd + 64), 0, tableEnd},     // rows would run past the end
    };
    for (const Case &c : cases) {
        // The gap travels as leading zero bytes of the pixel data, so the real rows start that
        // much later in the file.
        Bytes pixels(c.gap, 0);
        pixels.insert(pixels.end(), rows.begin(), rows.end());
        Bytes bitmap = nuvformat::MakeBitmap(48, 2, 1, table, pixels, 2);
        // Replaces the offset in the finished file, so that the stated start and the real one can
        // disagree.
        nuvformat::StoreLe32(bitmap.data() + nuvformat::kBitmapPixelOffsetAt, c.stated);
        nuvformat::OsdBitmapLayout layout;
        ASSERT_EQ(nuvformat::JudgeOsdBitmap(bitmap.data(), int64_t(bitmap.size()), &layout),
                  nuvformat::BitmapVerdict::kTaken)
            << c.stated;
        EXPECT_EQ(layout.pixelStart, c.start) << c.stated;
        // 48 pixels at 1 bit fill 6 bytes, and rows are rounded up to a multiple of 4.
        EXPECT_EQ(layout.rowStride, 8);
        EXPECT_EQ(layout.colorCount, 2);
    }
}

// The leftmost pixel goes into the highest bits of a byte. Unused bits in a part-filled byte are
// 0, while the pad value fills only the whole bytes added to reach a multiple of 4.
TEST(FormatBitmap, RowsPackEachDepthHighBitsFirstAndPadWholeBytes) {
    struct Case {
        const char *what;
        int32_t width, height, bits;
        bool topRowFirst;
        uint8_t pad;
        Bytes indices;  // top row first
        Bytes rows;     // as stored
    };
    // In the first case the lower row 0 1 0 0 1 1 0 1 packs to 0x4D and its ninth pixel 0 to 0x00;
    // it is stored before the upper row, which gives 0xB2, 0x80. At 2 bits, 3 0 1 2 is 11 00 01
    // 10, or 0xC6. At 4 bits, 0x11, 0x0F and 0x27 keep 1, F and 7.
    const Case cases[] = {
        {"1 bit, a row's last byte part pixels, bottom row first",
         9,
         2,
         1,
         false,
         0xAA,
         {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0},
         {0x4D, 0x00, 0xAA, 0xAA, 0xB2, 0x80, 0xAA, 0xAA}},
        {"2 bits", 4, 1, 2, false, 0, {3, 0, 1, 2}, {0xC6, 0, 0, 0}},
        {"4 bits, an odd width, only the low bits of each index",
         3,
         1,
         4,
         true,
         0x55,
         {0x11, 0x0F, 0x27},
         {0x1F, 0x70, 0x55, 0x55}},
        {"8 bits, top row first",
         5,
         2,
         8,
         true,
         0x55,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {1, 2, 3, 4, 5, 0x55, 0x55, 0x55, 6, 7, 8, 9, 10, 0x55, 0x55, 0x55}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nuvformat::BitmapRows(c.width, c.height, c.bits, c.indices.data(), c.topRowFirst, c.pad), c.rows);
    }
}

// 16 pixels at 4 bits fill 8 bytes, already a multiple of 4, so the two rows lie next to each
// other without padding.
TEST(FormatBitmap, Writer4PacksIndicesBottomRowFirst) {
    const uint8_t indices[] = {1,  2,  3,  4,  5,  6,  7, 8, 9, 10, 11, 12, 13, 14, 15, 0,  // top row
                               15, 14, 13, 12, 11, 10, 9, 8, 7, 6,  5,  4,  3,  2,  1,  0};
    Bytes bitmap;
    // One colour is given for a picture that uses 16 indices; the header must still count a full
    // table of 16.
    ASSERT_TRUE(nuvformat::MakeBitmap4(16, 2, indices, {{9, 8, 7}}, &bitmap));
    nuvformat::OsdBitmapLayout layout;
    ASSERT_EQ(nuvformat::JudgeOsdBitmap(bitmap.data(), int64_t(bitmap.size()), &layout),
              nuvformat::BitmapVerdict::kTaken);
    EXPECT_EQ(layout.colorCount, 16);
    const uint8_t *bottom = bitmap.data() + layout.pixelStart;
    // The lower row starts 15, 14 and is stored first, so the pixel data begins with 0xFE.
    EXPECT_EQ(Bytes(bottom, bottom + 8), Bytes({0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}));
    EXPECT_EQ(Bytes(bottom + 8, bottom + 16), Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}));
    // Table entries are stored as blue, green, red and a zero byte, so the colour 9, 8, 7 comes
    // out reversed.
    EXPECT_EQ(Bytes(bitmap.begin() + 54, bitmap.begin() + 58), Bytes({7, 8, 9, 0}));
    // A picture without width is refused through the return value.
    EXPECT_FALSE(nuvformat::MakeBitmap4(0, 2, indices, {}, &bitmap));
}

// A header is accepted only if its fixed bytes are intact and the buffer is exactly as long as its
// sizes imply, so both a longer and a shorter buffer are turned down.
TEST(FormatOsdBuffer, HeaderReadBackOnlyAtItsOwnLength) {
    struct Case {
        const char *what;
        int changedAt;  // -1: none
        int64_t extra;  // bytes beyond the stated length
        bool read;
    };
    const Case cases[] = {
        {"as written", -1, 0, true}, {"a byte longer", -1, 1, false},    {"a byte shorter", -1, -1, false},
        {"no space", 3, 0, false},   {"third word not 0", 16, 0, false}, {"fourth word not 1", 18, 0, false},
    };
    for (const Case &c : cases) {
        Bytes buffer(std::size_t(nuvformat::OsdBufferBytes(720, 576) + c.extra), 0);
        nuvformat::WriteOsdHeader(720, 576, buffer.data());
        if (c.changedAt >= 0) {
            // Flipping bit 6 makes a different value of whichever byte is there: a space 0x20
            // becomes 0x60, a 0 becomes 0x40 and a 1 becomes 0x41.
            buffer[std::size_t(c.changedAt)] ^= 0x40;
        }
        int32_t width = 0, height = 0;
        EXPECT_EQ(nuvformat::ReadOsdHeader(buffer.data(), int64_t(buffer.size()), &width, &height), c.read) << c.what;
        if (c.read) {
            EXPECT_EQ(width, 720);
            EXPECT_EQ(height, 576);
            // Height comes before width, both little-endian: 576 is 0x0240 and 720 is 0x02D0. The
            // words 0 and 1 follow.
            EXPECT_EQ(Bytes(buffer.begin() + 12, buffer.begin() + 20), Bytes({0x40, 0x02, 0xD0, 0x02, 0, 0, 1, 0}));
        }
    }
    // 20 header bytes, 64 palette bytes and two fields of 720 x 576 / 8 = 51840 bytes each.
    EXPECT_EQ(nuvformat::OsdBufferBytes(720, 576), 103764);
}

// Luma lies in strips 4 pixels wide and 16 rows high, 64 bytes each, 180 of them to a band of
// 11520 bytes. Pixel (5, 17) is in the second band and second strip, on row 1 at column 1: 11520 +
// 64 + 4 + 1 = 11589.
TEST(FormatStillFrame, OffsetsOfTheDecodersLayout) {
    struct Case {
        // cb is the offset of the Cb sample; Cr lies 2 bytes further on. For the last pixel Cb is
        // at 622077 and Cr at 622079, the final byte of a 576-line frame.
        int32_t x, y, luma, cb;
    };
    // For 576 lines; for 480 the chroma offsets are 69120 smaller.
    const Case cases[] = {{0, 0, 0, 414720},      {2, 0, 2, 414721},      {4, 0, 64, 414784},
                          {0, 1, 4, 414720},      {0, 2, 8, 414724},      {0, 16, 11520, 414752},
                          {5, 17, 11589, 414816}, {0, 32, 23040, 426240}, {719, 575, 414719, 622077}};
    for (const Case &c : cases) {
        EXPECT_EQ(nuvformat::LumaOffset(c.x, c.y), c.luma) << c.x << "," << c.y;
        EXPECT_EQ(nuvformat::ChromaOffset(c.x, c.y, 576), c.cb) << c.x << "," << c.y;
        // The remainder keeps the row inside the shorter frame. Chroma follows the whole luma
        // plane, so dropping 96 lines of 720 bytes moves it by 69120.
        EXPECT_EQ(nuvformat::ChromaOffset(c.x, c.y % 480, 480), nuvformat::ChromaOffset(c.x, c.y % 480, 576) - 69120);
    }
    // A frame takes 720 x height x 3 / 2 bytes: 622080 for 576 lines and 518400 for 480. One byte
    // less matches neither and gives 0.
    EXPECT_EQ(nuvformat::FrameHeightForSize(622080), 576);
    EXPECT_EQ(nuvformat::FrameHeightForSize(518400), 480);
    EXPECT_EQ(nuvformat::FrameHeightForSize(622079), 0);
}

// Checks tiling against the offset functions first and only then the round trip, because two
// matching mistakes in TileFrame and DetileFrame would cancel out in the round trip alone.
TEST(FormatStillFrame, TilingAndDetilingAreInverses) {
    // A fixed seed gives the same planes on every run, so a failure can be repeated.
    std::mt19937 random(29);
    for (int32_t height : {nuvformat::kPalFrameHeight, nuvformat::kNtscFrameHeight}) {
        const std::size_t pixels = std::size_t(nuvformat::kFrameWidth) * std::size_t(height);
        // Cb and Cr have half the width and half the height of luma, a quarter of its samples
        // each, so the three planes take 3 / 2 bytes per pixel.
        Bytes planes(pixels * 3 / 2), frame(std::size_t(nuvformat::FrameBytes(height)));
        for (uint8_t &byte : planes) {
            byte = uint8_t(random());
        }
        const uint8_t *luma = planes.data(), *cb = luma + pixels, *cr = cb + pixels / 4;
        nuvformat::TileFrame(luma, cb, cr, height, frame.data());
        // Every sample lands where the offsets say.
        for (int32_t y = 0; y < height; y += 7) {
            // Steps of 5 across and 7 down share no factor with the strip's 4 columns and 16 rows,
            // so the sparse samples still visit every column and row position within a strip.
            for (int32_t x = 0; x < nuvformat::kFrameWidth; x += 5) {
                // One chroma sample serves 2 x 2 pixels, in rows of 360. Pixel (5, 17) uses sample
                // 8 x 360 + 2 = 2882.
                const std::size_t sample = std::size_t(y / 2) * 360 + std::size_t(x / 2);
                ASSERT_EQ(frame[std::size_t(nuvformat::LumaOffset(x, y))], luma[std::size_t(y) * 720 + std::size_t(x)]);
                ASSERT_EQ(frame[std::size_t(nuvformat::ChromaOffset(x, y, height))], cb[sample]);
                ASSERT_EQ(frame[std::size_t(nuvformat::ChromaOffset(x, y, height)) + 2], cr[sample]);
            }
        }
        Bytes back(planes.size());
        nuvformat::DetileFrame(frame.data(), height,
                               {back.data(), back.data() + pixels, back.data() + pixels + pixels / 4});
        // Compares the planes whole, which covers the pixels that the sampling above stepped over.
        EXPECT_EQ(back, planes) << height;
    }
}

// Compares RepeatCount with a table built by the rule itself. Sources larger than their target are
// included; there some positions get a count of 0 and are dropped.
TEST(FormatStillFrame, RepeatCountsFollowTheResizingRule) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 720},    {7, 720},     {719, 720}, {720, 720}, {721, 720},
                                                 {1440, 576}, {65535, 480}, {3, 5},     {5, 3}};
    for (const auto &[source, target] : sizes) {
        // The rule written out: target / source each, one more for positions
        // floor(k * source / r) of the remainder r.
        std::vector<int64_t> expected(std::size_t(source), target / source);
        const int64_t remainder = target % source;
        // For 3 to 5 the base is 1 and the remainder 2, adding one at positions 0 and 1: 2, 2, 1.
        // For 5 to 3 the base is 0 and positions 0, 1 and 3 are kept. With remainder 0 the loop
        // does not run, so nothing is divided by zero.
        for (int64_t k = 0; k < remainder; ++k) {
            ++expected[std::size_t(k * source / remainder)];
        }
        for (int32_t position = 0; position < source; ++position) {
            ASSERT_EQ(nuvformat::RepeatCount(position, source, target), expected[std::size_t(position)])
                << source << " to " << target << " at " << position;
        }
    }
}

// Uses the Still variant, the mapping that StillColourFor and StillColourWithLuma are checked
// against as inverses.
nuvformat::YCbCr Converted(const nuvformat::Rgb &colour) {
    return nuvformat::RgbToYCbCr(colour.r, colour.g, colour.b, nuvformat::ColorVariant::Still);
}

// Every stored (Y, Cb, Cr) that some colour converts to gets a colour that
// converts back to it exactly.
TEST(FormatColourInverse, EveryStoredValueOfEveryColourComesBackExactly) {
    // One flag for each of the 2^24 possible triples, indexed by Y, Cb and Cr from the highest
    // byte down. The second loop takes the index apart in the same order.
    std::vector<bool> reached(1 << 24, false);
    for (uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
        const nuvformat::YCbCr v = Converted({uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
        reached[std::size_t(v.y) << 16 | std::size_t(v.cb) << 8 | v.cr] = true;
    }
    int64_t values = 0;
    // Going over stored values instead of colours tests a value once, however many colours convert
    // to it.
    for (uint32_t key = 0; key < (1u << 24); ++key) {
        if (!reached[key]) {
            continue;
        }
        ++values;
        const uint8_t y = uint8_t(key >> 16), cb = uint8_t(key >> 8), cr = uint8_t(key);
        nuvformat::Rgb colour;
        // An assertion stops at the first bad triple; otherwise one mistake could print millions
        // of failures.
        ASSERT_TRUE(nuvformat::StillColourFor(y, cb, cr, &colour)) << int(y) << "," << int(cb) << "," << int(cr);
        const nuvformat::YCbCr back = Converted(colour);
        ASSERT_TRUE(back.y == y && back.cb == cb && back.cr == cr) << int(y) << "," << int(cb) << "," << int(cr);
    }
    // The count is printed for information only; no expectation depends on it.
    std::cout << "[          ] " << values << " stored values reached by some colour\n";
}

// A stored grey must come back as a grey, but not always the same one: 256 greys share the 206
// luma values from 16 to 221. So the luma is compared after converting again, and only black and
// white are required exactly.
TEST(FormatColourInverse, GreysBlackAndWhiteComeBackAsTheyWere) {
    for (int grey = 0; grey < 256; ++grey) {
        const nuvformat::Rgb original{uint8_t(grey), uint8_t(grey), uint8_t(grey)};
        const nuvformat::YCbCr stored = Converted(original);
        nuvformat::Rgb colour;
        ASSERT_TRUE(nuvformat::StillColourFor(stored.y, stored.cb, stored.cr, &colour));
        EXPECT_EQ(colour.r, colour.g);
        EXPECT_EQ(colour.g, colour.b);
        EXPECT_TRUE(Converted(colour).y == stored.y);
    }
    nuvformat::Rgb colour;
    ASSERT_TRUE(nuvformat::StillColourFor(16, 128, 128, &colour));
    EXPECT_TRUE(colour == (nuvformat::Rgb{0, 0, 0}));
    ASSERT_TRUE(nuvformat::StillColourFor(221, 128, 128, &colour));
    EXPECT_TRUE(colour == (nuvformat::Rgb{255, 255, 255}));
}

// For a triple that no colour produces, the return value is false but the colour is still filled
// in. Luma is moved only if it lies outside 16 to 221; an unreachable chroma gives way first.
TEST(FormatColourInverse, ValuesNoColourGivesTakeTheNearestAndSaySo) {
    struct Case {
        uint8_t y, cb, cr;
        uint8_t nearestLuma;  // the luma the colour given converts to
    };
    const Case cases[] = {
        {5, 128, 128, 16},     // below black
        {240, 128, 128, 221},  // above white
        {120, 30, 128, 120},   // chroma below its range
        {120, 128, 250, 120},  // and above
        {221, 212, 44, 221},   // white cannot be that blue
        {16, 44, 212, 16},     // nor black that red
    };
    for (const Case &c : cases) {
        nuvformat::Rgb colour;
        EXPECT_FALSE(nuvformat::StillColourFor(c.y, c.cb, c.cr, &colour)) << int(c.y) << "," << int(c.cb);
        EXPECT_EQ(Converted(colour).y, c.nearestLuma) << int(c.y) << "," << int(c.cb);
    }
    // Any luma of the range, whatever the chroma, for the pixels whose chroma
    // the frame does not keep.
    for (int y = 0; y < 256; ++y) {
        // Steps of 17 run from 0 to 255 and include both ends, 16 values for each chroma
        // component, while luma is tried in full.
        for (int cb = 0; cb < 256; cb += 17) {
            for (int cr = 0; cr < 256; cr += 17) {
                nuvformat::Rgb colour;
                const bool exact = nuvformat::StillColourWithLuma(uint8_t(y), uint8_t(cb), uint8_t(cr), &colour);
                // Here the result tells only whether the luma was within range; the chroma has no
                // influence on it, unlike in StillColourFor.
                ASSERT_EQ(exact, y >= 16 && y <= 221);
                ASSERT_EQ(Converted(colour).y, std::clamp(y, 16, 221)) << y << "," << cb << "," << cr;
            }
        }
    }
}

}  // namespace
