/*
 * Derives a time allowance and a memory verdict from the size a picture declares, before its
 * pixels are decoded.
 */
#include "decoding/decode_limits.h"

#include <algorithm>

#include "format/checked_size.h"

namespace tool {

// Outside a sanitizer build, 160 Mi pixels add 10 seconds to the base 8, giving 18. A size of zero
// or less gets the base alone.
int64_t SuitedDecodeSeconds(int64_t declaredPixels) {
    int64_t growth = declaredPixels > 0 ? declaredPixels / kSuitedPixelsPerSecond : 0;
    return kSuitedBaseSeconds + std::min(growth, kSuitedMostSeconds - kSuitedBaseSeconds);
}

std::string WholePictureRefusal(const DecodeLimits &limits, int64_t width, int64_t height, int64_t bytesPerPixel) {
    int64_t pixels = 0;
    int64_t bytes = 0;
    // Multiplying in checked steps makes enormous dimensions end in a refusal instead of an
    // overflow.
    if (nuvformat::CheckedMultiply(width, height, INT64_MAX / 64, &pixels) &&
        nuvformat::CheckedMultiply(pixels, bytesPerPixel, limits.memoryBytes, &bytes)) {
        return {};
    }
    return "the picture declares " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; decoded whole it would need more than the " + std::to_string(limits.memoryBytes / kMiB) +
           " MiB a picture may take (--decode-memory)";
}

}  // namespace tool
