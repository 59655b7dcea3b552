// Colours as a person writes them on the command line: #RRGGBB in hexadecimal
// or one of the usual names (the sixteen basic colours of HTML, grey and gray
// alike, and orange).
#ifndef NUVUTILS_TOOL_COLOR_NAME_H
#define NUVUTILS_TOOL_COLOR_NAME_H

#include <string>

#include "pixels/pixels.h"

namespace tool {

// False when text is neither; names are taken in any case.
bool ParseColor(const std::string &text, Rgb *color);

}  // namespace tool

#endif
