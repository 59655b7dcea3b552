/*
 * Prints a description of each named file and, for source pictures, whether the library would
 * convert it to a still frame or an OSD buffer. RunInfo detects the kind and hands the bytes to
 * the matching Describe function. The verdicts for pictures of moderate size come from real
 * conversions in memory whose results are thrown away; large PNG and JPEG pictures are described
 * from their header alone. Reports go to stdout through Line, while read errors and exceptions go
 * to stderr. One bad file does not stop the rest, but it can make the exit status a failure.
 */
#include "info.h"

#include <cstdio>
#include <exception>
#include <unordered_set>

#include "bmp_image.h"
#include "exit_codes.h"
#include "failure_text.h"
#include "file_io.h"
#include "frame/checked_size.h"
#include "library_calls.h"
#include "osd_source.h"
#include "palette_png.h"
#include "picture_header.h"
#include "preview.h"
#include "still_source.h"
#include "tga_image.h"

namespace tool {

namespace {

constexpr uint8_t kTgaTopRowFirstBit = 0x20;
constexpr uint8_t kTgaRightColumnFirstBit = 0x10;

// The value starts after 15 characters: two spaces, the padded field and one space. Values of
// several lines must indent their later lines by the same amount, as PrintPalette does.
void Line(const char *field, const std::string &value) { std::printf("  %-12s %s\n", field, value.c_str()); }

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string Hex(const Rgba &color) {
    // Room for the hash sign, six digits and the terminating null; alpha is not shown.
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
        // Four entries go on a line: 0 to 3 follow each other, and 4 begins the next line. Entry 0
        // gets no line break, because the heading below already ends with one.
        entries += (i % 4 == 0 ? (i == 0 ? "" : "\n               ") : "  ") + std::to_string(i) + " " + Hex(palette[i]);
        if (withLevels) {
            entries += " level " + std::to_string(BlendLevelForAlpha(palette[i].a));
        }
    }
    Line("palette:", std::to_string(palette.size()) + " entries\n               " + entries);
}

void PrintObstacles(const std::vector<std::string> &obstacles) {
    for (const std::string &obstacle : obstacles) {
        // The empty field is still padded, so the reasons line up under the value of the verdict
        // above them.
        Line("", "- " + obstacle);
    }
}

// Runs the still path with default options as far as the library's answer. width and height serve
// only the wording; the conversion takes its size from the file's contents.
void PrintStillVerdict(const PictureFile &file, int32_t width, int32_t height) {
    std::vector<uint8_t> tga;
    std::string error;
    // A failure here comes before the library is asked, so there is no status to print, only the
    // reason.
    if (!MakeStillSource(file, StillOptions{}, &tga, &error)) {
        Line("still:", "not converted: " + error);
        return;
    }
    std::vector<uint8_t> frame;
    // Only the PAL size is tried; the success text extends its result to 480 lines.
    LibraryResult result = ConvertStill(&tga, kPalFrameSize, false, &frame);
    if (result.status != 0) {
        Line("still:", "status " + std::to_string(result.status) + ": " + result.message);
        TgaFacts facts;
        // The obstacles are looked up in the Targa data handed to the library, not in the user's
        // file, which may be a PNG or JPEG.
        if (ReadTgaFacts(tga, &facts)) {
            PrintObstacles(StillObstacles(facts));
        }
        return;
    }
    std::string how = width == 720 && height == 576 ? "taken as it is"
                                                    : "resized from " + Size(width, height) +
                                                          " by repeating or dropping whole rows and columns";
    Line("still:", "status 0: converts to a 720 x 576 frame (480 lines the same way), " + how);
}

// levels may be null: DescribeBitmap passes no table, while DescribePicture passes levels prepared
// from the picture's transparency.
void PrintOsdVerdict(const std::vector<uint8_t> &bmp, const TransparencyTable *levels) {
    std::vector<uint8_t> osd;
    LibraryResult result = ConvertOsd(bmp, levels, &osd);
    if (result.status != 0) {
        Line("osd:", "status " + std::to_string(result.status) + ": " + result.message);
        // The library's status says that it refused; the bitmap's own header fields then supply
        // the reasons in detail.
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
    // The order of the tests matters: later ones use the products that earlier ones stored. For
    // 720 x 576 at 24 bits, pixels is 414720 and end 1244160 plus the offset; only if the file is
    // that long may the loop below read it.
    if (facts.imageType != 2 || bytesPerPixel < 2 || bytesPerPixel > 4 ||
        !nuv::CheckedMultiply(facts.width, facts.height, INT32_MAX, &pixels) ||
        !nuv::CheckedMultiply(pixels, bytesPerPixel, INT32_MAX, &end) || !nuv::CheckedAdd(end, offset, INT32_MAX, &end) ||
        end > static_cast<int64_t>(bytes.size())) {
        return -1;
    }
    std::unordered_set<uint32_t> colors;
    for (int64_t i = 0; i < pixels; ++i) {
        // Pixels of 24 and 32 bits are keyed by their first three bytes, so two that differ only
        // in the fourth count as one colour. Likewise the 16-bit values 0x801F and 0x001F are both
        // counted as 0x001F.
        const uint8_t *p = bytes.data() + offset + i * bytesPerPixel;
        // 16-bit pixels hold 5 bits per component; the top bit is not colour.
        uint32_t color = bytesPerPixel == 2 ? static_cast<uint32_t>((p[0] | (p[1] << 8)) & 0x7FFF)
                                            : static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        colors.insert(color);
    }
    return static_cast<int64_t>(colors.size());
}

void DescribeTarga(const std::string &path, const std::vector<uint8_t> &bytes) {
    TgaFacts facts;
    ReadTgaFacts(bytes, &facts);
    static const char *const kTypes[] = {"no image", "colour-mapped", "true-colour", "grey-scale"};
    std::string type = facts.imageType <= 3 ? kTypes[facts.imageType]
                                            : (facts.imageType <= 11 ? std::string("run-length ") + kTypes[facts.imageType - 8]
                                                                     : "type " + std::to_string(facts.imageType));
    Line("kind:", std::string("Targa image, ") + type);
    Line("size:", Size(facts.width, facts.height));
    Line("depth:", std::to_string(facts.pixelDepth) + " bits per pixel");
    char descriptor[8];
    std::snprintf(descriptor, sizeof descriptor, "0x%02X", facts.descriptor);
    // The bits that the converter reads; the low four count alpha bits.
    std::string rows = (facts.descriptor & kTgaTopRowFirstBit) != 0 ? "top row first" : "bottom row first";
    std::string columns =
        (facts.descriptor & kTgaRightColumnFirstBit) != 0 ? "right column first" : "left column first";
    Line("orientation:", rows + ", " + columns + " (descriptor " + descriptor + ")");
    int64_t colors = CountTargaColors(bytes, facts);
    // -1 stands for not counted, which differs from a count of 0 for an image without pixels.
    Line("colours:", colors < 0 ? std::string("not counted") : std::to_string(colors));
    Line("palette:", facts.colorMapLength == 0 ? "none" : std::to_string(facts.colorMapLength) + " entries");
    // The still verdict is attempted even when the colours could not be counted.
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
    // A negative height marks a bitmap stored top row first. It is widened before the sign
    // changes, because the lowest 32-bit value has no positive counterpart in 32 bits.
    Line("size:", Size(facts.width, facts.height < 0 ? -static_cast<int64_t>(facts.height) : facts.height));
    Line("depth:", std::to_string(facts.bitCount) + " bits per pixel");
    Line("orientation:", facts.height < 0 ? "top row first" : "bottom row first");
    Line("colours:", std::to_string(facts.palette.size()) + " in the colour table");
    PrintPalette(facts.palette, false);
    // A bitmap is handed to the converter byte for byte, without the preparation that PNG and JPEG
    // pictures get.
    PrintOsdVerdict(bytes, nullptr);
}

// Decodes the picture, describes it, then tries both conversions. A picture that cannot be decoded
// gets a single line, since everything below needs its pixels.
void DescribePicture(const std::string &path, const std::vector<uint8_t> &bytes, FileKind kind) {
    RgbaImage image;
    std::string error;
    PngFacts png;
    if (kind == FileKind::Png) {
        // The facts are read separately because the decoded RGBA image no longer tells the file's
        // bit depth, colour type or palette. The second call is skipped if the first fails, so
        // error holds the text of the one that failed.
        if (!ReadPngFacts(bytes, &png, &error) || !DecodeRgba(PictureFile{path, bytes}, &image, &error)) {
            Line("kind:", "PNG picture that cannot be decoded: " + error);
            return;
        }
        // Indexed by the PNG colour type. Types 1 and 5 do not exist in PNG, so their places are
        // empty and only keep the later names in position.
        static const char *const kTypes[] = {"grey", "", "RGB", "palette", "grey and alpha", "", "RGBA"};
        std::string type = png.colorType >= 0 && png.colorType <= 6 ? kTypes[png.colorType] : "unknown";
        Line("kind:", "PNG picture, " + type + (png.interlaced ? ", interlaced" : ""));
        Line("size:", Size(image.width, image.height));
        Line("depth:", std::to_string(png.bitDepth) + " bits per sample");
    } else {
        if (!DecodeRgba(PictureFile{path, bytes}, &image, &error)) {
            Line("kind:", "JPEG picture that cannot be decoded: " + error);
            return;
        }
        Line("kind:", "JPEG picture");
        Line("size:", Size(image.width, image.height));
        Line("depth:", "8 bits per sample");
    }
    Line("orientation:", "top row first");
    size_t colors = CountColors(image);
    Line("colours:", std::to_string(colors));
    // For a JPEG, png still has its defaults, so this is false and the palette line says none.
    if (png.palette) {
        IndexedImage indexed;
        if (DecodePalettePng(bytes, &indexed, &error)) {
            PrintPalette(indexed.palette, true);
        }
    } else {
        Line("palette:", "none");
    }
    PrintStillVerdict(PictureFile{path, bytes}, image.width, image.height);
    // Size and colour count are checked before any conversion, so that the reasons appear together
    // instead of one at a time.
    std::vector<std::string> obstacles = GeometryObstacles(image.width, image.height);
    if (colors > 16) {
        // Placed first, ahead of the geometry reasons. 17 colours are refused here; 16 pass.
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
    // BuildBitmap4 needs the picture that PrepareOsdPicture fills, so it runs only after that
    // succeeds. Either one leaves its reason in error.
    if (!PrepareOsdPicture(PictureFile{path, bytes}, false, false, &picture, &error) || !BuildBitmap4(picture.image, &bmp, &error)) {
        Line("osd:", "not converted: " + error);
        return;
    }
    TransparencyTable levels{};
    // The converter takes the blend levels apart from the bitmap, so they are copied into its
    // table, one for each of the 16 palette entries.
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
    // The palette begins at byte 20 with four bytes per entry, so entry 15 occupies bytes 80 to
    // 83.
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t *entry = bytes.data() + 20 + 4 * i;
        // An entry of four zero bytes is given level 4. In others the top two bits of the third
        // byte hold the level inverted: 0xC0 gives 3 - 3 = 0 and 0x40 gives 3 - 1 = 2.
        bool clear = entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0;
        // The colour is left black because only the levels of this palette are printed.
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
    // A still frame has no header to ask, so its length decides: any size but PAL's is reported as
    // NTSC.
    bool pal = bytes.size() == static_cast<size_t>(kPalFrameSize);
    Line("kind:", std::string("still frame, ") + (pal ? "PAL" : "NTSC") + ", tiled YCbCr 4:2:0");
    Line("size:", pal ? "720 x 576" : "720 x 480");
    Line("depth:", "12 bits per pixel");
    Line("orientation:", "top line first");
    Line("converted:", "yes; `nuvutils preview` renders it");
}

// A picture of more pixels is described from its header alone: counting its
// colours and converting it would take seconds and gigabytes.
constexpr int64_t kMaxPixelsLookedAt = 4000000;

bool IsPicture(FileKind kind) { return kind == FileKind::Png || kind == FileKind::Jpeg; }

// Exactly 4000000 pixels, such as 2000 x 2000, still get the full description.
bool IsLarge(const PictureHeader &header) { return header.width * header.height > kMaxPixelsLookedAt; }

// Prints the same fields as DescribePicture and says for those that need pixels that they were not
// worked out.
void DescribeLargePicture(FileKind kind, const PictureHeader &header) {
    Line("kind:", FileKindName(kind));
    Line("size:", Size(header.width, header.height));
    Line("depth:", std::to_string(header.bitsPerSample) + " bits per sample, " + std::to_string(header.bands) +
                       (header.bands == 1 ? " channel" : " channels"));
    std::string orientation = "top row first";
    // The size printed above is the header's, so an orientation other than 1 is named beside it.
    // Values of 1 or less add nothing.
    if (header.exifOrientation > 1) {
        orientation += " as stored; EXIF orientation " + std::to_string(header.exifOrientation);
    }
    Line("orientation:", orientation);
    const std::string why = "info reads only the header of a picture above 4 megapixels";
    Line("colours:", "not counted: " + why);
    Line("palette:", "not read");
    Line("still:", "not tried: " + why);
    // The geometry rules need only the size, so an OSD can be ruled out even here. With no
    // obstacle the answer stays open, as the colours are not known.
    std::vector<std::string> obstacles = GeometryObstacles(header.width, header.height);
    if (obstacles.empty()) {
        Line("osd:", "not tried: " + why);
    } else {
        Line("osd:", "not converted:");
        PrintObstacles(obstacles);
    }
}

// A PNG or JPEG file above the size that info decodes is described from its
// header, without reading the file whole; true when it was.
bool DescribedFromHeader(const std::string &file, std::string *error, bool *failed) {
    std::vector<uint8_t> start;
    int64_t length = 0;
    // 16 bytes cover the PNG and JPEG signatures, the only kinds that matter here. length is
    // printed below in place of the size of bytes read.
    if (!ReadFileStart(file, 16, &start, &length, error)) {
        *failed = true;
        return false;
    }
    FileKind kind = DetectFileKind(start);
    PictureHeader header;
    std::string unreadable;
    // The tests go from cheap to costly, and the header is read only for a PNG or JPEG. Its error
    // text is discarded because RunInfo then reads the whole file and reports on it from there.
    if (!IsPicture(kind) || !ReadPictureHeader(file, &header, &unreadable) || !IsLarge(header)) {
        return false;  // the whole file tells more, or why it cannot be read
    }
    std::printf("%s: %lld bytes\n", file.c_str(), static_cast<long long>(length));
    DescribeLargePicture(kind, header);
    return true;
}

}  // namespace

int RunInfo(const std::vector<std::string> &files) {
    // Once set to failed it is not reset by later files. A verdict of not converted leaves it
    // alone; unreadable files, unknown kinds and exceptions change it.
    int status = kExitSuccess;
    for (const std::string &file : files) {
        // The try block lies inside the loop, so running out of memory on one file still lets the
        // next ones be described.
        try {
            std::vector<uint8_t> bytes;
            std::string error;
            bool failed = false;
            // Standard input is left out because it cannot be read from the start a second time;
            // it goes straight to the whole read below.
            if (!IsStandardStream(file) && DescribedFromHeader(file, &error, &failed)) {
                continue;
            }
            // If the first read already failed, the second is skipped and error still holds its
            // text.
            if (failed || !ReadWholeFile(file, &bytes, &error)) {
                std::fprintf(stderr, "nuvutils info: %s\n", error.c_str());
                status = kExitFailed;
                continue;
            }
            std::printf("%s: %zu bytes\n", InputName(file).c_str(), bytes.size());
            FileKind kind = DetectFileKind(bytes);
            PictureHeader header;
            // Catches large pictures from standard input, which skipped the check above. If the
            // header cannot be read, the switch goes on to DescribePicture, which reports why
            // decoding fails.
            if (IsPicture(kind) && ReadPictureHeader(bytes, &header, &error) && IsLarge(header)) {
                DescribeLargePicture(kind, header);
                continue;
            }
            switch (kind) {
            case FileKind::Targa:
                DescribeTarga(file, bytes);
                break;
            case FileKind::Bitmap:
                DescribeBitmap(bytes);
                break;
            case FileKind::Png:
            case FileKind::Jpeg:
                DescribePicture(file, bytes, kind);
                break;
            case FileKind::OsdBuffer:
                DescribeOsdBuffer(bytes);
                break;
            case FileKind::StillFrame:
                DescribeStillFrame(bytes);
                break;
            // The kind line is still printed on stdout, but the exit status tells scripts that the
            // file was not recognised.
            case FileKind::Unknown:
                Line("kind:", "unknown: not a Targa, bitmap, PNG or JPEG picture, still frame or OSD buffer");
                status = kExitFailed;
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
