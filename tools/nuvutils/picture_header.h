// What a PNG or JPEG picture's header says, read without decoding a pixel:
// libvips opens a picture lazily and decodes only what is asked of it later.
#ifndef NUVUTILS_TOOL_PICTURE_HEADER_H
#define NUVUTILS_TOOL_PICTURE_HEADER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct PictureHeader {
    int64_t width = 0;
    int64_t height = 0;
    int bands = 0;           // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
    int bitsPerSample = 0;
    int exifOrientation = 0; // 0 when the picture has none
};

// The header of the picture file at path.
bool ReadPictureHeader(const std::string &path, PictureHeader *header, std::string *error);

// The header of a picture held in memory.
bool ReadPictureHeader(const std::vector<uint8_t> &bytes, PictureHeader *header, std::string *error);

}  // namespace tool

#endif
