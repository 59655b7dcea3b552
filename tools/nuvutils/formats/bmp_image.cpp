/*
 * Translates between bitmap files and the tool's own structures. ReadBmpFacts parses the headers
 * and colour table into a BmpFacts, from which ReadBitmapIndices unpacks 1-bit and 4-bit pixels
 * and OsdBufferSizeFor works out the converted size. BuildBitmap4 goes the other way, from an
 * indexed picture to a bitmap in memory.
 */
#include "formats/bmp_image.h"

#include <utility>

#include "format/bitmap_header.h"
#include "format/checked_size.h"
#include "format/picture_writers.h"
#include "nuvUtils.h"

namespace tool {

bool ReadBmpFacts(const std::vector<uint8_t> &bytes, BmpFacts *facts) {
    nuvformat::BitmapHeader header;
    if (!nuvformat::ReadBitmapHeaderAsStored(bytes.data(), static_cast<int64_t>(bytes.size()), &header)) {
        return false;
    }
    facts->infoHeaderSize = header.headerSize;
    facts->pixelOffset = header.pixelOffset;
    facts->width = header.width;
    facts->height = header.height;
    facts->planes = header.planes;
    facts->bitCount = header.bitsPerPixel;
    facts->compression = header.compression;
    facts->colorsUsed = header.colorsUsed;
    // The core header's colour table has entries of 3 bytes, without the fourth byte that the
    // later headers' entries carry.
    const bool core = header.headerSize == static_cast<uint32_t>(nuvformat::kBitmapCoreHeaderSize);
    // A depth beyond 8 bits has no colour table unless one is counted.
    const bool tableless = header.colorsUsed == 0 && int64_t{header.planes} * header.bitsPerPixel > 8;
    int64_t entries = tableless ? 0 : nuvformat::BitmapColorCount(header);
    entries = entries > 256 ? 256 : entries;
    facts->palette.clear();
    // The colour table follows the info header, whatever its size (40 bytes,
    // or 108 and 124 with colour masks and colour space).
    const size_t tableOffset = nuvformat::kBitmapFileHeaderSize + static_cast<size_t>(facts->infoHeaderSize);
    const size_t entrySize = core ? 3 : nuvformat::kColorEntrySize;
    // Counted from the declared entries, even when the file ends sooner and the palette comes out
    // shorter. A 40-byte info header with 16 entries gives 14 + 40 + 16 * 4 = 118.
    facts->colorTableEnd = tableOffset + entrySize * static_cast<size_t>(entries);
    for (int64_t i = 0; i < entries; ++i) {
        size_t at = tableOffset + entrySize * static_cast<size_t>(i);
        // A table that is cut short keeps the entries that are whole.
        if (at + entrySize > bytes.size()) {
            break;
        }
        // Entries are stored blue, green, red; a fourth byte is not read, and each colour becomes
        // opaque.
        facts->palette.push_back(Rgba{bytes[at + 2], bytes[at + 1], bytes[at], 255});
    }
    return true;
}

// Takes uncompressed, single-plane bitmaps of 1 or 4 bits with a palette of 1 to kOsdColorCount
// colours. facts must come from ReadBmpFacts on the same bytes. *image is changed only once every
// check has passed.
bool ReadBitmapIndices(const std::vector<uint8_t> &bytes, const BmpFacts &facts, IndexedImage *image) {
    const int64_t width = facts.width;
    // Widened before the sign is turned, because -INT32_MIN does not fit in 32 bits.
    const int64_t height = facts.height < 0 ? -int64_t{facts.height} : facts.height;
    if (facts.compression != 0 || (facts.bitCount != 1 && facts.bitCount != 4) || facts.planes != 1 || width <= 0 ||
        height == 0 || facts.palette.empty() || facts.palette.size() > static_cast<size_t>(nuvformat::kOsdColorCount)) {
        return false;
    }
    const int64_t rowBytes = nuvformat::BitmapRowStride(width, facts.bitCount);
    int64_t pixelBytes = 0;
    int64_t area = 0;
    // Both products are held to INT32_MAX, which also makes the casts of width and height to
    // int32_t below exact.
    if (!nuvformat::CheckedMultiply(rowBytes, height, INT32_MAX, &pixelBytes) ||
        !nuvformat::CheckedMultiply(width, height, INT32_MAX, &area)) {
        return false;
    }
    const auto size = static_cast<int64_t>(bytes.size());
    const int64_t start =
        nuvformat::BitmapPixelStart(facts.pixelOffset, static_cast<int64_t>(facts.colorTableEnd), pixelBytes, size);
    // All the rows must lie within the file, since the loop below reads them without further
    // checks.
    if (start > size - pixelBytes) {
        return false;
    }
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->palette = facts.palette;
    image->indices.assign(static_cast<size_t>(area), 0);
    const int32_t perByte = 8 / facts.bitCount;
    const auto mask = static_cast<uint8_t>((1 << facts.bitCount) - 1);
    for (int64_t y = 0; y < height; ++y) {
        // A positive height stores the bottom row first.
        const int64_t stored = facts.height < 0 ? y : height - 1 - y;
        const uint8_t *row = bytes.data() + start + stored * rowBytes;
        uint8_t *out = image->indices.data() + y * width;
        for (int64_t x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1
            // by 0; at 1 bit, x = 0 shifts by 7 and x = 7 by 0.
            const int32_t shift = 8 - facts.bitCount * (1 + static_cast<int32_t>(x % perByte));
            const uint8_t index = (row[x / perByte] >> shift) & mask;
            // An index beyond the colour table shows its first colour.
            out[x] = index < facts.palette.size() ? index : 0;
        }
    }
    return true;
}

bool BuildBitmap4(const IndexedImage &image, std::vector<uint8_t> *bmp, std::string *error) {
    std::vector<Rgb> palette;
    for (const Rgba &colour : image.palette) {
        palette.push_back(Rgb{colour.r, colour.g, colour.b});
    }
    // The index count is compared with the declared size first, because MakeBitmap4 gets a bare
    // pointer without a length.
    if (image.indices.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) ||
        !nuvformat::MakeBitmap4(image.width, image.height, image.indices.data(), palette, bmp)) {
        *error = "the picture is too large for one bitmap";
        return false;
    }
    return true;
}

// A negative height gives 0 here, although ReadBitmapIndices accepts such a top-down bitmap.
int32_t OsdBufferSizeFor(const BmpFacts &facts) {
    int64_t area = 0;
    if (facts.width <= 0 || facts.height <= 0 ||
        !nuvformat::CheckedMultiply(facts.width, facts.height, INT32_MAX, &area)) {
        return 0;
    }
    int64_t size = NUVUTILS_OSD_BUFFER_SIZE(int64_t{facts.width}, int64_t{facts.height});
    return size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
}

}  // namespace tool
