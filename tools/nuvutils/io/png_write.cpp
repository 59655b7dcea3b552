/*
 * Encodes an RgbaImage as PNG in memory with libpng's simplified API, then hands the bytes to
 * WriteWholeFile.
 */
#include "io/png_write.h"

#include <cstring>

#include <png.h>

#include "io/file_io.h"

namespace tool {

bool WritePng(const std::string &path, const RgbaImage &image, bool withAlpha, std::string *error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgb;
    const void *pixels = image.pixels.data();
    if (!withAlpha) {
        size_t count = image.pixels.size() / 4;
        rgb.resize(count * 3);
        // Pixel i moves from byte 4 * i to 3 * i without its fourth byte: a 2 by 2 picture shrinks
        // from 16 bytes to 12.
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&rgb[3 * i], &image.pixels[4 * i], 3);
        }
        png.format = PNG_FORMAT_RGB;
        pixels = rgb.data();
    }
    // Encoded in memory first, so that the file is written like every other
    // output of the tool.
    png_alloc_size_t size = 0;
    std::vector<uint8_t> encoded;
    // The first call only measures, the second encodes into a buffer of that size. A size of 0
    // afterwards means that one of them failed. The row stride of 0 tells libpng that the rows
    // follow each other without padding.
    if (png_image_write_get_memory_size(png, size, 0, pixels, 0, nullptr) != 0) {
        encoded.resize(size);
        if (png_image_write_to_memory(&png, encoded.data(), &size, 0, pixels, 0, nullptr) == 0) {
            size = 0;
        }
    }
    if (size == 0) {
        *error = "cannot encode the PNG picture for " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    // The encoding call sets size to the bytes it really wrote.
    encoded.resize(size);
    return WriteWholeFile(path, encoded, error);
}

}  // namespace tool
