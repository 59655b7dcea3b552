// The still frame as the decoder takes it: 720 pixels wide and 576 (PAL) or
// 480 (NTSC) lines high, YCbCr 4:2:0, a luma area of 720 x H bytes followed by
// a chroma area of 360 x H bytes, both in 64-byte tiles four pixels wide. A
// luma tile holds 16 lines of 4 Y bytes; a chroma tile spans a pair of bands
// (32 lines) and holds, per pair of lines, the Cb of pixels 4g..4g+1 and
// 4g+2..4g+3, then their Cr. Tiles run left to right, bands (pairs of bands)
// top to bottom. The four pixels of a 2 x 2 block share the chroma of its
// top-left pixel.
#ifndef NUVUTILS_FORMAT_STILL_FRAME_H
#define NUVUTILS_FORMAT_STILL_FRAME_H

#include <cstdint>

namespace nuvformat {

constexpr int32_t kFrameWidth = 720;
constexpr int32_t kPalFrameHeight = 576;
constexpr int32_t kNtscFrameHeight = 480;
constexpr int32_t kBandLines = 16;
constexpr int32_t kChromaWidth = kFrameWidth / 2;
// A band's chroma rows (one per line pair) hold one sample per pixel pair.
constexpr int32_t kChromaLines = kBandLines / 2;
constexpr int32_t kTileBytes = 64;
constexpr int32_t kTileWidth = 4;
constexpr int32_t kBandBytes = kFrameWidth * kBandLines;           // 11520: one luma band, or one chroma band pair
constexpr int32_t kChromaBandBytes = kChromaLines * kChromaWidth;  // 2880: the Cb (or Cr) of one band

// Bytes of a frame of height lines: its luma, then its chroma at half of that.
constexpr int32_t FrameBytes(int32_t height) { return kFrameWidth * height * 3 / 2; }
constexpr int32_t kPalFrameBytes = FrameBytes(kPalFrameHeight);    // 622080
constexpr int32_t kNtscFrameBytes = FrameBytes(kNtscFrameHeight);  // 518400

// The lines of a frame of size bytes; 0 for a size that is neither frame's.
constexpr int32_t FrameHeightForSize(int64_t size) {
    return size == kPalFrameBytes ? kPalFrameHeight : size == kNtscFrameBytes ? kNtscFrameHeight : 0;
}

// Where the Y of pixel (x, y) lies in a frame.
constexpr int32_t LumaOffset(int32_t x, int32_t y) {
    return (y / kBandLines) * kBandBytes + (x / kTileWidth) * kTileBytes + (y % kBandLines) * kTileWidth +
           x % kTileWidth;
}

// Where the Cb of pixel (x, y) lies in a frame of height lines; its Cr is two
// bytes further.
constexpr int32_t ChromaOffset(int32_t x, int32_t y, int32_t height) {
    return kFrameWidth * height + (y / (2 * kBandLines)) * kBandBytes + (x / kTileWidth) * kTileBytes +
           ((y % (2 * kBandLines)) / 2) * 4 + (x / 2) % 2;
}

// One luma band (16 rows of 720 bytes, raster order) to its 180 tiles.
void TileLumaBand(const uint8_t *band, uint8_t *tiles);

// The chroma of a band pair (8 Cb and 8 Cr rows of 360 bytes per band) to its
// 180 tiles: per tile 16 entries Cb Cb Cr Cr, the even band's rows first.
void TileChromaBandPair(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                        uint8_t *tiles);

// A frame's planes in raster order: luma 720 x height, Cb and Cr 360 x
// height / 2 each (one sample per 2 x 2 block).
struct FramePlanes {
    uint8_t *luma;
    uint8_t *cb;
    uint8_t *cr;
};

// The planes of a frame of height lines (576 or 480), laid out as tiles.
void TileFrame(const uint8_t *luma, const uint8_t *cb, const uint8_t *cr, int32_t height, uint8_t *frame);

// The planes that frame (height lines) was tiled from.
void DetileFrame(const uint8_t *frame, int32_t height, const FramePlanes &planes);

// How many of target positions the source position shows when source
// positions are resized to target by replicating or dropping whole ones:
// target / source each, and one more for the remainder r's positions
// floor(k * source / r), k = 0 to r - 1, so the counts add up to target. A
// larger source keeps positions floor(k * source / target) and drops the rest.
// source and target are positive.
constexpr int32_t RepeatCount(int64_t position, int64_t source, int64_t target) {
    // The k of the remainder that land on position p are those with
    // ceil(p * r / source) <= k < ceil((p + 1) * r / source).
    const int64_t remainder = target % source;
    const auto firstK = [&](int64_t p) { return (p * remainder + source - 1) / source; };
    return static_cast<int32_t>(target / source + firstK(position + 1) - firstK(position));
}

}  // namespace nuvformat

#endif
