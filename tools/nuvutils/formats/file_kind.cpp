/*
 * Decides what kind of file a byte string is and words the message for one that cannot be decoded.
 * DetectFileKind runs its tests in a fixed order and the first match wins. DecodeFailureText
 * builds on that kind, asks RoutePicture for a format name where needed, and lets the tool's own
 * refusals through unchanged.
 */
#include "formats/file_kind.h"

#include <cstring>

#include "formats/converted_files.h"
#include "formats/picture_route.h"
#include "formats/targa_check.h"
#include "formats/library_rules.h"
#include "formats/tga_image.h"
#include "text/shown_name.h"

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
    // An icon starts with the bytes 0, 0, 1, 0 and a cursor with 0, 0, 2, 0. Read as a Targa
    // header, these give colour map type 0 and image type 1 or 2, which the last test below would
    // accept, so they are sorted out first.
    if (PictureRoute icon; ReadIcon(bytes, &icon)) {
        return FileKind::Unknown;
    }
    if (HasTargaHeader(bytes)) {
        return FileKind::Targa;
    }
    // Comes after HasTargaHeader because IdentifyConverted itself consults that only for still
    // frames, not for OSD buffers.
    switch (IdentifyConverted(bytes)) {
    case ConvertedKind::OsdBuffer:
        return FileKind::OsdBuffer;
    case ConvertedKind::StillFrame:
        return FileKind::StillFrame;
    case ConvertedKind::None:
        break;
    }
    // The loosest test comes last: the header need only hold a known image type (1 to 3, or 9 to
    // 11 for the run-length coded ones) and a colour map type of 0 or 1.
    TgaFacts tga;
    if (ReadTgaFacts(bytes, &tga) && tga.colorMapType <= 1 &&
        (tga.imageType == 1 || tga.imageType == 2 || tga.imageType == 3 || tga.imageType == 9 || tga.imageType == 10 ||
         tga.imageType == 11)) {
        return FileKind::Targa;
    }
    return FileKind::Unknown;
}

const char *FileKindName(FileKind kind) {
    // There is no default label, so a compiler can warn when a new kind has no name here.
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

std::string SignatureFormat(const std::vector<uint8_t> &bytes) {
    const PictureRoute route = RoutePicture(bytes);
    return route.decoder == Decoder::None ? "" : route.format;
}

namespace {

// A decoder's own text starts with the name of the part that wrote it
// ("VipsForeignLoad: ...", "vipspng: ...", "magickload: ..."); the tool's own
// refusals (a limit, a forged size) are sentences of its own.
bool IsDecoderText(const std::string &text) {
    // Only the first word counts, and it must end in a colon with at least one character before
    // it. "vipspng: ..." matches; "the PNG declares ..." does not.
    const size_t space = text.find(' ');
    return space != std::string::npos && space > 1 && text[space - 1] == ':';
}

}  // namespace

std::string NotAPictureText() { return std::string("not in a known format; the tool reads ") + kReadableKinds; }

std::string DecodeFailureText(const std::vector<uint8_t> &bytes, const std::string &raw, bool verbose) {
    const FileKind kind = DetectFileKind(bytes);
    // Tested before raw is looked at, so an empty file gets this message whatever the decoder
    // wrote.
    if (bytes.empty()) {
        return std::string("the file is empty; the tool reads ") + kReadableKinds;
    }
    if (kind == FileKind::StillFrame || kind == FileKind::OsdBuffer) {
        return std::string("a ") + FileKindName(kind) +
               ", converted already, not a picture (nuvutils preview shows it)";
    }
    // An empty raw goes on to the wording below, which is worked out from the bytes alone.
    if (!raw.empty() && !IsDecoderText(raw)) {
        return raw;
    }
    std::string plain;
    // A kind told by content rather than a signature (SVG, icon, JPEG 2000) is named too.
    const PictureRoute route = RoutePicture(bytes);
    std::string format = route.decoder != Decoder::None ? route.format : SignatureFormat(bytes);
    TgaFacts targa;
    if (kind == FileKind::Targa && ReadTgaFacts(bytes, &targa)) {
        std::string reasons;
        for (const std::string &reason : TargaNotTakenAsItIs(bytes, targa)) {
            // Joins the reasons with commas; with none, the brackets are left out of the message
            // too.
            reasons += (reasons.empty() ? "" : ", ") + reason;
        }
        plain = "the Targa image cannot be decoded" + (reasons.empty() ? "" : " (" + reasons + ")") +
                "; it is damaged, cut short or of a kind no decoder here reads";
    } else if (kind == FileKind::Unknown && format.empty()) {
        plain = NotAPictureText();
    } else {
        // FileKindName already includes the noun, as in "PNG picture", while a route's format is a
        // bare name and gets " picture" added.
        std::string name = kind == FileKind::Unknown ? format + " picture" : FileKindName(kind);
        plain = "the " + name + " cannot be decoded; it is damaged or cut short";
    }
    return WithDecoderText(plain, raw, verbose);
}

}  // namespace tool
