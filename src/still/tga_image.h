// The Targa side of the still conversion: the checked record that every
// later step reads the pixels through. The images it takes, their header and
// its verdicts are the format layer's (format/tga_header.h).
#ifndef NUVUTILS_STILL_TGA_IMAGE_H
#define NUVUTILS_STILL_TGA_IMAGE_H

#include <cstdint>

#include "reporting/error_text.h"

namespace nuv {

// An image that passed the header checks, with everything derived from its
// header and its length. width and height lie in 1..65535, so rowBytes is at
// most 262140 and pixelOffset at most 18 + 255 + 65535 x 32; the pixel rows
// themselves may end before the header's height: rowsHeld tells how many
// whole rows the image holds.
struct TgaImage {
    uint8_t *pixels;  // the first stored row, at pixelOffset (or the image's end, when before it)
    int32_t length;   // bytes of the whole image, header included
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;  // 2, 3 or 4
    int32_t rowBytes;       // width x bytesPerPixel
    int32_t pixelOffset;    // header, image id and colour map
    int32_t rowsHeld;       // whole stored rows within the image, 0 to height
    bool bottomUp;          // the first stored row is the bottom of the picture
    bool rightToLeft;       // each row is stored from the right edge
};

// Reads the header of image (length bytes) and, when the conversion takes the
// image, fills checked. kUnsupportedPixelSize for a pixel depth whose whole
// bytes are not 2, 3 or 4 (so 20 bits count as 2 bytes and 15 are refused),
// kBadImageHeader for every other verdict against it (shorter than a header,
// not uncompressed true colour, width or height 0). checked is untouched on a
// failure.
Failure ReadTgaImage(uint8_t *image, int32_t length, TgaImage *checked);

// Picture row y (0 the top) as stored; the row must be held.
inline const uint8_t *PictureRow(const TgaImage &image, int32_t y) {
    const int32_t stored = image.bottomUp ? image.height - 1 - y : y;
    return image.pixels + static_cast<int64_t>(stored) * image.rowBytes;
}

// Whether picture row y lies whole within the image.
inline bool PictureRowHeld(const TgaImage &image, int32_t y) {
    const int32_t stored = image.bottomUp ? image.height - 1 - y : y;
    return stored < image.rowsHeld;
}

}  // namespace nuv

#endif
