// Pictures of every kind the tool reads, decoded by libvips: PNG, JPEG, WebP,
// TIFF, GIF (first frame), HEIF/AVIF where the build has them, and bitmaps and
// Targa images of every kind through its ImageMagick loader. Decoding is
// demand-driven and refuses truncated or corrupt data with the decoder's
// reason; what comes out is upright (EXIF orientation applied) and 8-bit sRGB,
// with alpha kept where the picture has it.
#ifndef NUVUTILS_TOOL_PICTURE_DECODER_H
#define NUVUTILS_TOOL_PICTURE_DECODER_H

#include <cstdint>
#include <string>
#include <vector>

#include <vips/vips8>

#include "decoding/decode_limits.h"
#include "io/input_file.h"
#include "pixels/pixels.h"

namespace tool {

// Once per process, before any picture is opened; a second call (in a
// worker forked from the tool) does nothing. libvips' operation cache
// is off: every picture is read once.
bool StartPictureDecoder(const char *programName);

// Threads that libvips may use for one picture's pipeline.
void SetPictureThreads(int threads);

// An input file: its name (for messages alone) and its bytes, or with
// headOnly just the first of them, the decoder reading the rest from the
// open file itself. A name never opens anything. Its decoding keeps to the
// settings of the request it came with.
struct PictureFile {
    const std::string &name;
    const std::vector<uint8_t> &bytes;
    const DecodeSettings &settings;
    bool headOnly = false;
    int descriptor = -1;  // with headOnly: the open regular file
    int64_t length = 0;   // with headOnly: its length
};

// An input as a worker reads it from the descriptor the tool opened: a
// regular file whole, or when big (none of the converted formats is) only as
// far as its kind needs, unless a decoder needs it whole; a stream to its
// end, within the stream's length and time limits.
struct InputPicture {
    std::string name;
    Descriptor descriptor;
    std::vector<uint8_t> bytes;
    bool headOnly = false;
    int64_t length = 0;

    PictureFile File(const DecodeSettings &settings) const {
        return PictureFile{name, bytes, settings, headOnly, descriptor.get(), length};
    }
};

// False with *error set when the input cannot be read: a stream longer or
// slower than the limits allow among the reasons.
bool ReadInputPicture(InputPicture *input, const DecodeLimits &limits, std::string *error);

// What a picture's header says; nothing of its pixels is decoded.
struct PictureFacts {
    int32_t width = 0;  // upright
    int32_t height = 0;
    bool alpha = false;
    bool cmyk = false;
    bool jpeg = false;
    bool shrinkOnLoad = false;  // loaded from memory, so its loader can decode at a reduced size
    std::string format;         // "PNG", "JPEG", "WebP", "TIFF", "GIF", "HEIF", "AVIF", ... or libvips' loader
    int bands = 0;              // alpha included
    int bitsPerSample = 0;
    int orientation = 1;              // EXIF orientation, 1 to 8; width and height are after it
    std::vector<uint8_t> iccProfile;  // empty when the picture has none
};

// Reads only the header; false with *error set when the picture cannot be read.
bool ReadPictureFacts(const PictureFile &file, PictureFacts *header, std::string *error);

// What a demand-driven decoding of the picture holds beside its fixed
// buffers when it runs on threads: some 512 lines of the picture per thread
// and some for each step of its vertical shrink, as its loader gives them (a
// JPEG reduced on load, an SVG drawn at about the frame's width).
int64_t PipelineBytes(const PictureFacts &header, int threads);

// The most threads, up to threads, whose pipeline fits in bytes; at least 1.
int ThreadsWithin(const PictureFacts &header, int64_t bytes, int threads);

// The whole picture, as stored (orientation not applied), read top to bottom once.
vips::VImage OpenPicture(const PictureFile &file);

// The picture resized to width x height by libvips' Lanczos kernel with
// shrink-on-load, upright, 8-bit sRGB; alpha kept, resized premultiplied.
vips::VImage ThumbnailPicture(const PictureFile &file, const PictureFacts &header, int32_t width, int32_t height);

// Any picture to 8-bit sRGB, 3 bands or 4 with alpha: its ICC profile applied,
// CMYK, grey, 16-bit and palette pictures converted.
vips::VImage ToSrgb8(const vips::VImage &image);

// Alpha composited over background, premultiplied: a pixel of alpha a shows
// a/255 of its colour.
vips::VImage FlattenOver(const vips::VImage &image, const Rgb &background);

// The EXIF orientation, 1 to 8 (1 when absent).
int Orientation(const vips::VImage &image);

// The whole picture, upright, as 8-bit sRGB with alpha (255 where it has none).
bool DecodeRgba(const PictureFile &file, RgbaImage *image, std::string *error);

// The text of a libvips failure, its lines joined.
std::string DecoderReason(const vips::VError &error);

}  // namespace tool

#endif
