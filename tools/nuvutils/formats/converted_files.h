// The two files the library makes, as the tool knows them: a still frame of
// 720 columns and 576 (PAL) or 480 (NTSC) lines, and an OSD buffer, whose
// header and length say what it holds, with a blend level from 0 (opaque) to
// 4 (invisible) for each of its 16 colours.
#ifndef NUVUTILS_TOOL_CONVERTED_FILES_H
#define NUVUTILS_TOOL_CONVERTED_FILES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nuvUtils.h"

namespace tool {

constexpr int32_t kFrameWidth = 720;
constexpr int32_t kPalFrameHeight = 576;
constexpr int32_t kNtscFrameHeight = 480;
// Frame sizes of the two video formats.
constexpr int32_t kPalFrameSize = NUVUTILS_STILL_PAL_SIZE;
constexpr int32_t kNtscFrameSize = NUVUTILS_STILL_NTSC_SIZE;

// The lines of a frame of frameSize bytes.
int32_t FrameHeightFor(int32_t frameSize);

constexpr size_t kOsdPaletteOffset = 20;
constexpr size_t kOsdFieldsOffset = 84;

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
