/*
 * Reads the header fields of a Targa file and builds an uncompressed 24-bit one from an RGBA
 * picture. Both work on fixed byte offsets, with 16-bit values low byte first, and both return
 * false before touching their result when the input does not fit.
 */
#include "tga_image.h"

#include <cstdint>
#include <utility>

#include "frame/checked_size.h"

namespace tool {

namespace {

uint16_t Le16(const std::vector<uint8_t> &bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Keeps the low 16 bits only; BuildTargaImage checks its sides against 65535 first.
void PutLe16(std::vector<uint8_t> &bytes, size_t offset, int32_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Image type 2, uncompressed true colour; descriptor bit 5, top-left origin.
constexpr uint8_t kTrueColor = 2;
constexpr uint8_t kTopLeftOrigin = 0x20;

}  // namespace

bool ReadTgaFacts(const std::vector<uint8_t> &bytes, TgaFacts *facts) {
    if (bytes.size() < kTgaHeaderSize) {
        return false;
    }
    facts->idLength = bytes[0];
    facts->colorMapType = bytes[1];
    facts->imageType = bytes[2];
    facts->colorMapLength = Le16(bytes, 5);
    facts->colorMapEntrySize = bytes[7];
    facts->width = Le16(bytes, 12);
    facts->height = Le16(bytes, 14);
    facts->pixelDepth = bytes[16];
    facts->descriptor = bytes[17];
    return true;
}

bool BuildTargaImage(const RgbaImage &image, std::vector<uint8_t> *tga, std::string *error) {
    if (image.width < 1 || image.height < 1 || image.width > 65535 || image.height > 65535) {
        *error = "a Targa image holds 1 to 65535 pixels per side, the picture is " + std::to_string(image.width) +
                 " x " + std::to_string(image.height);
        return false;
    }
    int64_t pixelCount = 0;
    int64_t total = 0;
    // The order matters: each test uses the count the first one sets. 30000 x 30000 passes as
    // 900000000 pixels, but its 2700000000 bytes exceed the limit. The last test keeps the copy
    // loop inside the picture's pixels.
    if (!nuv::CheckedMultiply(image.width, image.height, INT32_MAX, &pixelCount) ||
        !nuv::CheckedMultiply(pixelCount, 3, INT32_MAX - static_cast<int64_t>(kTgaHeaderSize), &total) ||
        image.pixels.size() != static_cast<size_t>(pixelCount) * 4) {
        *error = "the picture is too large for one Targa image";
        return false;
    }
    // The zero fill also sets the header bytes not written below, so there is no id and no colour
    // map, and pixels follow the header directly.
    std::vector<uint8_t> out(kTgaHeaderSize + static_cast<size_t>(total), 0);
    out[2] = kTrueColor;
    PutLe16(out, 12, image.width);
    PutLe16(out, 14, image.height);
    out[16] = 24;
    out[17] = kTopLeftOrigin;
    uint8_t *pixel = out.data() + kTgaHeaderSize;
    for (size_t i = 0; i < static_cast<size_t>(pixelCount); ++i) {
        // Red, green, blue, alpha becomes blue, green, red; alpha is dropped.
        pixel[0] = image.pixels[4 * i + 2];
        pixel[1] = image.pixels[4 * i + 1];
        pixel[2] = image.pixels[4 * i];
        pixel += 3;
    }
    *tga = std::move(out);
    return true;
}

}  // namespace tool
