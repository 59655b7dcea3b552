// The colour mapping read backwards: for stored values, a colour that the
// mapping takes to them. Each stored value stands for a range of originals;
// the colour given is, of those that convert back exactly, the one nearest
// the middle of that range (for the black level, the darkest that keeps its
// chroma; for the neutral chroma, no colour at all), so that greys, black and
// white come back as they were and converting the colour again gives the
// stored values.
#ifndef NUVUTILS_FORMAT_COLOUR_INVERSE_H
#define NUVUTILS_FORMAT_COLOUR_INVERSE_H

#include <cstdint>

#include "format/colour.h"

namespace nuvformat {

// The stored ranges of the still variant.
constexpr int32_t kStillLumaBlack = 16;
constexpr int32_t kStillLumaWhite = 221;
constexpr int32_t kChromaLow = 44;
constexpr int32_t kChromaHigh = 212;

// A colour whose still-variant conversion is exactly y, cb and cr; false
// when no colour converts to them, and then the colour nearest to them that
// StillColourWithLuma gives.
bool StillColourFor(uint8_t y, uint8_t cb, uint8_t cr, Rgb *colour);

// A colour whose still luma is exactly y, near the colour that y, cb and cr
// stand for: for a pixel whose chroma the frame does not keep. False when y
// lies outside 16..221, and then the nearest luma is taken.
bool StillColourWithLuma(uint8_t y, uint8_t cb, uint8_t cr, Rgb *colour);

// The colour that an OSD palette entry's top six bits of Y, Cb and Cr stand
// for.
Rgb PaletteColourFor(uint8_t yTop, uint8_t cbTop, uint8_t crTop);

// The colours of a still frame of height lines (576 or 480) as rgb: 720 x
// height pixels of red, green and blue, top row first. Converting them again
// gives the frame byte for byte; returns how many pixels had stored values
// that no colour converts to, for which the nearest were taken.
int64_t StillFrameColours(const uint8_t *frame, int32_t height, uint8_t *rgb);

}  // namespace nuvformat

#endif
