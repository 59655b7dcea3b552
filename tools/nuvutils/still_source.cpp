/*
 * Decodes a PNG or JPEG and builds a Targa image from its pixels; input of any other kind is
 * copied unchanged, so only those two can fail here.
 */
#include "still_source.h"

#include "tga_image.h"

namespace tool {

bool MakeStillSource(const std::vector<uint8_t> &bytes, std::vector<uint8_t> *tga, std::string *error) {
    FileKind kind = DetectFileKind(bytes);
    if (kind != FileKind::Png && kind != FileKind::Jpeg) {
        // Everything else is the library's to judge.
        *tga = bytes;
        return true;
    }
    RgbaImage image;
    bool decoded = kind == FileKind::Png ? DecodePng(bytes, &image, error) : DecodeJpeg(bytes, &image, error);
    return decoded && BuildTargaImage(image, tga, error);
}

}  // namespace tool
