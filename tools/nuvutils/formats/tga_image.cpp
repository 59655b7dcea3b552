/*
 * Turns image type numbers into words for messages.
 */
#include "formats/tga_image.h"

#include <iterator>

namespace tool {

std::string TargaTypeName(unsigned type) {
    static const char *const kTypes[] = {"no image", "colour-mapped", "true-colour", "grey-scale"};
    constexpr unsigned kRunLength = 8;
    if (type < std::size(kTypes)) {
        return kTypes[type];
    }
    // Type 10 gives 10 - 8 = 2, "run-length true-colour". Type 8 is excluded, as it would become
    // "run-length no image".
    if (type > kRunLength && type - kRunLength < std::size(kTypes)) {
        return std::string("run-length ") + kTypes[type - kRunLength];
    }
    return "type " + std::to_string(type);
}

}  // namespace tool
