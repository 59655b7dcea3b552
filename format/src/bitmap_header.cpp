#include "format/bitmap_header.h"

#include "format/checked_size.h"
#include "format/little_endian.h"
#include "format/osd_buffer.h"

namespace nuvformat {

bool ReadBitmapHeader(const uint8_t *bitmap, int64_t length, BitmapHeader *header) {
    if (length < kColorTableOffset) {
        return false;
    }
    header->pixelOffset = LoadLe32(bitmap + kBitmapPixelOffsetAt);
    header->headerSize = LoadLe32(bitmap + kBitmapHeaderSizeAt);
    header->width = static_cast<int32_t>(LoadLe32(bitmap + kBitmapWidthAt));
    header->height = static_cast<int32_t>(LoadLe32(bitmap + kBitmapHeightAt));
    header->planes = LoadLe16(bitmap + kBitmapPlanesAt);
    header->bitsPerPixel = LoadLe16(bitmap + kBitmapBitsAt);
    header->compression = LoadLe32(bitmap + kBitmapCompressionAt);
    header->colorsUsed = LoadLe32(bitmap + kBitmapColorsUsedAt);
    return true;
}

bool ReadBitmapHeaderAsStored(const uint8_t *bitmap, int64_t length, BitmapHeader *header) {
    if (length < kBitmapFileHeaderSize + kBitmapCoreHeaderSize) {
        return false;
    }
    const uint8_t *info = bitmap + kBitmapFileHeaderSize;
    if (LoadLe32(info) != static_cast<uint32_t>(kBitmapCoreHeaderSize)) {
        return ReadBitmapHeader(bitmap, length, header);
    }
    header->pixelOffset = LoadLe32(bitmap + kBitmapPixelOffsetAt);
    header->headerSize = kBitmapCoreHeaderSize;
    header->width = LoadLe16(info + 4);
    header->height = LoadLe16(info + 6);
    header->planes = LoadLe16(info + 8);
    header->bitsPerPixel = LoadLe16(info + 10);
    header->compression = 0;
    header->colorsUsed = 0;
    return true;
}

int64_t BitmapColorCount(const BitmapHeader &header) {
    if (header.colorsUsed != 0) {
        return header.colorsUsed;
    }
    const int64_t exponent = int64_t{header.planes} * header.bitsPerPixel;
    return int64_t{1} << (exponent < 32 ? exponent : 32);
}

int64_t BitmapPixelStart(uint32_t stated, int64_t tableEnd, int64_t pixelBytes, int64_t length) {
    // Writers may leave a gap after the colour table, or store more entries
    // than colours used counts, so the stated offset is taken when it lies at
    // or after the end of the table and every row fits from there. Otherwise
    // (0, an offset inside the table, rows that would run past the end) the
    // rows are taken to follow the table directly, as bitmaps without a
    // usable offset have always been read.
    const bool usable = stated >= tableEnd && pixelBytes <= length && stated <= length - pixelBytes;
    return usable ? stated : tableEnd;
}

BitmapVerdict JudgeOsdBitmap(const uint8_t *bitmap, int64_t length, OsdBitmapLayout *layout) {
    BitmapHeader info;
    if (bitmap == nullptr || !ReadBitmapHeader(bitmap, length, &info)) {
        return BitmapVerdict::kTooShort;
    }
    // The four checks hosts know, in their order.
    if (info.bitsPerPixel > 4) {
        return BitmapVerdict::kTooManyBits;
    }
    if (info.headerSize != static_cast<uint32_t>(kBitmapInfoHeaderSize)) {
        return BitmapVerdict::kHeaderSize;
    }
    if (info.width % kOsdWidthMultiple != 0) {
        return BitmapVerdict::kWidth;
    }
    if (info.height % kOsdHeightMultiple != 0) {
        return BitmapVerdict::kHeight;
    }
    // What passes them but cannot be converted: compressed pixels (run
    // lengths or bit fields, which would be read as garbage), other depths,
    // top-down or empty bitmaps, sizes beyond the 16-bit fields, colour tables
    // beyond 16 entries, and bitmaps that end before their last pixel row.
    if (info.compression != 0) {
        return BitmapVerdict::kCompressed;
    }
    if (info.bitsPerPixel != 1 && info.bitsPerPixel != 4) {
        return BitmapVerdict::kDepth;
    }
    const int64_t width = info.width;
    const int64_t height = info.height;
    int64_t pixels = 0;
    if (width <= 0 || height <= 0 || width > kMaxOsdWidth ||
        !CheckedMultiply(width, height, kOsdPixelLimit - 1, &pixels)) {
        return BitmapVerdict::kSize;
    }
    const int64_t colorCount = BitmapColorCount(info);
    if (colorCount > kOsdColorCount) {
        return BitmapVerdict::kTooManyColors;
    }
    const int64_t rowStride = BitmapRowStride(width, info.bitsPerPixel);
    int64_t pixelBytes = 0;
    if (!CheckedMultiply(height, rowStride, INT32_MAX, &pixelBytes)) {
        return BitmapVerdict::kEndsEarly;
    }
    const int64_t tableEnd = kColorTableOffset + colorCount * kColorEntrySize;
    const int64_t pixelStart = BitmapPixelStart(info.pixelOffset, tableEnd, pixelBytes, length);
    int64_t needed = 0;
    if (!CheckedAdd(pixelStart, pixelBytes, INT32_MAX, &needed) || length < needed) {
        return BitmapVerdict::kEndsEarly;
    }
    layout->width = info.width;
    layout->height = info.height;
    layout->bitsPerPixel = info.bitsPerPixel;
    layout->colorCount = static_cast<int32_t>(colorCount);
    layout->pixelStart = pixelStart;
    layout->rowStride = rowStride;
    return BitmapVerdict::kTaken;
}

}  // namespace nuvformat
