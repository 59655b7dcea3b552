// The still frame's geometry, as the format layer states it: 720 pixels wide,
// converted in bands of 16 lines, chroma at half the width and half the
// lines, tiled in 64-byte tiles.
#ifndef NUVUTILS_STILL_FRAME_GEOMETRY_H
#define NUVUTILS_STILL_FRAME_GEOMETRY_H

#include "format/still_frame.h"
#include "format/tga_header.h"

namespace nuv {

using nuvformat::kBandBytes;
using nuvformat::kBandLines;
using nuvformat::kChromaBandBytes;
using nuvformat::kChromaLines;
using nuvformat::kChromaWidth;
using nuvformat::kFrameWidth;
using nuvformat::kMaxBytesPerPixel;
using nuvformat::kTileBytes;

}  // namespace nuv

#endif
