#include "format/colour_inverse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "format/still_frame.h"

namespace nuvformat {

namespace {

// The weights of the mapping's three sums, in its own integers: luma
// (299 R + 587 G + 114 B) / 1000 and the colour differences in units of
// 1 / 10000.
constexpr int32_t kLuma[3] = {299, 587, 114};
constexpr int32_t kBlueDifference[3] = {-1690, -3316, 5000};
constexpr int32_t kRedDifference[3] = {5000, -4186, -813};
constexpr int32_t kChromaBias = 1280000;
constexpr int32_t kChromaSpan = 2550000;
constexpr int32_t kChromaSteps = 168;

// A closed range of integers.
struct Range {
    int64_t low;
    int64_t high;
};

int64_t FloorDivide(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDivide(int64_t a, int64_t b) { return -FloorDivide(-a, b); }

// Everything that the inverse needs, worked out once.
struct Inverse {
    std::array<Range, 256> lumaSum{};        // stored still Y (16..221) to its range of 299 R + 587 G + 114 B
    std::array<Range, 256> chromaSum{};      // stored Cb or Cr (44..212) to its range of colour-difference sums
    std::array<double, 256> lumaMiddle{};    // stored still Y to the middle of its Y0 range; -1 for the black level
    double blackLevelTop = 0;                // the brightest Y0 stored as the black level
    std::array<double, 256> chromaMiddle{};  // stored Cb or Cr to a colour difference
    std::array<double, 64> paletteLuma{};    // top six bits of palette Y to Y0
    std::array<double, 64> paletteChroma{};
    double matrix[3][3] = {};  // Y0, Cb - 128, Cr - 128 to R, G, B

    Inverse() {
        std::array<int32_t, 256> stillLow, stillHigh, paletteLow, paletteHigh;
        stillLow.fill(-1);
        paletteLow.fill(-1);
        for (int32_t y0 = 0; y0 < 256; ++y0) {
            const int32_t y1 = y0 >= 16 ? y0 - 16 : 0;
            const auto still = static_cast<std::size_t>(StillLuma(y1));
            const auto palette = static_cast<std::size_t>(y1 >> 2);
            if (stillLow[still] < 0) {
                stillLow[still] = y0;
            }
            stillHigh[still] = y0;
            if (paletteLow[palette] < 0) {
                paletteLow[palette] = y0;
            }
            paletteHigh[palette] = y0;
        }
        for (std::size_t v = 0; v < 256; ++v) {
            const auto nearest = static_cast<std::size_t>(
                std::clamp<int32_t>(static_cast<int32_t>(v), kStillLumaBlack, kStillLumaWhite));
            lumaSum[v] = Range{1000 * int64_t{stillLow[nearest]}, 1000 * int64_t{stillHigh[nearest]} + 999};
            lumaMiddle[v] = nearest == static_cast<std::size_t>(kStillLumaBlack)
                                ? -1.0
                                : (stillLow[nearest] + stillHigh[nearest]) / 2.0;
            // Stored value c stands for sums S with 44 + floor((S + 1280000) * 168 / 2550000) = c.
            const int64_t c = std::clamp<int64_t>(static_cast<int64_t>(v), kChromaLow, kChromaHigh);
            chromaSum[v] = Range{CeilDivide((c - kChromaLow) * kChromaSpan, kChromaSteps) - kChromaBias,
                                 CeilDivide((c - kChromaLow + 1) * kChromaSpan, kChromaSteps) - 1 - kChromaBias};
            const double low = (static_cast<double>(c) - 44.0) * 255.0 / 168.0 - 128.0;
            const double high = (static_cast<double>(c) - 43.0) * 255.0 / 168.0 - 128.0;
            chromaMiddle[v] = low <= 0.0 && 0.0 < high ? 0.0 : (low + high) / 2.0;
        }
        blackLevelTop = stillHigh[kStillLumaBlack];
        for (std::size_t v = 0; v < 64; ++v) {
            const std::size_t nearest = std::min<std::size_t>(v, 59);
            paletteLuma[v] = (paletteLow[nearest] + paletteHigh[nearest]) / 2.0 + 0.5;
            const double chroma = std::clamp<double>(4.0 * static_cast<double>(v) + 2.0, 44.0, 212.0);
            paletteChroma[v] = (chroma - 44.0) * 255.0 / 168.0 - 128.0;
        }
        double forward[3][3];
        for (int i = 0; i < 3; ++i) {
            forward[0][i] = kLuma[i] / 1000.0;
            forward[1][i] = kBlueDifference[i] / 10000.0;
            forward[2][i] = kRedDifference[i] / 10000.0;
        }
        const double det = forward[0][0] * (forward[1][1] * forward[2][2] - forward[1][2] * forward[2][1]) -
                           forward[0][1] * (forward[1][0] * forward[2][2] - forward[1][2] * forward[2][0]) +
                           forward[0][2] * (forward[1][0] * forward[2][1] - forward[1][1] * forward[2][0]);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Cofactor of forward[c][r], divided by the determinant.
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                matrix[r][c] = (forward[r1][c1] * forward[r2][c2] - forward[r1][c2] * forward[r2][c1]) / det;
            }
        }
    }

    void ToRgb(double y0, double cb, double cr, double rgb[3]) const {
        for (int i = 0; i < 3; ++i) {
            rgb[i] = std::clamp(matrix[i][0] * y0 + matrix[i][1] * cb + matrix[i][2] * cr, 0.0, 255.0);
        }
    }

    // The colour that still values stand for, unrounded.
    void Estimate(uint8_t y, uint8_t cb, uint8_t cr, double rgb[3]) const {
        double y0 = lumaMiddle[y];
        const double cbDifference = chromaMiddle[cb];
        const double crDifference = chromaMiddle[cr];
        if (y0 < 0) {
            // The darkest Y0 at which no component falls below zero.
            y0 = 0;
            for (const auto &row : matrix) {
                y0 = std::max(y0, -(row[1] * cbDifference + row[2] * crDifference) / row[0]);
            }
            y0 = std::min(y0, blackLevelTop);
        }
        if (cbDifference == 0.0 && crDifference == 0.0) {
            // The neutral chroma is a grey, whatever the weights' rounding.
            rgb[0] = rgb[1] = rgb[2] = y0;
            return;
        }
        ToRgb(y0, cbDifference, crDifference, rgb);
    }
};

const Inverse &TheInverse() {
    static const Inverse inverse;
    return inverse;
}

int64_t Sum(const int32_t weights[3], int64_t r, int64_t g, int64_t b) {
    return weights[0] * r + weights[1] * g + weights[2] * b;
}

// Narrows *range of B to those with low <= rest + weight x B <= high.
void Constrain(int64_t rest, int32_t weight, const Range &sum, Range *range) {
    int64_t low = sum.low - rest;
    int64_t high = sum.high - rest;
    if (weight < 0) {
        std::swap(low, high);
        low = -low;
        high = -high;
    }
    const int64_t w = weight < 0 ? -weight : weight;
    range->low = std::max(range->low, CeilDivide(low, w));
    range->high = std::min(range->high, FloorDivide(high, w));
}

// Every colour that converts exactly lies within this many steps of red and
// green from the rounded estimate: the ranges of one stored value span less
// than three steps of each component (a test tries every colour).
constexpr int32_t kSearchReach = 4;

bool SearchExact(uint8_t y, uint8_t cb, uint8_t cr, const double estimate[3], Rgb *colour) {
    const Inverse &inverse = TheInverse();
    const Range &luma = inverse.lumaSum[y];
    const Range &blue = inverse.chromaSum[cb];
    const Range &red = inverse.chromaSum[cr];
    const auto r0 = static_cast<int32_t>(std::lround(estimate[0]));
    const auto g0 = static_cast<int32_t>(std::lround(estimate[1]));
    double best = -1;
    for (int32_t reach = 0; reach <= kSearchReach; ++reach) {
        if (best >= 0 && reach > std::sqrt(best) + 1) {
            break;
        }
        for (int32_t r = std::max(0, r0 - reach); r <= std::min(255, r0 + reach); ++r) {
            for (int32_t g = std::max(0, g0 - reach); g <= std::min(255, g0 + reach); ++g) {
                if (std::max(std::abs(r - r0), std::abs(g - g0)) != reach) {
                    continue;
                }
                Range b{0, 255};
                Constrain(Sum(kLuma, r, g, 0), kLuma[2], luma, &b);
                Constrain(Sum(kBlueDifference, r, g, 0), kBlueDifference[2], blue, &b);
                Constrain(Sum(kRedDifference, r, g, 0), kRedDifference[2], red, &b);
                if (b.low > b.high) {
                    continue;
                }
                const int64_t pick = std::clamp<int64_t>(std::lround(estimate[2]), b.low, b.high);
                const double dr = r - estimate[0], dg = g - estimate[1], db = static_cast<double>(pick) - estimate[2];
                const double distance = dr * dr + dg * dg + db * db;
                if (best < 0 || distance < best) {
                    best = distance;
                    *colour = Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(pick)};
                }
            }
        }
    }
    return best >= 0;
}

// The estimate rounded and moved evenly in all components (each step moves
// Y0 by at most one, so none passes the range) until its luma sum lies in
// luma.
Rgb ShiftToLuma(const double estimate[3], const Range &luma) {
    int32_t c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = static_cast<int32_t>(std::lround(estimate[i]));
    }
    for (;;) {
        const int64_t sum = Sum(kLuma, c[0], c[1], c[2]);
        const int32_t step = sum < luma.low ? 1 : sum > luma.high ? -1 : 0;
        if (step == 0) {
            break;
        }
        for (int32_t &component : c) {
            component = std::clamp(component + step, 0, 255);
        }
    }
    return Rgb{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
}

bool LumaInRange(uint8_t y) { return y >= kStillLumaBlack && y <= kStillLumaWhite; }

bool ChromaInRange(uint8_t c) { return c >= kChromaLow && c <= kChromaHigh; }

}  // namespace

bool StillColourWithLuma(uint8_t y, uint8_t cb, uint8_t cr, Rgb *colour) {
    const Inverse &inverse = TheInverse();
    double estimate[3];
    inverse.Estimate(y, cb, cr, estimate);
    *colour = ShiftToLuma(estimate, inverse.lumaSum[y]);
    return LumaInRange(y);
}

bool StillColourFor(uint8_t y, uint8_t cb, uint8_t cr, Rgb *colour) {
    double estimate[3];
    TheInverse().Estimate(y, cb, cr, estimate);
    // Values outside the stored ranges are taken as the nearest inside them,
    // where the search goes.
    if (SearchExact(y, cb, cr, estimate, colour)) {
        return LumaInRange(y) && ChromaInRange(cb) && ChromaInRange(cr);
    }
    StillColourWithLuma(y, cb, cr, colour);
    return false;
}

Rgb PaletteColourFor(uint8_t yTop, uint8_t cbTop, uint8_t crTop) {
    const Inverse &inverse = TheInverse();
    double rgb[3];
    inverse.ToRgb(inverse.paletteLuma[yTop & 0x3F], inverse.paletteChroma[cbTop & 0x3F],
                  inverse.paletteChroma[crTop & 0x3F], rgb);
    return Rgb{static_cast<uint8_t>(std::lround(rgb[0])), static_cast<uint8_t>(std::lround(rgb[1])),
               static_cast<uint8_t>(std::lround(rgb[2]))};
}

int64_t StillFrameColours(const uint8_t *frame, int32_t height, uint8_t *rgb) {
    const auto pixels = static_cast<std::size_t>(kFrameWidth) * static_cast<std::size_t>(height);
    std::vector<uint8_t> planes(pixels * 3 / 2);
    const FramePlanes split{planes.data(), planes.data() + pixels, planes.data() + pixels + pixels / 4};
    DetileFrame(frame, height, split);
    int64_t inexact = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x);
            const std::size_t sample = static_cast<std::size_t>(y / 2) * kChromaWidth + static_cast<std::size_t>(x / 2);
            const uint8_t luma = split.luma[at];
            // The top-left pixel of each 2 x 2 block carries the block's chroma.
            const bool carriesChroma = x % 2 == 0 && y % 2 == 0;
            Rgb colour{};
            const bool exact = carriesChroma ? StillColourFor(luma, split.cb[sample], split.cr[sample], &colour)
                                             : StillColourWithLuma(luma, split.cb[sample], split.cr[sample], &colour);
            inexact += exact ? 0 : 1;
            rgb[3 * at] = colour.r;
            rgb[3 * at + 1] = colour.g;
            rgb[3 * at + 2] = colour.b;
        }
    }
    return inexact;
}

}  // namespace nuvformat
