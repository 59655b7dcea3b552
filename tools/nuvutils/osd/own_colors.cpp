#include "osd/own_colors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "decoding/decode_limits.h"
#include "format/bitmap_header.h"
#include "decoding/palette_png.h"
#include "formats/bmp_image.h"

namespace tool {

using vips::VImage;

namespace {

constexpr size_t kOsdColors = nuvformat::kOsdColorCount;

uint32_t Packed(const Rgba &c) {
    return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) | (static_cast<uint32_t>(c.b) << 16) |
           (static_cast<uint32_t>(c.a) << 24);
}

Rgba PixelAt(const std::vector<uint8_t> &pixels, size_t i) {
    return Rgba{pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]};
}

// Rows decoded at a time when a picture's colours are counted.
constexpr int kBandRows = 64;

// The distinct colours of length bytes of RGBA pixels added to *colors in the
// order they first appear; false once there are more than 16.
bool FirstColors(const uint8_t *pixels, size_t length, std::vector<Rgba> *colors) {
    for (size_t i = 0; i + 4 <= length; i += 4) {
        // Neighbours mostly share a colour; only a change is looked up.
        if (i >= 4 && std::equal(pixels + i, pixels + i + 4, pixels + i - 4)) {
            continue;
        }
        const Rgba c{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
        if (std::find(colors->begin(), colors->end(), c) == colors->end()) {
            if (colors->size() == kOsdColors) {
                return false;
            }
            colors->push_back(c);
        }
    }
    return true;
}

// The palette entries that pixels use, in palette order.
bool UsedPaletteEntries(const IndexedImage &image, std::vector<Rgba> *colors) {
    std::array<bool, 256> used{};
    for (uint8_t index : image.indices) {
        used[index] = true;
    }
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            colors->push_back(i < image.palette.size() ? image.palette[i] : Rgba{0, 0, 0, 255});
        }
    }
    return colors->size() <= kOsdColors;
}

}  // namespace

bool FindOwnColors(const PictureFile &file, const PictureFile &decoded, OwnColors *own, std::string *error) {
    const FileKind kind = DetectFileKind(file.bytes);
    BmpFacts bitmap;
    if (kind == FileKind::Bitmap && ReadBmpFacts(file.bytes, &bitmap) && !bitmap.palette.empty() &&
        bitmap.palette.size() <= kOsdColors) {
        for (const Rgba &c : bitmap.palette) {
            own->colors.push_back(Rgba{c.r, c.g, c.b, 255});
        }
        own->few = true;
        return true;
    }
    PngFacts png;
    std::string ignored;
    // The indices of a palette PNG, held whole where the limits allow.
    if (kind == FileKind::Png && ReadPngFacts(file.bytes, &png, &ignored) && png.palette &&
        WholePictureRefusal(file.settings.limits, png.width, png.height, 1).empty()) {
        IndexedImage indexed;
        if (!DecodePalettePng(file.bytes, &indexed, error)) {
            return false;
        }
        own->few = UsedPaletteEntries(indexed, &own->colors);
        return true;
    }
    // Every pixel is looked at, a band of rows at a time, so that no more
    // than a band is held; a picture of many colours shows more than 16 in
    // its first band already.
    try {
        VImage image = ToSrgb8(OpenPicture(decoded));
        if (!image.has_alpha()) {
            image = image.bandjoin_const({255});
        }
        own->colors.clear();
        own->few = true;
        for (int top = 0; top < image.height() && own->few; top += kBandRows) {
            const int rows = std::min(kBandRows, image.height() - top);
            size_t length = 0;
            std::unique_ptr<uint8_t, decltype(&g_free)> band(
                static_cast<uint8_t *>(image.crop(0, top, image.width(), rows).write_to_memory(&length)), &g_free);
            own->few = FirstColors(band.get(), length, &own->colors);
        }
    } catch (const vips::VError &e) {
        *error = DecoderReason(e);
        return false;
    }
    return true;
}

void MapToOwnColors(const RgbaImage &fitted, const std::vector<Rgba> &colors, IndexedImage *image) {
    const size_t count = static_cast<size_t>(fitted.width) * static_cast<size_t>(fitted.height);
    image->width = fitted.width;
    image->height = fitted.height;
    image->palette = colors;
    image->indices.resize(count);
    // A fitted picture has few distinct colours; each is matched once.
    std::unordered_map<uint32_t, uint8_t> nearestOf;
    for (size_t i = 0; i < count; ++i) {
        const Rgba c = PixelAt(fitted.pixels, i);
        auto found = nearestOf.find(Packed(c));
        if (found == nearestOf.end()) {
            size_t best = 0;
            int64_t bestDistance = INT64_MAX;
            for (size_t k = 0; k < colors.size(); ++k) {
                const int64_t dr = int64_t{c.r} - colors[k].r;
                const int64_t dg = int64_t{c.g} - colors[k].g;
                const int64_t db = int64_t{c.b} - colors[k].b;
                const int64_t da = int64_t{c.a} - colors[k].a;
                const int64_t distance = dr * dr + dg * dg + db * db + da * da;
                if (distance < bestDistance) {
                    best = k;
                    bestDistance = distance;
                }
            }
            found = nearestOf.emplace(Packed(c), static_cast<uint8_t>(best)).first;
        }
        image->indices[i] = found->second;
    }
}

}  // namespace tool
