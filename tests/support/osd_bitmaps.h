// Bitmaps for the OSD conversion tests, and an independent per-pixel model of
// the conversion's fields to compare against.
#ifndef NUVUTILS_TESTS_OSD_BITMAPS_H
#define NUVUTILS_TESTS_OSD_BITMAPS_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nuvUtils.h"
#include "format/bitmap_header.h"
#include "format/little_endian.h"
#include "format/picture_writers.h"

namespace osdtest {

using nuvformat::Bytes;
using nuvformat::MakeBitmap;

// Little-endian fields of a file at offset.
inline void PutU16(Bytes &bytes, std::size_t offset, uint32_t value) {
    nuvformat::StoreLe16(bytes.data() + offset, value);
}
inline void PutU32(Bytes &bytes, std::size_t offset, uint32_t value) {
    nuvformat::StoreLe32(bytes.data() + offset, value);
}
inline uint32_t GetU16(const Bytes &bytes, std::size_t offset) { return nuvformat::LoadLe16(bytes.data() + offset); }
inline uint32_t GetU32(const Bytes &bytes, std::size_t offset) { return nuvformat::LoadLe32(bytes.data() + offset); }

// Info-header offsets in the file.
constexpr std::size_t kHeaderSizeAt = nuvformat::kBitmapHeaderSizeAt, kWidthAt = nuvformat::kBitmapWidthAt,
                      kHeightAt = nuvformat::kBitmapHeightAt, kPlanesAt = nuvformat::kBitmapPlanesAt,
                      kBitsAt = nuvformat::kBitmapBitsAt, kCompressionAt = nuvformat::kBitmapCompressionAt,
                      kColorsUsedAt = nuvformat::kBitmapColorsUsedAt;

// A grey ramp of count entries (the first one black).
inline Bytes GreyTable(int count) {
    Bytes table;
    for (int i = 0; i < count; ++i) {
        const uint8_t grey = static_cast<uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
        table.insert(table.end(), {grey, grey, grey, 0});
    }
    return table;
}

// Palette indexes of a picture, top row first.
struct IndexImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indexes;
    uint8_t at(int32_t x, int32_t y) const { return indexes[static_cast<std::size_t>(y) * width + x]; }
};

inline std::size_t StoredRowBytes(int32_t width, int bits) {
    return static_cast<std::size_t>(nuvformat::BitmapRowStride(width, bits));
}

// The picture in the standard layout: bottom row first, each row padded to 4
// bytes with padByte.
inline Bytes EncodeBitmap(const IndexImage &image, uint16_t bits, const Bytes &colorTable, uint8_t padByte = 0) {
    return MakeBitmap(image.width, image.height, bits, colorTable,
                      nuvformat::BitmapRows(image.width, image.height, bits, image.indexes.data(), false, padByte));
}

// Reads a bitmap as any reader would: pixels at the file header's offset,
// padded rows, bottom-up. Only 1- and 4-bit pictures with positive sizes.
inline bool DecodeBitmap(const Bytes &file, IndexImage *image, Bytes *colorTable) {
    if (file.size() < 54) {
        return false;
    }
    const uint32_t bits = GetU16(file, kBitsAt);
    const int32_t width = static_cast<int32_t>(GetU32(file, kWidthAt));
    const int32_t height = static_cast<int32_t>(GetU32(file, kHeightAt));
    const uint32_t pixelOffset = GetU32(file, 10);
    if ((bits != 1 && bits != 4) || width <= 0 || height <= 0 || pixelOffset < 54) {
        return false;
    }
    const std::size_t stride = StoredRowBytes(width, static_cast<int>(bits));
    if (file.size() < pixelOffset + stride * height) {
        return false;
    }
    colorTable->assign(file.begin() + 54, file.begin() + pixelOffset);
    image->width = width;
    image->height = height;
    image->indexes.assign(static_cast<std::size_t>(width) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *row = file.data() + pixelOffset + (height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            image->indexes[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint8_t>(row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1));
        }
    }
    return true;
}

// Field 1 then field 2, pixel by pixel: top-row-first even rows, then odd
// rows; each output pixel the left one of its pair unless only the left one is
// fully transparent.
inline Bytes ModelFields(const IndexImage &image, const TransparencyTable &levels) {
    Bytes fields;
    for (int32_t first = 0; first < 2; ++first) {
        for (int32_t y = first; y < image.height; y += 2) {
            for (int32_t x = 0; x < image.width; x += 4) {
                uint8_t nibbles[2];
                for (int32_t half = 0; half < 2; ++half) {
                    const uint8_t left = image.at(x + 2 * half, y);
                    const uint8_t right = image.at(x + 2 * half + 1, y);
                    nibbles[half] = levels.levels[left] == 4 && levels.levels[right] != 4 ? right : left;
                }
                fields.push_back(static_cast<uint8_t>(nibbles[0] << 4 | nibbles[1]));
            }
        }
    }
    return fields;
}

inline Bytes ReadFixture(const std::string &name) {
    std::ifstream in(std::string(NUVUTILS_TEST_DATA_DIR) + "/osd/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A table with one level everywhere but at the given indexes.
inline TransparencyTable Levels(std::initializer_list<std::pair<int, int32_t>> set, int32_t rest = 0) {
    TransparencyTable table;
    for (int32_t &level : table.levels) {
        level = rest;
    }
    for (const auto &entry : set) {
        table.levels[entry.first] = entry.second;
    }
    return table;
}

constexpr uint8_t kUntouched = 0xA5;

// One call through the export into a buffer pre-filled with kUntouched.
struct OsdRun {
    UtilStatus status = 0;
    int32_t length = -7;
    Bytes buffer;
};

inline OsdRun RunOsd(const Bytes &bitmap, int32_t bufferSize, const TransparencyTable *levels = nullptr) {
    OsdRun run;
    // At least one byte, so that a size of 0 or less still passes a real buffer.
    run.buffer.assign(bufferSize > 1 ? static_cast<std::size_t>(bufferSize) : 1, kUntouched);
    run.status = nuvUtilsBmp2OsdBuff(bitmap.data(), static_cast<int32_t>(bitmap.size()), run.buffer.data(), bufferSize,
                                     &run.length, levels);
    return run;
}

// The bytes of buffer after the first `written`, all still kUntouched.
inline bool UntouchedFrom(const Bytes &buffer, std::size_t written) {
    for (std::size_t i = written; i < buffer.size(); ++i) {
        if (buffer[i] != kUntouched) {
            return false;
        }
    }
    return true;
}

}  // namespace osdtest

#endif
