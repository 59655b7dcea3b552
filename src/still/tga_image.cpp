#include "still/tga_image.h"

#include <algorithm>

namespace nuv {

namespace {

// The header's fields that the conversion reads, in file order; the 16-bit
// values are held unsigned in 32-bit fields.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    int32_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t imageDescriptor = 0;
};

uint16_t ReadU16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

constexpr uint8_t kTrueColourType = 2;
// Descriptor bits: set for rows stored top row first, and for rows stored
// right to left. The low four bits (alpha depth) bear on neither order.
constexpr uint8_t kTopOriginBit = 0x20;
constexpr uint8_t kRightOriginBit = 0x10;

void DecodeHeader(const uint8_t *bytes, TgaHeader *header) {
    header->idLength = bytes[0];
    header->colorMapType = bytes[1];
    header->imageType = bytes[2];
    header->colorMapLength = ReadU16(bytes + 5);
    header->colorMapEntrySize = bytes[7];
    header->width = ReadU16(bytes + 12);
    header->height = ReadU16(bytes + 14);
    header->pixelDepth = bytes[16];
    header->imageDescriptor = bytes[17];
}

}  // namespace

Failure ReadTgaImage(uint8_t *image, int32_t length, TgaImage *checked) {
    if (length < kTgaHeaderSize) {
        return Failure::kBadImageHeader;
    }
    TgaHeader header;
    DecodeHeader(image, &header);
    if (header.colorMapType > 1 || header.imageType != kTrueColourType || header.width == 0 ||
        header.height == 0) {
        return Failure::kBadImageHeader;
    }
    const int32_t bytesPerPixel = header.pixelDepth / 8;
    if (bytesPerPixel < 2 || bytesPerPixel > 4) {
        return Failure::kUnsupportedPixelSize;
    }

    // Each map entry takes whole bytes (15 bits take 2); the length alone
    // decides, whatever the map type says. At most 65535 x 32, so no overflow.
    const int32_t colorMapBytes = header.colorMapLength * ((header.colorMapEntrySize + 7) / 8);
    checked->length = length;
    checked->width = header.width;
    checked->height = header.height;
    checked->bytesPerPixel = bytesPerPixel;
    checked->rowBytes = header.width * bytesPerPixel;
    checked->pixelOffset = kTgaHeaderSize + header.idLength + colorMapBytes;
    checked->pixels = image + std::min(checked->pixelOffset, length);
    checked->rowsHeld = length < checked->pixelOffset
                            ? 0
                            : std::min(checked->height, (length - checked->pixelOffset) / checked->rowBytes);
    checked->bottomUp = (header.imageDescriptor & kTopOriginBit) == 0;
    checked->rightToLeft = (header.imageDescriptor & kRightOriginBit) != 0;
    return Failure::kNone;
}

}  // namespace nuv
