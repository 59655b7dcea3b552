/*
 * Turns a refused picture into words for the user. The failure functions start from the status of
 * a conversion that was tried and put a hint in front of the library's text when the status or the
 * header explains the refusal. The obstacle functions see no status: they judge the header facts
 * alone and collect each problem found rather than stop at the first. An empty list therefore
 * means that these checks found nothing, not that the library would accept the picture.
 */
#include "library/failure_text.h"

#include <cstdlib>

namespace tool {

namespace {

constexpr const char *kBitmapKinds =
    "the OSD conversion takes a 1- or 4-bit uncompressed bitmap with a 40-byte header";
constexpr const char *kTargaKinds =
    "the still conversion takes an uncompressed true-colour Targa of 16, 24 or 32 bits per pixel";

bool IsStillPixelDepth(uint8_t depth) { return depth == 16 || depth == 24 || depth == 32; }

}  // namespace

std::string StatusText(const LibraryResult &result) {
    return "status " + std::to_string(result.status) + ": " + result.message;
}

// Both sides are judged by remainder alone, so 720 x 480 fits and 721 x 480 does not (721 % 16 is
// 1); a size of zero passes.
bool FitsOsdGeometry(int64_t width, int64_t height) { return width % 16 == 0 && height % 2 == 0; }

std::string OsdGeometryText(const std::string &name, int64_t width, int64_t height) {
    return name + " is " + std::to_string(width) + " x " + std::to_string(height) +
           "; an OSD needs a width that is a multiple of 16 and an even height (try --pad)";
}

std::string OsdFailureText(const std::string &name, const BmpFacts &facts, const LibraryResult &result) {
    if (result.status == NUVUTILS_OSD_BAD_WIDTH || result.status == NUVUTILS_OSD_BAD_HEIGHT) {
        // A bitmap whose rows run from top to bottom has a negative height, so the sign is dropped
        // before the size is shown.
        return OsdGeometryText(name, facts.width, std::llabs(facts.height));
    }
    bool kindRefused = result.status == NUVUTILS_OSD_TOO_MANY_COLORS || result.status == NUVUTILS_OSD_BAD_FORMAT;
    return name + ": " + (kindRefused ? std::string(kBitmapKinds) + "; " : std::string()) + StatusText(result);
}

std::string StillFailureText(const std::vector<uint8_t> &tga, const LibraryResult &result) {
    TgaFacts facts;
    // The status covers a bad pixel size; the other kinds are recognised from the header. When the
    // header cannot be read, facts is left out of the decision.
    bool kindRefused = result.status == NUVUTILS_UNSUPPORTED_PIXEL_SIZE ||
                       (ReadTgaFacts(tga, &facts) &&
                        (facts.imageType != 2 || facts.colorMapType > 1 || !IsStillPixelDepth(facts.pixelDepth)));
    return (kindRefused ? std::string(kTargaKinds) + "; " : std::string()) + StatusText(result);
}

std::vector<std::string> OsdObstacles(const BmpFacts &facts) {
    std::vector<std::string> obstacles;
    if (facts.bitCount > 4) {
        obstacles.push_back(std::to_string(facts.bitCount) + " bits per pixel, more than 4");
    }
    if (facts.infoHeaderSize != 40) {
        obstacles.push_back("an info header of " + std::to_string(facts.infoHeaderSize) + " bytes, not 40");
    }
    if (facts.compression != 0) {
        obstacles.push_back("compressed pixels");
    }
    std::vector<std::string> geometry = GeometryObstacles(facts.width, std::llabs(facts.height));
    obstacles.insert(obstacles.end(), geometry.begin(), geometry.end());
    return obstacles;
}

std::vector<std::string> StillObstacles(const TgaFacts &facts) {
    std::vector<std::string> obstacles;
    if (facts.colorMapType > 1) {
        obstacles.push_back("a colour-map type of " + std::to_string(facts.colorMapType) + ", not 0 or 1");
    }
    if (facts.imageType >= 9 && facts.imageType <= 11) {
        obstacles.push_back("run-length compressed pixels");
    }
    // Type 10 is true colour with run-length packing, so it gets the phrase above and not this
    // one; type 9 gets both.
    if (facts.imageType != 2 && facts.imageType != 10) {
        obstacles.push_back("image type " + std::to_string(facts.imageType) + ", not true colour");
    }
    if (!IsStillPixelDepth(facts.pixelDepth)) {
        obstacles.push_back(std::to_string(facts.pixelDepth) + " bits per pixel, not 16, 24 or 32");
    }
    if (facts.width == 0 || facts.height == 0) {
        obstacles.push_back("no pixels (" + std::to_string(facts.width) + " x " + std::to_string(facts.height) + ")");
    }
    return obstacles;
}

std::vector<std::string> GeometryObstacles(int64_t width, int64_t height) {
    std::vector<std::string> obstacles;
    // These are the two tests of FitsOsdGeometry taken apart, and they must change together: 100 x
    // 75 leaves remainders of 4 and 1 and gives two phrases.
    if (width % 16 != 0) {
        obstacles.push_back("a width of " + std::to_string(width) + ", not a multiple of 16 (try --pad)");
    }
    if (height % 2 != 0) {
        obstacles.push_back("an odd height of " + std::to_string(height) + " (try --pad)");
    }
    return obstacles;
}

}  // namespace tool
