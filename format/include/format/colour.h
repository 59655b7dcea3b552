// The decoder's colour mapping, shared by the OSD palette and the still frame.
// Chroma is compressed into 44..212; the still variant's luma lands in 16..221.
// The integer forms below equal the defining double-precision formulas
// (truncated toward zero) for every 8-bit input; a test checks all 2^24.
#ifndef NUVUTILS_FORMAT_COLOUR_H
#define NUVUTILS_FORMAT_COLOUR_H

#include <cstdint>

namespace nuvformat {

enum class ColorVariant {
    Palette,  // Y is the luma less the black level, 0..239
    Still,    // Y is that value scaled into 16..221
};

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

inline bool operator==(const Rgb &x, const Rgb &y) { return x.r == y.r && x.g == y.g && x.b == y.b; }

struct YCbCr {
    uint8_t y;
    uint8_t cb;
    uint8_t cr;
};

// Luma less the black level 16, floored at 0.
constexpr int32_t PaletteLuma(int32_t r, int32_t g, int32_t b) {
    int32_t luma = (299 * r + 587 * g + 114 * b) / 1000;
    return luma >= 16 ? luma - 16 : 0;
}

constexpr int32_t StillLuma(int32_t paletteLuma) { return 16 + paletteLuma * 219 / 255; }

// 44 + floor((S + 1280000) * 168 / 2550000) for a colour-difference sum S;
// S + 1280000 is positive and the product stays below 2^31.
constexpr int32_t CompressChroma(int32_t sum) { return 44 + (sum + 1280000) * 168 / 2550000; }

constexpr YCbCr RgbToYCbCr(uint8_t red, uint8_t green, uint8_t blue, ColorVariant variant) {
    int32_t r = red, g = green, b = blue;
    int32_t y = PaletteLuma(r, g, b);
    if (variant == ColorVariant::Still) {
        y = StillLuma(y);
    }
    return YCbCr{static_cast<uint8_t>(y), static_cast<uint8_t>(CompressChroma(5000 * b - 3316 * g - 1690 * r)),
                 static_cast<uint8_t>(CompressChroma(5000 * r - 4186 * g - 813 * b))};
}

}  // namespace nuvformat

#endif
