/*
 * Checks the RGB to YCbCr conversion in both variants, over all 16,777,216 colours against a plain
 * double-precision reference, and then against a short table of fixed results. The table does not
 * go through the reference, so it also catches a mistake that both computations share.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "format/colour.h"

namespace {

using nuvformat::ColorVariant;
using nuvformat::RgbToYCbCr;
using nuvformat::YCbCr;

// The defining formulas: double precision, evaluated in the order written, and
// truncated toward zero.
YCbCr ReferenceConversion(int r, int g, int b, ColorVariant variant) {
    // The weights add up to 1000, so luma stays within 0 to 255. Pure red gives 76245 / 1000 = 76,
    // then 60 after the offset; sums below 16 are held at 0.
    int y0 = (299 * r + 587 * g + 114 * b) / 1000;
    int y1 = y0 >= 16 ? y0 - 16 : 0;
    int y = y1;
    if (variant == ColorVariant::Still) {
        // Volatile makes each step round to a double of its own, with no fused or wider
        // arithmetic. The truncation below could turn a difference in the last bit into a whole
        // step.
        volatile double scaled = static_cast<double>(y1) * (1.0 / 255.0);
        scaled = scaled * 219.0;
        scaled = scaled + 16.0;
        y = static_cast<int>(std::trunc(scaled));
    }
    auto chroma = [](int sum) {
        volatile double value = static_cast<double>(sum) * 0.0001;
        value = value + 128.0;
        value = value * (168.0 / 255.0);
        value = value + 44.0;
        return static_cast<int>(std::trunc(value));
    };
    // The weights are scaled by 10000, so the sum is an exact integer. Greys do not cancel fully:
    // white sums to -1530 here, giving 127.847, then 128.23, cut to 128. Over all colours the
    // results run from 44 to 212, so they fit a byte.
    int cb = chroma(5000 * b - 3316 * g - 1690 * r);
    int cr = chroma(5000 * r - 4186 * g - 813 * b);
    return YCbCr{static_cast<uint8_t>(y), static_cast<uint8_t>(cb), static_cast<uint8_t>(cr)};
}

TEST(RgbToYCbCr, EqualsTheDoubleFormulasForEveryColour) {
    for (ColorVariant variant : {ColorVariant::Palette, ColorVariant::Still}) {
        long mismatches = 0;
        for (int r = 0; r < 256; ++r) {
            for (int g = 0; g < 256; ++g) {
                for (int b = 0; b < 256; ++b) {
                    YCbCr fast = RgbToYCbCr(uint8_t(r), uint8_t(g), uint8_t(b), variant);
                    YCbCr exact = ReferenceConversion(r, g, b, variant);
                    if (fast.y != exact.y || fast.cb != exact.cb || fast.cr != exact.cr) {
                        // Only the first four mismatches of a variant are printed; the count goes
                        // on for the check after the loops.
                        if (++mismatches < 5) {
                            ADD_FAILURE() << "rgb " << r << "," << g << "," << b;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(RgbToYCbCr, KnownColours) {
    struct Case {
        uint8_t r, g, b;
        uint8_t paletteY, stillY, cb, cr;
    };
    // The last two rows sit around the luma offset: 17 leaves 1, which the Still scaling cuts back
    // to 16, while a red of 16 has luma 4 and is held at 0.
    const Case cases[] = {
        {0, 0, 0, 0, 16, 128, 128},    {255, 255, 255, 239, 221, 128, 128}, {255, 0, 0, 60, 67, 99, 212},
        {0, 255, 0, 133, 130, 72, 58}, {0, 0, 255, 13, 27, 212, 114},       {30, 30, 30, 14, 28, 128, 128},
        {17, 17, 17, 1, 16, 128, 128}, {16, 0, 0, 0, 16, 126, 133},
    };
    for (const Case &c : cases) {
        YCbCr palette = RgbToYCbCr(c.r, c.g, c.b, ColorVariant::Palette);
        YCbCr still = RgbToYCbCr(c.r, c.g, c.b, ColorVariant::Still);
        EXPECT_EQ(palette.y, c.paletteY);
        EXPECT_EQ(still.y, c.stillY);
        EXPECT_EQ(palette.cb, c.cb);
        EXPECT_EQ(palette.cr, c.cr);
        // Chroma does not depend on the variant, so both results share one expected pair.
        EXPECT_EQ(still.cb, c.cb);
        EXPECT_EQ(still.cr, c.cr);
    }
}

}  // namespace
