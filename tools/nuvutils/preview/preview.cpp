/*
 * Turns converted buffers back into pictures and writes them as PNG files. A still frame's colours
 * are computed for the whole frame and then widened to four bytes per pixel. An OSD buffer is
 * first decoded to palette indices with a separate blend level for each entry, and that form is
 * either turned into RGBA here or handed out to be mixed over a frame. The decoders do not check
 * their input, so a buffer has to be identified first, as WritePreview does.
 */
#include "preview/preview.h"

#include <array>
#include <cstring>

#include "format/colour_inverse.h"
#include "formats/converted_files.h"
#include "io/png_write.h"

namespace tool {

RgbaImage RenderStillFrame(const std::vector<uint8_t> &frame, int64_t *inexact) {
    // The length alone gives the height: 622080 bytes are 720 x 576 pixels at one and a half bytes
    // each.
    const int32_t height = FrameHeightFor(static_cast<int32_t>(frame.size()));
    const size_t pixels = static_cast<size_t>(kFrameWidth) * static_cast<size_t>(height);
    std::vector<uint8_t> rgb(pixels * 3);
    const int64_t missed = nuvformat::StillFrameColours(frame.data(), height, rgb.data());
    if (inexact != nullptr) {
        *inexact = missed;
    }
    RgbaImage image;
    image.width = kFrameWidth;
    image.height = height;
    image.pixels.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        image.pixels[4 * i] = rgb[3 * i];
        image.pixels[4 * i + 1] = rgb[3 * i + 1];
        image.pixels[4 * i + 2] = rgb[3 * i + 2];
        image.pixels[4 * i + 3] = 255;
    }
    return image;
}

OsdOverlay DecodeOsdBuffer(const std::vector<uint8_t> &osd) {
    OsdBufferFacts facts;
    ReadOsdBufferFacts(osd, &facts);
    OsdOverlay overlay;
    overlay.image.palette.resize(nuvformat::kOsdPaletteEntries);
    for (size_t i = 0; i < overlay.image.palette.size(); ++i) {
        const uint8_t *entry = osd.data() + kOsdPaletteOffset + 4 * i;
        overlay.levels[i] = nuvformat::OsdEntryLevel(entry);
        // An invisible entry gets plain black instead of going through the colour mapping; its
        // level, not this colour, decides what is seen.
        if (overlay.levels[i] == nuvformat::kTransparentLevel) {
            overlay.image.palette[i] = Rgba{0, 0, 0, 255};
            continue;
        }
        const Rgb colour = nuvformat::PaletteColourFor(entry[2], entry[1], entry[0]);
        overlay.image.palette[i] = Rgba{colour.r, colour.g, colour.b, 255};
    }
    overlay.image.width = facts.width;
    overlay.image.height = facts.height;
    overlay.image.indices.resize(static_cast<size_t>(facts.width) * static_cast<size_t>(facts.height));
    const auto rowBytes = static_cast<size_t>(nuvformat::OsdFieldRowBytes(facts.width));
    uint8_t *index = overlay.image.indices.data();
    for (int32_t y = 0; y < facts.height; ++y) {
        const uint8_t *row = osd.data() + kOsdFieldsOffset +
                             static_cast<size_t>(y % 2) * static_cast<size_t>(facts.fieldSize) +
                             static_cast<size_t>(y / 2) * rowBytes;
        for (int32_t x = 0; x < facts.width; ++x) {
            // Each stored pixel covers two columns and each byte holds two pixels, the left one in
            // the high four bits. Columns 6 and 7 both show pixel 3, the low half of row[1].
            int32_t pixel = x / 2;
            uint8_t packed = row[pixel / 2];
            *index++ = pixel % 2 == 0 ? static_cast<uint8_t>(packed >> 4) : static_cast<uint8_t>(packed & 0x0F);
        }
    }
    return overlay;
}

RgbaImage RenderOsdBuffer(const std::vector<uint8_t> &osd) {
    OsdOverlay overlay = DecodeOsdBuffer(osd);
    std::array<Rgba, nuvformat::kOsdPaletteEntries> colors{};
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
        // The copy relies on Rgba being four bytes in the order red, green, blue, alpha, which is
        // also the image's byte order.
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
