// The still frame's geometry: 720 pixels wide, converted in bands of 16 lines,
// chroma at half the width and half the lines, tiled in 64-byte tiles.
#ifndef NUVUTILS_STILL_FRAME_GEOMETRY_H
#define NUVUTILS_STILL_FRAME_GEOMETRY_H

#include <cstdint>

namespace nuv {

constexpr int32_t kFrameWidth = 720;
constexpr int32_t kBandLines = 16;
constexpr int32_t kChromaWidth = kFrameWidth / 2;
// A band's chroma rows (one per line pair) hold one sample per pixel pair.
constexpr int32_t kChromaLines = kBandLines / 2;
constexpr int32_t kTileBytes = 64;
constexpr int32_t kBandBytes = kFrameWidth * kBandLines;          // 11520: one luma band, or one chroma band pair
constexpr int32_t kChromaBandBytes = kChromaLines * kChromaWidth;  // 2880: the Cb (or Cr) of one band
constexpr int32_t kMaxBytesPerPixel = 4;

}  // namespace nuv

#endif
