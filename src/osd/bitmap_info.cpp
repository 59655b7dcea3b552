/*
 * Turns the format layer's verdict on a bitmap into either a stored failure or a filled record,
 * and expands the bitmap's colour table to full size. Validation comes first: the record's
 * pointers and sizes are derived from a layout that is used only after the bitmap was taken.
 */
#include "osd/bitmap_info.h"

#include <cstring>

#include "reporting/error_text.h"

namespace nuv {

namespace {

// The checks hosts know have statuses of their own; whatever else the
// conversion cannot take is a format it does not read.
Failure FailureFor(nuvformat::BitmapVerdict verdict) {
    // With no default case, a compiler that warns about unhandled enumerators can point out a
    // verdict added later; it would otherwise end as a bad format.
    switch (verdict) {
    case nuvformat::BitmapVerdict::kTaken:
        return Failure::kNone;
    case nuvformat::BitmapVerdict::kTooManyBits:
        return Failure::kOsdTooManyColors;
    case nuvformat::BitmapVerdict::kWidth:
        return Failure::kOsdBadWidth;
    case nuvformat::BitmapVerdict::kHeight:
        return Failure::kOsdBadHeight;
    case nuvformat::BitmapVerdict::kTooShort:
    case nuvformat::BitmapVerdict::kHeaderSize:
    case nuvformat::BitmapVerdict::kCompressed:
    case nuvformat::BitmapVerdict::kDepth:
    case nuvformat::BitmapVerdict::kSize:
    case nuvformat::BitmapVerdict::kTooManyColors:
    case nuvformat::BitmapVerdict::kEndsEarly:
        break;
    }
    return Failure::kOsdBadFormat;
}

}  // namespace

UtilStatus ValidateOsdBitmap(const uint8_t *bitmap, int32_t length, OsdBitmap *checked) {
    nuvformat::OsdBitmapLayout layout;
    const nuvformat::BitmapVerdict verdict = nuvformat::JudgeOsdBitmap(bitmap, length, &layout);
    if (verdict != nuvformat::BitmapVerdict::kTaken) {
        return Fail(FailureFor(verdict));
    }
    // The record points into the caller's bitmap and owns nothing, so the bitmap must outlive it.
    // On failure checked is left unwritten.
    checked->colorTable = bitmap + nuvformat::kColorTableOffset;
    checked->pixelRows = bitmap + layout.pixelStart;
    checked->width = layout.width;
    checked->height = layout.height;
    checked->bitsPerPixel = layout.bitsPerPixel;
    checked->colorCount = layout.colorCount;
    checked->rowStride = static_cast<std::size_t>(layout.rowStride);
    checked->fieldRowBytes = static_cast<std::size_t>(nuvformat::OsdFieldRowBytes(layout.width));
    // Each field takes every other row: a 16 by 2 bitmap gives 1 row of 4 bytes per field.
    checked->fieldRows = static_cast<std::size_t>(layout.height / 2);
    checked->fieldBytes = static_cast<std::size_t>(nuvformat::OsdFieldBytes(layout.width, layout.height));
    return NUVUTILS_OK;
}

void CopyColorTable(const OsdBitmap &bitmap, uint8_t table[kOsdColorCount * kColorEntrySize]) {
    // Relies on a validated colorCount of at most 16; a larger one would overrun table. With 2
    // colours, 8 bytes are copied and 56 zeroed.
    const std::size_t copied = static_cast<std::size_t>(bitmap.colorCount) * kColorEntrySize;
    std::memcpy(table, bitmap.colorTable, copied);
    std::memset(table + copied, 0, kOsdColorCount * kColorEntrySize - copied);
}

}  // namespace nuv
