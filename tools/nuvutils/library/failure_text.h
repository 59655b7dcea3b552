// What the tool says when a conversion refuses a picture: the picture's size
// and the way out for the OSD's geometry, the kinds of file the library takes
// when it refused the file's kind (its own text follows), and every obstacle
// at once for `info`.
#ifndef NUVUTILS_TOOL_FAILURE_TEXT_H
#define NUVUTILS_TOOL_FAILURE_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "formats/bmp_image.h"
#include "formats/tga_image.h"
#include "library/library_calls.h"

namespace tool {

// "status N: " and the library's text.
std::string StatusText(const LibraryResult &result);

// "NAME is W x H; an OSD needs a width that is a multiple of 16 and an even
// height (try --pad)".
std::string OsdGeometryText(const std::string &name, int64_t width, int64_t height);

// Whether a picture of this size has the OSD's geometry.
bool FitsOsdGeometry(int64_t width, int64_t height);

// The line for a failed OSD conversion of the bitmap made from the file name:
// the geometry text for a width or height the OSD cannot have, else
// "NAME: " and the library's status and text, after the kinds of bitmap it
// takes when it refused this one's kind.
std::string OsdFailureText(const std::string &name, const BmpFacts &facts, const LibraryResult &result);

// The text for a failed still conversion of a Targa image: the library's
// status and text, after the kinds of Targa it takes when it refused this
// one's kind.
std::string StillFailureText(const std::vector<uint8_t> &tga, const LibraryResult &result);

// Everything about a bitmap that the OSD conversion refuses, each as a short
// phrase, for a bitmap that it refused; the library's status has the last word.
std::vector<std::string> OsdObstacles(const BmpFacts &facts);

// Everything about a Targa header that the still conversion refuses, as
// phrases, for an image that it refused.
std::vector<std::string> StillObstacles(const TgaFacts &facts);

// What keeps a picture of this size from the OSD's geometry, as phrases.
std::vector<std::string> GeometryObstacles(int64_t width, int64_t height);

}  // namespace tool

#endif
