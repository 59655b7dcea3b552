/*
 * Converts aspects to and from text and derives square-pixel widths from them.
 */
#include "geometry/display_aspect.h"

namespace tool {

bool ParseDisplayAspect(const std::string &text, DisplayAspect *aspect) {
    if (text == "4:3") {
        *aspect = DisplayAspect::Standard;
        return true;
    }
    if (text == "16:9") {
        *aspect = DisplayAspect::Wide;
        return true;
    }
    return false;
}

const char *DisplayAspectName(DisplayAspect aspect) { return aspect == DisplayAspect::Wide ? "16:9" : "4:3"; }

int32_t DisplayWidth(int32_t height, DisplayAspect aspect) {
    // Multiplying first leaves one truncation, at the end: 480 * 16 / 9 is 7680 / 9, or 853.
    return aspect == DisplayAspect::Wide ? height * 16 / 9 : height * 4 / 3;
}

}  // namespace tool
