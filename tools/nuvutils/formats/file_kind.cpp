#include "formats/file_kind.h"

#include <cstring>

#include "formats/converted_files.h"
#include "formats/picture_route.h"
#include "formats/targa_check.h"
#include "formats/tga_image.h"

namespace tool {

namespace {

bool StartsWith(const std::vector<uint8_t> &bytes, const uint8_t *signature, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

}  // namespace

FileKind DetectFileKind(const std::vector<uint8_t> &bytes) {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    static const uint8_t kBitmap[] = {'B', 'M'};
    if (StartsWith(bytes, kPng, sizeof kPng)) {
        return FileKind::Png;
    }
    if (StartsWith(bytes, kJpeg, sizeof kJpeg)) {
        return FileKind::Jpeg;
    }
    if (StartsWith(bytes, kBitmap, sizeof kBitmap)) {
        return FileKind::Bitmap;
    }
    if (PictureRoute icon; ReadIcon(bytes, &icon)) {
        return FileKind::Unknown;
    }
    if (HasTargaHeader(bytes)) {
        return FileKind::Targa;
    }
    switch (IdentifyConverted(bytes)) {
    case ConvertedKind::OsdBuffer:
        return FileKind::OsdBuffer;
    case ConvertedKind::StillFrame:
        return FileKind::StillFrame;
    case ConvertedKind::None:
        break;
    }
    TgaFacts tga;
    if (ReadTgaFacts(bytes, &tga) && tga.colorMapType <= 1 &&
        (tga.imageType == 1 || tga.imageType == 2 || tga.imageType == 3 || tga.imageType == 9 ||
         tga.imageType == 10 || tga.imageType == 11)) {
        return FileKind::Targa;
    }
    return FileKind::Unknown;
}

const char *FileKindName(FileKind kind) {
    switch (kind) {
    case FileKind::Png:
        return "PNG picture";
    case FileKind::Jpeg:
        return "JPEG picture";
    case FileKind::Bitmap:
        return "Windows bitmap";
    case FileKind::Targa:
        return "Targa image";
    case FileKind::StillFrame:
        return "still frame";
    case FileKind::OsdBuffer:
        return "OSD buffer";
    case FileKind::Unknown:
        break;
    }
    return "unknown";
}

}  // namespace tool
