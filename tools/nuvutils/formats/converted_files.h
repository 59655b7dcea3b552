// The two files the library makes, as the tool knows them: a still frame of
// 720 columns and 576 (PAL) or 480 (NTSC) lines, and an OSD buffer, whose
// header and length say what it holds, with a blend level from 0 (opaque) to
// 4 (invisible) for each of its 16 colours. Their layouts are the format
// layer's (format/still_frame.h, format/osd_buffer.h).
#ifndef NUVUTILS_TOOL_CONVERTED_FILES_H
#define NUVUTILS_TOOL_CONVERTED_FILES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/osd_buffer.h"
#include "format/still_frame.h"

namespace tool {

using nuvformat::kFrameWidth;
using nuvformat::kNtscFrameHeight;
using nuvformat::kOsdFieldsOffset;
using nuvformat::kOsdPaletteOffset;
using nuvformat::kPalFrameHeight;
// Frame sizes of the two video formats.
constexpr int32_t kPalFrameSize = nuvformat::kPalFrameBytes;
constexpr int32_t kNtscFrameSize = nuvformat::kNtscFrameBytes;

// The lines of a frame of frameSize bytes (PAL's for any size but NTSC's).
int32_t FrameHeightFor(int32_t frameSize);

enum class ConvertedKind { StillFrame, OsdBuffer, None };

constexpr const char *kNotConvertedText = "neither a still frame (622080 or 518400 bytes) nor an OSD buffer";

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

// Blend level 0 (opaque) to 4 (transparent) for an alpha value, to the nearest.
int32_t BlendLevelForAlpha(uint8_t alpha);

// The alpha value that stands for a blend level.
uint8_t AlphaForBlendLevel(int32_t level);

}  // namespace tool

#endif
