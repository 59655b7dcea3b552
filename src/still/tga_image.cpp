/*
 * Checks a raw Targa image and derives the record through which its pixels are read. Every refusal
 * returns before the record is written. The fields are then filled in order of need: bytesPerPixel
 * before rowBytes, pixelOffset before pixels and rowsHeld.
 */
#include "still/tga_image.h"

#include <algorithm>

#include "format/tga_header.h"

namespace nuv {

Failure ReadTgaImage(uint8_t *image, int32_t length, TgaImage *checked) {
    nuvformat::TgaHeader header;
    const nuvformat::TgaVerdict verdict = nuvformat::ReadTgaHeader(image, length, &header)
                                              ? nuvformat::JudgeTgaHeader(header)
                                              : nuvformat::TgaVerdict::kTooShort;
    if (verdict == nuvformat::TgaVerdict::kPixelSize) {
        return Failure::kUnsupportedPixelSize;
    }
    if (verdict != nuvformat::TgaVerdict::kTaken) {
        return Failure::kBadImageHeader;
    }
    checked->length = length;
    checked->width = header.width;
    checked->height = header.height;
    checked->bytesPerPixel = nuvformat::TgaBytesPerPixel(header);
    checked->rowBytes = header.width * checked->bytesPerPixel;
    checked->pixelOffset = nuvformat::TgaPixelOffset(header);
    checked->pixels = image + std::min(checked->pixelOffset, length);
    // The division drops a partly stored last row: 720 columns of 3 bytes, offset 18 and length
    // 217000 give 216982 / 2160 = 100 rows. An accepted width is at least 1, so rowBytes is not 0.
    checked->rowsHeld = length < checked->pixelOffset
                            ? 0
                            : std::min(checked->height, (length - checked->pixelOffset) / checked->rowBytes);
    checked->bottomUp = nuvformat::TgaBottomUp(header);
    checked->rightToLeft = nuvformat::TgaRightToLeft(header);
    return Failure::kNone;
}

}  // namespace nuv
