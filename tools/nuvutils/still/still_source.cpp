#include "still/still_source.h"

#include <algorithm>

#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "formats/tga_image.h"
#include "frame/checked_size.h"
#include "geometry/nearest_resize.h"

namespace tool {

namespace {

// Whether the conversion would refuse the Targa image with a reason of its
// own: a pixel size or side it does not take, or pixels that end early.
bool ConversionRefuses(const std::vector<uint8_t> &bytes, const TgaFacts &facts) {
    if (facts.pixelDepth != 16 && facts.pixelDepth != 24 && facts.pixelDepth != 32) {
        return true;
    }
    int64_t pixels = 0;
    int64_t size = 0;
    int64_t offset = TgaPixelOffset(facts);
    return facts.width == 0 || facts.height == 0 ||
           !nuv::CheckedMultiply(int64_t{facts.width} * facts.height, facts.pixelDepth / 8, INT32_MAX, &pixels) ||
           !nuv::CheckedAdd(pixels, offset, INT32_MAX, &size) || size > static_cast<int64_t>(bytes.size());
}

// Some alpha below 255 in a 32-bit image whose descriptor announces alpha bits.
bool HasTransparency(const std::vector<uint8_t> &bytes, const TgaFacts &facts) {
    if (facts.pixelDepth != 32 || (facts.descriptor & 0x0F) == 0) {
        return false;
    }
    size_t offset = static_cast<size_t>(TgaPixelOffset(facts));
    size_t end = offset + size_t{facts.width} * facts.height * 4;
    for (size_t alpha = offset + 3; alpha < end; alpha += 4) {
        if (bytes[alpha] != 255) {
            return true;
        }
    }
    return false;
}

bool GoesUnchanged(const std::vector<uint8_t> &bytes, const StillOptions &options) {
    TgaFacts facts;
    if (DetectFileKind(bytes) != FileKind::Targa || !ReadTgaFacts(bytes, &facts) || facts.imageType != kTgaTrueColor) {
        return false;
    }
    if (ConversionRefuses(bytes, facts)) {
        return true;
    }
    bool frameSized = facts.width == kFrameWidth && facts.height == FrameHeightFor(options.frameSize);
    bool libraryResizes = options.fit == Fit::Stretch && options.scale == Scale::Nearest;
    return (frameSized || libraryResizes) && !HasTransparency(bytes, facts);
}

std::vector<int32_t> ShownPart(int32_t source, int32_t scaled, int32_t crop, int32_t shown) {
    std::vector<int32_t> map = ReplicationMap(source, scaled);
    return std::vector<int32_t>(map.begin() + crop, map.begin() + crop + shown);
}

// The part of the resized picture that the frame shows, as RGB.
std::vector<uint8_t> ShownPixels(const PictureFile &file, const PictureFacts &header, const Placement &place,
                                 const StillOptions &options) {
    std::vector<uint8_t> rgb;
    bool sameSize = place.scaledWidth == header.width && place.scaledHeight == header.height;
    if (options.scale == Scale::Nearest || sameSize) {
        vips::VImage stored = FlattenOver(ToSrgb8(OpenPicture(file)), options.background);
        PickRowsAndColumns(stored, Orientation(stored),
                           ShownPart(header.width, place.scaledWidth, place.cropX, place.shownWidth),
                           ShownPart(header.height, place.scaledHeight, place.cropY, place.shownHeight), &rgb);
        return rgb;
    }
    vips::VImage scaled =
        FlattenOver(ThumbnailPicture(file, header, place.scaledWidth, place.scaledHeight), options.background)
            .extract_area(place.cropX, place.cropY, place.shownWidth, place.shownHeight);
    size_t size = 0;
    void *pixels = scaled.write_to_memory(&size);
    rgb.assign(static_cast<uint8_t *>(pixels), static_cast<uint8_t *>(pixels) + size);
    g_free(pixels);
    return rgb;
}

}  // namespace

StillPlan PlanStillSource(const PictureFile &file, const StillOptions &options) {
    StillPlan plan;
    plan.unchanged = GoesUnchanged(file.bytes, options);
    if (!plan.unchanged) {
        plan.headerRead = ReadPictureFacts(file, &plan.header, &plan.headerError);
    }
    return plan;
}

int64_t EstimateStillMemory(const PictureFile &file, const StillPlan &plan) {
    // The frame's Targa image and the decoder's own buffers and threads.
    constexpr int64_t kFixed = int64_t{24} << 20;
    int64_t bytes = static_cast<int64_t>(file.bytes.size());
    if (plan.unchanged || !plan.headerRead) {
        return kFixed + 2 * bytes;
    }
    const PictureFacts &header = plan.header;
    int64_t width = header.width;
    int64_t height = header.height;
    if (!header.shrinkOnLoad) {
        // ImageMagick holds the whole picture in 16 bits per sample, libvips a copy in 8.
        return kFixed + bytes + width * height * 12;
    }
    // An SVG is rendered at the scale the frame needs, whatever its page says.
    if (header.format == "SVG") {
        width = std::min<int64_t>(width, kFrameWidth);
    }
    // A demand-driven pipeline holds some lines of the picture per thread.
    constexpr int64_t kLinesHeld = 256;
    return kFixed + bytes + width * 4 * kLinesHeld;
}

bool MakeStillSource(const PictureFile &file, const StillOptions &options, const StillPlan &plan,
                     std::vector<uint8_t> *tga, std::string *error) {
    if (plan.unchanged) {
        *tga = file.bytes;
        return true;
    }
    if (!plan.headerRead) {
        *error = plan.headerError;
        return false;
    }
    const PictureFacts &header = plan.header;
    int32_t frameHeight = FrameHeightFor(options.frameSize);
    Placement place = PlacePicture(header.width, header.height, frameHeight, options.aspect, options.fit);
    std::vector<uint8_t> shown;
    try {
        shown = ShownPixels(file, header, place, options);
    } catch (const vips::VError &e) {
        *error = DecoderReason(e);
        return false;
    }
    *tga = NewTargaImage(kFrameWidth, frameHeight, options.background);
    for (int32_t y = 0; y < place.shownHeight; ++y) {
        PutTargaRow(tga, kFrameWidth, place.left, place.top + y,
                    shown.data() + static_cast<size_t>(y) * static_cast<size_t>(place.shownWidth) * 3,
                    place.shownWidth);
    }
    return true;
}

}  // namespace tool
