/*
 * Moves the fixed-size header of a Targa image between its stored bytes and a TgaHeader, and
 * judges whether the fields describe an image that can be taken. ReadTgaHeader has to succeed
 * first, since JudgeTgaHeader looks at field values alone; it puts one question after another to
 * TgaHeaderHas and returns the first that applies.
 */
#include "format/tga_header.h"

#include <initializer_list>

#include "format/little_endian.h"

namespace nuvformat {

bool ReadTgaHeader(const uint8_t *image, int64_t length, TgaHeader *header) {
    // A short image leaves *header as it was, so the caller must not use it after false.
    if (length < kTgaHeaderSize) {
        return false;
    }
    header->idLength = image[0];
    header->colorMapType = image[1];
    header->imageType = image[2];
    // Offsets 3 and 5 are odd, so these words are loaded from a byte address; reading them through
    // a 16-bit pointer would be misaligned.
    header->colorMapFirstEntry = LoadLe16(image + 3);
    header->colorMapLength = LoadLe16(image + 5);
    header->colorMapEntrySize = image[7];
    header->xOrigin = LoadLe16(image + 8);
    header->yOrigin = LoadLe16(image + 10);
    header->width = LoadLe16(image + 12);
    header->height = LoadLe16(image + 14);
    header->pixelDepth = image[16];
    header->descriptor = image[17];
    return true;
}

// Has to mirror the offsets in ReadTgaHeader: a field moved in one must move in the other.
void WriteTgaHeader(const TgaHeader &header, uint8_t bytes[kTgaHeaderSize]) {
    bytes[0] = header.idLength;
    bytes[1] = header.colorMapType;
    bytes[2] = header.imageType;
    StoreLe16(bytes + 3, header.colorMapFirstEntry);
    StoreLe16(bytes + 5, header.colorMapLength);
    bytes[7] = header.colorMapEntrySize;
    StoreLe16(bytes + 8, header.xOrigin);
    StoreLe16(bytes + 10, header.yOrigin);
    StoreLe16(bytes + 12, header.width);
    StoreLe16(bytes + 14, header.height);
    bytes[16] = header.pixelDepth;
    bytes[17] = header.descriptor;
}

bool TgaHeaderHas(const TgaHeader &header, TgaVerdict verdict) {
    switch (verdict) {
    case TgaVerdict::kColorMapType:
        return header.colorMapType > 1;
    case TgaVerdict::kNotTrueColour:
        return header.imageType != kTgaTrueColour;
    case TgaVerdict::kNoPixels:
        return header.width == 0 || header.height == 0;
    case TgaVerdict::kPixelSize:
        return TgaBytesPerPixel(header) < 2 || TgaBytesPerPixel(header) > kMaxBytesPerPixel;
    // Neither value is a fault that header fields can show, so the answer is false.
    case TgaVerdict::kTaken:
    case TgaVerdict::kTooShort:
        break;
    }
    return false;
}

TgaVerdict JudgeTgaHeader(const TgaHeader &header) {
    // The order of this list decides which fault is reported: a header with a wrong image type and
    // a width of 0 gives kNotTrueColour, not kNoPixels.
    for (TgaVerdict verdict :
         {TgaVerdict::kColorMapType, TgaVerdict::kNotTrueColour, TgaVerdict::kNoPixels, TgaVerdict::kPixelSize}) {
        if (TgaHeaderHas(header, verdict)) {
            return verdict;
        }
    }
    return TgaVerdict::kTaken;
}

}  // namespace nuvformat
