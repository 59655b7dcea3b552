#include "osd/bitmap_info.h"

#include <cstring>

#include "memory/checked_size.h"
#include "reporting/error_text.h"

namespace nuv {

namespace {

uint16_t ReadU16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t ReadU32(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Colours used when set, else 1 << (planes x bits per pixel); 17 stands for
// any count above 16, which the working table cannot hold.
int64_t ColorCount(const BitmapInfoHeader &info) {
    constexpr int64_t kTooMany = kOsdColorCount + 1;
    if (info.colorsUsed != 0) {
        return info.colorsUsed > static_cast<uint32_t>(kOsdColorCount) ? kTooMany : info.colorsUsed;
    }
    int64_t exponent = static_cast<int64_t>(info.planes) * info.bitsPerPixel;
    return exponent > 4 ? kTooMany : int64_t{1} << exponent;
}

// Standard row alignment of the bitmap format: rows are padded to 4 bytes.
int64_t RowStride(int64_t width, int64_t bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Where the pixel rows start. Writers may leave a gap after the colour table,
// or store more entries than colours used counts, so the file header's offset
// is taken when it lies at or after the end of the table and every row fits
// from there. Otherwise (0, an offset inside the table, rows that would run
// past the end) the rows are taken to follow the table directly, as bitmaps
// without a usable offset have always been read.
int64_t PixelDataOffset(const uint8_t *bitmap, int32_t length, int64_t colorCount, int64_t rowBytes) {
    const int64_t tableEnd = kColorTableOffset + colorCount * kColorEntrySize;
    const int64_t stated = ReadU32(bitmap + kPixelDataOffsetAt);
    const bool usable = stated >= tableEnd && rowBytes <= length && stated <= length - rowBytes;
    return usable ? stated : tableEnd;
}

}  // namespace

void ReadBitmapInfoHeader(const uint8_t *bitmap, BitmapInfoHeader *infoHeader) {
    const uint8_t *info = bitmap + kBitmapFileHeaderSize;
    infoHeader->headerSize = ReadU32(info + 0);
    infoHeader->width = static_cast<int32_t>(ReadU32(info + 4));
    infoHeader->height = static_cast<int32_t>(ReadU32(info + 8));
    infoHeader->planes = ReadU16(info + 12);
    infoHeader->bitsPerPixel = ReadU16(info + 14);
    infoHeader->compression = ReadU32(info + 16);
    infoHeader->colorsUsed = ReadU32(info + 32);
}

UtilStatus ValidateOsdBitmap(const uint8_t *bitmap, int32_t length, OsdBitmap *checked) {
    if (bitmap == nullptr || length < kColorTableOffset) {
        return Fail(Failure::kOsdBadFormat);
    }
    BitmapInfoHeader info;
    ReadBitmapInfoHeader(bitmap, &info);

    // The four checks hosts know, in their order.
    if (info.bitsPerPixel > 4) {
        return Fail(Failure::kOsdTooManyColors);
    }
    if (info.headerSize != static_cast<uint32_t>(kBitmapInfoHeaderSize)) {
        return Fail(Failure::kOsdBadFormat);
    }
    if (info.width % 16 != 0) {
        return Fail(Failure::kOsdBadWidth);
    }
    if (info.height % 2 != 0) {
        return Fail(Failure::kOsdBadHeight);
    }

    // What passes them but cannot be converted: compressed pixels (run
    // lengths or bit fields, which would be read as garbage), other depths,
    // top-down or empty bitmaps, sizes beyond the 16-bit fields, colour tables
    // beyond 16 entries, and bitmaps that end before their last pixel row.
    if (info.compression != 0 || (info.bitsPerPixel != 1 && info.bitsPerPixel != 4)) {
        return Fail(Failure::kOsdBadFormat);
    }
    const int64_t width = info.width;
    const int64_t height = info.height;
    int64_t pixels = 0;
    if (width <= 0 || height <= 0 || width > kMaxOsdWidth ||
        !CheckedMultiply(width, height, kOsdPixelLimit - 1, &pixels)) {
        return Fail(Failure::kOsdBadFormat);
    }
    const int64_t colorCount = ColorCount(info);
    if (colorCount > kOsdColorCount) {
        return Fail(Failure::kOsdBadFormat);
    }
    const int64_t rowStride = RowStride(width, info.bitsPerPixel);
    int64_t rowBytes = 0;
    if (!CheckedMultiply(height, rowStride, INT32_MAX, &rowBytes)) {
        return Fail(Failure::kOsdBadFormat);
    }
    const int64_t pixelOffset = PixelDataOffset(bitmap, length, colorCount, rowBytes);
    int64_t needed = 0;
    if (!CheckedAdd(pixelOffset, rowBytes, INT32_MAX, &needed) || length < needed) {
        return Fail(Failure::kOsdBadFormat);
    }

    checked->colorTable = bitmap + kColorTableOffset;
    checked->pixelRows = bitmap + pixelOffset;
    checked->width = info.width;
    checked->height = info.height;
    checked->bitsPerPixel = info.bitsPerPixel;
    checked->colorCount = static_cast<int32_t>(colorCount);
    checked->rowStride = static_cast<std::size_t>(rowStride);
    checked->fieldRowBytes = static_cast<std::size_t>(width / 4);
    checked->fieldRows = static_cast<std::size_t>(height / 2);
    checked->fieldBytes = static_cast<std::size_t>(pixels / 8);
    return NUVUTILS_OK;
}

void CopyColorTable(const OsdBitmap &bitmap, uint8_t table[kOsdColorCount * kColorEntrySize]) {
    const std::size_t copied = static_cast<std::size_t>(bitmap.colorCount) * kColorEntrySize;
    std::memcpy(table, bitmap.colorTable, copied);
    std::memset(table + copied, 0, kOsdColorCount * kColorEntrySize - copied);
}

}  // namespace nuv
