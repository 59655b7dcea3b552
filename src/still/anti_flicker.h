// The anti-flicker filter: a two-tap vertical low-pass over the stored rows of
// the caller's image, in place, before the conversion reads it.
#ifndef NUVUTILS_STILL_ANTI_FLICKER_H
#define NUVUTILS_STILL_ANTI_FLICKER_H

#include "reporting/error_text.h"
#include "still/tga_image.h"

namespace nuv {

// Each stored row but the last becomes, per colour byte, the average of itself
// and the row stored after it, rounded down; the last row and the fourth byte
// of 32-bit pixels stay as they were. The rows are rewritten in stored order,
// so the row after the one being written is still the original: no copy of
// the image is needed. 2-byte pixels are refused with an error box
// (kFilterRefused, nothing else happens); an image that does not hold all its
// rows is left alone (kImageEndsEarly).
Failure AntiFlickerFilter(const TgaImage &image);

}  // namespace nuv

#endif
