#include "osd/osd_source.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "decoding/decode_limits.h"
#include "decoding/palette_png.h"
#include "decoding/png_chunks.h"
#include "format/bitmap_header.h"
#include "formats/bmp_image.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "formats/library_rules.h"
#include "library/failure_text.h"
#include "osd/own_colors.h"

namespace tool {

namespace {

constexpr size_t kOsdColors = nuvformat::kOsdColorCount;

uint32_t PackColor(const uint8_t *pixel) {
    return static_cast<uint32_t>(pixel[0]) | (static_cast<uint32_t>(pixel[1]) << 8) |
           (static_cast<uint32_t>(pixel[2]) << 16) | (static_cast<uint32_t>(pixel[3]) << 24);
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
        image->palette.push_back(
            Rgba{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a});
    }
    return true;
}

// The overlay's geometry: a width that is a multiple of 16 and an even height.
constexpr int32_t kOsdWidthStep = nuvformat::kOsdWidthMultiple;
constexpr int32_t kOsdHeightStep = nuvformat::kOsdHeightMultiple;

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

namespace {

// The colours of a decoded bitmap as the indices of its own colour table,
// which keeps its order; false when the table has more than 16 entries or a
// pixel shows a colour that is not in it.
bool IndexByColorTable(const std::vector<uint8_t> &bytes, const RgbaImage &source, IndexedImage *image) {
    BmpFacts facts;
    if (!ReadBmpFacts(bytes, &facts) || facts.palette.empty() || facts.palette.size() > kOsdColors) {
        return false;
    }
    std::unordered_map<uint32_t, uint8_t> indexOf;
    for (size_t i = facts.palette.size(); i-- > 0;) {
        const Rgba &c = facts.palette[i];
        const uint8_t pixel[4] = {c.r, c.g, c.b, 255};
        indexOf[PackColor(pixel)] = static_cast<uint8_t>(i);  // the first of equal entries wins
    }
    size_t count = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
    image->width = source.width;
    image->height = source.height;
    image->indices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        auto found = indexOf.find(PackColor(source.pixels.data() + 4 * i));
        if (found == indexOf.end()) {
            return false;
        }
        image->indices[i] = found->second;
    }
    image->palette = facts.palette;
    return true;
}

// How a picture larger than an overlay can be was fitted inside the frame.
struct Fitting {
    bool fitted = false;
    int64_t width = 0;  // the picture's own size
    int64_t height = 0;
    Placement place;

    // "the picture is W x H[ with N colours]": its own size first.
    std::string Own(const std::string &colors) const {
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + colors;
    }

    // Then what fitting made of it: "...; fitted to w x h".
    std::string Text(const std::string &colors) const {
        return Own(colors) + "; fitted to " + std::to_string(place.shownWidth) + " x " +
               std::to_string(place.shownHeight);
    }
};

std::string WithColors(const OwnColors &own) {
    if (!own.few) {
        return " with more than 16 colours";
    }
    return " with " + std::to_string(own.colors.size()) + " colours";
}

// The whole picture as RGBA; one larger than an overlay can be is fitted
// inside the frame first, as still frames are.
bool DecodeForOverlay(const PictureFile &file, const PictureFacts &header, const OsdOptions &options, RgbaImage *rgba,
                      Fitting *fitting, std::string *error) {
    const int32_t frameHeight = FrameHeightFor(options.frameSize);
    std::string raw;
    if (FitsOverlay(header.width, header.height, frameHeight)) {
        if (!DecodeRgba(file, rgba, &raw)) {
            *error = DecodeFailureText(file.bytes, raw, file.settings.verbose);
            return false;
        }
        return true;
    }
    fitting->fitted = true;
    fitting->width = header.width;
    fitting->height = header.height;
    fitting->place = PlacePicture(header.width, header.height, frameHeight, options.aspect, options.fit);
    // The fitted picture's pixels and the fixed buffers beside the pipeline.
    constexpr int64_t kBesidePipeline = int64_t{32} << 20;
    SetPictureThreads(
        ThreadsWithin(header,
                      file.settings.limits.memoryBytes - kBesidePipeline - static_cast<int64_t>(file.bytes.size()),
                      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))));
    try {
        rgba->pixels = ShownPixels(file, header, fitting->place, options.scale, nullptr);
    } catch (const vips::VError &e) {
        *error = DecodeFailureText(file.bytes, DecoderReason(e), file.settings.verbose);
        return false;
    }
    rgba->width = fitting->place.shownWidth;
    rgba->height = fitting->place.shownHeight;
    return true;
}

}  // namespace

bool PrepareOsdPicture(const PictureFile &file, const OsdOptions &options, OsdPicture *picture, std::string *error) {
    const FileKind kind = DetectFileKind(file.bytes);
    // An uncompressed bitmap of an overlay's size keeps its indices as stored,
    // whatever its header and row order; a decoder would give only colours.
    BmpFacts bitmap;
    if (kind == FileKind::Bitmap && ReadBmpFacts(file.bytes, &bitmap) &&
        ReadBitmapIndices(file.bytes, bitmap, &picture->image) &&
        FitsOverlay(picture->image.width, picture->image.height, FrameHeightFor(options.frameSize))) {
        if (!FitOsdGeometry(options.pad, &picture->image, error)) {
            return false;
        }
        if (picture->image.palette.size() <= kOsdColors) {
            picture->origin = "the bitmap's indices and colour table kept";
            return true;
        }
    }
    // A forged chunk length or picture size is refused before any decoder allocates for it.
    const int64_t length = file.headOnly ? file.length : static_cast<int64_t>(file.bytes.size());
    if (kind == FileKind::Png && !(*error = PngChunkRefusal(file.bytes, length)).empty()) {
        return false;
    }
    // The decoder reads the picture's plain form, when it has one.
    const std::vector<uint8_t> plainForm = file.headOnly ? std::vector<uint8_t>() : PlainPicture(file.bytes);
    static const std::string kPlainFormName = "-";
    const PictureFile decoded = plainForm.empty() ? file : PictureFile{kPlainFormName, plainForm, file.settings};
    PictureFacts header;
    std::string raw;
    if (!ReadPictureFacts(decoded, &header, &raw)) {
        *error = DecodeFailureText(file.bytes, raw, file.settings.verbose);
        return false;
    }
    const bool fits = FitsOverlay(header.width, header.height, FrameHeightFor(options.frameSize));
    PngFacts facts;
    std::string ignored;
    if (fits && kind == FileKind::Png && ReadPngFacts(file.bytes, &facts, &ignored) && facts.palette) {
        // The indices, and as many again for padding or moving them.
        if (!(*error = WholePictureRefusal(file.settings.limits, facts.width, facts.height, 2)).empty()) {
            return false;
        }
        if (!DecodePalettePng(file.bytes, &picture->image, &raw)) {
            *error = DecodeFailureText(file.bytes, raw, file.settings.verbose);
            return false;
        }
        if (!FitOsdGeometry(options.pad, &picture->image, error)) {
            return false;
        }
        size_t used = 0;
        if (FitPalette(&picture->image, &used)) {
            picture->origin = "palette PNG, palette kept";
            return true;
        }
        if (!options.quantize) {
            *error = "the picture uses " + std::to_string(used) +
                     " palette colours; an OSD overlay has at most 16 (add --quantize to reduce them)";
            return false;
        }
    }
    RgbaImage rgba;
    Fitting fitting;
    if (!DecodeForOverlay(decoded, header, options, &rgba, &fitting, error)) {
        return false;
    }
    // The geometry is checked before any quantisation, which takes long on a big picture.
    if (!options.pad && !OsdGeometryObstacles(rgba.width, rgba.height).empty()) {
        *error = fitting.fitted
                     ? OsdGeometryText(fitting.Own("") + "; fitted inside the frame it", rgba.width, rgba.height)
                     : OsdGeometryText("the picture", rgba.width, rgba.height);
        return false;
    }
    // A picture of few colours keeps them through the fitting, quantised or not.
    OwnColors own;
    if (fitting.fitted) {
        std::string raw;
        if (!FindOwnColors(file, decoded, &own, &raw)) {
            *error = DecodeFailureText(file.bytes, raw, file.settings.verbose);
            return false;
        }
        if (own.few) {
            MapToOwnColors(rgba, own.colors, &picture->image);
            if (!FitOsdGeometry(options.pad, &picture->image, error)) {
                return false;
            }
            picture->origin = fitting.Text(WithColors(own)) + ", its own colours kept";
            return true;
        }
    }
    const std::string fitted = fitting.fitted ? fitting.Text(WithColors(own)) + ", " : "";
    if (kind == FileKind::Bitmap && IndexByColorTable(file.bytes, rgba, &picture->image) &&
        FitOsdGeometry(options.pad, &picture->image, error) && picture->image.palette.size() <= kOsdColors) {
        picture->origin = fitted + "the bitmap's colour table kept";
        return true;
    }
    if (!FitOsdGeometry(options.pad, &rgba, error)) {
        return false;
    }
    if (IndexColors(rgba, &picture->image)) {
        picture->origin = fitted + "palette in order of first appearance";
        return true;
    }
    if (!options.quantize) {
        const std::string colors = fitting.fitted ? fitted + "it has " : "the picture has ";
        *error = colors + std::to_string(CountColors(rgba)) +
                 " colours; an OSD overlay has at most 16 (add --quantize to reduce them)";
        return false;
    }
    if (!Quantize(rgba, &picture->image, error)) {
        return false;
    }
    picture->origin = fitted + "quantised to 16 colours";
    return true;
}

bool TakeBitmapAsItIs(const PictureFile &file, const OsdOptions &options, OsdSource *source) {
    BmpFacts facts;
    if (DetectFileKind(file.bytes) != FileKind::Bitmap || !ReadBmpFacts(file.bytes, &facts)) {
        return false;
    }
    source->whyNotAsItIs = BitmapNotTakenAsItIs(file.bytes, facts);
    const int64_t height = std::llabs(int64_t{facts.height});
    if (!FitsOverlay(facts.width, height, FrameHeightFor(options.frameSize))) {
        source->whyNotAsItIs.push_back("larger than an overlay can be (" + std::to_string(facts.width) + " x " +
                                       std::to_string(height) + "; inside the frame, W x H below " +
                                       std::to_string(kOsdPixelLimit) + ")");
    }
    // A bitmap that must be padded is made anew; one of another size is the
    // library's to refuse, in its own words.
    source->asItIs =
        source->whyNotAsItIs.empty() && (!options.pad || OsdGeometryObstacles(facts.width, facts.height).empty());
    if (source->asItIs) {
        source->bitmap = file.bytes;
        source->origin = "bitmap";
    }
    return source->asItIs;
}

bool OsdSourceFromPicture(const OsdPicture &picture, OsdSource *source, std::string *error) {
    if (!BuildBitmap4(picture.image, &source->bitmap, error)) {
        return false;
    }
    source->haveLevels = true;
    for (size_t i = 0; i < picture.image.palette.size() && i < std::size(source->levels.levels); ++i) {
        source->levels.levels[i] = BlendLevelForAlpha(picture.image.palette[i].a);
    }
    source->origin = picture.origin;
    return true;
}

bool MakeOsdSource(const PictureFile &file, const OsdOptions &options, OsdSource *source, std::string *error) {
    OsdPicture picture;
    return TakeBitmapAsItIs(file, options, source) ||
           (PrepareOsdPicture(file, options, &picture, error) && OsdSourceFromPicture(picture, source, error));
}

}  // namespace tool
