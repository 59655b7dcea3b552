#include "library/failure_text.h"

#include <cstdlib>

namespace tool {

std::string StatusText(const LibraryResult &result) {
    return "status " + std::to_string(result.status) + ": " + result.message;
}

std::string OsdGeometryText(const std::string &name, int64_t width, int64_t height) {
    return name + " is " + std::to_string(width) + " x " + std::to_string(height) +
           "; an OSD needs a width that is a multiple of 16 and an even height (try --pad)";
}

std::string OsdFailureText(const std::string &name, const BmpFacts &facts, const LibraryResult &result) {
    if (result.status == NUVUTILS_OSD_BAD_WIDTH || result.status == NUVUTILS_OSD_BAD_HEIGHT) {
        return OsdGeometryText(name, facts.width, std::llabs(facts.height));
    }
    return name + ": " + StatusText(result);
}

}  // namespace tool
