/*
 * Decodes the first page of a TIFF held in memory into an 8-bit RGBA image. libtiff reaches the
 * bytes through the callbacks below, which share one MemoryFile, and its error text travels
 * through the thread's t_reason into the thrown VError. The declared size is checked against the
 * limits before pixel memory is allocated, and libvips gets its own copy before the local pixels
 * go.
 */
#include "decoding/tiff_rgba.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "decoding/decode_limits.h"

namespace tool {

namespace {

// The file's bytes as libtiff's input.
struct MemoryFile {
    // Held by reference, so the vector must outlive the TIFF handle.
    const std::vector<uint8_t> &bytes;
    toff_t position = 0;
};

tmsize_t ReadMemory(thandle_t handle, void *buffer, tmsize_t size) {
    auto *file = static_cast<MemoryFile *>(handle);
    // toff_t is unsigned, so the position is compared first; past the end the subtraction would
    // wrap to a huge count. With 100 bytes and position 90, a request for 20 gives 10.
    toff_t left = file->position < file->bytes.size() ? file->bytes.size() - file->position : 0;
    auto length = static_cast<tmsize_t>(std::min<toff_t>(left, static_cast<toff_t>(size)));
    std::memcpy(buffer, file->bytes.data() + file->position, static_cast<size_t>(length));
    file->position += static_cast<toff_t>(length);
    return length;
}

tmsize_t WriteNothing(thandle_t, void *, tmsize_t) { return 0; }

// The position is not held to the file's size here; ReadMemory gives 0 bytes from beyond it.
toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
    auto *file = static_cast<MemoryFile *>(handle);
    toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
    file->position = base + offset;
    return file->position;
}

int CloseNothing(thandle_t) { return 0; }

toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile *>(handle)->bytes.size(); }

// libtiff's last error, for the message; one reader at a time holds it.
thread_local std::string t_reason;

// Each message replaces the one before, and text beyond 511 characters is cut.
void KeepError(const char *, const char *format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    t_reason = text;
}

struct TiffCloser {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

}  // namespace

vips::VImage ReadTiffRgba(const std::vector<uint8_t> &bytes, const DecodeLimits &limits) {
    // libtiff's handlers are global to the process, so they are installed once, on the first call;
    // KeepError writes to a per-thread string because of that.
    static const TIFFErrorHandler kInstalled = [] {
        TIFFSetWarningHandler(nullptr);
        return TIFFSetErrorHandler(KeepError);
    }();
    (void)kInstalled;
    // Set anew for each picture, so that a failure without a libtiff message, such as a width of
    // 0, does not report an earlier picture's error.
    t_reason = "the TIFF cannot be read";
    MemoryFile file{bytes};
    // The m in the mode turns memory mapping off, hence the two null map callbacks. file is
    // declared before tiff, so it still exists when the handle closes.
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen("picture", "rm", &file, ReadMemory, WriteNothing, SeekMemory,
                                                          CloseNothing, MemorySize, nullptr, nullptr));
    uint32_t width = 0;
    uint32_t height = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0) {
        throw vips::VError(t_reason);
    }
    // The RGBA pixels and libvips' copy of them.
    std::string refusal = WholePictureRefusal(limits, width, height, 8);
    if (!refusal.empty()) {
        throw vips::VError(refusal);
    }
    // Widened before multiplying, since a product of two 32-bit values could wrap.
    std::vector<uint32_t> pixels(size_t{width} * height);
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, pixels.data(), ORIENTATION_TOPLEFT, 0)) {
        throw vips::VError(t_reason);
    }
    // Each pixel holds red in its lowest byte, alpha in its highest: on a
    // little-endian machine the bytes are R, G, B, A in that order.
    for (uint32_t &pixel : pixels) {
        const uint8_t rgba[4] = {static_cast<uint8_t>(TIFFGetR(pixel)), static_cast<uint8_t>(TIFFGetG(pixel)),
                                 static_cast<uint8_t>(TIFFGetB(pixel)), static_cast<uint8_t>(TIFFGetA(pixel))};
        std::memcpy(&pixel, rgba, sizeof rgba);
    }
    // Copied by libvips before the pixels here go.
    return vips::VImage::new_from_memory(pixels.data(), pixels.size() * 4, static_cast<int>(width),
                                         static_cast<int>(height), 4, VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .copy_memory();
}

}  // namespace tool
