/*
 * Tells whether bytes are a Targa image by testing the header's fields and, for uncompressed
 * types, the length they imply.
 */
#include "formats/targa_check.h"

#include "format/checked_size.h"
#include "formats/tga_image.h"

namespace tool {

bool HasTargaHeader(const std::vector<uint8_t> &bytes) {
    TgaFacts facts;
    if (!ReadTgaFacts(bytes, &facts) || facts.colorMapType > 1 || facts.width == 0 || facts.height == 0) {
        return false;
    }
    const uint8_t depth = facts.pixelDepth;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        return false;
    }
    const bool uncompressed = facts.imageType >= 1 && facts.imageType <= 3;
    const bool runLength = facts.imageType >= 9 && facts.imageType <= 11;
    if (runLength) {
        return true;  // its length tells nothing
    }
    if (!uncompressed) {
        return false;
    }
    int64_t pixels = 0;
    int64_t end = 0;
    // Depths round up to whole bytes, so 15 bits take (15 + 7) / 8 = 2. Bytes after the pixels are
    // allowed; too few, or a size past the bound, mean false.
    return nuvformat::CheckedMultiply(int64_t{facts.width} * facts.height, (depth + 7) / 8, INT64_MAX / 2, &pixels) &&
           nuvformat::CheckedAdd(pixels, TgaPixelOffset(facts), INT64_MAX / 2, &end) &&
           end <= static_cast<int64_t>(bytes.size());
}

}  // namespace tool
