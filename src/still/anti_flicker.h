// The anti-flicker filter: a two-tap vertical low-pass over the stored rows of
// the caller's image, in place, before the conversion reads it.
#ifndef NUVUTILS_STILL_ANTI_FLICKER_H
#define NUVUTILS_STILL_ANTI_FLICKER_H

#include <cstdint>

#include "nuvUtils.h"
#include "still/mem_stream.h"
#include "still/tga_header.h"

namespace nuv {

// Each stored row but the last becomes, per colour byte, the average of itself
// and the row stored after it, rounded down; the last row and the fourth byte
// of 32-bit pixels stay as they were. 2-byte pixels are refused with an error
// box (-1, nothing else happens). An image shorter than its pixel area is left
// alone and fails with -1 and "ConvertTGA() failed\nStill image error"; no
// memory for the snapshot of the image fails with -1 and "Memory error\n".
UtilStatus AntiFlickerFilter(MemStream &stream, int32_t pixelDataOffset, const TgaHeader &header,
                             int16_t bytesPerPixel);

}  // namespace nuv

#endif
