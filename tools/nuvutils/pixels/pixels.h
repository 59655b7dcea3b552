// The plain pixel arrays that decoded pictures are held in, and their colours.
#ifndef NUVUTILS_TOOL_PIXELS_H
#define NUVUTILS_TOOL_PIXELS_H

#include <cstdint>
#include <vector>

#include "format/colour.h"
#include "format/tga_header.h"

namespace tool {

struct Rgba {
    uint8_t r, g, b, a;
};

inline bool operator==(const Rgba &x, const Rgba &y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

using nuvformat::Rgb;

// Top row first, 4 bytes per pixel: red, green, blue, alpha.
struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// One palette index per pixel, top row first.
struct IndexedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices;
    std::vector<Rgba> palette;
};

// The largest side that a decoded picture may have: what a Targa header holds.
constexpr int32_t kMaxDecodedSide = nuvformat::kTgaMaxSide;

// A whole decoded picture stays below this many bytes, so that a forged header
// cannot ask for more memory than any picture the tool takes needs by far.
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 30;

}  // namespace tool

#endif
