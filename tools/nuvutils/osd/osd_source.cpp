#include "osd/osd_source.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "decoding/decode_limits.h"
#include "decoding/palette_png.h"
#include "decoding/png_chunks.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "library/failure_text.h"

namespace tool {

namespace {

constexpr size_t kOsdColors = 16;

uint32_t PackColor(const uint8_t *pixel) {
    return static_cast<uint32_t>(pixel[0]) | (static_cast<uint32_t>(pixel[1]) << 8) |
           (static_cast<uint32_t>(pixel[2]) << 16) | (static_cast<uint32_t>(pixel[3]) << 24);
}

void SetLevelsFromPalette(OsdPicture *picture) {
    picture->levels.fill(0);
    for (size_t i = 0; i < picture->image.palette.size(); ++i) {
        picture->levels[i] = BlendLevelForAlpha(picture->image.palette[i].a);
    }
}

// A palette picture whose used indices all lie below 16 keeps them; otherwise
// the used entries move down, in palette order, when there are at most 16.
bool FitPalette(IndexedImage *image, size_t *usedCount) {
    std::array<bool, 256> used{};
    for (uint8_t index : image->indices) {
        used[index] = true;
    }
    size_t count = 0;
    size_t highest = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            ++count;
            highest = i;
        }
    }
    *usedCount = count;
    if (count > kOsdColors) {
        return false;
    }
    if (highest < kOsdColors) {
        if (image->palette.size() > kOsdColors) {
            image->palette.resize(kOsdColors);
        }
        return true;
    }
    std::array<uint8_t, 256> moved{};
    std::vector<Rgba> palette;
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            moved[i] = static_cast<uint8_t>(palette.size());
            palette.push_back(i < image->palette.size() ? image->palette[i] : Rgba{0, 0, 0, 255});
        }
    }
    for (uint8_t &index : image->indices) {
        index = moved[index];
    }
    image->palette = std::move(palette);
    return true;
}

// Indexes the picture's colours in the order they first appear; false when
// there are more than 16.
bool IndexColors(const RgbaImage &source, IndexedImage *image) {
    std::unordered_map<uint32_t, uint8_t> indexOf;
    size_t count = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
    image->width = source.width;
    image->height = source.height;
    image->indices.resize(count);
    image->palette.clear();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *pixel = source.pixels.data() + 4 * i;
        auto found = indexOf.find(PackColor(pixel));
        if (found == indexOf.end()) {
            if (image->palette.size() == kOsdColors) {
                return false;
            }
            found = indexOf.emplace(PackColor(pixel), static_cast<uint8_t>(image->palette.size())).first;
            image->palette.push_back(Rgba{pixel[0], pixel[1], pixel[2], pixel[3]});
        }
        image->indices[i] = found->second;
    }
    return true;
}

struct LiqDeleter {
    void operator()(liq_attr *attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image *image) const { liq_image_destroy(image); }
    void operator()(liq_result *result) const { liq_result_destroy(result); }
};

bool Quantize(const RgbaImage &source, IndexedImage *image, std::string *error) {
    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), static_cast<int>(kOsdColors)) != LIQ_OK) {
        *error = "the quantiser cannot be set up";
        return false;
    }
    std::unique_ptr<liq_image, LiqDeleter> liqImage(
        liq_image_create_rgba(attr.get(), source.pixels.data(), source.width, source.height, 0));
    if (!liqImage) {
        *error = "the quantiser does not take a picture of this size";
        return false;
    }
    liq_result *raw = nullptr;
    if (liq_image_quantize(liqImage.get(), attr.get(), &raw) != LIQ_OK) {
        *error = "the quantiser could not reduce the picture to 16 colours";
        return false;
    }
    std::unique_ptr<liq_result, LiqDeleter> result(raw);
    size_t count = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
    image->width = source.width;
    image->height = source.height;
    image->indices.resize(count);
    if (liq_write_remapped_image(result.get(), liqImage.get(), image->indices.data(), count) != LIQ_OK) {
        *error = "the quantiser could not remap the picture";
        return false;
    }
    const liq_palette *palette = liq_get_palette(result.get());
    image->palette.clear();
    for (unsigned i = 0; i < palette->count; ++i) {
        image->palette.push_back(Rgba{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b,
                                      palette->entries[i].a});
    }
    return true;
}

// The overlay's geometry: a width that is a multiple of 16 and an even height.
constexpr int32_t kOsdWidthStep = 16;
constexpr int32_t kOsdHeightStep = 2;

int32_t RoundUp(int32_t side, int32_t step) { return side + (step - side % step) % step; }

// Checked before any quantisation, which takes long on a big picture. With
// pad, transparent columns on the right and rows at the bottom make it fit.
template <typename Picture, typename Grow>
bool FitGeometry(bool pad, Picture *picture, std::string *error, Grow grow) {
    int32_t width = RoundUp(picture->width, kOsdWidthStep);
    int32_t height = RoundUp(picture->height, kOsdHeightStep);
    if (width == picture->width && height == picture->height) {
        return true;
    }
    if (!pad) {
        *error = OsdGeometryText("the picture", picture->width, picture->height);
        return false;
    }
    grow(width, height);
    picture->width = width;
    picture->height = height;
    return true;
}

template <typename Sample>
std::vector<Sample> Padded(const std::vector<Sample> &pixels, int32_t width, int32_t height, int32_t newWidth,
                           int32_t newHeight, size_t samplesPerPixel, Sample fill) {
    std::vector<Sample> out(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * samplesPerPixel, fill);
    size_t row = static_cast<size_t>(width) * samplesPerPixel;
    for (int32_t y = 0; y < height; ++y) {
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y * row), row,
                    out.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * newWidth * samplesPerPixel));
    }
    return out;
}

bool FitOsdGeometry(bool pad, RgbaImage *image, std::string *error) {
    return FitGeometry(pad, image, error, [&](int32_t width, int32_t height) {
        image->pixels = Padded<uint8_t>(image->pixels, image->width, image->height, width, height, 4, 0);
    });
}

// A palette index that no pixel uses; 0 when all 256 are used, a picture that
// is refused for its colours anyway.
size_t FreeIndex(const IndexedImage &image) {
    std::array<bool, 256> used{};
    for (uint8_t index : image.indices) {
        used[index] = true;
    }
    for (size_t i = image.palette.size(); i < used.size(); ++i) {
        if (!used[i]) {
            return i;
        }
    }
    for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) {
            return i;
        }
    }
    return 0;
}

// The padding takes the palette's first fully transparent entry, or a free one.
bool FitOsdGeometry(bool pad, IndexedImage *image, std::string *error) {
    return FitGeometry(pad, image, error, [&](int32_t width, int32_t height) {
        auto clear = std::find_if(image->palette.begin(), image->palette.end(), [](const Rgba &c) { return c.a == 0; });
        size_t index = static_cast<size_t>(clear - image->palette.begin());
        if (clear == image->palette.end()) {
            index = FreeIndex(*image);
            image->palette.resize(std::max(image->palette.size(), index + 1), Rgba{0, 0, 0, 255});
            image->palette[index] = Rgba{0, 0, 0, 0};
        }
        image->indices =
            Padded<uint8_t>(image->indices, image->width, image->height, width, height, 1, static_cast<uint8_t>(index));
    });
}

}  // namespace

size_t CountColors(const RgbaImage &image) {
    std::unordered_set<uint32_t> colors;
    for (size_t i = 0; i + 4 <= image.pixels.size(); i += 4) {
        colors.insert(PackColor(image.pixels.data() + i));
    }
    return colors.size();
}

bool PrepareOsdPicture(const PictureFile &file, bool quantize, bool pad, OsdPicture *picture, std::string *error) {
    PngFacts facts;
    std::string ignored;
    const bool png = DetectFileKind(file.bytes) == FileKind::Png;
    // A forged chunk length or picture size is refused before any decoder allocates for it.
    if (png && !(*error = PngChunkRefusal(file.bytes, static_cast<int64_t>(file.bytes.size()))).empty()) {
        return false;
    }
    if (png && ReadPngFacts(file.bytes, &facts, &ignored) && facts.palette) {
        // The indices, and as many again for padding or moving them.
        if (!(*error = WholePictureRefusal(facts.width, facts.height, 2)).empty()) {
            return false;
        }
        if (!DecodePalettePng(file.bytes, &picture->image, error) || !FitOsdGeometry(pad, &picture->image, error)) {
            return false;
        }
        size_t used = 0;
        if (FitPalette(&picture->image, &used)) {
            picture->origin = "palette PNG, palette kept";
            SetLevelsFromPalette(picture);
            return true;
        }
        if (!quantize) {
            *error = "the picture uses " + std::to_string(used) +
                     " palette colours; an OSD overlay has at most 16 (--quantize reduces them)";
            return false;
        }
    }
    RgbaImage rgba;
    if (!DecodeRgba(file, &rgba, error) || !FitOsdGeometry(pad, &rgba, error)) {
        return false;
    }
    if (IndexColors(rgba, &picture->image)) {
        picture->origin = "palette in order of first appearance";
        SetLevelsFromPalette(picture);
        return true;
    }
    if (!quantize) {
        *error = "the picture has " + std::to_string(CountColors(rgba)) +
                 " colours; an OSD overlay has at most 16 (--quantize reduces them)";
        return false;
    }
    if (!Quantize(rgba, &picture->image, error)) {
        return false;
    }
    picture->origin = "quantised to 16 colours";
    SetLevelsFromPalette(picture);
    return true;
}

}  // namespace tool
