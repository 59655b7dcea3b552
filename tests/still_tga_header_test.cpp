/*
 * Feeds hand-built 18-byte Targa headers through a MemStream to ReadTgaHeader and compares the
 * status, the derived layout and the stream position afterwards. The table test patches a valid
 * base header byte by byte and presets the layout, so a refusal that wrote to it would show. Two
 * further tests cover 16-bit values with the top bit set and streams that end inside the header.
 */
#include <gtest/gtest.h>

#include <vector>

#include "still/mem_stream.h"
#include "still/tga_header.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 720 x 576, 24 bits, top-left origin, no id, no colour map.
Bytes BaseHeader() { return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x02, 0x40, 0x02, 0x18, 0x20}; }

// One row per header variant. The changes overwrite bytes of BaseHeader, so offsets must stay
// within 0 to 17.
struct HeaderCase {
    const char *what;
    std::vector<std::pair<int, uint8_t>> changes;  // offset, byte
    size_t extraBytes;                            // behind the header
    int status;
    // 18 + id length + map length * entry bits / 8, dividing last: 256 entries of 15 bits give
    // 3840 / 8 = 480, so 498. The map length counts even when the map type is 0.
    int32_t pixelDataOffset;
    int16_t bottomUp;
    // Equals the pixel offset when the stream reaches that far. With a 5-byte id and nothing
    // behind the header, 23 is out of reach, so the position stays 18 while the status is still 0.
    int32_t positionAfter;
};

TEST(StillTgaHeader, AcceptsTrueColourAndDerivesTheLayout) {
    const HeaderCase cases[] = {
        {"top-left origin", {}, 0, 0, 18, 0, 18},
        {"bottom-left origin", {{17, 0x00}}, 0, 0, 18, 1, 18},
        {"bottom-left, 8 alpha bits", {{17, 0x08}}, 0, 0, 18, 1, 18},
        {"top-left, 8 alpha bits", {{17, 0x28}}, 0, 0, 18, 0, 18},
        {"top-right origin", {{17, 0x30}}, 0, 0, 18, 0, 18},
        {"256 entries of 24 bits", {{1, 1}, {5, 0x00}, {6, 0x01}, {7, 24}}, 800, 0, 786, 0, 786},
        {"256 entries of 15 bits", {{1, 1}, {5, 0x00}, {6, 0x01}, {7, 15}}, 800, 0, 498, 0, 498},
        {"id of 200 bytes", {{0, 200}}, 300, 0, 218, 0, 218},
        {"map length without map type", {{5, 4}, {7, 32}}, 100, 0, 34, 0, 34},
        {"id skip beyond the image", {{0, 5}}, 0, 0, 23, 0, 18},
        {"longest id and map", {{0, 255}, {1, 1}, {5, 0xFF}, {6, 0xFF}, {7, 255}}, 0, 0,
         18 + 255 + 65535 * 255 / 8, 0, 18},
        {"colour map type 2", {{1, 2}}, 0, -2, -7, 7, 18},
        {"run-length true colour", {{2, 10}}, 0, -2, -7, 7, 18},
        {"colour-mapped", {{2, 1}}, 0, -2, -7, 7, 18},
        {"grey-scale", {{2, 3}}, 0, -2, -7, 7, 18},
        {"width 0", {{12, 0}, {13, 0}}, 0, -2, -7, 7, 18},
        {"height 0", {{14, 0}, {15, 0}}, 0, -2, -7, 7, 18},
    };
    for (const HeaderCase &c : cases) {
        Bytes image = BaseHeader();
        for (auto [offset, value] : c.changes) {
            image[static_cast<size_t>(offset)] = value;
        }
        image.resize(image.size() + c.extraBytes, 0);
        nuv::MemStream stream(image.data(), static_cast<int32_t>(image.size()));
        nuv::TgaHeader header;
        nuv::TgaLayout layout;
        // Values no accepted row expects, so the refused rows prove that the layout was left
        // alone.
        layout.PixelDataOffset = -7;
        layout.BottomUp = 7;
        EXPECT_EQ(nuv::ReadTgaHeader(stream, header, layout), c.status) << c.what;
        EXPECT_EQ(layout.PixelDataOffset, c.pixelDataOffset) << c.what;
        EXPECT_EQ(layout.BottomUp, c.bottomUp) << c.what;
        EXPECT_EQ(stream.Position, c.positionAfter) << c.what;
    }
}

TEST(StillTgaHeader, ReadsSixteenBitFieldsUnsigned) {
    // Low byte first: 0x34, 0x92 is 0x9234, and 0x01, 0x80 is 0x8001 = 32769, which a signed
    // 16-bit read would turn negative.
    Bytes image = {0, 0, 2, 0xFF, 0xFF, 0, 0, 0, 0x34, 0x92, 0xFF, 0x7F, 0xFF, 0xFF, 0x01, 0x80, 32, 0x28};
    nuv::MemStream stream(image.data(), static_cast<int32_t>(image.size()));
    nuv::TgaHeader header;
    nuv::TgaLayout layout;
    ASSERT_EQ(nuv::ReadTgaHeader(stream, header, layout), 0);
    EXPECT_EQ(header.colorMapFirstEntry, 65535);
    EXPECT_EQ(header.xOrigin, 0x9234);
    EXPECT_EQ(header.yOrigin, 0x7FFF);
    EXPECT_EQ(header.width, 65535);
    EXPECT_EQ(header.height, 32769);
    EXPECT_EQ(header.pixelDepth, 32);
    EXPECT_EQ(header.imageDescriptor, 0x28);
}

TEST(StillTgaHeader, RefusesAnImageShorterThanTheHeader) {
    for (size_t length = 0; length < 18; ++length) {
        Bytes image = BaseHeader();
        // The buffer keeps its 18 bytes; just the length given to the stream shrinks.
        nuv::MemStream stream(image.data(), static_cast<int32_t>(length));
        nuv::TgaHeader header;
        nuv::TgaLayout layout;
        layout.PixelDataOffset = 99;
        EXPECT_EQ(nuv::ReadTgaHeader(stream, header, layout), -2) << length;
        EXPECT_EQ(layout.PixelDataOffset, 99) << length;
    }
}

}  // namespace
