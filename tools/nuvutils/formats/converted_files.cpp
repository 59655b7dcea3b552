/*
 * Recognises the two converted files by header or length, and maps alpha values to blend levels
 * and back.
 */
#include "formats/converted_files.h"

#include "formats/targa_check.h"

namespace tool {

int32_t FrameHeightFor(int32_t frameSize) { return frameSize == kNtscFrameSize ? kNtscFrameHeight : kPalFrameHeight; }

bool ReadOsdBufferFacts(const std::vector<uint8_t> &bytes, OsdBufferFacts *facts) {
    int32_t width = 0;
    int32_t height = 0;
    if (!nuvformat::ReadOsdHeader(bytes.data(), static_cast<int64_t>(bytes.size()), &width, &height)) {
        return false;
    }
    facts->width = width;
    facts->height = height;
    facts->fieldSize = static_cast<int32_t>(nuvformat::OsdFieldBytes(width, height));
    return true;
}

ConvertedKind IdentifyConverted(const std::vector<uint8_t> &bytes) {
    OsdBufferFacts osd;
    if (ReadOsdBufferFacts(bytes, &osd)) {
        return ConvertedKind::OsdBuffer;
    }
    // A still frame is known by its length alone, so a Targa image of the same length has to be
    // ruled out.
    if (nuvformat::FrameHeightForSize(static_cast<int64_t>(bytes.size())) != 0 && !HasTargaHeader(bytes)) {
        return ConvertedKind::StillFrame;
    }
    return ConvertedKind::None;
}

// Adding 127 before the division rounds to the nearest level: alpha 128 gives (127 * 4 + 127) /
// 255 = 2.
int32_t BlendLevelForAlpha(uint8_t alpha) { return ((255 - alpha) * nuvformat::kTransparentLevel + 127) / 255; }

uint8_t AlphaForBlendLevel(int32_t level) {
    // Each entry maps back to its own level through BlendLevelForAlpha.
    static const uint8_t kAlpha[nuvformat::kTransparentLevel + 1] = {255, 191, 128, 64, 0};
    return level >= 0 && level <= nuvformat::kTransparentLevel ? kAlpha[level] : 0;
}

}  // namespace tool
