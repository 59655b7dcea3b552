#include "osd/own_colors.h"

#include <array>
#include <cstdint>
#include <unordered_map>

#include "decoding/decode_limits.h"
#include "format/bitmap_header.h"
#include "decoding/palette_png.h"
#include "formats/bmp_image.h"
#include "geometry/shown_picture.h"

namespace tool {

namespace {

constexpr size_t kOsdColors = nuvformat::kOsdColorCount;

uint32_t Packed(const Rgba &c) {
    return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) | (static_cast<uint32_t>(c.b) << 16) |
           (static_cast<uint32_t>(c.a) << 24);
}

Rgba PixelAt(const std::vector<uint8_t> &pixels, size_t i) {
    return Rgba{pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]};
}

// The distinct colours of pixels in the order they first appear; false once
// there are more than 16.
bool FirstColors(const std::vector<uint8_t> &pixels, std::vector<Rgba> *colors) {
    std::unordered_map<uint32_t, bool> seen;
    for (size_t i = 0; i + 1 <= pixels.size() / 4; ++i) {
        const Rgba c = PixelAt(pixels, i);
        if (seen.emplace(Packed(c), true).second) {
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

bool FindOwnColors(const PictureFile &file, const PictureFile &decoded, const PictureFacts &header,
                   const Placement &place, OwnColors *own, std::string *error) {
    const FileKind kind = DetectFileKind(file.bytes);
    BmpFacts bitmap;
    if (kind == FileKind::Bitmap && ReadBmpFacts(file.bytes, &bitmap) && !bitmap.palette.empty() &&
        bitmap.palette.size() <= kOsdColors) {
        for (const Rgba &c : bitmap.palette) {
            own->colors.push_back(Rgba{c.r, c.g, c.b, 255});
        }
        own->few = true;
        own->count = own->colors.size();
        return true;
    }
    PngFacts png;
    std::string ignored;
    if (kind == FileKind::Png && ReadPngFacts(file.bytes, &png, &ignored) && png.palette) {
        // The indices, held whole.
        if (!(*error = WholePictureRefusal(png.width, png.height, 1)).empty()) {
            return false;
        }
        IndexedImage indexed;
        if (!DecodePalettePng(file.bytes, &indexed, error)) {
            return false;
        }
        own->few = UsedPaletteEntries(indexed, &own->colors);
        own->count = own->few ? own->colors.size() : 0;
        return true;
    }
    // Nearest resizing makes no new colours, so a picture whose nearest
    // fitting has more than 16 has more itself, and is not decoded whole.
    std::vector<Rgba> colors;
    try {
        if (!FirstColors(ShownPixels(decoded, header, place, Scale::Nearest, nullptr), &colors)) {
            return true;
        }
    } catch (const vips::VError &e) {
        *error = DecoderReason(e);
        return false;
    }
    // A picture too large to hold whole keeps the colours its nearest fitting
    // shows, each one of its own; their count is then not the picture's.
    if (!WholePictureRefusal(header.width, header.height, 4).empty()) {
        own->colors = colors;
        own->few = true;
        return true;
    }
    RgbaImage whole;
    if (!DecodeRgba(decoded, &whole, error)) {
        return false;
    }
    own->colors.clear();
    own->few = FirstColors(whole.pixels, &own->colors);
    own->count = own->few ? own->colors.size() : 0;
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
