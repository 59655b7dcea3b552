/*
 * Produces the pixels of a placement's visible part in one of two ways. Nearest scaling, and a
 * picture already at its scaled size, go through row and column maps over the decoded picture;
 * otherwise the picture is resampled to the scaled size and the visible rectangle is cut out. Both
 * paths run the same Finished step, so the choice of RGB or RGBA depends on the background alone.
 */
#include "geometry/shown_picture.h"

#include "geometry/nearest_resize.h"

namespace tool {

namespace {

// crop + shown must not exceed scaled. With scaled 960, crop 120 and shown 720, the map entries
// 120 to 839 remain.
std::vector<int32_t> ShownPart(int32_t source, int32_t scaled, int32_t crop, int32_t shown) {
    std::vector<int32_t> map = ReplicationMap(source, scaled);
    return std::vector<int32_t>(map.begin() + crop, map.begin() + crop + shown);
}

// Flattened over the background, or with an alpha band in any case.
vips::VImage Finished(const vips::VImage &image, const Rgb *background) {
    if (background != nullptr) {
        return FlattenOver(image, *background);
    }
    return image.has_alpha() ? image : image.bandjoin_const({255.0});
}

}  // namespace

std::vector<uint8_t> ShownPixels(const PictureFile &file, const PictureFacts &header, const Placement &place,
                                 Scale scale, const Rgb *background) {
    std::vector<uint8_t> pixels;
    bool sameSize = place.scaledWidth == header.width && place.scaledHeight == header.height;
    if (scale == Scale::Nearest || sameSize) {
        vips::VImage stored = Finished(ToSrgb8(OpenPicture(file)), background);
        PickRowsAndColumns(stored, Orientation(stored),
                           ShownPart(header.width, place.scaledWidth, place.cropX, place.shownWidth),
                           ShownPart(header.height, place.scaledHeight, place.cropY, place.shownHeight), &pixels);
        return pixels;
    }
    vips::VImage scaled = Finished(ThumbnailPicture(file, header, place.scaledWidth, place.scaledHeight), background)
                              .extract_area(place.cropX, place.cropY, place.shownWidth, place.shownHeight);
    size_t size = 0;
    void *memory = scaled.write_to_memory(&size);
    pixels.assign(static_cast<uint8_t *>(memory), static_cast<uint8_t *>(memory) + size);
    // write_to_memory hands over a buffer from GLib's allocator, so g_free has to release it once
    // it is copied.
    g_free(memory);
    return pixels;
}

}  // namespace tool
