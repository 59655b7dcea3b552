#include "formats/picture_route.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <string_view>

#include "formats/file_kind.h"
#include "formats/tga_image.h"

namespace tool {

namespace {

using namespace std::string_view_literals;

constexpr uint32_t kTiffCompression = 259;
constexpr uint32_t kTiffPhotometric = 262;
constexpr uint32_t kTiffYCbCrSubsampling = 530;
constexpr uint32_t kTiffOldJpeg = 6;
constexpr uint32_t kTiffJpeg = 7;
constexpr uint32_t kTiffYCbCr = 6;

bool Has(const std::vector<uint8_t> &bytes, size_t offset, std::string_view signature) {
    return bytes.size() >= offset + signature.size() &&
           std::memcmp(bytes.data() + offset, signature.data(), signature.size()) == 0;
}

uint32_t Little(const std::vector<uint8_t> &bytes, size_t offset, int length) {
    uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i) {
        value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
    }
    return value;
}

uint32_t Big(const std::vector<uint8_t> &bytes, size_t offset) {
    return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
           (uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
}

bool IsHeif(const std::vector<uint8_t> &bytes) {
    if (!Has(bytes, 4, "ftyp"sv)) {
        return false;
    }
    for (std::string_view brand : {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv, "heis"sv, "mif1"sv, "msf1"sv, "avif"sv, "avis"sv}) {
        if (Has(bytes, 8, brand)) {
            return true;
        }
    }
    return false;
}

// XML whose first element, within the first kilobytes, is an SVG document;
// or gzip data, which libvips' SVG loader takes as compressed SVG and nothing
// else the tool reads is.
bool IsSvg(const std::vector<uint8_t> &bytes) {
    if (Has(bytes, 0, "\x1f\x8b"sv)) {
        return true;
    }
    size_t start = Has(bytes, 0, "\xEF\xBB\xBF"sv) ? 3 : 0;
    while (start < bytes.size() && std::strchr(" \t\r\n", bytes[start]) != nullptr && bytes[start] != 0) {
        ++start;
    }
    if (start >= bytes.size() || bytes[start] != '<') {
        return false;
    }
    std::string_view head(reinterpret_cast<const char *>(bytes.data()), std::min<size_t>(bytes.size(), 4096));
    return head.find("<svg") != std::string_view::npos;
}

// An icon or cursor directory, every image inside the file: its images'
// sizes, 0 standing for 256. The
// largest image is the one shown; of two alike, the deeper one (for an icon;
// a cursor keeps its hot spot in that field).
bool ReadIconDirectory(const std::vector<uint8_t> &bytes, bool cursor, PictureRoute *route) {
    size_t count = bytes.size() >= 6 ? Little(bytes, 4, 2) : 0;
    if (count == 0 || bytes.size() < 6 + 16 * count) {
        return false;
    }
    int64_t bestArea = -1;
    uint32_t bestDepth = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t entry = 6 + 16 * i;
        int64_t width = bytes[entry] == 0 ? 256 : bytes[entry];
        int64_t height = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
        uint32_t depth = cursor ? 0 : Little(bytes, entry + 6, 2);
        uint64_t length = Little(bytes, entry + 8, 4);
        uint64_t offset = Little(bytes, entry + 12, 4);
        if (bytes[entry + 3] != 0 || length == 0 || offset < 6 + 16 * count || offset + length > bytes.size()) {
            return false;
        }
        if (width * height > bestArea || (width * height == bestArea && depth > bestDepth)) {
            bestArea = width * height;
            bestDepth = depth;
            route->page = static_cast<int>(i);
            route->width = width;
            route->height = height;
        }
    }
    return true;
}

// The image area of a JPEG 2000 file or codestream: the reference grid less
// the image's offset (a JP2 file's image header box gives it directly).
void ReadJpeg2000Size(const std::vector<uint8_t> &bytes, PictureRoute *route) {
    if (Has(bytes, 0, "\xFF\x4F\xFF\x51"sv) && bytes.size() >= 24) {
        uint32_t width = Big(bytes, 8);
        uint32_t height = Big(bytes, 12);
        uint32_t left = Big(bytes, 16);
        uint32_t top = Big(bytes, 20);
        route->width = width > left ? width - left : 0;
        route->height = height > top ? height - top : 0;
        return;
    }
    static constexpr std::string_view kImageHeader = "ihdr";
    auto found = std::search(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes.size(), 4096)),
                             kImageHeader.begin(), kImageHeader.end());
    size_t at = static_cast<size_t>(found - bytes.begin()) + kImageHeader.size();
    if (at + 8 <= bytes.size()) {
        route->height = Big(bytes, at);
        route->width = Big(bytes, at + 4);
    }
}

// libvips reads neither old-style JPEG TIFFs (compression 6) nor YCbCr ones
// stored subsampled without JPEG compression, which libtiff's RGBA interface
// reads. Told by the first directory's tags; a classic
// TIFF only, BigTIFF being libvips' alone.
bool LibvipsRefusesTiff(const std::vector<uint8_t> &bytes) {
    const bool little = Has(bytes, 0, "II*\0"sv);
    if (!little && !Has(bytes, 0, "MM\0*"sv)) {
        return false;
    }
    auto read = [&](size_t offset, int length) -> uint32_t {
        if (offset + static_cast<size_t>(length) > bytes.size()) {
            return 0;
        }
        if (little) {
            return Little(bytes, offset, length);
        }
        return length == 2 ? (uint32_t{bytes[offset]} << 8) | bytes[offset + 1] : Big(bytes, offset);
    };
    size_t directory = read(4, 4);
    uint32_t count = read(directory, 2);
    uint32_t compression = 1;
    uint32_t photometric = 0;
    uint32_t subsampling = 0x00010001;  // horizontal and vertical, 1 each
    for (uint32_t i = 0; i < count; ++i) {
        size_t entry = directory + 2 + 12 * size_t{i};
        uint32_t tag = read(entry, 2);
        // SHORT values, one or two, sit in the entry itself.
        uint32_t first = read(entry + 8, 2);
        if (tag == kTiffCompression) {
            compression = first;
        } else if (tag == kTiffPhotometric) {
            photometric = first;
        } else if (tag == kTiffYCbCrSubsampling) {
            subsampling = (first << 16) | read(entry + 10, 2);
        }
    }
    return compression == kTiffOldJpeg ||
           (photometric == kTiffYCbCr && compression != kTiffJpeg && subsampling != 0x00010001);
}

PictureRoute Libvips(const char *format) {
    PictureRoute route;
    route.decoder = Decoder::Libvips;
    route.format = format;
    return route;
}

PictureRoute Magick(const char *format, const char *coder) {
    PictureRoute route;
    route.decoder = Decoder::ImageMagick;
    route.format = format;
    route.coder = coder;
    return route;
}

}  // namespace

bool ReadIcon(const std::vector<uint8_t> &bytes, PictureRoute *route) {
    bool cursor = Has(bytes, 0, "\0\0\2\0"sv);
    if (!cursor && !Has(bytes, 0, "\0\0\1\0"sv)) {
        return false;
    }
    *route = Magick(cursor ? "cursor" : "icon", cursor ? "CUR" : "ICO");
    return ReadIconDirectory(bytes, cursor, route);
}

PictureRoute RoutePicture(const std::vector<uint8_t> &bytes) {
    switch (DetectFileKind(bytes)) {
    case FileKind::Png:
        return Libvips("PNG");
    case FileKind::Jpeg:
        return Libvips("JPEG");
    case FileKind::Bitmap: {
        PictureRoute route = Magick("bitmap", "BMP");
        if (bytes.size() >= 26) {
            route.width = static_cast<int32_t>(Little(bytes, 18, 4));
            route.height = static_cast<int32_t>(Little(bytes, 22, 4));
            route.width = route.width < 0 ? -route.width : route.width;
            route.height = route.height < 0 ? -route.height : route.height;
        }
        return route;
    }
    case FileKind::Targa: {
        PictureRoute route = Magick("Targa", "TGA");
        TgaFacts facts;
        if (ReadTgaFacts(bytes, &facts)) {
            route.width = facts.width;
            route.height = facts.height;
        }
        return route;
    }
    case FileKind::StillFrame:
    case FileKind::OsdBuffer:
        return PictureRoute{};
    case FileKind::Unknown:
        break;
    }
    if (Has(bytes, 0, "RIFF"sv) && Has(bytes, 8, "WEBP"sv)) {
        return Libvips("WebP");
    }
    if (Has(bytes, 0, "II*\0"sv) || Has(bytes, 0, "MM\0*"sv) || Has(bytes, 0, "II+\0"sv) || Has(bytes, 0, "MM\0+"sv)) {
        PictureRoute route = Libvips("TIFF");
        route.decoder = LibvipsRefusesTiff(bytes) ? Decoder::LibtiffRgba : Decoder::Libvips;
        return route;
    }
    if (Has(bytes, 0, "GIF87a"sv) || Has(bytes, 0, "GIF89a"sv)) {
        return Libvips("GIF");
    }
    if (IsHeif(bytes)) {
        return Libvips(Has(bytes, 8, "avi"sv) ? "AVIF" : "HEIF");
    }
    if (PictureRoute route; ReadIcon(bytes, &route)) {
        return route;
    }
    if (Has(bytes, 0, "\0\0\0\x0CjP  \r\n\x87\n"sv) || Has(bytes, 0, "\xFF\x4F\xFF\x51"sv)) {
        PictureRoute route = Magick("JPEG 2000", Has(bytes, 0, "\xFF\x4F"sv) ? "J2K" : "JP2");
        ReadJpeg2000Size(bytes, &route);
        return route;
    }
    if (IsSvg(bytes)) {
        return Libvips("SVG");
    }
    return PictureRoute{};
}

bool ReadableFromFile(const PictureRoute &route) {
    return route.decoder == Decoder::Libvips && std::strcmp(route.format, "SVG") != 0;
}

}  // namespace tool
