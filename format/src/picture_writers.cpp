/*
 * Builds complete bitmap and TGA files in memory as byte vectors. For a bitmap, the colours become
 * a table, the indices become packed and padded rows, and the head is written with sizes taken
 * from both before the rows are appended. A TGA starts from its header bytes, then gets its pixels
 * either appended one by one or written in place into an image already at full size. Colours go in
 * as red, green, blue and are stored as blue, green, red.
 */
#include "format/picture_writers.h"

#include <algorithm>
#include <utility>

#include "format/bitmap_header.h"
#include "format/checked_size.h"
#include "format/little_endian.h"
#include "format/tga_header.h"

namespace nuvformat {

namespace {

// The headers and the colour table of a one-plane uncompressed bitmap.
Bytes BitmapHead(int32_t width, int32_t height, uint16_t bits, const Bytes &colorTable, std::size_t pixelBytes,
                 uint32_t colorsUsed, uint32_t pixelsPerMetre) {
    // Zero-filled, so header fields not stored below, such as the compression, stay 0.
    Bytes file(kColorTableOffset, 0);
    // Room for the pixels as well, so that a caller can append them without another allocation.
    file.reserve(kColorTableOffset + colorTable.size() + pixelBytes);
    const auto pixelOffset = static_cast<uint32_t>(kColorTableOffset + colorTable.size());
    file[0] = 'B';
    file[1] = 'M';
    StoreLe32(file.data() + 2, static_cast<uint32_t>(pixelOffset + pixelBytes));
    StoreLe32(file.data() + kBitmapPixelOffsetAt, pixelOffset);
    uint8_t *bytes = file.data();
    StoreLe32(bytes + kBitmapHeaderSizeAt, kBitmapInfoHeaderSize);
    StoreLe32(bytes + kBitmapWidthAt, static_cast<uint32_t>(width));
    // The cast keeps the bits of a negative height, which in a bitmap marks rows stored top first.
    StoreLe32(bytes + kBitmapHeightAt, static_cast<uint32_t>(height));
    StoreLe16(bytes + kBitmapPlanesAt, 1);
    StoreLe16(bytes + kBitmapBitsAt, bits);
    StoreLe32(bytes + kBitmapImageSizeAt, static_cast<uint32_t>(pixelBytes));
    StoreLe32(bytes + kBitmapResolutionAt, pixelsPerMetre);
    StoreLe32(bytes + kBitmapResolutionAt + 4, pixelsPerMetre);
    StoreLe32(bytes + kBitmapColorsUsedAt, colorsUsed);
    file.insert(file.end(), colorTable.begin(), colorTable.end());
    return file;
}

// Counts from the end of the header alone, so it holds only for an image without an id or a colour
// map. The row y is the stored one, whichever way up the picture is.
uint8_t *Tga24Pixel(Bytes &tga, int32_t width, int32_t x, int32_t y) {
    return tga.data() + kTgaHeaderSize + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
}

}  // namespace

Bytes ColorTable(const std::vector<Rgb> &colors) {
    Bytes table;
    for (const Rgb &c : colors) {
        table.insert(table.end(), {c.b, c.g, c.r, 0});
    }
    return table;
}

// Packs one index per byte into rows of 1, 2, 4 or 8 bits per pixel. The width of a pixel must
// divide 8, since each is written into a single byte.
Bytes BitmapRows(int32_t width, int32_t height, int32_t bits, const uint8_t *indices, bool topRowFirst, uint8_t pad) {
    const auto stride = static_cast<std::size_t>(BitmapRowStride(width, bits));
    const auto columns = static_cast<std::size_t>(width);
    const auto mask = static_cast<uint8_t>((1u << bits) - 1);
    Bytes rows(stride * static_cast<std::size_t>(height), pad);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *source = indices + static_cast<std::size_t>(y) * columns;
        // At 4 bits, a width of 5 clears (20 + 7) / 8 = 3 bytes, and the unused low half of the
        // third stays 0. Clearing is needed because the pixels are merged in with OR, which would
        // keep bits of pad.
        uint8_t *row = rows.data() + static_cast<std::size_t>(topRowFirst ? y : height - 1 - y) * stride;
        // The bytes that hold pixels start clear; only whole padding bytes are pad.
        std::fill(row, row + (columns * static_cast<std::size_t>(bits) + 7) / 8, uint8_t{0});
        for (std::size_t x = 0; x < columns; ++x) {
            const std::size_t bit = x * static_cast<std::size_t>(bits);
            // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0. The mask keeps an index that is too large from spilling into its neighbour.
            row[bit / 8] |= static_cast<uint8_t>((source[x] & mask) << (8 - bits - static_cast<int32_t>(bit % 8)));
        }
    }
    return rows;
}

// Takes the pixels as they are, so they must already be packed and padded to the stride, in the
// row order that the sign of height tells.
Bytes MakeBitmap(int32_t width, int32_t height, uint16_t bits, const Bytes &colorTable, const Bytes &pixels,
                 uint32_t colorsUsed) {
    constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
    Bytes file = BitmapHead(width, height, bits, colorTable, pixels.size(), colorsUsed, kPixelsPerMetre);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

bool MakeBitmap4(int32_t width, int32_t height, const uint8_t *indices, const std::vector<Rgb> &palette,
                 Bytes *bitmap) {
    int64_t pixelBytes = 0;
    int64_t total = 0;
    const int64_t rowBytes = BitmapRowStride(width, 4);
    // The order matters: the sizes are multiplied only once both dimensions are known to be
    // positive. The limit on the total keeps the 32-bit size and offset fields from wrapping. On
    // failure *bitmap is left untouched.
    if (width < 1 || height < 1 || palette.size() > static_cast<std::size_t>(kOsdColorCount) ||
        !CheckedMultiply(rowBytes, height, INT32_MAX, &pixelBytes) ||
        !CheckedAdd(pixelBytes, kColorTableOffset + kOsdColorCount * kColorEntrySize, INT32_MAX, &total)) {
        return false;
    }
    Bytes table = ColorTable(palette);
    // A shorter palette is filled up with black, so that the table always has the number of
    // entries the header declares and the pixel offset agrees with it.
    table.resize(kOsdColorCount * kColorEntrySize, 0);
    Bytes file = BitmapHead(width, height, 4, table, static_cast<std::size_t>(pixelBytes), kOsdColorCount, 0);
    const Bytes rows = BitmapRows(width, height, 4, indices);
    file.insert(file.end(), rows.begin(), rows.end());
    *bitmap = std::move(file);
    return true;
}

Bytes TgaHeaderBytes(int32_t width, int32_t height, int32_t pixelDepth, uint8_t descriptor, const TgaExtras &extras) {
    TgaHeader header;
    // One byte holds the length, so an id may have at most 255 bytes.
    header.idLength = static_cast<uint8_t>(extras.id.size());
    header.colorMapType = extras.mapLength != 0 ? 1 : 0;
    header.imageType = kTgaTrueColour;
    header.colorMapLength = extras.mapLength;
    header.colorMapEntrySize = extras.mapEntryBits;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.pixelDepth = static_cast<uint8_t>(pixelDepth);
    header.descriptor = descriptor;
    Bytes bytes(kTgaHeaderSize);
    bytes.reserve(kTgaHeaderSize + extras.id.size() + extras.colorMap.size());
    WriteTgaHeader(header, bytes.data());
    // The id comes before the colour map, the order in which a TGA reader expects them after the
    // header. The map's bytes must agree with mapLength and mapEntryBits, which go into the header
    // unchanged.
    bytes.insert(bytes.end(), extras.id.begin(), extras.id.end());
    bytes.insert(bytes.end(), extras.colorMap.begin(), extras.colorMap.end());
    return bytes;
}

// Asks for the pixels in file order, with stored counting rows as they lie in the file, so any
// flip is up to the callback. Each call must return pixelDepth / 8 bytes, or the pixels after it
// are shifted.
Bytes MakeTga(int32_t width, int32_t height, int32_t pixelDepth, uint8_t descriptor,
              const std::function<Bytes(int x, int stored)> &pixel, const TgaExtras &extras) {
    Bytes image = TgaHeaderBytes(width, height, pixelDepth, descriptor, extras);
    image.reserve(image.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                     static_cast<std::size_t>(pixelDepth / 8));
    for (int stored = 0; stored < height; ++stored) {
        for (int x = 0; x < width; ++x) {
            const Bytes bytes = pixel(x, stored);
            image.insert(image.end(), bytes.begin(), bytes.end());
        }
    }
    return image;
}

Bytes MakeTga24(int32_t width, int32_t height, const uint8_t *rgb, bool topRowFirst) {
    Bytes image = TgaHeaderBytes(width, height, 24, topRowFirst ? kTgaTopOriginBit : 0);
    // Brought to full size first, since the rows are then written in place, in any order.
    image.resize(kTgaHeaderSize + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        // With the bottom row first and a height of 2, row 0 of the source goes to stored row 1.
        const int32_t stored = topRowFirst ? y : height - 1 - y;
        PutTga24Row(&image, width, 0, stored, rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3,
                    width);
    }
    return image;
}

// The top-origin bit makes stored row 0 the top one, so rows put into this image later count from
// the top.
Bytes NewTga24(int32_t width, int32_t height, const Rgb &fill) {
    Bytes image = TgaHeaderBytes(width, height, 24, kTgaTopOriginBit);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.reserve(kTgaHeaderSize + pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        image.insert(image.end(), {fill.b, fill.g, fill.r});
    }
    return image;
}

// Nothing is clipped: x + count must not pass width, or the run continues into the next stored
// row, and y must lie within the image.
void PutTga24Row(Bytes *tga, int32_t width, int32_t x, int32_t y, const uint8_t *rgb, int32_t count) {
    uint8_t *pixel = Tga24Pixel(*tga, width, x, y);
    for (int32_t i = 0; i < count; ++i, pixel += 3, rgb += 3) {
        pixel[0] = rgb[2];
        pixel[1] = rgb[1];
        pixel[2] = rgb[0];
    }
}

}  // namespace nuvformat
