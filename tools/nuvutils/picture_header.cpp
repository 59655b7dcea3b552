/*
 * Reads a picture's size, bands, sample depth and orientation through libvips, from a path or from
 * bytes in memory. Both overloads start libvips first and hand the image they open, or the null of
 * a failed open, to one helper that fills the header and releases the image.
 */
#include "picture_header.h"

#include <mutex>

#include <vips/vips.h>

namespace tool {

namespace {

bool StartVips(std::string *error) {
    static std::once_flag started;
    static bool ready = false;
    std::call_once(started, [] { ready = vips_init("nuvutils") == 0; });
    if (!ready) {
        *error = "cannot start libvips";
    }
    return ready;
}

bool TakeHeader(VipsImage *image, PictureHeader *header, std::string *error) {
    if (image == nullptr) {
        *error = vips_error_buffer();
        vips_error_clear();
        while (!error->empty() && error->back() == '\n') {
            error->pop_back();
        }
        return false;
    }
    header->width = vips_image_get_width(image);
    header->height = vips_image_get_height(image);
    header->bands = vips_image_get_bands(image);
    header->bitsPerSample = static_cast<int>(vips_format_sizeof(vips_image_get_format(image)) * 8);
    int orientation = 0;
    // Asking for the type first keeps a missing tag from leaving an error in libvips' buffer.
    if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) != 0 &&
        vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation) == 0) {
        header->exifOrientation = orientation;
    }
    g_object_unref(image);
    return true;
}

}  // namespace

bool ReadPictureHeader(const std::string &path, PictureHeader *header, std::string *error) {
    return StartVips(error) && TakeHeader(vips_image_new_from_file(path.c_str(), nullptr), header, error);
}

// libvips does not copy the bytes, but the image is released before the return, so they need to
// live only for the call.
bool ReadPictureHeader(const std::vector<uint8_t> &bytes, PictureHeader *header, std::string *error) {
    return StartVips(error) &&
           TakeHeader(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr), header, error);
}

}  // namespace tool
