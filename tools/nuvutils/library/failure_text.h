// What the tool says when a conversion refuses a picture: the library's
// status and text, or for an overlay of a size the OSD cannot have, the
// picture's size and the way out.
#ifndef NUVUTILS_TOOL_FAILURE_TEXT_H
#define NUVUTILS_TOOL_FAILURE_TEXT_H

#include <cstdint>
#include <string>

#include "formats/bmp_image.h"
#include "library/library_calls.h"

namespace tool {

// "status N: " and the library's text.
std::string StatusText(const LibraryResult &result);

// "NAME is W x H; an OSD needs a width that is a multiple of 16 and an even
// height (try --pad)".
std::string OsdGeometryText(const std::string &name, int64_t width, int64_t height);

// The line for a failed OSD conversion of a bitmap: the geometry text for a
// width or height the OSD cannot have, else the library's status and text.
std::string OsdFailureText(const std::string &name, const BmpFacts &facts, const LibraryResult &result);

}  // namespace tool

#endif
