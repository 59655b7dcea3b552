#include "formats/converted_files.h"

#include "formats/targa_check.h"
#include "frame/checked_size.h"

namespace tool {

namespace {

uint16_t Le16(const std::vector<uint8_t> &bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

int32_t FrameHeightFor(int32_t frameSize) { return frameSize == kNtscFrameSize ? kNtscFrameHeight : kPalFrameHeight; }

bool ReadOsdBufferFacts(const std::vector<uint8_t> &bytes, OsdBufferFacts *facts) {
    if (bytes.size() < kOsdFieldsOffset) {
        return false;
    }
    for (size_t i = 0; i < 12; ++i) {
        if (bytes[i] != ' ') {
            return false;
        }
    }
    int32_t height = Le16(bytes, 12);
    int32_t width = Le16(bytes, 14);
    if (Le16(bytes, 16) != 0 || Le16(bytes, 18) != 1 || width == 0 || height == 0 || width % 4 != 0 ||
        height % 2 != 0) {
        return false;
    }
    int64_t area = 0;
    int64_t total = 0;
    if (!nuv::CheckedMultiply(width, height, INT32_MAX, &area) ||
        !nuv::CheckedAdd(area / 4, static_cast<int64_t>(kOsdFieldsOffset), INT32_MAX, &total) ||
        static_cast<size_t>(total) != bytes.size()) {
        return false;
    }
    facts->width = width;
    facts->height = height;
    facts->fieldSize = static_cast<int32_t>(area / 8);
    return true;
}

ConvertedKind IdentifyConverted(const std::vector<uint8_t> &bytes) {
    OsdBufferFacts osd;
    if (ReadOsdBufferFacts(bytes, &osd)) {
        return ConvertedKind::OsdBuffer;
    }
    if ((bytes.size() == static_cast<size_t>(kPalFrameSize) || bytes.size() == static_cast<size_t>(kNtscFrameSize)) &&
        !HasTargaHeader(bytes)) {
        return ConvertedKind::StillFrame;
    }
    return ConvertedKind::None;
}

int32_t BlendLevelForAlpha(uint8_t alpha) { return ((255 - alpha) * 4 + 127) / 255; }

uint8_t AlphaForBlendLevel(int32_t level) {
    static const uint8_t kAlpha[5] = {255, 191, 128, 64, 0};
    return level >= 0 && level <= 4 ? kAlpha[level] : 0;
}

}  // namespace tool
