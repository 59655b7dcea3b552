/*
 * Answers the tests' questions about converted files by passing them to the format layer: its
 * constants and its header and length checks come back as one line of JSON, a still frame as
 * untiled planes. The JSON is joined by hand, which needs no escaping since its values are
 * integers and fixed words.
 */
#include "converted_files.h"

#include <cstddef>

#include "format/osd_buffer.h"
#include "format/still_frame.h"

namespace picturemaker {

std::string LayoutFacts() {
    return "{\"pal_frame_bytes\": " + std::to_string(nuvformat::kPalFrameBytes) +
           ", \"ntsc_frame_bytes\": " + std::to_string(nuvformat::kNtscFrameBytes) +
           ", \"osd_palette_at\": " + std::to_string(nuvformat::kOsdPaletteOffset) +
           ", \"osd_fields_at\": " + std::to_string(nuvformat::kOsdFieldsOffset) + "}";
}

std::string Describe(const nuvformat::Bytes &file) {
    const auto length = static_cast<int64_t>(file.size());
    int32_t width = 0;
    int32_t height = 0;
    if (nuvformat::ReadOsdHeader(file.data(), length, &width, &height)) {
        return "{\"kind\": \"osd buffer\", \"width\": " + std::to_string(width) +
               ", \"height\": " + std::to_string(height) + "}";
    }
    // Reached only when the bytes do not read as an OSD header; the length alone decides here, the
    // content is not looked at.
    if (const int32_t lines = nuvformat::FrameHeightForSize(length); lines != 0) {
        return "{\"kind\": \"still frame\", \"height\": " + std::to_string(lines) + "}";
    }
    return "{\"kind\": \"other\"}";
}

bool FramePlanes(const nuvformat::Bytes &frame, nuvformat::Bytes *planes) {
    const int32_t height = nuvformat::FrameHeightForSize(static_cast<int64_t>(frame.size()));
    if (height == 0) {
        return false;
    }
    const std::size_t luma = static_cast<std::size_t>(nuvformat::kFrameWidth) * static_cast<std::size_t>(height);
    // Each chroma plane has half the columns and half the rows: 720 x 576 luma is 414720 bytes, Cb
    // and Cr 103680 each.
    const std::size_t chroma = luma / 4;
    planes->assign(frame.size(), 0);
    uint8_t *out = planes->data();
    nuvformat::DetileFrame(frame.data(), height, {out, out + luma, out + luma + chroma});
    return true;
}

}  // namespace picturemaker
