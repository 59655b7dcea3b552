#include "formats/tga_image.h"

#include <cstdint>

namespace tool {

namespace {

uint16_t Le16(const std::vector<uint8_t> &bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutLe16(std::vector<uint8_t> &bytes, size_t offset, int32_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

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

int64_t TgaPixelOffset(const TgaFacts &facts) {
    const int64_t entryBytes = (facts.colorMapEntrySize + 7) / 8;
    return static_cast<int64_t>(kTgaHeaderSize) + facts.idLength + int64_t{facts.colorMapLength} * entryBytes;
}

std::vector<uint8_t> NewTargaImage(int32_t width, int32_t height, const Rgb &fill) {
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> out(kTgaHeaderSize + pixels * 3);
    out[2] = kTgaTrueColor;
    PutLe16(out, 12, width);
    PutLe16(out, 14, height);
    out[16] = 24;
    out[17] = kTgaTopLeftOrigin;
    uint8_t *pixel = out.data() + kTgaHeaderSize;
    for (size_t i = 0; i < pixels; ++i, pixel += 3) {
        pixel[0] = fill.b;
        pixel[1] = fill.g;
        pixel[2] = fill.r;
    }
    return out;
}

void PutTargaRow(std::vector<uint8_t> *tga, int32_t width, int32_t x, int32_t y, const uint8_t *rgb, int32_t count) {
    uint8_t *pixel = tga->data() + kTgaHeaderSize + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
    for (int32_t i = 0; i < count; ++i, pixel += 3, rgb += 3) {
        pixel[0] = rgb[2];
        pixel[1] = rgb[1];
        pixel[2] = rgb[0];
    }
}

}  // namespace tool
