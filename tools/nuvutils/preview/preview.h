// Pictures of the two converted formats, so that a person can look at what the
// decoder will get: a still frame is de-tiled, its colours mapped back to RGB
// and shown as the screen shows it; an OSD buffer's fields are re-interlaced
// and widened back to full width, with each palette colour's blend level as
// alpha.
#ifndef NUVUTILS_TOOL_PREVIEW_H
#define NUVUTILS_TOOL_PREVIEW_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "format/osd_buffer.h"
#include "pixels/pixels.h"
#include "preview/preview_display.h"

namespace tool {

// The frame's stored pixels as RGB (alpha 255): colours that convert back to
// the frame byte for byte, each pixel to its luma and the top-left pixel of
// each 2 x 2 block to the block's chroma too. Where a stored value has no
// colour that converts to it (a frame the library did not make), the nearest
// is taken; *inexact, when given, counts those pixels.
RgbaImage RenderStillFrame(const std::vector<uint8_t> &frame, int64_t *inexact = nullptr);

// An OSD buffer's pixels at full width, top row first (each stored pixel
// covers two columns), with its palette's colours and blend levels.
struct OsdOverlay {
    IndexedImage image;
    std::array<int32_t, nuvformat::kOsdPaletteEntries> levels{};
};

// The buffer must satisfy ReadOsdBufferFacts.
OsdOverlay DecodeOsdBuffer(const std::vector<uint8_t> &osd);

// The OSD buffer as RGBA, alpha from the blend level; the buffer must satisfy
// ReadOsdBufferFacts.
RgbaImage RenderOsdBuffer(const std::vector<uint8_t> &osd);

// Renders a still frame (as view says) or an OSD buffer (at its stored
// pixels) into a PNG file at path.
bool WritePreview(const std::vector<uint8_t> &converted, const std::string &path, const StillView &view,
                  std::string *error);

// The same with the default view: display aspect 4:3, no safe areas.
bool WritePreview(const std::vector<uint8_t> &converted, const std::string &path, std::string *error);

}  // namespace tool

#endif
