/*
 * Checks ReadTgaImage, which takes a Targa image in memory and fills a TgaImage with its size, row
 * length, orientation and a pointer to its pixels. One table patches a valid header and expects
 * either a derived layout or a specific Failure with the preset fields unchanged. A second varies
 * the bytes behind the header to pin down how many whole rows count as held. The remaining tests
 * cover large 16-bit sizes and images cut short within the header.
 */
#include <gtest/gtest.h>

#include <vector>

#include "still/tga_image.h"

namespace {

using Bytes = std::vector<uint8_t>;
using nuv::Failure;

// 720 x 576, 24 bits, top-left origin, no id, no colour map.
Bytes BaseHeader() { return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x02, 0x40, 0x02, 0x18, 0x20}; }

// One row per header variant: changes patch BaseHeader, and the last three fields are what the
// TgaImage must hold afterwards, which for a refused header is the preset.
struct HeaderCase {
    const char *what;
    std::vector<std::pair<int, uint8_t>> changes;  // offset, byte
    size_t extraBytes;                             // behind the header
    // Pixel depths of 8, 15 and 40 have a failure of their own; a bad map type, image type or zero
    // size gives kBadImageHeader.
    Failure result;
    // 18 + id length + map length * bytes per entry, with entry bits rounded up to whole bytes: 15
    // bits take 2, so 256 entries give 18 + 512 = 530. An offset beyond the image is still
    // accepted.
    int32_t pixelOffset;
    // True when descriptor bit 0x20 is clear; the low alpha-count bits, as in 0x08, have no
    // influence.
    bool bottomUp;
    // True when descriptor bit 0x10 is set, independently of the vertical origin: 0x30 gives right
    // to left but not bottom up.
    bool rightToLeft;
};

TEST(StillTgaImage, AcceptsTrueColourAndDerivesTheLayout) {
    const HeaderCase cases[] = {
        {"top-left origin", {}, 0, Failure::kNone, 18, false, false},
        {"bottom-left origin", {{17, 0x00}}, 0, Failure::kNone, 18, true, false},
        {"bottom-left, 8 alpha bits", {{17, 0x08}}, 0, Failure::kNone, 18, true, false},
        {"top-left, 8 alpha bits", {{17, 0x28}}, 0, Failure::kNone, 18, false, false},
        {"top-right origin", {{17, 0x30}}, 0, Failure::kNone, 18, false, true},
        {"bottom-right origin", {{17, 0x10}}, 0, Failure::kNone, 18, true, true},
        // Colour-map entries take whole bytes each.
        {"256 entries of 24 bits", {{1, 1}, {5, 0x00}, {6, 0x01}, {7, 24}}, 800, Failure::kNone, 786, false, false},
        {"256 entries of 15 bits", {{1, 1}, {5, 0x00}, {6, 0x01}, {7, 15}}, 800, Failure::kNone, 530, false, false},
        {"16 entries of 15 bits", {{1, 1}, {5, 16}, {7, 15}}, 100, Failure::kNone, 50, false, false},
        {"4 entries of 32 bits", {{1, 1}, {5, 4}, {7, 32}}, 100, Failure::kNone, 34, false, false},
        {"id of 200 bytes", {{0, 200}}, 300, Failure::kNone, 218, false, false},
        {"map length without map type", {{5, 4}, {7, 32}}, 100, Failure::kNone, 34, false, false},
        {"id beyond the image", {{0, 5}}, 0, Failure::kNone, 23, false, false},
        {"longest id and map",
         {{0, 255}, {1, 1}, {5, 0xFF}, {6, 0xFF}, {7, 255}},
         0,
         Failure::kNone,
         18 + 255 + 65535 * 32,
         false,
         false},
        {"colour map type 2", {{1, 2}}, 0, Failure::kBadImageHeader, -7, true, true},
        {"run-length true colour", {{2, 10}}, 0, Failure::kBadImageHeader, -7, true, true},
        {"colour-mapped", {{2, 1}}, 0, Failure::kBadImageHeader, -7, true, true},
        {"grey-scale", {{2, 3}}, 0, Failure::kBadImageHeader, -7, true, true},
        {"width 0", {{12, 0}, {13, 0}}, 0, Failure::kBadImageHeader, -7, true, true},
        {"height 0", {{14, 0}, {15, 0}}, 0, Failure::kBadImageHeader, -7, true, true},
        {"8 bits", {{16, 8}}, 0, Failure::kUnsupportedPixelSize, -7, true, true},
        {"15 bits", {{16, 15}}, 0, Failure::kUnsupportedPixelSize, -7, true, true},
        {"40 bits", {{16, 40}}, 0, Failure::kUnsupportedPixelSize, -7, true, true},
    };
    for (const HeaderCase &c : cases) {
        Bytes image = BaseHeader();
        for (auto [offset, value] : c.changes) {
            image[static_cast<size_t>(offset)] = value;
        }
        // Growing the vector may move its storage, so data() is taken only after this.
        image.resize(image.size() + c.extraBytes, 0);
        nuv::TgaImage checked{};
        checked.pixelOffset = -7;
        // Refused rows expect both flags still true, so clearing them before the header is
        // accepted would fail the test.
        checked.bottomUp = checked.rightToLeft = true;
        EXPECT_EQ(nuv::ReadTgaImage(image.data(), static_cast<int32_t>(image.size()), &checked), c.result) << c.what;
        EXPECT_EQ(checked.pixelOffset, c.pixelOffset) << c.what;
        EXPECT_EQ(checked.bottomUp, c.bottomUp) << c.what;
        EXPECT_EQ(checked.rightToLeft, c.rightToLeft) << c.what;
    }
}

TEST(StillTgaImage, CountsTheWholeRowsTheImageHolds) {
    struct Case {
        int width, height, bitsPerPixel;
        size_t pixelBytes;  // behind an 18-byte header
        // Pixel bytes divided by row bytes, rounded down and capped at the height. Rows of 5
        // pixels at 24 bits take 15 bytes: 44 bytes hold 2 rows, 14 hold none, and 100 would hold
        // 6 but count as 3.
        int32_t rowsHeld;
    };
    const Case cases[] = {
        {5, 3, 24, 45, 3}, {5, 3, 24, 44, 2}, {5, 3, 24, 100, 3},        {5, 3, 24, 14, 0},  {5, 3, 24, 0, 0},
        {7, 4, 16, 28, 2}, {1, 1, 32, 4, 1},  {65535, 2, 32, 262140, 1}, {20, 1, 20, 40, 1},  // 20 bits take 2 bytes
    };
    for (const Case &c : cases) {
        Bytes image = BaseHeader();
        // Sizes are stored low byte first, and the casts drop the higher bits: 65535 becomes 0xFF,
        // 0xFF.
        image[12] = uint8_t(c.width);
        image[13] = uint8_t(c.width >> 8);
        image[14] = uint8_t(c.height);
        image[15] = uint8_t(c.height >> 8);
        image[16] = uint8_t(c.bitsPerPixel);
        image.resize(image.size() + c.pixelBytes, 0);
        nuv::TgaImage checked{};
        ASSERT_EQ(nuv::ReadTgaImage(image.data(), static_cast<int32_t>(image.size()), &checked), Failure::kNone);
        EXPECT_EQ(checked.width, c.width);
        EXPECT_EQ(checked.height, c.height);
        // Pixel bits round down, unlike colour-map entries: 20 / 8 is 2, so a row of 20 pixels
        // takes 40 bytes.
        EXPECT_EQ(checked.bytesPerPixel, c.bitsPerPixel / 8);
        EXPECT_EQ(checked.rowBytes, c.width * (c.bitsPerPixel / 8));
        EXPECT_EQ(checked.rowsHeld, c.rowsHeld) << c.width << "x" << c.height << " with " << c.pixelBytes;
        // The pointer leads into the caller's buffer rather than to a copy, so it is good only
        // while image lives and is not resized.
        EXPECT_EQ(checked.pixels, image.data() + 18);
    }
    // Pixels announced beyond the image: none held, and no pointer past its end.
    Bytes image = BaseHeader();
    // A 5-byte id moves the pixel offset to 23 in an image of 18 bytes, so the pointer must stop
    // at the image's end, 18.
    image[0] = 5;
    nuv::TgaImage checked{};
    ASSERT_EQ(nuv::ReadTgaImage(image.data(), 18, &checked), Failure::kNone);
    EXPECT_EQ(checked.rowsHeld, 0);
    EXPECT_EQ(checked.pixels, image.data() + 18);
}

TEST(StillTgaImage, ReadsSixteenBitFieldsUnsigned) {
    // Width 0xFFFF and height 0x8001 would be negative as signed 16-bit values. The row length,
    // 65535 * 4 = 262140, also needs more than 16 bits.
    Bytes image = {0, 0, 2, 0xFF, 0xFF, 0, 0, 0, 0x34, 0x92, 0xFF, 0x7F, 0xFF, 0xFF, 0x01, 0x80, 32, 0x28};
    nuv::TgaImage checked{};
    ASSERT_EQ(nuv::ReadTgaImage(image.data(), static_cast<int32_t>(image.size()), &checked), Failure::kNone);
    EXPECT_EQ(checked.width, 65535);
    EXPECT_EQ(checked.height, 32769);
    EXPECT_EQ(checked.rowBytes, 65535 * 4);
}

TEST(StillTgaImage, RefusesAnImageShorterThanTheHeader) {
    // Length 17 is the closest miss, lacking just the descriptor byte. The preset 99 shows that
    // nothing is written to the offset on refusal.
    for (int32_t length = 0; length < 18; ++length) {
        Bytes image = BaseHeader();
        nuv::TgaImage checked{};
        checked.pixelOffset = 99;
        EXPECT_EQ(nuv::ReadTgaImage(image.data(), length, &checked), Failure::kBadImageHeader) << length;
        EXPECT_EQ(checked.pixelOffset, 99) << length;
    }
}

}  // namespace
