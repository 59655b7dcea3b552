// The still-picture entry point from memory to memory.
#include <cstdint>

#include "format/still_frame.h"
#include "nuvUtils.h"
#include "reporting/error_text.h"
#include "still/anti_flicker.h"
#include "still/band_conversion.h"
#include "still/still_state.h"
#include "still/tga_image.h"

namespace {

using nuv::Failure;

// The public header states the frame sizes for hosts; they are the format's.
static_assert(nuvformat::kPalFrameBytes == NUVUTILS_STILL_PAL_SIZE, "the PAL frame's size");
static_assert(nuvformat::kNtscFrameBytes == NUVUTILS_STILL_NTSC_SIZE, "the NTSC frame's size");

// Whether two byte ranges share a byte.
bool Overlap(const unsigned char *a, int32_t aLength, const unsigned char *b, int32_t bLength) {
    // Compared as integers because the two pointers may belong to unrelated blocks, for which the
    // language does not define an order by <.
    const auto aStart = reinterpret_cast<std::uintptr_t>(a);
    const auto bStart = reinterpret_cast<std::uintptr_t>(b);
    // Both ends are exclusive, so ranges that only touch do not overlap: 100 bytes at 1000 and a
    // second range at 1100 give false, at 1099 true.
    return aStart < bStart + static_cast<std::uintptr_t>(bLength) &&
           bStart < aStart + static_cast<std::uintptr_t>(aLength);
}

Failure ConvertImage(unsigned char *image, int32_t imageLength, unsigned char *output, int32_t outputSize,
                     int32_t antiFlicker) {
    if (image == nullptr) {
        return Failure::kInvalidImagePointer;
    }
    // Refused here because Overlap casts the length to an unsigned type, where a negative one
    // would become huge.
    if (imageLength < 0) {
        return Failure::kInvalidImageLength;
    }
    if (output == nullptr) {
        return Failure::kInvalidOutputPointer;
    }
    // The output size alone selects the frame; a height of 0 means that it fits none.
    const int targetHeight = nuvformat::FrameHeightForSize(outputSize);
    if (targetHeight == 0) {
        return Failure::kWrongVideoFormat;
    }
    nuv::TgaImage checked;
    Failure failure = nuv::ReadTgaImage(image, imageLength, &checked);
    if (failure != Failure::kNone) {
        return failure;
    }
    nuv::StillState state(checked, targetHeight);
    // The buffers come before the filter, which rewrites the caller's image: when they cannot be
    // had, the image is still unfiltered.
    failure = nuv::AllocateBandBuffers(state);
    if (failure == Failure::kNone && antiFlicker != 0) {
        failure = nuv::AntiFlickerFilter(state.image);
    }
    if (failure != Failure::kNone) {
        return failure;
    }
    // An output that overlaps the image would be written while the image is
    // still being read.
    return nuv::ConvertTGA(state, output, outputSize, Overlap(image, imageLength, output, outputSize));
}

}  // namespace

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsTga2YbrBuff(unsigned char *image, int32_t imageLength,
                                                                     unsigned char *output, int32_t outputSize,
                                                                     int32_t antiFlicker) {
    // Success takes this path too: kNone goes through Fail like any failure, and the file entry
    // point compares the result with NUVUTILS_OK.
    return nuv::Fail(ConvertImage(image, imageLength, output, outputSize, antiFlicker));
}
