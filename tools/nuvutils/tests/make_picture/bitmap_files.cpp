/*
 * Builds bitmap files from palette indices, in whatever layout is asked for. StoredBitmapPixels
 * packs or run-length codes the indices, and BitmapFile puts the headers and the palette before
 * the result. Both must get the same layout, since BitmapFile does not compare the pixel data with
 * it. GrowInfoHeader lengthens the info header of a bitmap already built. On failure each returns
 * false and leaves its output as it was.
 */
#include "bitmap_files.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "format/bitmap_header.h"
#include "format/little_endian.h"

namespace picturemaker {

namespace {

using nuvformat::kBitmapFileHeaderSize;
using nuvformat::StoreLe16;
using nuvformat::StoreLe32;

// The compression field's values for run lengths of 8- and 4-bit indices.
constexpr uint32_t kRunLength8 = 1;
constexpr uint32_t kRunLength4 = 2;
// A run-length bitmap's escapes: end of a row, end of the picture.
constexpr uint8_t kEndOfRow[] = {0, 0};
constexpr uint8_t kEndOfPicture[] = {0, 1};
// A run's length is stored in one byte.
constexpr int32_t kLongestRun = 255;
// Where the colour masks sit in an info header that has them, and theirs:
// red, green, blue, alpha.
constexpr uint32_t kMaskedHeaderSize = 108;
// Counted from the start of the info header: the masks follow directly after its shortest form.
constexpr uint32_t kMasksAt = nuvformat::kBitmapInfoHeaderSize;
constexpr uint32_t kMasks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// One row as runs: at 8 bits a run repeats one index, at 4 bits it
// alternates two, so that every row is coded whatever its pixels.
void AppendRunRow(const uint8_t *row, int32_t width, int32_t bits, Bytes *coded) {
    for (int32_t x = 0; x < width;) {
        const uint8_t first = row[x];
        // At 8 bits second equals first, so the loop below looks for one repeated index. At 4 bits
        // the indices 1 2 1 2 3 give the pairs 4, 0x12 and 1, 0x33: the first index goes in the
        // high half, and a last pixel on its own is paired with itself.
        const uint8_t second = bits == 4 && x + 1 < width ? row[x + 1] : first;
        int32_t length = 1;
        while (x + length < width && length < kLongestRun && row[x + length] == (length % 2 == 0 ? first : second)) {
            ++length;
        }
        coded->push_back(static_cast<uint8_t>(length));
        coded->push_back(bits == 4 ? static_cast<uint8_t>(first << 4 | second) : first);
        x += length;
    }
    // A run is at least 1 long, so a leading 0 can only be an escape. The last row gets this mark
    // too, before the end of the picture.
    coded->insert(coded->end(), std::begin(kEndOfRow), std::end(kEndOfRow));
}

// The oldest form: a 12-byte info header of 16-bit sizes, colour entries of
// blue, green and red.
bool CoreBitmapFile(const BitmapLayout &layout, const Bytes &pixels, Bytes *file) {
    // Both sizes go into 16-bit fields, so anything outside 0 to 65535 is refused.
    if (layout.width < 0 || layout.width > UINT16_MAX || layout.height < 0 || layout.height > UINT16_MAX) {
        return false;
    }
    Bytes bytes(kBitmapFileHeaderSize + nuvformat::kBitmapCoreHeaderSize, 0);
    // The table has exactly tableEntries colours: a shorter palette is filled up with black, a
    // longer one is cut.
    for (uint32_t i = 0; i < layout.tableEntries; ++i) {
        const Rgb colour = i < layout.palette.size() ? layout.palette[i] : Rgb{0, 0, 0};
        bytes.insert(bytes.end(), {colour.b, colour.g, colour.r});
    }
    const auto offset = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    // Taken only after the last insert, since growing the vector may move its bytes.
    uint8_t *head = bytes.data();
    head[0] = 'B';
    head[1] = 'M';
    StoreLe32(head + 2, static_cast<uint32_t>(bytes.size()));
    StoreLe32(head + nuvformat::kBitmapPixelOffsetAt, offset);
    uint8_t *info = head + kBitmapFileHeaderSize;
    StoreLe32(info, nuvformat::kBitmapCoreHeaderSize);
    StoreLe16(info + 4, static_cast<uint32_t>(layout.width));
    StoreLe16(info + 6, static_cast<uint32_t>(layout.height));
    StoreLe16(info + 8, 1);
    StoreLe16(info + 10, layout.bits);
    *file = std::move(bytes);
    return true;
}

}  // namespace

bool StoredBitmapPixels(const BitmapLayout &layout, const Bytes &indices, Bytes *pixels) {
    const int32_t bits = layout.bits;
    const bool packable = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    if (!packable || (layout.runLengths && bits != 4 && bits != 8) || layout.width < 1 || layout.height < 1 ||
        indices.size() != static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height)) {
        return false;
    }
    for (const uint8_t index : indices) {
        // An index must fit in its bits: at 4 bits, 15 >> 4 is 0 and passes, 16 >> 4 is 1 and is
        // refused. At 8 bits every index passes.
        if (index >> bits != 0) {
            return false;
        }
    }
    if (!layout.runLengths) {
        *pixels = nuvformat::BitmapRows(layout.width, layout.height, bits, indices.data(), layout.topDown);
        return true;
    }
    Bytes stored;
    for (int32_t i = 0; i < layout.height; ++i) {
        // Rows are stored bottom up unless topDown is set: with a height of 3, the order is 2, 1,
        // 0.
        const int32_t y = layout.topDown ? i : layout.height - 1 - i;
        AppendRunRow(indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.width),
                     layout.width, bits, &stored);
    }
    stored.insert(stored.end(), std::begin(kEndOfPicture), std::end(kEndOfPicture));
    *pixels = std::move(stored);
    return true;
}

bool BitmapFile(const BitmapLayout &layout, const Bytes &pixels, Bytes *file) {
    if (layout.headerSize == nuvformat::kBitmapCoreHeaderSize) {
        return CoreBitmapFile(layout, pixels, file);
    }
    // Apart from the core header handled above, nothing shorter than the usual info header can be
    // made.
    if (layout.headerSize < nuvformat::kBitmapInfoHeaderSize) {
        return false;
    }
    std::vector<Rgb> table = layout.palette;
    // Black fills the table up to tableEntries; unlike in CoreBitmapFile, a longer palette is kept
    // whole.
    table.resize(std::max<std::size_t>(table.size(), layout.tableEntries), Rgb{0, 0, 0});
    Bytes bytes = nuvformat::MakeBitmap(layout.width, layout.topDown ? -layout.height : layout.height, layout.bits,
                                        nuvformat::ColorTable(table), pixels, layout.colorsUsed);
    if (layout.runLengths) {
        StoreLe32(bytes.data() + nuvformat::kBitmapCompressionAt, layout.bits == 4 ? kRunLength4 : kRunLength8);
    }
    if (!GrowInfoHeader(&bytes, layout.headerSize)) {
        return false;
    }
    *file = std::move(bytes);
    return true;
}

// Inserts the added bytes at the end of the info header, before the palette, so the fields already
// there keep their places. A size below the present one or above 65535 is refused before anything
// changes.
bool GrowInfoHeader(Bytes *bitmap, uint32_t size) {
    Bytes &bytes = *bitmap;
    nuvformat::BitmapHeader header;
    if (!nuvformat::ReadBitmapHeader(bytes.data(), static_cast<int64_t>(bytes.size()), &header) ||
        header.headerSize < nuvformat::kBitmapInfoHeaderSize || size < header.headerSize || size > UINT16_MAX) {
        return false;
    }
    const uint32_t added = size - header.headerSize;
    Bytes extra(added, 0);
    // Masks are written only when the new header has room for all of them, and only where the old
    // header did not reach. Growing from 40 to 108 bytes adds 68, with the masks at 0, 4, 8 and 12
    // of the added part.
    for (std::size_t i = 0; size >= kMaskedHeaderSize && i < std::size(kMasks); ++i) {
        const std::size_t at = kMasksAt + 4 * i;
        if (at >= header.headerSize) {
            StoreLe32(extra.data() + (at - header.headerSize), kMasks[i]);
        }
    }
    const auto end = static_cast<std::ptrdiff_t>(kBitmapFileHeaderSize + header.headerSize);
    bytes.insert(bytes.begin() + end, extra.begin(), extra.end());
    StoreLe32(bytes.data() + 2, static_cast<uint32_t>(bytes.size()));
    StoreLe32(bytes.data() + nuvformat::kBitmapHeaderSizeAt, size);
    // The pixels moved only if they lie after the inserted bytes. With a 40-byte header and 256
    // colours of 4 bytes they start at 14 + 40 + 1024 = 1078; growing to 108 makes that 1146.
    if (header.pixelOffset >= static_cast<uint32_t>(end)) {
        StoreLe32(bytes.data() + nuvformat::kBitmapPixelOffsetAt, header.pixelOffset + added);
    }
    return true;
}

}  // namespace picturemaker
