#include "formats/picture_route.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <string_view>

#include "format/bitmap_header.h"
#include "format/little_endian.h"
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

// A 2- or 4-byte little-endian field.
uint32_t Little(const std::vector<uint8_t> &bytes, size_t offset, int length) {
    return length == 2 ? nuvformat::LoadLe16(bytes.data() + offset) : nuvformat::LoadLe32(bytes.data() + offset);
}

uint32_t Big(const std::vector<uint8_t> &bytes, size_t offset) {
    return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) | (uint32_t{bytes[offset + 2]} << 8) |
           bytes[offset + 3];
}

// An ISO base media file whose first box is a whole file-type box (its
// length that of a brand list, within the file) with a HEIF or AVIF major
// brand.
bool IsHeif(const std::vector<uint8_t> &bytes) {
    constexpr uint32_t kLeastFileTypeBox = 16;
    if (!Has(bytes, 4, "ftyp"sv)) {
        return false;
    }
    const uint32_t length = Big(bytes, 0);
    if (length < kLeastFileTypeBox || length % 4 != 0 || length > bytes.size()) {
        return false;
    }
    for (std::string_view brand :
         {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv, "heis"sv, "mif1"sv, "msf1"sv, "avif"sv, "avis"sv}) {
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

// The image area a JPEG 2000 codestream's SIZ marker segment declares, at
// offset: the reference grid less the image's offset. False when the
// codestream does not start there.
bool ReadCodestreamSize(const std::vector<uint8_t> &bytes, size_t offset, int64_t *width, int64_t *height) {
    if (!Has(bytes, offset, "\xFF\x4F\xFF\x51"sv) || bytes.size() < offset + 24) {
        return false;
    }
    const uint32_t gridWidth = Big(bytes, offset + 8);
    const uint32_t gridHeight = Big(bytes, offset + 12);
    const uint32_t left = Big(bytes, offset + 16);
    const uint32_t top = Big(bytes, offset + 20);
    *width = gridWidth > left ? gridWidth - left : 0;
    *height = gridHeight > top ? gridHeight - top : 0;
    return true;
}

// One box of a JP2 file: its type and where its content lies. A length of
// 1 is followed by a 64-bit length, 0 runs to the end of the file.
struct Jp2Box {
    std::string_view type;
    size_t content = 0;
    size_t end = 0;
};

bool ReadJp2Box(const std::vector<uint8_t> &bytes, size_t at, size_t limit, Jp2Box *box) {
    if (at + 8 > limit) {
        return false;
    }
    uint64_t length = Big(bytes, at);
    box->type = std::string_view(reinterpret_cast<const char *>(bytes.data()) + at + 4, 4);
    box->content = at + 8;
    if (length == 1) {
        if (at + 16 > limit) {
            return false;
        }
        length = (uint64_t{Big(bytes, at + 8)} << 32) | Big(bytes, at + 12);
        box->content = at + 16;
    } else if (length == 0) {
        length = limit - at;
    }
    if (length < box->content - at) {
        return false;
    }
    // A box may run past the bytes at hand, which end it then.
    box->end = length > limit - at ? limit : at + static_cast<size_t>(length);
    return true;
}

// The size of a JPEG 2000 file from its structure: a codestream's SIZ
// marker, or a JP2 file's header box (jp2h), whose first box is the image
// header (ihdr); and where the contiguous codestream box (jp2c) lies within
// the bytes, its SIZ too. The decoder allocates for the codestream, so of
// two sizes that disagree the larger counts. A file whose size cannot be
// read so is refused.
void ReadJpeg2000Size(const std::vector<uint8_t> &bytes, PictureRoute *route) {
    if (ReadCodestreamSize(bytes, 0, &route->width, &route->height)) {
        return;
    }
    constexpr size_t kSignatureBox = 12;
    bool header = false;
    Jp2Box box;
    for (size_t at = kSignatureBox; ReadJp2Box(bytes, at, bytes.size(), &box); at = box.end) {
        if (box.type == "jp2h"sv && !header) {
            Jp2Box first;
            constexpr size_t kImageHeader = 14;
            if (!ReadJp2Box(bytes, box.content, box.end, &first) || first.type != "ihdr"sv ||
                first.end - first.content < kImageHeader) {
                break;
            }
            route->height = Big(bytes, first.content);
            route->width = Big(bytes, first.content + 4);
            header = true;
        } else if (box.type == "jp2c"sv) {
            int64_t width = 0;
            int64_t height = 0;
            if (ReadCodestreamSize(bytes, box.content, &width, &height)) {
                route->width = std::max(route->width, width);
                route->height = std::max(route->height, height);
            }
            break;
        }
    }
    if (!header) {
        route->refusal = "the JPEG 2000 file has no image header box where its structure puts one";
    }
}

// A netpbm picture's kind from its magic number: P1 to P6 (PBM, PGM, PPM,
// plain or raw), P7 (PAM); "" for none. A floating-point map (PF, Pf) holds
// values of no stated range and is not among them.
const char *NetpbmKind(const std::vector<uint8_t> &bytes) {
    if (bytes.size() < 3 || bytes[0] != 'P' || std::strchr(" \t\r\n", bytes[2]) == nullptr || bytes[2] == 0) {
        return "";
    }
    switch (bytes[1]) {
    case '1':
    case '4':
        return "PBM";
    case '2':
    case '5':
        return "PGM";
    case '3':
    case '6':
        return "PPM";
    case '7':
        return "PAM";
    default:
        return "";
    }
}

// A PAM header's WIDTH and HEIGHT, read token by token up to ENDHDR.
void ReadPamSize(const std::vector<uint8_t> &bytes, PictureRoute *route) {
    std::string_view header(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    size_t at = 2;
    auto token = [&] {
        for (;;) {
            at = header.find_first_not_of(" \t\r\n", at);
            if (at == std::string_view::npos) {
                return std::string_view();
            }
            if (header[at] != '#') {
                break;
            }
            at = header.find('\n', at);
        }
        size_t end = std::min(header.find_first_of(" \t\r\n", at), header.size());
        std::string_view word = header.substr(at, end - at);
        at = end;
        return word;
    };
    auto number = [&](int64_t *value) {
        std::string_view digits = token();
        *value = 0;
        for (char digit : digits) {
            if (digit < '0' || digit > '9' || *value > INT32_MAX) {
                *value = 0;
                return;
            }
            *value = *value * 10 + (digit - '0');
        }
    };
    for (std::string_view word = token(); !word.empty() && word != "ENDHDR"sv; word = token()) {
        if (word == "WIDTH"sv) {
            number(&route->width);
        } else if (word == "HEIGHT"sv) {
            number(&route->height);
        }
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

PictureRoute Libvips(const char *format, const char *loader) {
    PictureRoute route;
    route.decoder = Decoder::Libvips;
    route.format = format;
    route.loader = loader;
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
        return Libvips("PNG", "pngload_source");
    case FileKind::Jpeg:
        return Libvips("JPEG", "jpegload_source");
    case FileKind::Bitmap: {
        // The size from the info header, of 16 bits in the old 12-byte form;
        // a negative height (or width) counts by its magnitude.
        PictureRoute route = Magick("bitmap", "BMP");
        nuvformat::BitmapHeader header;
        if (nuvformat::ReadBitmapHeaderAsStored(bytes.data(), static_cast<int64_t>(bytes.size()), &header)) {
            // 0, unreadable, for -2^31, whose magnitude no side holds.
            const auto magnitude = [](int32_t side) { return side == INT32_MIN ? 0 : side < 0 ? -side : side; };
            route.width = magnitude(header.width);
            route.height = magnitude(header.height);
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
        return Libvips("WebP", "webpload_source");
    }
    if (Has(bytes, 0, "II*\0"sv) || Has(bytes, 0, "MM\0*"sv) || Has(bytes, 0, "II+\0"sv) || Has(bytes, 0, "MM\0+"sv)) {
        PictureRoute route = Libvips("TIFF", "tiffload_source");
        route.decoder = LibvipsRefusesTiff(bytes) ? Decoder::LibtiffRgba : Decoder::Libvips;
        return route;
    }
    if (Has(bytes, 0, "GIF87a"sv) || Has(bytes, 0, "GIF89a"sv)) {
        return Libvips("GIF", "gifload_source");
    }
    if (IsHeif(bytes)) {
        return Libvips(Has(bytes, 8, "avi"sv) ? "AVIF" : "HEIF", "heifload_source");
    }
    if (PictureRoute route; ReadIcon(bytes, &route)) {
        return route;
    }
    if (Has(bytes, 0, "\0\0\0\x0CjP  \r\n\x87\n"sv) || Has(bytes, 0, "\xFF\x4F\xFF\x51"sv)) {
        PictureRoute route = Magick("JPEG 2000", Has(bytes, 0, "\xFF\x4F"sv) ? "J2K" : "JP2");
        ReadJpeg2000Size(bytes, &route);
        return route;
    }
    if (const char *netpbm = NetpbmKind(bytes); std::strcmp(netpbm, "PAM") == 0) {
        PictureRoute route = Magick("PAM", "PAM");
        ReadPamSize(bytes, &route);
        return route;
    } else if (*netpbm != '\0') {
        return Libvips(netpbm, "ppmload_source");
    }
    if (IsSvg(bytes)) {
        return Libvips("SVG", "svgload_source");
    }
    return PictureRoute{};
}

bool ReadableFromFile(const PictureRoute &route) {
    return route.decoder == Decoder::Libvips && std::strcmp(route.format, "SVG") != 0;
}

}  // namespace tool
