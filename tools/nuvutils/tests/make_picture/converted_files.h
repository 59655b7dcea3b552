// What the end-to-end tests read out of the tool's outputs, from the format
// layer: the sizes of still frames and the places in an OSD buffer, the
// size an OSD buffer's header states, and a still frame's planes untiled.
#ifndef NUVUTILS_TOOL_TESTS_CONVERTED_FILES_H
#define NUVUTILS_TOOL_TESTS_CONVERTED_FILES_H

#include <string>

#include "format/picture_writers.h"

namespace picturemaker {

// {"pal_frame_bytes": ..., "ntsc_frame_bytes": ..., "osd_palette_at": ...,
// "osd_fields_at": ...} as one line of JSON.
std::string LayoutFacts();

// What file is, as one line of JSON: {"kind": "osd buffer", "width": W,
// "height": H} for an OSD buffer whose header is one and states its length,
// {"kind": "still frame", "height": H} for a frame's length, else
// {"kind": "other"}.
std::string Describe(const nuvformat::Bytes &file);

// A still frame's luma (720 x H), Cb and Cr planes (360 x H / 2 each) in
// raster order; false when frame has neither frame's length.
bool FramePlanes(const nuvformat::Bytes &frame, nuvformat::Bytes *planes);

}  // namespace picturemaker

#endif
