// Targa images built in memory, and the still frame they should give, computed
// the plain way: pick the source pixel of every frame pixel, convert it, and
// place its bytes at the documented offsets of the tiled layout.
#ifndef NUVUTILS_TESTS_STILL_REFERENCE_H
#define NUVUTILS_TESTS_STILL_REFERENCE_H

#include <cstdint>
#include <vector>

#include "format/colour.h"
#include "format/picture_writers.h"

namespace still_test {

struct Colour {
    uint8_t r, g, b;
    bool operator==(const Colour &other) const { return r == other.r && g == other.g && b == other.b; }
};

// A picture in picture order: row 0 is the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
    Colour At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

template <typename Paint>
Picture Draw(int width, int height, Paint paint) {
    Picture picture{width, height, {}};
    picture.pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.pixels.push_back(paint(x, y));
        }
    }
    return picture;
}

inline Colour Gradient(int x, int y) {
    return Colour{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5 + x / 3), static_cast<uint8_t>(x ^ y)};
}

// An 18-byte header followed by idLength bytes of id.
inline std::vector<uint8_t> TgaHeaderBytes(int width, int height, int pixelDepth, uint8_t descriptor,
                                           uint8_t idLength = 0) {
    nuvformat::TgaExtras extras;
    extras.id.assign(idLength, 0x5A);
    return nuvformat::TgaHeaderBytes(width, height, pixelDepth, descriptor, extras);
}

// The picture as an uncompressed Targa image of 24 or 32 bits, its rows stored
// top row first or bottom row first; the fourth byte of 32-bit pixels varies
// so that its having no effect shows.
inline std::vector<uint8_t> EncodeTga(const Picture &picture, int pixelDepth, bool topDown, uint8_t idLength = 0) {
    const uint8_t descriptor = static_cast<uint8_t>((topDown ? 0x20 : 0) | (pixelDepth == 32 ? 8 : 0));
    nuvformat::TgaExtras extras;
    extras.id.assign(idLength, 0x5A);
    return nuvformat::MakeTga(
        picture.width, picture.height, pixelDepth, descriptor,
        [&](int x, int stored) {
            const int y = topDown ? stored : picture.height - 1 - stored;
            const Colour c = picture.At(x, y);
            if (pixelDepth == 32) {
                return nuvformat::Bytes{c.b, c.g, c.r, static_cast<uint8_t>(x * 31 + y)};
            }
            return nuvformat::Bytes{c.b, c.g, c.r};
        },
        extras);
}

// Which source position each target position shows: a source at least as
// long as the target keeps positions floor(k * source / target); a shorter one
// repeats each position target / source times, plus once more for the
// remainder's positions floor(k * source / remainder).
inline std::vector<int> SourcePositions(int source, int target) {
    std::vector<int> positions;
    if (source >= target) {
        for (int k = 0; k < target; ++k) {
            positions.push_back(static_cast<int>(static_cast<int64_t>(k) * source / target));
        }
        return positions;
    }
    std::vector<int> copies(static_cast<size_t>(source), target / source);
    int remainder = target % source;
    for (int k = 0; k < remainder; ++k) {
        ++copies[static_cast<size_t>(static_cast<int64_t>(k) * source / remainder)];
    }
    for (int s = 0; s < source; ++s) {
        positions.insert(positions.end(), static_cast<size_t>(copies[static_cast<size_t>(s)]), s);
    }
    return positions;
}

inline size_t LumaOffset(int x, int y) { return (y / 16) * 11520 + (x / 4) * 64 + (y % 16) * 4 + (x % 4); }

inline size_t CbOffset(int x, int y, int frameHeight) {
    return 720 * frameHeight + (y / 32) * 11520 + (x / 4) * 64 + ((y % 32) / 2) * 4 + ((x / 2) % 2);
}

// The frame a picture gives when resized to 720 x frameHeight.
inline std::vector<uint8_t> ReferenceFrame(const Picture &picture, int frameHeight) {
    std::vector<int> columns = SourcePositions(picture.width, 720);
    std::vector<int> rows = SourcePositions(picture.height, frameHeight);
    std::vector<uint8_t> frame(static_cast<size_t>(1080) * frameHeight);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < 720; ++x) {
            Colour c = picture.At(columns[static_cast<size_t>(x)], rows[static_cast<size_t>(y)]);
            nuvformat::YCbCr own = nuvformat::RgbToYCbCr(c.r, c.g, c.b, nuvformat::ColorVariant::Still);
            frame[LumaOffset(x, y)] = own.y;
            if (x % 2 == 0 && y % 2 == 0) {
                frame[CbOffset(x, y, frameHeight)] = own.cb;
                frame[CbOffset(x, y, frameHeight) + 2] = own.cr;
            }
        }
    }
    return frame;
}

}  // namespace still_test

#endif
