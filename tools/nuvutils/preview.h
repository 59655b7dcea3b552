// Pictures of the two converted formats, so that a person can look at what the
// decoder will get: a still frame is de-tiled and its colours mapped back to
// RGB; an OSD buffer's fields are re-interlaced and widened back to full width,
// with each palette colour's blend level as alpha.
#ifndef NUVUTILS_TOOL_PREVIEW_H
#define NUVUTILS_TOOL_PREVIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "image_decode.h"

namespace tool {

enum class ConvertedKind { StillFrame, OsdBuffer, None };

// An OSD buffer is recognised by its header and its exact length; a still
// frame by its length (622080 bytes: 576 lines, 518400: 480 lines) unless the
// file is a Targa image of that length.
ConvertedKind IdentifyConverted(const std::vector<uint8_t> &bytes);

struct OsdBufferFacts {
    int32_t width = 0;
    int32_t height = 0;
    int32_t fieldSize = 0;
};

// The header of an OSD buffer of consistent length; false otherwise.
bool ReadOsdBufferFacts(const std::vector<uint8_t> &bytes, OsdBufferFacts *facts);

// The frame as RGB (alpha 255).
RgbaImage RenderStillFrame(const std::vector<uint8_t> &frame);

// The OSD buffer as RGBA; the buffer must satisfy ReadOsdBufferFacts.
RgbaImage RenderOsdBuffer(const std::vector<uint8_t> &osd);

// Renders a still frame or an OSD buffer into a PNG file at path.
bool WritePreview(const std::vector<uint8_t> &converted, const std::string &path, std::string *error);

}  // namespace tool

#endif
