// Which decoder reads a picture, chosen by the file's first bytes alone:
// libvips' own loader for the formats it reads well (PNG, JPEG, WebP, TIFF,
// GIF, HEIF/AVIF, SVG, PPM/PGM/PBM), ImageMagick with the coder of the file's
// own kind for those libvips lacks (bitmaps, Targa images, icons and
// cursors, JPEG 2000, PAM),
// libtiff's RGBA interface for the TIFFs that libvips refuses (old-style
// JPEG, YCbCr stored subsampled),
// and nothing for any other file: a name or an extension never decides.
#ifndef NUVUTILS_TOOL_PICTURE_ROUTE_H
#define NUVUTILS_TOOL_PICTURE_ROUTE_H

#include <cstdint>
#include <vector>

namespace tool {

enum class Decoder { Libvips, ImageMagick, LibtiffRgba, None };

struct PictureRoute {
    Decoder decoder = Decoder::None;
    const char *format = "";  // "PNG", "JPEG", ..., "bitmap", "Targa", "icon", "cursor", "JPEG 2000", "PAM"
    const char *loader = "";  // libvips' loader for the kind, which reads a source
    const char *coder = "";   // ImageMagick's coder for the kind
    int page = 0;             // of an icon or cursor: its largest image
    // The size the header declares, where the tool reads it itself; 0 when
    // the decoder's own header reading tells it.
    int64_t width = 0;
    int64_t height = 0;
    // Why a picture of the kind is refused before any decoder sees it (its
    // header's structure is broken); empty when it is not.
    const char *refusal = "";
};

PictureRoute RoutePicture(const std::vector<uint8_t> &bytes);

// An icon or cursor whose directory's images all lie inside the file; its
// first bytes would also pass for a Targa header.
bool ReadIcon(const std::vector<uint8_t> &bytes, PictureRoute *route);

// Whether libvips may read the picture from its file: an SVG is read from
// memory alone, so that it cannot reach the files beside it, and ImageMagick
// gets only the bytes already read.
bool ReadableFromFile(const PictureRoute &route);

}  // namespace tool

#endif
