// Small bitmap and Targa images built in memory for tests.
#ifndef NUVUTILS_TESTS_PICTURES_H
#define NUVUTILS_TESTS_PICTURES_H

#include <cstdint>
#include <functional>
#include <vector>

namespace pictures {

struct Rgb {
    uint8_t r, g, b;
};

inline void Put16(std::vector<uint8_t> &out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void Put32(std::vector<uint8_t> &out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A bitmap file image with a 40-byte info header and the colour table given;
// rowBytes holds the stored rows, bottom row first, padding included.
inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bits, const std::vector<Rgb> &colors,
                                    const std::vector<uint8_t> &rowBytes, uint32_t colorsUsed = 0) {
    std::vector<uint8_t> out;
    uint32_t offset = 54 + 4 * uint32_t(colors.size());
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + uint32_t(rowBytes.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);
    Put32(out, uint32_t(rowBytes.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colorsUsed);
    Put32(out, 0);
    for (const Rgb &c : colors) {
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    out.insert(out.end(), rowBytes.begin(), rowBytes.end());
    return out;
}

// A 4-bit bitmap whose pixel (x, y), y counted from the top, is index(x, y).
inline std::vector<uint8_t> MakeBmp4(int32_t width, int32_t height, const std::vector<Rgb> &colors,
                                     const std::function<uint8_t(int, int)> &index) {
    std::vector<uint8_t> rows;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; x += 2) {
            rows.push_back(uint8_t((index(x, y) & 15) << 4 | (index(x + 1, y) & 15)));
        }
    }
    return MakeBmp(width, height, 4, colors, rows);
}

// An uncompressed true-colour Targa image; pixel(x, y), y counted in storage
// order, returns the stored bytes of one pixel (2, 3 or 4 of them).
inline std::vector<uint8_t> MakeTga(int width, int height, uint8_t depth, uint8_t descriptor,
                                    const std::function<std::vector<uint8_t>(int, int)> &pixel) {
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, uint32_t(width));
    Put16(out, uint32_t(height));
    out.push_back(depth);
    out.push_back(descriptor);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::vector<uint8_t> bytes = pixel(x, y);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
    return out;
}

// A deterministic colourful pattern with all bytes of a pixel in use.
inline std::vector<uint8_t> PatternPixel(int x, int y, int bytesPerPixel) {
    uint8_t b = uint8_t(x * 37 + y * 3), g = uint8_t(y * 53 + x), r = uint8_t((x ^ y) * 11);
    switch (bytesPerPixel) {
        case 2: {
            uint16_t v = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) | ((x + y) & 1) << 15);
            return {uint8_t(v), uint8_t(v >> 8)};
        }
        case 3: return {b, g, r};
        default: return {b, g, r, uint8_t(x * y)};
    }
}

}  // namespace pictures

#endif
