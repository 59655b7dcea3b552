/*
 * Rearranges a frame's separate luma, Cb and Cr planes into one tiled buffer, luma first and mixed
 * chroma behind it, and back again. TileFrame walks the picture two luma bands at a time and hands
 * each pair to the two band helpers. DetileFrame instead asks LumaOffset and ChromaOffset where
 * each sample lies, so those offsets and the helpers' write order must describe the same layout.
 */
#include "format/still_frame.h"

#include <cstring>

namespace nuvformat {

void TileLumaBand(const uint8_t *band, uint8_t *tiles) {
    for (int32_t group = 0; group < kFrameWidth / kTileWidth; ++group) {
        // The group stays fixed while the line advances, so the output is one narrow column of the
        // band after another, not one line after another.
        for (int32_t line = 0; line < kBandLines; ++line) {
            std::memcpy(tiles, band + line * kFrameWidth + kTileWidth * group, kTileWidth);
            tiles += kTileWidth;
        }
    }
}

void TileChromaBandPair(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                        uint8_t *tiles) {
    for (int32_t group = 0; group < kFrameWidth / kTileWidth; ++group) {
        // Both bands' rows of a group go out before the next group starts, so two chroma bands of
        // each plane share one output band.
        for (int32_t band = 0; band < 2; ++band) {
            const uint8_t *cb = band == 0 ? cbEven : cbOdd;
            const uint8_t *cr = band == 0 ? crEven : crOdd;
            for (int32_t row = 0; row < kChromaLines; ++row) {
                // Each group takes two neighbouring samples per plane: group 3 in row 0 reads
                // samples 6 and 7, stored as Cb, Cb, Cr, Cr.
                const int32_t at = row * kChromaWidth + 2 * group;
                tiles[0] = cb[at];
                tiles[1] = cb[at + 1];
                tiles[2] = cr[at];
                tiles[3] = cr[at + 1];
                tiles += 4;
            }
        }
    }
}

void TileFrame(const uint8_t *luma, const uint8_t *cb, const uint8_t *cr, int32_t height, uint8_t *frame) {
    uint8_t *chroma = frame + kFrameWidth * height;
    // The division drops a remainder, so only a height that is a multiple of 2 * kBandLines is
    // tiled to its last row.
    for (int32_t pair = 0; pair < height / (2 * kBandLines); ++pair) {
        const uint8_t *bandLuma = luma + pair * 2 * kBandBytes;
        TileLumaBand(bandLuma, frame + pair * 2 * kBandBytes);
        TileLumaBand(bandLuma + kBandBytes, frame + pair * 2 * kBandBytes + kBandBytes);
        const int32_t evenBand = pair * 2 * kChromaBandBytes;
        TileChromaBandPair(cb + evenBand, cr + evenBand, cb + evenBand + kChromaBandBytes,
                           cr + evenBand + kChromaBandBytes, chroma + pair * kBandBytes);
    }
}

void DetileFrame(const uint8_t *frame, int32_t height, const FramePlanes &planes) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < kFrameWidth; x += kTileWidth) {
            std::memcpy(planes.luma + y * kFrameWidth + x, frame + LumaOffset(x, y), kTileWidth);
        }
    }
    for (int32_t y = 0; y < height; y += 2) {
        for (int32_t x = 0; x < kFrameWidth; x += 2) {
            const int32_t at = ChromaOffset(x, y, height);
            const int32_t sample = (y / 2) * kChromaWidth + x / 2;
            planes.cb[sample] = frame[at];
            // Cr lies two bytes after its Cb because each tile row holds two Cb bytes before its
            // two Cr bytes.
            planes.cr[sample] = frame[at + 2];
        }
    }
}

}  // namespace nuvformat
