#include "formats/bmp_image.h"

#include <utility>

#include "frame/checked_size.h"
#include "nuvUtils.h"

namespace tool {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kColorTableOffset = kFileHeaderSize + kInfoHeaderSize;

uint32_t Le32(const std::vector<uint8_t> &bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

uint16_t Le16(const std::vector<uint8_t> &bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutLe32(std::vector<uint8_t> &bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutLe16(std::vector<uint8_t> &bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

bool ReadBmpFacts(const std::vector<uint8_t> &bytes, BmpFacts *facts) {
    if (bytes.size() < kColorTableOffset) {
        return false;
    }
    facts->infoHeaderSize = Le32(bytes, 14);
    facts->width = static_cast<int32_t>(Le32(bytes, 18));
    facts->height = static_cast<int32_t>(Le32(bytes, 22));
    facts->planes = Le16(bytes, 26);
    facts->bitCount = Le16(bytes, 28);
    facts->compression = Le32(bytes, 30);
    facts->colorsUsed = Le32(bytes, 46);
    uint32_t entries = facts->colorsUsed;
    if (entries == 0) {
        uint32_t bits = static_cast<uint32_t>(facts->planes) * facts->bitCount;
        entries = bits <= 8 ? (1u << bits) : 0;
    }
    entries = entries > 256 ? 256 : entries;
    facts->palette.clear();
    // The colour table follows the info header, whatever its size (40 bytes,
    // or 108 and 124 with colour masks and colour space).
    const size_t tableOffset = kFileHeaderSize + facts->infoHeaderSize;
    for (uint32_t i = 0; i < entries; ++i) {
        size_t at = tableOffset + 4 * static_cast<size_t>(i);
        if (at + 4 > bytes.size()) {
            break;
        }
        facts->palette.push_back(Rgba{bytes[at + 2], bytes[at + 1], bytes[at], 255});
    }
    return true;
}

bool BuildBitmap4(const IndexedImage &image, std::vector<uint8_t> *bmp, std::string *error) {
    int64_t rowBytes = 0;
    int64_t pixelBytes = 0;
    int64_t total = 0;
    // Rows of 4-bit pixels, two to a byte, padded to whole 32-bit words.
    if (image.width < 1 || image.height < 1 || image.palette.size() > 16 ||
        !nuv::CheckedAdd(image.width, 7, INT32_MAX, &rowBytes) ||
        !nuv::CheckedMultiply(rowBytes / 8, 4, INT32_MAX, &rowBytes) ||
        !nuv::CheckedMultiply(rowBytes, image.height, INT32_MAX, &pixelBytes) ||
        !nuv::CheckedAdd(pixelBytes, kColorTableOffset + 64, INT32_MAX, &total)) {
        *error = "the picture is too large for one bitmap";
        return false;
    }
    std::vector<uint8_t> out(static_cast<size_t>(total), 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, static_cast<uint32_t>(total));
    PutLe32(out, 10, static_cast<uint32_t>(kColorTableOffset + 64));
    PutLe32(out, 14, kInfoHeaderSize);
    PutLe32(out, 18, static_cast<uint32_t>(image.width));
    PutLe32(out, 22, static_cast<uint32_t>(image.height));
    PutLe16(out, 26, 1);
    PutLe16(out, 28, 4);
    PutLe32(out, 34, static_cast<uint32_t>(pixelBytes));
    PutLe32(out, 46, 16);
    for (size_t i = 0; i < image.palette.size(); ++i) {
        size_t at = kColorTableOffset + 4 * i;
        out[at] = image.palette[i].b;
        out[at + 1] = image.palette[i].g;
        out[at + 2] = image.palette[i].r;
    }
    size_t pixelStart = kColorTableOffset + 64;
    size_t width = static_cast<size_t>(image.width);
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
        const uint8_t *source = image.indices.data() + y * width;
        uint8_t *row = out.data() + pixelStart + (static_cast<size_t>(image.height) - 1 - y) * static_cast<size_t>(rowBytes);
        for (size_t x = 0; x < width; ++x) {
            row[x / 2] |= static_cast<uint8_t>((source[x] & 0x0F) << ((x % 2 == 0) ? 4 : 0));
        }
    }
    *bmp = std::move(out);
    return true;
}

int32_t OsdBufferSizeFor(const BmpFacts &facts) {
    int64_t area = 0;
    if (facts.width <= 0 || facts.height <= 0 || !nuv::CheckedMultiply(facts.width, facts.height, INT32_MAX, &area)) {
        return 0;
    }
    int64_t size = NUVUTILS_OSD_BUFFER_SIZE(int64_t{facts.width}, int64_t{facts.height});
    return size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
}

}  // namespace tool
