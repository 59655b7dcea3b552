// What kind of file a byte string is, and decoding of PNG and JPEG pictures
// into plain pixel arrays.
#ifndef NUVUTILS_TOOL_IMAGE_DECODE_H
#define NUVUTILS_TOOL_IMAGE_DECODE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

enum class FileKind { Png, Jpeg, Bitmap, Targa, StillFrame, OsdBuffer, Unknown };

// Decided by signature, then by the layouts of the converted files, then by a
// plausible Targa header.
FileKind DetectFileKind(const std::vector<uint8_t> &bytes);
const char *FileKindName(FileKind kind);

struct Rgba {
    uint8_t r, g, b, a;
};

inline bool operator==(const Rgba &x, const Rgba &y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// Top row first, 4 bytes per pixel: red, green, blue, alpha.
struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// One palette index per pixel, top row first.
struct IndexedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices;
    std::vector<Rgba> palette;
};

// What the PNG header and chunks say, before any pixel is decoded.
struct PngFacts {
    int32_t width = 0;
    int32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool palette = false;
    int paletteEntries = 0;
    bool alpha = false;  // an alpha channel or a transparency chunk
    bool interlaced = false;
};

bool ReadPngFacts(const std::vector<uint8_t> &bytes, PngFacts *facts, std::string *error);

// Any PNG as 8-bit RGBA: 16-bit samples are scaled, grey and palette expanded.
// Samples are taken as stored; no gamma is applied.
bool DecodePng(const std::vector<uint8_t> &bytes, RgbaImage *image, std::string *error);

// A palette PNG with its own palette (alpha from its transparency chunk) and
// its indices unchanged.
bool DecodePalettePng(const std::vector<uint8_t> &bytes, IndexedImage *image, std::string *error);

// A JPEG as 8-bit RGBA with opaque alpha.
bool DecodeJpeg(const std::vector<uint8_t> &bytes, RgbaImage *image, std::string *error);

// The largest side that a decoded picture may have: what a Targa header holds.
constexpr int32_t kMaxDecodedSide = 65535;

}  // namespace tool

#endif
