#include "info/info.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <unordered_set>

#include "cli/exit_codes.h"
#include "decoding/icc_profile.h"
#include "decoding/palette_png.h"
#include "decoding/picture_decoder.h"
#include "formats/bmp_image.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "formats/tga_image.h"
#include "frame/checked_size.h"
#include "io/file_io.h"
#include "library/failure_text.h"
#include "library/library_calls.h"
#include "osd/osd_source.h"
#include "preview/preview.h"
#include "still/still_source.h"

namespace tool {

namespace {

constexpr uint8_t kTgaRightColumnFirstBit = 0x10;

void Line(const char *field, const std::string &value) { std::printf("  %-12s %s\n", field, value.c_str()); }

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string Hex(const Rgba &color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color.r, color.g, color.b);
    return text;
}

void PrintPalette(const std::vector<Rgba> &palette, bool withLevels) {
    if (palette.empty()) {
        Line("palette:", "none");
        return;
    }
    std::string entries;
    for (size_t i = 0; i < palette.size(); ++i) {
        entries += (i % 4 == 0 ? (i == 0 ? "" : "\n               ") : "  ") + std::to_string(i) + " " + Hex(palette[i]);
        if (withLevels) {
            entries += " level " + std::to_string(BlendLevelForAlpha(palette[i].a));
        }
    }
    Line("palette:", std::to_string(palette.size()) + " entries\n               " + entries);
}

void PrintObstacles(const std::vector<std::string> &obstacles) {
    for (const std::string &obstacle : obstacles) {
        Line("", "- " + obstacle);
    }
}

void PrintStillVerdict(const PictureFile &file, int32_t width, int32_t height) {
    std::vector<uint8_t> tga;
    std::string error;
    const StillOptions options;
    if (!MakeStillSource(file, options, PlanStillSource(file, options), &tga, &error)) {
        Line("still:", "not converted: " + error);
        return;
    }
    std::vector<uint8_t> frame;
    LibraryResult result = ConvertStill(&tga, kPalFrameSize, false, &frame);
    if (result.status != 0) {
        Line("still:", StatusText(result));
        TgaFacts facts;
        if (ReadTgaFacts(tga, &facts)) {
            PrintObstacles(StillObstacles(facts));
        }
        return;
    }
    std::string how = "taken as it is";
    if (width != kFrameWidth || height != FrameHeightFor(kPalFrameSize)) {
        StillOptions defaults;
        Placement place = PlacePicture(width, height, FrameHeightFor(kPalFrameSize), defaults.aspect, defaults.fit);
        how = "resized from " + Size(width, height) + " to " + Size(place.scaledWidth, place.scaledHeight) +
              " by libvips' Lanczos kernel (--fit contain --aspect 4:3 --scale lanczos)";
    }
    Line("still:", "status 0: converts to a 720 x 576 frame (480 lines the same way), " + how);
}

void PrintOsdVerdict(const std::vector<uint8_t> &bmp, const TransparencyTable *levels) {
    std::vector<uint8_t> osd;
    LibraryResult result = ConvertOsd(bmp, levels, &osd);
    if (result.status != 0) {
        Line("osd:", StatusText(result));
        BmpFacts facts;
        if (ReadBmpFacts(bmp, &facts)) {
            PrintObstacles(OsdObstacles(facts));
        }
    } else {
        Line("osd:", "status 0: converts to an OSD buffer of " + std::to_string(osd.size()) + " bytes");
    }
}

// Distinct colours of an uncompressed 16-, 24- or 32-bit Targa image, or -1
// when its pixels cannot be counted.
int64_t CountTargaColors(const std::vector<uint8_t> &bytes, const TgaFacts &facts) {
    int64_t bytesPerPixel = facts.pixelDepth / 8;
    int64_t offset = TgaPixelOffset(facts);
    int64_t pixels = 0;
    int64_t end = 0;
    if (facts.imageType != 2 || bytesPerPixel < 2 || bytesPerPixel > 4 ||
        !nuv::CheckedMultiply(facts.width, facts.height, INT32_MAX, &pixels) ||
        !nuv::CheckedMultiply(pixels, bytesPerPixel, INT32_MAX, &end) || !nuv::CheckedAdd(end, offset, INT32_MAX, &end) ||
        end > static_cast<int64_t>(bytes.size())) {
        return -1;
    }
    std::unordered_set<uint32_t> colors;
    for (int64_t i = 0; i < pixels; ++i) {
        const uint8_t *p = bytes.data() + offset + i * bytesPerPixel;
        // 16-bit pixels hold 5 bits per component; the top bit is not colour.
        uint32_t color = bytesPerPixel == 2 ? static_cast<uint32_t>((p[0] | (p[1] << 8)) & 0x7FFF)
                                            : static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        colors.insert(color);
    }
    return static_cast<int64_t>(colors.size());
}

// Types 0 to 3, and 9 to 11 their run-length forms; any other by its number.
std::string TargaTypeName(unsigned type) {
    static const char *const kTypes[] = {"no image", "colour-mapped", "true-colour", "grey-scale"};
    constexpr unsigned kRunLength = 8;
    if (type < std::size(kTypes)) {
        return kTypes[type];
    }
    if (type > kRunLength && type - kRunLength < std::size(kTypes)) {
        return std::string("run-length ") + kTypes[type - kRunLength];
    }
    return "type " + std::to_string(type);
}

void DescribeTarga(const std::string &path, const std::vector<uint8_t> &bytes) {
    TgaFacts facts;
    ReadTgaFacts(bytes, &facts);
    Line("kind:", "Targa image, " + TargaTypeName(facts.imageType));
    Line("size:", Size(facts.width, facts.height));
    Line("depth:", std::to_string(facts.pixelDepth) + " bits per pixel");
    char descriptor[8];
    std::snprintf(descriptor, sizeof descriptor, "0x%02X", facts.descriptor);
    // The bits that the converter reads; the low four count alpha bits.
    std::string rows = (facts.descriptor & kTgaTopLeftOrigin) != 0 ? "top row first" : "bottom row first";
    std::string columns =
        (facts.descriptor & kTgaRightColumnFirstBit) != 0 ? "right column first" : "left column first";
    Line("orientation:", rows + ", " + columns + " (descriptor " + descriptor + ")");
    int64_t colors = CountTargaColors(bytes, facts);
    Line("colours:", colors < 0 ? std::string("not counted") : std::to_string(colors));
    Line("palette:", facts.colorMapLength == 0 ? "none" : std::to_string(facts.colorMapLength) + " entries");
    PrintStillVerdict(PictureFile{path, bytes}, facts.width, facts.height);
}

void DescribeBitmap(const std::vector<uint8_t> &bytes) {
    BmpFacts facts;
    if (!ReadBmpFacts(bytes, &facts)) {
        Line("kind:", "Windows bitmap, cut short inside its headers");
        return;
    }
    Line("kind:", "Windows bitmap, info header of " + std::to_string(facts.infoHeaderSize) + " bytes" +
                      (facts.compression != 0 ? ", compressed" : ""));
    Line("size:", Size(facts.width, facts.height < 0 ? -static_cast<int64_t>(facts.height) : facts.height));
    Line("depth:", std::to_string(facts.bitCount) + " bits per pixel");
    Line("orientation:", facts.height < 0 ? "top row first" : "bottom row first");
    Line("colours:", std::to_string(facts.palette.size()) + " in the colour table");
    PrintPalette(facts.palette, false);
    PrintOsdVerdict(bytes, nullptr);
}

// A picture of more pixels is described from its header alone: counting its
// colours and converting it would take seconds and gigabytes.
constexpr int64_t kMaxPixelsLookedAt = 4000000;

void DescribeHeader(const std::vector<uint8_t> &bytes, FileKind kind, const PictureFacts &facts) {
    std::string kindText = facts.format + " picture";
    int bitsPerSample = facts.bitsPerSample;  // as decoded
    PngFacts png;
    std::string ignored;
    if (kind == FileKind::Png && ReadPngFacts(bytes, &png, &ignored)) {
        bitsPerSample = png.bitDepth;
        static const char *const kTypes[] = {"grey", "", "RGB", "palette", "grey and alpha", "", "RGBA"};
        std::string type = png.colorType >= 0 && png.colorType <= 6 ? kTypes[png.colorType] : "unknown";
        kindText += ", " + type + (png.interlaced ? ", interlaced" : "");
    }
    Line("kind:", kindText);
    bool turned = facts.orientation >= 5;
    Line("size:", turned ? Size(facts.height, facts.width) : Size(facts.width, facts.height));
    Line("depth:", std::to_string(bitsPerSample) + " bits per sample, " + std::to_string(facts.bands) +
                       (facts.bands == 1 ? " channel" : " channels"));
    Line("alpha:", facts.alpha ? "yes, flattened over the background" : "none");
    std::string orientation = "top row first";
    if (facts.orientation > 1) {
        orientation += " as stored; EXIF orientation " + std::to_string(facts.orientation) + ", shown upright as " +
                       Size(facts.width, facts.height);
    }
    Line("orientation:", orientation);
    if (facts.iccProfile.empty()) {
        Line("ICC profile:", "none");
    } else {
        std::string name = IccProfileDescription(facts.iccProfile);
        Line("ICC profile:", (name.empty() ? std::string("unnamed") : "\"" + name + "\"") + ", " +
                                 std::to_string(facts.iccProfile.size()) + " bytes, converted to sRGB");
    }
}

void DescribeLargePicture(const PictureFacts &facts) {
    const std::string why = "info reads only the header of a picture above 4 megapixels";
    Line("colours:", "not counted: " + why);
    Line("palette:", "not read");
    Line("still:", "not tried: " + why);
    std::vector<std::string> obstacles = GeometryObstacles(facts.width, facts.height);
    if (obstacles.empty()) {
        Line("osd:", "not tried: " + why);
    } else {
        Line("osd:", "not converted:");
        PrintObstacles(obstacles);
    }
}

// Any picture that libvips reads: from its header, then, when it is not
// large, from its decoded pixels and the conversions tried on them.
void DescribePicture(const PictureFile &file, FileKind kind, const PictureFacts &facts) {
    DescribeHeader(file.bytes, kind, facts);
    if (int64_t{facts.width} * facts.height > kMaxPixelsLookedAt) {
        DescribeLargePicture(facts);
        return;
    }
    RgbaImage image;
    std::string error;
    if (!DecodeRgba(file, &image, &error)) {
        Line("pixels:", "cannot be decoded: " + error);
        return;
    }
    size_t colors = CountColors(image);
    Line("colours:", std::to_string(colors));
    PngFacts png;
    IndexedImage indexed;
    if (kind == FileKind::Png && ReadPngFacts(file.bytes, &png, &error) && png.palette &&
        DecodePalettePng(file.bytes, &indexed, &error)) {
        PrintPalette(indexed.palette, true);
    } else {
        Line("palette:", "none");
    }
    PrintStillVerdict(file, image.width, image.height);
    std::vector<std::string> obstacles = GeometryObstacles(image.width, image.height);
    if (colors > 16) {
        obstacles.insert(obstacles.begin(),
                         std::to_string(colors) + " colours; an OSD has at most 16 (--quantize reduces them)");
    }
    if (!obstacles.empty()) {
        Line("osd:", "not converted:");
        PrintObstacles(obstacles);
        return;
    }
    OsdPicture picture;
    std::vector<uint8_t> bmp;
    if (!PrepareOsdPicture(file, false, false, &picture, &error) || !BuildBitmap4(picture.image, &bmp, &error)) {
        Line("osd:", "not converted: " + error);
        return;
    }
    TransparencyTable levels{};
    for (size_t i = 0; i < 16; ++i) {
        levels.levels[i] = picture.levels[i];
    }
    PrintOsdVerdict(bmp, &levels);
}

void DescribeOsdBuffer(const std::vector<uint8_t> &bytes) {
    OsdBufferFacts facts;
    ReadOsdBufferFacts(bytes, &facts);
    RgbaImage image = RenderOsdBuffer(bytes);
    Line("kind:", "OSD buffer, two fields of " + std::to_string(facts.fieldSize) + " bytes");
    Line("size:", Size(facts.width, facts.height) + " (fields of " + Size(facts.width / 2, facts.height / 2) + ")");
    Line("depth:", "4 bits per pixel");
    Line("orientation:", "top row first, even rows in field 1");
    Line("colours:", std::to_string(CountColors(image)) + " used");
    std::vector<Rgba> palette;
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t *entry = bytes.data() + 20 + 4 * i;
        bool clear = entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0;
        palette.push_back(Rgba{0, 0, 0, clear ? AlphaForBlendLevel(4) : AlphaForBlendLevel(3 - (entry[2] >> 6))});
    }
    std::string levels;
    for (size_t i = 0; i < palette.size(); ++i) {
        levels += (i == 0 ? "" : ",") + std::to_string(BlendLevelForAlpha(palette[i].a));
    }
    Line("palette:", "16 entries, blend levels " + levels);
    Line("converted:", "yes; `nuvutils preview` renders it");
}

void DescribeStillFrame(const std::vector<uint8_t> &bytes) {
    bool pal = bytes.size() == static_cast<size_t>(kPalFrameSize);
    Line("kind:", std::string("still frame, ") + (pal ? "PAL" : "NTSC") + ", tiled YCbCr 4:2:0");
    Line("size:", pal ? "720 x 576" : "720 x 480");
    Line("depth:", "12 bits per pixel");
    Line("orientation:", "top line first");
    Line("converted:", "yes; `nuvutils preview` renders it");
}

// Kinds that libvips reads and info describes from libvips' header.
bool ReadByLibvips(FileKind kind) {
    return kind == FileKind::Png || kind == FileKind::Jpeg || kind == FileKind::Unknown;
}

}  // namespace

int RunInfo(const std::vector<std::string> &files) {
    int status = kExitSuccess;
    for (const std::string &file : files) {
        try {
            // A big file is read only as far as its kind needs; libvips reads
            // a picture's header from the file itself.
            std::vector<uint8_t> bytes;
            bool headOnly = false;
            std::string error;
            if (!ReadPictureFile(file, &bytes, &headOnly, &error)) {
                std::fprintf(stderr, "nuvutils info: %s\n", error.c_str());
                status = kExitFailed;
                continue;
            }
            FileKind kind = DetectFileKind(bytes);
            int64_t length = static_cast<int64_t>(bytes.size());
            if (headOnly) {
                std::error_code failure;
                length = static_cast<int64_t>(std::filesystem::file_size(file, failure));
                if (!ReadByLibvips(kind) && !ReadWholeFile(file, &bytes, &error)) {
                    std::fprintf(stderr, "nuvutils info: %s\n", error.c_str());
                    status = kExitFailed;
                    continue;
                }
                headOnly = ReadByLibvips(kind);
            }
            std::printf("%s: %lld bytes\n", InputName(file).c_str(), static_cast<long long>(length));
            PictureFile picture{file, bytes, headOnly};
            PictureFacts facts;
            switch (kind) {
            case FileKind::Targa:
                DescribeTarga(file, bytes);
                break;
            case FileKind::Bitmap:
                DescribeBitmap(bytes);
                break;
            case FileKind::OsdBuffer:
                DescribeOsdBuffer(bytes);
                break;
            case FileKind::StillFrame:
                DescribeStillFrame(bytes);
                break;
            case FileKind::Png:
            case FileKind::Jpeg:
                if (!ReadPictureFacts(picture, &facts, &error)) {
                    Line("kind:", std::string(FileKindName(kind)) + " that cannot be decoded: " + error);
                    break;
                }
                DescribePicture(picture, kind, facts);
                break;
            case FileKind::Unknown:
                if (!ReadPictureFacts(picture, &facts, &error)) {
                    Line("kind:", "unknown: not a picture that the tool reads (PNG, JPEG, WebP, TIFF, GIF, HEIF, "
                                  "AVIF, bitmap, Targa), a still frame or an OSD buffer");
                    status = kExitFailed;
                    break;
                }
                DescribePicture(picture, kind, facts);
                break;
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "nuvutils info: %s: out of memory or internal failure: %s\n", file.c_str(), e.what());
            status = kExitFailed;
        }
    }
    return status;
}

}  // namespace tool
