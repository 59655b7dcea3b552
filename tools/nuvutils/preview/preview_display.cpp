/*
 * Turns a stored frame into the picture a viewer sees: its columns are resampled to the display
 * width, or it is copied unchanged for raw pixels, and the safe-area outlines are then drawn on
 * the result if asked for. Lines are never resampled. libvips works directly on the stored pixels,
 * and the exceptions it throws become a false return with a message.
 */
#include "preview/preview_display.h"

#include <cstring>
#include <vector>

#include <vips/vips8>

namespace tool {

namespace {

bool StartVips(std::string *error) {
    static const bool started = VIPS_INIT("nuvutils") == 0;
    if (!started) {
        *error = std::string("cannot start libvips: ") + vips_error_buffer();
    }
    return started;
}

// Only the columns change: the lines stay the frame's lines. Pixel centres
// stay aligned, (x + 0.5) stored becoming (x + 0.5) * width / 720 shown.
vips::VImage Resample(const vips::VImage &in, int32_t width) {
    double stretch = static_cast<double>(width) / in.width();
    // A 480-line frame at 4:3 shrinks from 720 to 640 columns, and reduceh takes the inverse
    // factor, 1.125. Its kernel widens with that factor, so that detail is averaged rather than
    // skipped.
    if (stretch < 1.0) {
        return in.reduceh(1.0 / stretch, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
    }
    // libvips' resize would widen half a shown pixel off to the right; its
    // affine transform takes the offset that keeps the centres.
    return in.affine({stretch, 0.0, 0.0, 1.0}, vips::VImage::option()
                                                   ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                                                   ->set("odx", (stretch - 1.0) / 2.0)
                                                   ->set("oarea", std::vector<int>{0, 0, width, in.height()})
                                                   ->set("extend", VIPS_EXTEND_COPY));
}

bool ResampleColumns(const RgbaImage &stored, int32_t width, RgbaImage *shown, std::string *error) {
    if (!StartVips(error)) {
        return false;
    }
    try {
        // libvips reads the stored pixels in place without copying them, so they must stay
        // unchanged until write_to_memory below, where the resampling really runs.
        vips::VImage in =
            vips::VImage::new_from_memory(const_cast<uint8_t *>(stored.pixels.data()), stored.pixels.size(),
                                          stored.width, stored.height, 4, VIPS_FORMAT_UCHAR);
        vips::VImage out = Resample(in, width);
        if (out.width() != width || out.height() != stored.height || out.bands() != 4 ||
            out.format() != VIPS_FORMAT_UCHAR) {
            *error = "libvips resampled the frame to an unexpected size";
            return false;
        }
        size_t length = 0;
        void *pixels = out.write_to_memory(&length);
        shown->width = width;
        shown->height = stored.height;
        shown->pixels.assign(static_cast<const uint8_t *>(pixels), static_cast<const uint8_t *>(pixels) + length);
        g_free(pixels);
        return true;
    } catch (const vips::VError &e) {
        *error = std::string("cannot resample the frame: ") + e.what();
        return false;
    }
}

void PaintPixel(RgbaImage *image, int32_t x, int32_t y, const Rgba &color) {
    uint8_t *pixel = image->pixels.data() +
                     4 * (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x));
    std::memcpy(pixel, &color, 4);
}

void DrawSafeArea(RgbaImage *image, int32_t percent, const Rgba &color) {
    int32_t left = SafeAreaMargin(image->width, percent);
    int32_t top = SafeAreaMargin(image->height, percent);
    int32_t right = image->width - 1 - left;
    int32_t bottom = image->height - 1 - top;
    for (int32_t x = left; x <= right; ++x) {
        PaintPixel(image, x, top, color);
        PaintPixel(image, x, bottom, color);
    }
    for (int32_t y = top; y <= bottom; ++y) {
        PaintPixel(image, left, y, color);
        PaintPixel(image, right, y, color);
    }
}

}  // namespace

// Each side gets half of what the percentage leaves out, and adding 100 before dividing by 200
// rounds. For 768 columns at 90 %, (7680 + 100) / 200 = 38, so the outline runs from column 38 to
// column 729.
int32_t SafeAreaMargin(int32_t size, int32_t percent) { return (size * (100 - percent) + 100) / 200; }

bool ShowStill(const RgbaImage &stored, const StillView &view, RgbaImage *shown, std::string *error) {
    if (view.rawPixels) {
        *shown = stored;
    } else if (!ResampleColumns(stored, DisplayWidth(stored.height, view.aspect), shown, error)) {
        return false;
    }
    // Drawn after the resampling, so that the lines stay one pixel wide and the margins follow the
    // shown size.
    if (view.safeAreas) {
        DrawSafeArea(shown, kActionSafePercent, kActionSafeColor);
        DrawSafeArea(shown, kTitleSafePercent, kTitleSafeColor);
    }
    return true;
}

}  // namespace tool
