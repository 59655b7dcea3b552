#include "preview/preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "formats/converted_files.h"
#include "io/png_write.h"

namespace tool {

namespace {

constexpr int32_t kTileBytes = 64;
constexpr int32_t kBandRecordBytes = 11520;

// The library maps RGB to Y0 = floor(0.299 R + 0.587 G + 0.114 B), to
// colour differences scaled from 0..255 into 44..212, and Y0 to the stored
// luma with the black level removed. Each stored value stands for a range of
// originals; the preview takes the middle of that range and undoes the matrix.
struct InverseMapping {
    std::array<double, 256> stillLuma{};    // stored still Y to Y0
    std::array<double, 64> paletteLuma{};   // top six bits of palette Y to Y0
    std::array<double, 256> stillChroma{};  // stored Cb or Cr to a colour difference
    std::array<double, 64> paletteChroma{};
    double matrix[3][3] = {};               // Y0, Cb - 128, Cr - 128 to R, G, B

    InverseMapping() {
        std::array<int, 256> stillLow, stillHigh;
        std::array<int, 64> paletteLow, paletteHigh;
        stillLow.fill(-1);
        paletteLow.fill(-1);
        for (int y0 = 0; y0 < 256; ++y0) {
            int y1 = y0 >= 16 ? y0 - 16 : 0;
            int still = 16 + y1 * 219 / 255;
            int palette = y1 >> 2;
            if (stillLow[static_cast<size_t>(still)] < 0) {
                stillLow[static_cast<size_t>(still)] = y0;
            }
            stillHigh[static_cast<size_t>(still)] = y0;
            if (paletteLow[static_cast<size_t>(palette)] < 0) {
                paletteLow[static_cast<size_t>(palette)] = y0;
            }
            paletteHigh[static_cast<size_t>(palette)] = y0;
        }
        // Y0 itself is a floor, so each integer stands for the unit above it.
        for (size_t v = 0; v < 256; ++v) {
            size_t nearest = std::clamp<size_t>(v, 16, 221);
            stillLuma[v] = (stillLow[nearest] + stillHigh[nearest]) / 2.0 + 0.5;
            stillChroma[v] = (static_cast<double>(std::clamp<size_t>(v, 44, 212)) - 43.5) * 255.0 / 168.0 - 128.0;
        }
        for (size_t v = 0; v < 64; ++v) {
            size_t nearest = std::min<size_t>(v, 59);
            paletteLuma[v] = (paletteLow[nearest] + paletteHigh[nearest]) / 2.0 + 0.5;
            double chroma = std::clamp<double>(4.0 * static_cast<double>(v) + 2.0, 44.0, 212.0);
            paletteChroma[v] = (chroma - 44.0) * 255.0 / 168.0 - 128.0;
        }
        const double forward[3][3] = {
            {0.299, 0.587, 0.114}, {-0.1690, -0.3316, 0.5000}, {0.5000, -0.4186, -0.0813}};
        double det = forward[0][0] * (forward[1][1] * forward[2][2] - forward[1][2] * forward[2][1]) -
                     forward[0][1] * (forward[1][0] * forward[2][2] - forward[1][2] * forward[2][0]) +
                     forward[0][2] * (forward[1][0] * forward[2][1] - forward[1][1] * forward[2][0]);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Cofactor of forward[c][r], divided by the determinant.
                int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                matrix[r][c] = (forward[r1][c1] * forward[r2][c2] - forward[r1][c2] * forward[r2][c1]) / det;
            }
        }
    }

    Rgba ToRgb(double y0, double cb, double cr, uint8_t alpha) const {
        uint8_t out[3];
        for (int i = 0; i < 3; ++i) {
            double value = matrix[i][0] * y0 + matrix[i][1] * cb + matrix[i][2] * cr;
            out[i] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
        return Rgba{out[0], out[1], out[2], alpha};
    }
};

const InverseMapping &Inverse() {
    static const InverseMapping mapping;
    return mapping;
}

void PutPixel(RgbaImage &image, int32_t x, int32_t y, const Rgba &color) {
    uint8_t *pixel = image.pixels.data() + 4 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                                static_cast<size_t>(x));
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
    pixel[3] = color.a;
}

}  // namespace

RgbaImage RenderStillFrame(const std::vector<uint8_t> &frame) {
    const InverseMapping &inverse = Inverse();
    int32_t height = frame.size() == static_cast<size_t>(kPalFrameSize) ? kPalFrameHeight : kNtscFrameHeight;
    size_t chromaStart = static_cast<size_t>(kFrameWidth) * static_cast<size_t>(height);
    RgbaImage image;
    image.width = kFrameWidth;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(kFrameWidth) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            size_t luma = static_cast<size_t>((y / 16) * kBandRecordBytes + (x / 4) * kTileBytes + (y % 16) * 4 + x % 4);
            size_t cb = chromaStart + static_cast<size_t>((y / 32) * kBandRecordBytes + (x / 4) * kTileBytes +
                                                          ((y % 32) / 2) * 4 + (x / 2) % 2);
            PutPixel(image, x, y,
                     inverse.ToRgb(inverse.stillLuma[frame[luma]], inverse.stillChroma[frame[cb]],
                                   inverse.stillChroma[frame[cb + 2]], 255));
        }
    }
    return image;
}

OsdOverlay DecodeOsdBuffer(const std::vector<uint8_t> &osd) {
    const InverseMapping &inverse = Inverse();
    OsdBufferFacts facts;
    ReadOsdBufferFacts(osd, &facts);
    OsdOverlay overlay;
    overlay.image.palette.resize(16);
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t *entry = osd.data() + kOsdPaletteOffset + 4 * i;
        if (entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0) {
            overlay.image.palette[i] = Rgba{0, 0, 0, 255};
            overlay.levels[i] = 4;
            continue;
        }
        // Blend codes 11, 10, 01, 00 in bits 7-6 are levels 0 to 3.
        overlay.levels[i] = 3 - (entry[2] >> 6);
        overlay.image.palette[i] = inverse.ToRgb(inverse.paletteLuma[entry[2] & 0x3F],
                                                 inverse.paletteChroma[entry[1] & 0x3F],
                                                 inverse.paletteChroma[entry[0] & 0x3F], 255);
    }
    overlay.image.width = facts.width;
    overlay.image.height = facts.height;
    overlay.image.indices.resize(static_cast<size_t>(facts.width) * static_cast<size_t>(facts.height));
    size_t rowBytes = static_cast<size_t>(facts.width) / 4;
    uint8_t *index = overlay.image.indices.data();
    for (int32_t y = 0; y < facts.height; ++y) {
        const uint8_t *row = osd.data() + kOsdFieldsOffset +
                             static_cast<size_t>(y % 2) * static_cast<size_t>(facts.fieldSize) +
                             static_cast<size_t>(y / 2) * rowBytes;
        for (int32_t x = 0; x < facts.width; ++x) {
            int32_t pixel = x / 2;
            uint8_t packed = row[pixel / 2];
            *index++ = pixel % 2 == 0 ? static_cast<uint8_t>(packed >> 4) : static_cast<uint8_t>(packed & 0x0F);
        }
    }
    return overlay;
}

RgbaImage RenderOsdBuffer(const std::vector<uint8_t> &osd) {
    OsdOverlay overlay = DecodeOsdBuffer(osd);
    std::array<Rgba, 16> colors{};
    for (size_t i = 0; i < colors.size(); ++i) {
        colors[i] = overlay.image.palette[i];
        colors[i].a = AlphaForBlendLevel(overlay.levels[i]);
    }
    RgbaImage image;
    image.width = overlay.image.width;
    image.height = overlay.image.height;
    image.pixels.resize(overlay.image.indices.size() * 4);
    uint8_t *pixel = image.pixels.data();
    for (uint8_t index : overlay.image.indices) {
        std::memcpy(pixel, &colors[index], 4);
        pixel += 4;
    }
    return image;
}

bool WritePreview(const std::vector<uint8_t> &converted, const std::string &path, const StillView &view,
                  std::string *error) {
    switch (IdentifyConverted(converted)) {
    case ConvertedKind::StillFrame: {
        RgbaImage shown;
        return ShowStill(RenderStillFrame(converted), view, &shown, error) && WritePng(path, shown, false, error);
    }
    case ConvertedKind::OsdBuffer:
        return WritePng(path, RenderOsdBuffer(converted), true, error);
    case ConvertedKind::None:
        break;
    }
    *error = kNotConvertedText;
    return false;
}

bool WritePreview(const std::vector<uint8_t> &converted, const std::string &path, std::string *error) {
    return WritePreview(converted, path, StillView{}, error);
}

}  // namespace tool
