// The still-picture entry point from memory to memory.
#include <cstdint>

#include "frame/allocation.h"
#include "frame/error_text.h"
#include "nuvUtils.h"
#include "still/anti_flicker.h"
#include "still/band_conversion.h"
#include "still/mem_stream.h"
#include "still/still_state.h"
#include "still/tga_header.h"

namespace {

// Releases the conversion's working state on every return.
class StateRelease {
public:
    explicit StateRelease(nuv::StillState &state) : state_(state) {}
    ~StateRelease() { nuv::ReleaseWorkBuffers(state_); }
    StateRelease(const StateRelease &) = delete;
    StateRelease &operator=(const StateRelease &) = delete;

private:
    nuv::StillState &state_;
};

// Whether two byte ranges share a byte.
bool Overlap(const unsigned char *a, int32_t aLength, const unsigned char *b, int32_t bLength) {
    const auto aStart = reinterpret_cast<std::uintptr_t>(a);
    const auto bStart = reinterpret_cast<std::uintptr_t>(b);
    return aStart < bStart + static_cast<std::uintptr_t>(bLength) &&
           bStart < aStart + static_cast<std::uintptr_t>(aLength);
}

UtilStatus ConvertImage(nuv::StillState &state, unsigned char *image, int32_t imageLength, unsigned char *output,
                        int32_t outputSize, int32_t antiFlicker) {
    // All three are attempted, whatever happens to the first.
    state.SourceStream = nuv::CreateObject<nuv::MemStream>(image, imageLength);
    state.LumaStream = nuv::CreateObject<nuv::MemStream>();
    state.ChromaStream = nuv::CreateObject<nuv::MemStream>();
    if (state.SourceStream == nullptr || state.LumaStream == nullptr || state.ChromaStream == nullptr) {
        nuv::ComposeAndStoreErrorText("Memory error\n");
        return -1;
    }
    if (outputSize == NUVUTILS_STILL_NTSC_SIZE) {
        state.TargetHeight = 480;
    } else if (outputSize == NUVUTILS_STILL_PAL_SIZE) {
        state.TargetHeight = 576;
    } else {
        nuv::SetLastErrorText("Wrong Video format");
        return -5;
    }
    state.BandCount = static_cast<int16_t>(state.TargetHeight / nuv::kBandLines);

    nuv::TgaLayout layout;
    if (nuv::ReadTgaHeader(*state.SourceStream, state.Header, layout) != 0) {
        nuv::SetLastErrorText("Error reading image file header");
        return -1;
    }
    state.PixelDataOffset = layout.PixelDataOffset;
    state.BottomUp = layout.BottomUp;
    state.BytesPerPixel = static_cast<int16_t>(state.Header.pixelDepth / 8);
    if (state.BytesPerPixel < 2 || state.BytesPerPixel > 4) {
        nuv::SetLastErrorText("Error: BytesPerPixel < 2 or > 4 not supported");
        return -2;
    }
    if (nuv::AllocateWorkBuffers(state) != 0) {
        return -1;
    }
    if (antiFlicker != 0) {
        UtilStatus status =
            nuv::AntiFlickerFilter(*state.SourceStream, state.PixelDataOffset, state.Header, state.BytesPerPixel);
        if (status != 0) {
            return status;
        }
    }
    // The caller's buffer may only change once success is certain, and must
    // not be the image that is being read.
    unsigned char *frame = Overlap(image, imageLength, output, outputSize) ? nullptr : output;
    UtilStatus status = nuv::ConvertTGA(state, frame);
    if (status != 0) {
        nuv::StoreConvertFailure(status);
        return -1;
    }
    if (state.Frame != nullptr) {
        return 0;
    }
    state.LumaStream->Seek(0, 0);
    int32_t copied = state.LumaStream->Read(output, outputSize);
    state.ChromaStream->Seek(0, 0);
    state.ChromaStream->Read(output + copied, outputSize - copied);
    return 0;
}

}  // namespace

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsTga2YbrBuff(unsigned char *image, int32_t imageLength,
                                                                    unsigned char *output, int32_t outputSize,
                                                                    int32_t antiFlicker) {
    if (image == nullptr) {
        nuv::SetLastErrorText("Invalid image pointer");
        return -5;
    }
    if (imageLength < 0) {
        nuv::SetLastErrorText("Invalid image length");
        return -5;
    }
    if (output == nullptr) {
        nuv::SetLastErrorText("Invalid output pointer");
        return -5;
    }
    nuv::StillState state;
    StateRelease release(state);
    return ConvertImage(state, image, imageLength, output, outputSize, antiFlicker);
}
