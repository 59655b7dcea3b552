// What kind of file a byte string is.
#ifndef NUVUTILS_TOOL_FILE_KIND_H
#define NUVUTILS_TOOL_FILE_KIND_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

enum class FileKind { Png, Jpeg, Bitmap, Targa, StillFrame, OsdBuffer, Unknown };

// Decided by signature, then by the layouts of the converted files, then by a
// plausible Targa header.
FileKind DetectFileKind(const std::vector<uint8_t> &bytes);
const char *FileKindName(FileKind kind);

// The format that a picture's signature names (WebP, TIFF, GIF, HEIF, AVIF,
// JPEG 2000, SVG, PPM, ...),
// for a file of kind Unknown; empty when it names none of them.
std::string SignatureFormat(const std::vector<uint8_t> &bytes);

// What a person is told when a file cannot be decoded, in plain words: an
// empty file, a file of no kind the tool reads, a converted file given as a
// picture, a picture that is damaged or cut short. The decoder's own text,
// raw, follows only when verbose (--verbose); a refusal of the tool's own (a
// limit, a forged size), which is plain already, is told as it is.
std::string DecodeFailureText(const std::vector<uint8_t> &bytes, const std::string &raw, bool verbose);

// The kinds of picture the tool reads, for messages.
constexpr const char *kReadableKinds =
    "PNG, JPEG, WebP, TIFF, GIF, HEIF, AVIF, SVG, bitmap, Targa, icon, cursor, JPEG 2000 and netpbm (PPM, PGM, "
    "PBM, PAM) pictures";

// What a file of none of those kinds is told.
std::string NotAPictureText();

}  // namespace tool

#endif
