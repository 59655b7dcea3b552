/*
 * Builds the text that info prints for one file. DescribeFile takes the kind from the file's bytes
 * and hands over to the describing function for that kind, and they all append to the one string
 * through Line, so the order of the calls is the order of the printed lines. For pictures the
 * verdicts come from real conversions run in memory, whose output is dropped once its status and
 * size are known. A large picture is the exception: its verdicts are worked out from the header's
 * size alone. A colour count of -1 means "not counted" wherever it is passed on.
 */
#include "info/file_description.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_set>

#include "decoding/icc_profile.h"
#include "decoding/palette_png.h"
#include "decoding/picture_decoder.h"
#include "formats/bmp_image.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "formats/library_rules.h"
#include "formats/tga_image.h"
#include "format/checked_size.h"
#include "format/little_endian.h"
#include "format/osd_buffer.h"
#include "format/tga_header.h"
#include "io/file_io.h"
#include "library/failure_text.h"
#include "library/library_calls.h"
#include "osd/osd_source.h"
#include "preview/preview.h"
#include "still/still_source.h"

namespace tool {

namespace {

// One line of the description: the field's name in a column of its own.
void Line(std::string *out, const char *field, const std::string &value) {
    // The name is padded to 12 characters, the length of "orientation:" and "ICC profile:". With
    // two spaces before it and one after, values start at column 15. The max keeps a longer name
    // from being cut off by resize.
    std::string name = field;
    name.resize(std::max(name.size(), size_t{12}), ' ');
    *out += "  " + name + " " + value + "\n";
}

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// Alpha is left out; callers that care for it print a blend level beside the colour. The buffer
// holds exactly the # sign, six digits and the closing zero.
std::string Hex(const Rgba &color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color.r, color.g, color.b);
    return text;
}

void PrintPalette(std::string *out, const std::vector<Rgba> &palette, bool withLevels) {
    if (palette.empty()) {
        Line(out, "palette:", "none");
        return;
    }
    std::string entries;
    // Four entries go on a row. Entry 0 gets no separator because the heading below already ends
    // in a line break and the indent; entries 4, 8 and so on start a new row, and the others
    // follow after two spaces. The indent of 15 spaces matches the column where Line puts its
    // values.
    for (size_t i = 0; i < palette.size(); ++i) {
        entries +=
            (i % 4 == 0 ? (i == 0 ? "" : "\n               ") : "  ") + std::to_string(i) + " " + Hex(palette[i]);
        if (withLevels) {
            entries += " level " + std::to_string(BlendLevelForAlpha(palette[i].a));
        }
    }
    Line(out, "palette:", std::to_string(palette.size()) + " entries\n               " + entries);
}

void PrintObstacles(std::string *out, const std::vector<std::string> &obstacles) {
    for (const std::string &obstacle : obstacles) {
        // The empty field name is padded like any other, so the dashes stand under the values of
        // the lines above.
        Line(out, "", "- " + obstacle);
    }
}

std::string Joined(const std::vector<std::string> &phrases) {
    std::string joined;
    for (const std::string &phrase : phrases) {
        joined += (joined.empty() ? "" : ", ") + phrase;
    }
    return joined;
}

// How a picture of this upright size goes into a frame with the default options.
std::string StillHow(int32_t width, int32_t height) {
    // Both sides must match for the picture to skip resampling: 720 x 576 does, while 720 x 480 is
    // resized.
    if (width == kFrameWidth && height == FrameHeightFor(kPalFrameSize)) {
        return "of the frame's size, not resampled";
    }
    // The aspect and fit come from the defaults, but the options named in the text below are
    // written out by hand, so a change to the defaults of StillOptions has to be repeated there.
    const StillOptions defaults;
    Placement place = PlacePicture(width, height, FrameHeightFor(kPalFrameSize), defaults.aspect, defaults.fit);
    return "resized from " + Size(width, height) + " to " + Size(place.scaledWidth, place.scaledHeight) +
           " by libvips' Lanczos kernel (--fit contain --aspect 4:3 --scale lanczos)";
}

// The still conversion made as `still` makes it with its default options.
void PrintStillVerdict(std::string *out, const PictureFile &file, int32_t width, int32_t height) {
    std::vector<uint8_t> tga;
    std::string error;
    const StillOptions options;
    // The plan is made once and then shared by the thread count, the memory estimate and the
    // making of the source, so that all three speak of the same way of decoding.
    const StillPlan plan = PlanStillSource(file, options);
    // hardware_concurrency may return 0 when the number is not known; the max turns that into one
    // thread.
    const int threads =
        StillDecoderThreads(file, plan, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    SetPictureThreads(threads);
    // The estimate uses the thread count just set. A refusal fills error, and the || below then
    // skips MakeStillSource, so a picture over the limits is reported without being decoded for
    // this verdict.
    error = StillMemoryRefusal(plan, EstimateStillMemory(file, plan, threads), file.settings.limits);
    if (!error.empty() || !MakeStillSource(file, options, plan, &tga, &error)) {
        Line(out, "still:", "not converted: " + error);
        return;
    }
    std::vector<uint8_t> frame;
    // The PAL size is the one tried. The frame itself is not looked at afterwards; the status
    // decides the verdict.
    LibraryResult result = ConvertStill(&tga, kPalFrameSize, false, &frame);
    if (result.status != 0) {
        Line(out, "still:", StatusText(result));
        return;
    }
    std::string how = plan.unchanged ? "the Targa image taken by the library as it is"
                                     : "decoded and handed over as a 24-bit Targa image, " + StillHow(width, height);
    TgaFacts facts;
    // Reasons are given just for a Targa file that had to be decoded, since that is the kind the
    // library could have taken unchanged. A PNG or a bitmap gets the plain sentence.
    if (!plan.unchanged && DetectFileKind(file.bytes) == FileKind::Targa && ReadTgaFacts(file.bytes, &facts)) {
        std::vector<std::string> reasons = TargaNotTakenAsItIs(file.bytes, facts);
        if (!reasons.empty()) {
            how += "; not as it is: " + Joined(reasons);
        }
    }
    Line(out, "still:", "status 0: converts to a 720 x 576 frame (and to a 720 x 480 one alike), " + how);
}

// The OSD conversion made as `osd` makes it with its default options.
void PrintOsdVerdict(std::string *out, const PictureFile &file) {
    OsdSource source;
    std::string error;
    // A failure here comes before the library is called, so the line carries the tool's own error
    // text; a refusal by the library further down is worded from its status instead.
    if (!MakeOsdSource(file, OsdOptions{}, &source, &error)) {
        Line(out, "osd:", "not converted: " + error);
        return;
    }
    std::vector<uint8_t> osd;
    // A null pointer tells the call that the source brings no blend levels of its own.
    LibraryResult result = ConvertOsd(source.bitmap, source.haveLevels ? &source.levels : nullptr, &osd);
    if (result.status != 0) {
        Line(out, "osd:", StatusText(result));
        BmpFacts facts;
        // The size is read back from the bitmap that was handed over, not from the file, because
        // making the source may have changed it, for example by fitting a larger picture into the
        // frame.
        if (ReadBmpFacts(source.bitmap, &facts)) {
            PrintObstacles(out, OsdGeometryObstacles(facts.width, facts.height));
        }
        return;
    }
    std::string how = source.asItIs ? "the bitmap taken by the library as it is"
                                    : "handed over as a 4-bit bitmap with a 40-byte header (" + source.origin + ")";
    if (!source.whyNotAsItIs.empty()) {
        how += "; not as it is: " + Joined(source.whyNotAsItIs);
    }
    Line(out, "osd:", "status 0: converts to an OSD buffer of " + std::to_string(osd.size()) + " bytes, " + how);
}

// The OSD verdict, with every obstacle of an overlay's size listed at once
// (colours, when counted, and geometry); a larger picture is fitted first.
void PrintOsdPart(std::string *out, const PictureFile &file, int64_t width, int64_t height, int64_t colors) {
    std::vector<std::string> obstacles;
    // A picture too large for an overlay leaves the list empty on purpose: its own size says
    // nothing about the fitted one, so it goes straight to the trial conversion.
    if (FitsOverlay(width, height, FrameHeightFor(kPalFrameSize))) {
        obstacles = OsdGeometryObstacles(width, height);
        // A count of -1 never passes this test, so uncounted colours are left for the conversion
        // to judge. With 17 colours the entry is added, and put first, ahead of the geometry; with
        // 16 it is not.
        if (colors > 16) {
            obstacles.insert(obstacles.begin(), std::to_string(colors) +
                                                    " colours; an OSD has at most 16 (add --quantize to reduce them)");
        }
    }
    if (!obstacles.empty()) {
        Line(out, "osd:", "not converted:");
        PrintObstacles(out, obstacles);
        return;
    }
    PrintOsdVerdict(out, file);
}

// Distinct colours of an uncompressed 16-, 24- or 32-bit Targa image, or -1
// when its pixels cannot be counted.
int64_t CountTargaColors(const std::vector<uint8_t> &bytes, const TgaFacts &facts) {
    int64_t bytesPerPixel = nuvformat::TgaBytesPerPixel(facts);
    int64_t offset = TgaPixelOffset(facts);
    int64_t pixels = 0;
    int64_t end = 0;
    // The order matters: each check uses the result of the one before. For 720 x 576 at 3 bytes,
    // pixels becomes 414720, end becomes 1244160, and then the offset is added to give the end of
    // the pixel data. Each step is held to INT32_MAX, so a forged or damaged size cannot overflow,
    // and the comparison with the file's length keeps the loop below inside the buffer.
    if (facts.imageType != nuvformat::kTgaTrueColour || bytesPerPixel < 2 ||
        bytesPerPixel > nuvformat::kMaxBytesPerPixel ||
        !nuvformat::CheckedMultiply(facts.width, facts.height, INT32_MAX, &pixels) ||
        !nuvformat::CheckedMultiply(pixels, bytesPerPixel, INT32_MAX, &end) ||
        !nuvformat::CheckedAdd(end, offset, INT32_MAX, &end) || end > static_cast<int64_t>(bytes.size())) {
        return -1;
    }
    // The key holds the colour bytes alone. Two 32-bit pixels that differ just in their fourth
    // byte count as one colour, as do the 16-bit values 0x8001 and 0x0001.
    std::unordered_set<uint32_t> colors;
    for (int64_t i = 0; i < pixels; ++i) {
        const uint8_t *p = bytes.data() + offset + i * bytesPerPixel;
        // 16-bit pixels hold 5 bits per component; the top bit is not colour.
        uint32_t color = bytesPerPixel == 2 ? static_cast<uint32_t>(nuvformat::LoadLe16(p) & 0x7FFF)
                                            : static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        colors.insert(color);
    }
    return static_cast<int64_t>(colors.size());
}

void DescribeTarga(std::string *out, const std::string &path, const std::vector<uint8_t> &bytes,
                   const DecodeSettings &settings) {
    TgaFacts facts;
    ReadTgaFacts(bytes, &facts);
    Line(out, "kind:", "Targa image, " + TargaTypeName(facts.imageType));
    Line(out, "size:", Size(facts.width, facts.height));
    Line(out, "depth:", std::to_string(facts.pixelDepth) + " bits per pixel");
    char descriptor[8];
    std::snprintf(descriptor, sizeof descriptor, "0x%02X", facts.descriptor);
    // The bits that the converter reads; the low four count alpha bits.
    std::string rows = !nuvformat::TgaBottomUp(facts) ? "top row first" : "bottom row first";
    std::string columns = nuvformat::TgaRightToLeft(facts) ? "right column first" : "left column first";
    Line(out, "orientation:", rows + ", " + columns + " (descriptor " + descriptor + ")");
    // Pixels the library would not read as meant are counted only by the decoder.
    std::vector<std::string> reasons = TargaNotTakenAsItIs(bytes, facts);
    // An image with reasons against it gets -1, which prints as "not counted" and also reaches
    // PrintOsdPart, where it switches off the early colour check.
    int64_t colors = reasons.empty() ? CountTargaColors(bytes, facts) : -1;
    Line(out, "colours:", colors < 0 ? std::string("not counted") : std::to_string(colors));
    Line(out, "palette:", facts.colorMapLength == 0 ? "none" : std::to_string(facts.colorMapLength) + " entries");
    Line(out, "as it is:",
         reasons.empty() ? "yes, the still conversion reads it as it is meant"
                         : "no: " + Joined(reasons) + "; decoded and handed over as a 24-bit Targa image");
    PrintStillVerdict(out, PictureFile{path, bytes, settings}, facts.width, facts.height);
    PrintOsdPart(out, PictureFile{path, bytes, settings}, facts.width, facts.height, colors);
}

void DescribeBitmap(std::string *out, const std::string &path, const std::vector<uint8_t> &bytes,
                    const DecodeSettings &settings) {
    BmpFacts facts;
    // Without complete headers there is no size or depth to report, so the description ends after
    // this one line and no conversion is tried.
    if (!ReadBmpFacts(bytes, &facts)) {
        Line(out, "kind:", "Windows bitmap, cut short inside its headers");
        return;
    }
    Line(out, "kind:",
         "Windows bitmap, info header of " + std::to_string(facts.infoHeaderSize) + " bytes" +
             (facts.compression != 0 ? ", compressed" : ""));
    // A negative height marks a bitmap stored from the top row down. It is widened to 64 bits
    // before its sign is changed, because the lowest 32-bit value has no positive counterpart in
    // 32 bits.
    Line(out, "size:", Size(facts.width, facts.height < 0 ? -static_cast<int64_t>(facts.height) : facts.height));
    Line(out, "depth:", std::to_string(facts.bitCount) + " bits per pixel");
    Line(out, "orientation:", facts.height < 0 ? "top row first" : "bottom row first");
    Line(out, "colours:", std::to_string(facts.palette.size()) + " in the colour table");
    PrintPalette(out, facts.palette, false);
    // These reasons concern the OSD conversion, which takes bitmaps; for a Targa file the same
    // field speaks of the still conversion.
    std::vector<std::string> reasons = BitmapNotTakenAsItIs(bytes, facts);
    Line(out, "as it is:",
         reasons.empty()
             ? "yes, the OSD conversion reads it as it is meant"
             : "no: " + Joined(reasons) + "; decoded and handed over as a 4-bit bitmap with a 40-byte header");
    // The verdicts need a size without the row order in its sign: -576 becomes 576.
    const auto height = static_cast<int32_t>(std::llabs(facts.height));
    PrintStillVerdict(out, PictureFile{path, bytes, settings}, facts.width, height);
    // The colour table's length is not the number of colours the pixels use, so the count is
    // passed as unknown and the conversion decides.
    PrintOsdPart(out, PictureFile{path, bytes, settings}, facts.width, height, -1);
}

// A picture of more pixels is described from its header alone: counting its
// colours and converting it would take seconds and gigabytes.
constexpr int64_t kMaxPixelsLookedAt = 4000000;

void DescribeHeader(std::string *out, const std::vector<uint8_t> &bytes, FileKind kind, const PictureFacts &facts) {
    std::string kindText = facts.format + " picture";
    int bitsPerSample = facts.bitsPerSample;  // as decoded
    PngFacts png;
    std::string ignored;
    // The PNG header gives the depth as stored, which can differ from the decoded one: a palette
    // image with 4-bit indices is reported as 4 bits. If the header cannot be read this way, the
    // general facts stand and the error is dropped.
    if (kind == FileKind::Png && ReadPngFacts(bytes, &png, &ignored)) {
        bitsPerSample = png.bitDepth;
        // Indexed by the colour type in the PNG header. Types 1 and 5 do not exist in PNG, and
        // their empty strings keep the later names in place.
        static const char *const kTypes[] = {"grey", "", "RGB", "palette", "grey and alpha", "", "RGBA"};
        std::string type = png.colorType >= 0 && png.colorType <= 6 ? kTypes[png.colorType] : "unknown";
        kindText += ", " + type + (png.interlaced ? ", interlaced" : "");
    }
    Line(out, "kind:", kindText);
    // EXIF orientations 5 to 8 swap the axes, while the facts hold the upright size. A picture
    // stored as 4000 x 3000 with orientation 6 has facts of 3000 x 4000, and swapping them back
    // prints the stored size here; the upright one follows in the orientation line.
    bool turned = facts.orientation >= 5;
    Line(out, "size:", turned ? Size(facts.height, facts.width) : Size(facts.width, facts.height));
    Line(out, "depth:",
         std::to_string(bitsPerSample) + " bits per sample, " + std::to_string(facts.bands) +
             (facts.bands == 1 ? " channel" : " channels"));
    Line(out, "alpha:", facts.alpha ? "yes, flattened over the background" : "none");
    std::string orientation = "top row first";
    if (facts.orientation > 1) {
        orientation += " as stored; EXIF orientation " + std::to_string(facts.orientation) + ", shown upright as " +
                       Size(facts.width, facts.height);
    }
    Line(out, "orientation:", orientation);
    // The fallback profile is named just for CMYK without an embedded profile. CMYK that brings
    // its own falls through to the last branch.
    if (facts.iccProfile.empty() && facts.cmyk) {
        Line(out, "ICC profile:", "none; CMYK, converted to sRGB with " + FallbackCmykProfileName());
    } else if (facts.iccProfile.empty()) {
        Line(out, "ICC profile:", "none");
    } else {
        std::string name = IccProfileDescription(facts.iccProfile);
        Line(out, "ICC profile:",
             (name.empty() ? std::string("unnamed") : "\"" + name + "\"") + ", " +
                 std::to_string(facts.iccProfile.size()) + " bytes, converted to sRGB");
    }
}

// A large picture's verdicts from its header: the still frame needs only its
// size; an overlay is fitted inside the frame first, so only its colours,
// which are not counted, are left open. Each says so, and how to have the
// pixels looked at.
void DescribeLargePicture(std::string *out, const PictureFacts &facts) {
    const std::string unchecked = "; from the header alone, not decoded (--decode checks the pixels too)";
    Line(out, "colours:", "not counted: info decodes a picture above 4 megapixels only with --decode");
    Line(out, "palette:", "not read");
    Line(out, "still:",
         "would convert to a 720 x 576 frame, decoded and handed over as a 24-bit Targa image, " +
             StillHow(facts.width, facts.height) + unchecked);
    const OsdOptions defaults;
    // The obstacles are checked on the size shown after fitting, not on the picture's own, because
    // that is the size the overlay would have. Any that remain are offered with --pad as the
    // remedy.
    Placement place =
        PlacePicture(facts.width, facts.height, FrameHeightFor(defaults.frameSize), defaults.aspect, defaults.fit);
    std::vector<std::string> obstacles = OsdGeometryObstacles(place.shownWidth, place.shownHeight);
    Line(out, "osd:",
         "would be fitted inside the frame to " + Size(place.shownWidth, place.shownHeight) +
             "; its colours are not counted, so it may need --quantize" +
             (obstacles.empty() ? "" : " and --pad (" + Joined(obstacles) + ")") + unchecked);
}

// Any picture that libvips reads: from its header, then, when it is not
// large, from its decoded pixels and the conversions tried on them.
void DescribePicture(std::string *out, const PictureFile &file, FileKind kind, const PictureFacts &facts,
                     bool decodeLarge) {
    DescribeHeader(out, file.bytes, kind, facts);
    // Widening comes before the product, since 70000 x 70000 does not fit in 32 bits. The
    // comparison is strict: a picture of exactly 4000000 pixels, such as 2000 x 2000, is still
    // decoded.
    if (!decodeLarge && int64_t{facts.width} * facts.height > kMaxPixelsLookedAt) {
        DescribeLargePicture(out, facts);
        return;
    }
    RgbaImage image;
    std::string error;
    // The header's lines are already in the text at this point and stay there, so a picture with
    // damaged pixels still shows its size and kind.
    if (!DecodeRgba(file, &image, &error)) {
        Line(out, "pixels:", DecodeFailureText(file.bytes, error, file.settings.verbose));
        return;
    }
    size_t colors = CountColors(image);
    Line(out, "colours:", std::to_string(colors));
    PngFacts png;
    IndexedImage indexed;
    // The RGBA image no longer has its indices, so the palette takes a second decoding of the
    // file. If any of these steps fails, the palette is given as "none" and the verdicts go on.
    if (kind == FileKind::Png && ReadPngFacts(file.bytes, &png, &error) && png.palette &&
        DecodePalettePng(file.bytes, &indexed, &error)) {
        PrintPalette(out, indexed.palette, true);
    } else {
        Line(out, "palette:", "none");
    }
    // From here the decoded image's size is used rather than the header's.
    PrintStillVerdict(out, file, image.width, image.height);
    PrintOsdPart(out, file, image.width, image.height, static_cast<int64_t>(colors));
}

void DescribeOsdBuffer(std::string *out, const std::vector<uint8_t> &bytes) {
    OsdBufferFacts facts;
    ReadOsdBufferFacts(bytes, &facts);
    RgbaImage image = RenderOsdBuffer(bytes);
    Line(out, "kind:", "OSD buffer, two fields of " + std::to_string(facts.fieldSize) + " bytes");
    // At 4 bits per pixel a row takes half as many bytes as it has pixels, and each field holds
    // every other row. A 720 x 576 overlay thus has fields of 360 bytes by 288 rows.
    Line(out,
         "size:", Size(facts.width, facts.height) + " (fields of " + Size(facts.width / 2, facts.height / 2) + ")");
    Line(out, "depth:", "4 bits per pixel");
    Line(out, "orientation:", "top row first, even rows in field 1");
    Line(out, "colours:", std::to_string(CountColors(image)) + " used");
    std::vector<Rgba> palette;
    // Entries are 4 bytes apart. Just the blend level is kept, stored as alpha and turned back
    // into a level in the loop below; the colours stay zero because they are not printed.
    for (int32_t i = 0; i < nuvformat::kOsdPaletteEntries; ++i) {
        const uint8_t *entry = bytes.data() + nuvformat::kOsdPaletteOffset + 4 * i;
        palette.push_back(Rgba{0, 0, 0, AlphaForBlendLevel(nuvformat::OsdEntryLevel(entry))});
    }
    std::string levels;
    for (size_t i = 0; i < palette.size(); ++i) {
        levels += (i == 0 ? "" : ",") + std::to_string(BlendLevelForAlpha(palette[i].a));
    }
    // The 16 is written out in the text, so it has to follow kOsdPaletteEntries if that changes.
    Line(out, "palette:", "16 entries, blend levels " + levels);
    Line(out, "converted:", "yes; `nuvutils preview` renders it");
}

void DescribeStillFrame(std::string *out, const std::vector<uint8_t> &bytes) {
    // The length is what separates the two systems; whatever is not of the PAL size is described
    // as NTSC, so this relies on DetectFileKind having accepted the length.
    bool pal = bytes.size() == static_cast<size_t>(kPalFrameSize);
    Line(out, "kind:", std::string("still frame, ") + (pal ? "PAL" : "NTSC") + ", tiled YCbCr 4:2:0");
    Line(out, "size:", pal ? "720 x 576" : "720 x 480");
    // In 4:2:0 each pixel has 8 bits of luma, and four pixels share one sample of each of the two
    // chroma planes, which adds 2 + 2 bits.
    Line(out, "depth:", "12 bits per pixel");
    Line(out, "orientation:", "top line first");
    Line(out, "converted:", "yes; `nuvutils preview` renders it");
}

}  // namespace

FileDescription DescribeFile(const PictureFile &picture, bool decodeLarge) {
    FileDescription description;
    std::string *out = &description.text;
    const std::string &path = picture.name;
    const std::vector<uint8_t> &bytes = picture.bytes;
    std::string error;
    FileKind kind = DetectFileKind(bytes);
    // When just the head of the file was read, bytes is shorter than the file, so the length
    // recorded with the picture is printed instead.
    const int64_t length = picture.headOnly ? picture.length : static_cast<int64_t>(bytes.size());
    *out += InputName(path) + ": " + std::to_string(length) + " bytes\n";
    PictureFacts facts;
    switch (kind) {
    case FileKind::Targa:
        DescribeTarga(out, path, bytes, picture.settings);
        break;
    case FileKind::Bitmap:
        DescribeBitmap(out, path, bytes, picture.settings);
        break;
    case FileKind::OsdBuffer:
        DescribeOsdBuffer(out, bytes);
        break;
    case FileKind::StillFrame:
        DescribeStillFrame(out, bytes);
        break;
    case FileKind::Png:
    case FileKind::Jpeg:
        if (!ReadPictureFacts(picture, &facts, &error)) {
            Line(out, "kind:",
                 std::string(FileKindName(kind)) + ": " + DecodeFailureText(bytes, error, picture.settings.verbose));
            break;
        }
        DescribePicture(out, picture, kind, facts, decodeLarge);
        break;
    case FileKind::Unknown:
        // An unknown kind is not yet a failure: the picture reader may know formats that
        // DetectFileKind does not name, so its attempt at the header settles the matter.
        if (!ReadPictureFacts(picture, &facts, &error)) {
            const std::string why = DecodeFailureText(bytes, error, picture.settings.verbose);
            // The test is for a prefix, as the failure text may carry more after it. When it
            // matches, that opening is replaced by the fuller sentence and the rest is kept; any
            // other failure is printed as it stands.
            const bool noKind = why.compare(0, NotAPictureText().size(), NotAPictureText()) == 0;
            Line(out, "kind:",
                 noKind ? std::string("unknown: neither a picture the tool reads (") + kReadableKinds +
                              ") nor a still frame or an OSD buffer" + why.substr(NotAPictureText().size())
                        : why);
            // RunInfo turns this flag into its exit status.
            description.failed = true;
            break;
        }
        DescribePicture(out, picture, kind, facts, decodeLarge);
        break;
    }
    return description;
}

}  // namespace tool
