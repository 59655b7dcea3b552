/*
 * Holds Targa and bitmap headers against what the library's conversions take, and rebuilds some
 * files in a plainer form. Both checks work in two stages: faults in the header are gathered and
 * returned together, and only a header without one has the end of its pixels worked out and
 * compared with the file's length. PlainPicture depends on that, since an empty list from the
 * Targa check is what proves that the range it copies lies inside the file. The overlay functions
 * judge a size alone and need no file.
 */
#include "formats/library_rules.h"

#include <cstddef>
#include <cstdlib>

#include "format/bitmap_header.h"
#include "format/checked_size.h"
#include "format/tga_header.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"

namespace tool {

namespace {

// The phrase in BitmapNotTakenAsItIs spells this size out as 40, so the two must change together.
constexpr uint32_t kPlainInfoHeaderSize = nuvformat::kBitmapInfoHeaderSize;

// Where the pixels of an uncompressed Targa end, or -1 beyond any size a
// conversion takes.
int64_t TargaPixelsEnd(const TgaFacts &facts) {
    const int64_t end = nuvformat::TgaPixelsEnd(facts);
    // Callers must rule out -1 before a cast to size_t, where it would turn into a huge offset.
    return end <= INT32_MAX ? end : -1;
}

// Some alpha below 255 in a 32-bit image whose descriptor announces alpha bits.
bool HasTransparency(const std::vector<uint8_t> &bytes, const TgaFacts &facts) {
    // Where the descriptor announces no alpha bits, the fourth byte of a pixel does not count as
    // transparency, whatever it holds.
    if (facts.pixelDepth != 32 || (facts.descriptor & nuvformat::kTgaAlphaBits) == 0) {
        return false;
    }
    // The caller has already found the end to be neither -1 nor past the file, so the cast and the
    // reads below stay in range.
    const auto end = static_cast<size_t>(TargaPixelsEnd(facts));
    // Alpha is the last of a pixel's four bytes: with pixels from offset 18, the loop reads bytes
    // 21, 25, 29 and so on.
    for (size_t alpha = static_cast<size_t>(TgaPixelOffset(facts)) + 3; alpha < end; alpha += 4) {
        if (bytes[alpha] != 255) {
            return true;
        }
    }
    return false;
}

// "a run-length grey-scale image", or "image type N" for a type with no name.
std::string TargaTypeText(uint8_t imageType) {
    const std::string name = TargaTypeName(imageType);
    // Type 0 is tested apart because its name, "no image", does not fit the phrase "a ... image".
    // Type 7 has only the name "type 7" and becomes "image type 7".
    return imageType == 0 || name.rfind("type ", 0) == 0 ? "image type " + std::to_string(imageType)
                                                         : "a " + name + " image";
}

}  // namespace

std::vector<std::string> TargaNotTakenAsItIs(const std::vector<uint8_t> &bytes, const TgaFacts &facts) {
    std::vector<std::string> reasons;
    if (nuvformat::TgaHeaderHas(facts, nuvformat::TgaVerdict::kColorMapType)) {
        reasons.push_back("a colour-map type of " + std::to_string(facts.colorMapType) + ", not 0 or 1");
    }
    if (nuvformat::TgaHeaderHas(facts, nuvformat::TgaVerdict::kNotTrueColour)) {
        reasons.push_back(TargaTypeText(facts.imageType) + ", not uncompressed true colour");
    }
    if (!nuvformat::IsPlainTgaDepth(facts.pixelDepth)) {
        reasons.push_back(std::to_string(facts.pixelDepth) + " bits per pixel, not 16, 24 or 32");
    }
    if (nuvformat::TgaHeaderHas(facts, nuvformat::TgaVerdict::kNoPixels)) {
        reasons.push_back("no pixels (" + std::to_string(facts.width) + " x " + std::to_string(facts.height) + ")");
    }
    // The end of the pixels means something only for an uncompressed image of a known depth and
    // size, so any fault so far stops here.
    if (!reasons.empty()) {
        return reasons;
    }
    const int64_t end = TargaPixelsEnd(facts);
    // An end of -1, too large for a conversion, gets the same phrase as a short file. This test
    // must come before HasTransparency, which reads up to the end unchecked.
    if (end < 0 || end > static_cast<int64_t>(bytes.size())) {
        reasons.push_back("its pixels end before its last row");
    } else if (HasTransparency(bytes, facts)) {
        reasons.push_back("transparent pixels, flattened over the background first");
    }
    return reasons;
}

std::vector<std::string> BitmapNotTakenAsItIs(const std::vector<uint8_t> &bytes, const BmpFacts &facts) {
    std::vector<std::string> reasons;
    if (facts.infoHeaderSize != kPlainInfoHeaderSize) {
        reasons.push_back("an info header of " + std::to_string(facts.infoHeaderSize) + " bytes, not 40");
    }
    if (facts.bitCount != 1 && facts.bitCount != 4) {
        reasons.push_back(std::to_string(facts.bitCount) + " bits per pixel, not 1 or 4");
    }
    if (facts.planes != 1) {
        reasons.push_back(std::to_string(facts.planes) + " colour planes, not 1");
    }
    if (facts.compression != 0) {
        reasons.push_back("compressed pixels (run lengths or bit fields)");
    }
    if (facts.height < 0) {
        reasons.push_back("rows stored top row first");
    }
    if (facts.width <= 0 || facts.height == 0) {
        // The magnitude is taken in 64 bits. A bitmap of width 0 and height -5 gives both this
        // phrase, as 0 x 5, and the one about row order.
        reasons.push_back("no pixels (" + std::to_string(facts.width) + " x " +
                          std::to_string(std::llabs(facts.height)) + ")");
    }
    nuvformat::BitmapHeader header;
    header.planes = facts.planes;
    header.bitsPerPixel = facts.bitCount;
    header.colorsUsed = facts.colorsUsed;
    const int64_t colors = nuvformat::BitmapColorCount(header);
    // A deeper bitmap already has its depth among the reasons, so its colour count is left out.
    if (facts.bitCount <= 4 && colors > nuvformat::kOsdColorCount) {
        reasons.push_back("a colour table of " + std::to_string(colors) + " entries, more than 16");
    }
    // Past this point width and height are positive and the depth is 1 or 4, which the size
    // arithmetic below relies on.
    if (!reasons.empty()) {
        return reasons;
    }
    // Rows padded to 4 bytes, after the 40-byte header and the colour table.
    const int64_t rowBytes = nuvformat::BitmapRowStride(facts.width, facts.bitCount);
    int64_t pixelBytes = 0;
    int64_t end = 0;
    // A 4-bit bitmap 100 pixels wide has rows of 50 bytes padded to 52, so 20 rows take 1040. With
    // 54 bytes of headers and 16 table entries of 4 bytes, the file must hold 1158. A size beyond
    // INT32_MAX counts as pixels that end early.
    if (!nuvformat::CheckedMultiply(rowBytes, facts.height, INT32_MAX, &pixelBytes) ||
        !nuvformat::CheckedAdd(nuvformat::kColorTableOffset + nuvformat::kColorEntrySize * colors, pixelBytes,
                               INT32_MAX, &end) ||
        end > static_cast<int64_t>(bytes.size())) {
        reasons.push_back("its pixels end before its last row");
    }
    return reasons;
}

std::vector<uint8_t> PlainPicture(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> plain;
    TgaFacts targa;
    BmpFacts bitmap;
    IndexedImage indices;
    const FileKind kind = DetectFileKind(bytes);
    if (kind == FileKind::Targa && ReadTgaFacts(bytes, &targa) && TargaNotTakenAsItIs(bytes, targa).empty() &&
        TgaPixelOffset(targa) != static_cast<int64_t>(kTgaHeaderSize)) {
        const auto offset = static_cast<size_t>(TgaPixelOffset(targa));
        const auto end = static_cast<size_t>(TargaPixelsEnd(targa));
        // No image id, no colour map.
        TgaFacts header = targa;
        // The other fields stay as they were, so that size, depth and descriptor still describe
        // the copied pixels.
        header.idLength = 0;
        header.colorMapType = 0;
        header.colorMapFirstEntry = 0;
        header.colorMapLength = 0;
        header.colorMapEntrySize = 0;
        plain.resize(kTgaHeaderSize);
        nuvformat::WriteTgaHeader(header, plain.data());
        // Copies the pixels alone: after an image id of 10 bytes and no colour map they move from
        // offset 28 to 18, and whatever follows the last pixel is dropped.
        plain.insert(plain.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
    } else if (kind == FileKind::Bitmap && ReadBmpFacts(bytes, &bitmap) &&
               (bitmap.infoHeaderSize != kPlainInfoHeaderSize || bitmap.height < 0) &&
               ReadBitmapIndices(bytes, bitmap, &indices)) {
        std::string ignored;
        if (!BuildBitmap4(indices, &plain, &ignored)) {
            // An empty result is the sign for "no plain form", so nothing of a failed build may
            // remain.
            plain.clear();
        }
    }
    return plain;
}

bool FitsOverlay(int64_t width, int64_t height, int32_t frameHeight) {
    // Both sides are bounded before they are multiplied, so the product cannot overflow. The limit
    // itself is already too large.
    return width >= 1 && height >= 1 && width <= kFrameWidth && height <= frameHeight &&
           width * height < nuvformat::kOsdPixelLimit;
}

// The two sides are tested independently, so 100 x 33 gives two phrases: 100 leaves 4 over 16, and
// 33 is odd. A side of 0 gives none; FitsOverlay refuses it.
std::vector<std::string> OsdGeometryObstacles(int64_t width, int64_t height) {
    std::vector<std::string> obstacles;
    if (width % nuvformat::kOsdWidthMultiple != 0) {
        obstacles.push_back("a width of " + std::to_string(width) + ", not a multiple of 16 (try --pad)");
    }
    if (height % nuvformat::kOsdHeightMultiple != 0) {
        obstacles.push_back("an odd height of " + std::to_string(height) + " (try --pad)");
    }
    return obstacles;
}

}  // namespace tool
