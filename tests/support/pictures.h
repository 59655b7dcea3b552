// Small bitmap and Targa images built in memory for tests: a 4-bit bitmap
// drawn from a function, and a pattern for Targa pixels.
#ifndef NUVUTILS_TESTS_PICTURES_H
#define NUVUTILS_TESTS_PICTURES_H

#include <cstdint>
#include <functional>
#include <vector>

#include "format/picture_writers.h"

namespace pictures {

using nuvformat::MakeTga;
using nuvformat::Rgb;

// A 4-bit bitmap whose pixel (x, y), y counted from the top, is index(x, y).
inline std::vector<uint8_t> MakeBmp4(int32_t width, int32_t height, const std::vector<Rgb> &colors,
                                     const std::function<uint8_t(int, int)> &index) {
    std::vector<uint8_t> indices;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            indices.push_back(index(x, y));
        }
    }
    return nuvformat::MakeBitmap(width, height, 4, nuvformat::ColorTable(colors),
                                 nuvformat::BitmapRows(width, height, 4, indices.data()));
}

// A deterministic colourful pattern with all bytes of a pixel in use.
inline std::vector<uint8_t> PatternPixel(int x, int y, int bytesPerPixel) {
    uint8_t b = uint8_t(x * 37 + y * 3), g = uint8_t(y * 53 + x), r = uint8_t((x ^ y) * 11);
    switch (bytesPerPixel) {
    case 2: {
        uint16_t v = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) | ((x + y) & 1) << 15);
        return {uint8_t(v), uint8_t(v >> 8)};
    }
    case 3:
        return {b, g, r};
    default:
        return {b, g, r, uint8_t(x * y)};
    }
}

}  // namespace pictures

#endif
