/*
 * Builds uncompressed bitmap and Targa images as byte vectors. Each builder zero-fills a
 * fixed-size header, writes its fields by absolute offset, then appends the variable parts in file
 * order. Values go in byte by byte through shifts, so the host's byte order plays no part.
 * Dimensions, depths and pixel data are written as given, so the caller keeps them consistent with
 * one another.
 */
#include "picture_files.h"

namespace picture_files {

void PutU16(Bytes &bytes, std::size_t offset, uint32_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes &bytes, std::size_t offset, uint32_t value) {
    PutU16(bytes, offset, value & 0xFFFF);
    PutU16(bytes, offset + 2, value >> 16);
}

uint32_t GetU16(const Bytes &bytes, std::size_t offset) {
    return static_cast<uint32_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t GetU32(const Bytes &bytes, std::size_t offset) {
    // Shifts bind tighter than the ors: bytes 78 56 34 12 give 0x5678 | 0x12340000, which is
    // 0x12345678.
    return GetU16(bytes, offset) | GetU16(bytes, offset + 2) << 16;
}

Bytes ColorTable(const std::vector<Rgb> &colors) {
    Bytes table;
    for (const Rgb &c : colors) {
        table.insert(table.end(), {c.b, c.g, c.r, 0});
    }
    return table;
}

Bytes MakeBitmap(int32_t width, int32_t height, uint16_t bits, const Bytes &colorTable, const Bytes &pixels,
                 uint32_t colorsUsed) {
    constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
    Bytes file;
    file.reserve(54 + colorTable.size() + pixels.size());
    // The fields below are stored by index, so the header bytes must exist first; reserve alone
    // adds none. Fields not written afterwards, compression among them, stay 0.
    file.resize(54, 0);
    // A 16-colour table takes 64 bytes, which puts the pixels at 118; with no table they start at
    // 54.
    const uint32_t pixelOffset = static_cast<uint32_t>(54 + colorTable.size());
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, static_cast<uint32_t>(pixelOffset + pixels.size()));
    PutU32(file, kBitmapPixelOffsetAt, pixelOffset);
    PutU32(file, kBitmapHeaderSizeAt, 40);
    PutU32(file, kBitmapWidthAt, static_cast<uint32_t>(width));
    // A negative height, the mark of a top-down bitmap, keeps its two's complement bits: -2 is
    // stored as 0xFFFFFFFE.
    PutU32(file, kBitmapHeightAt, static_cast<uint32_t>(height));
    PutU16(file, kBitmapPlanesAt, 1);
    PutU16(file, kBitmapBitsAt, bits);
    PutU32(file, 34, static_cast<uint32_t>(pixels.size()));
    PutU32(file, 38, kPixelsPerMetre);
    PutU32(file, 42, kPixelsPerMetre);
    PutU32(file, kBitmapColorsUsedAt, colorsUsed);
    file.insert(file.end(), colorTable.begin(), colorTable.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

Bytes TgaHeader(int width, int height, int pixelDepth, uint8_t descriptor, const TgaExtras &extras) {
    Bytes bytes;
    bytes.reserve(18 + extras.id.size() + extras.colorMap.size());
    bytes.resize(18, 0);
    // The length field is one byte, so an id can have at most 255 bytes.
    bytes[0] = static_cast<uint8_t>(extras.id.size());
    bytes[1] = extras.mapLength != 0 ? 1 : 0;
    bytes[2] = 2;
    PutU16(bytes, 5, extras.mapLength);
    bytes[7] = extras.mapEntryBits;
    PutU16(bytes, 12, static_cast<uint32_t>(width));
    PutU16(bytes, 14, static_cast<uint32_t>(height));
    bytes[16] = static_cast<uint8_t>(pixelDepth);
    bytes[17] = descriptor;
    bytes.insert(bytes.end(), extras.id.begin(), extras.id.end());
    bytes.insert(bytes.end(), extras.colorMap.begin(), extras.colorMap.end());
    return bytes;
}

Bytes MakeTga(int width, int height, int pixelDepth, uint8_t descriptor,
              const std::function<Bytes(int x, int stored)> &pixel, const TgaExtras &extras) {
    Bytes image = TgaHeader(width, height, pixelDepth, descriptor, extras);
    // Widening width first keeps the product out of int arithmetic. This is capacity only: a depth
    // of 15 counts 1 byte per pixel, and the inserts still grow the vector as needed.
    image.reserve(image.size() + static_cast<std::size_t>(width) * height * static_cast<std::size_t>(pixelDepth / 8));
    for (int stored = 0; stored < height; ++stored) {
        for (int x = 0; x < width; ++x) {
            const Bytes bytes = pixel(x, stored);
            image.insert(image.end(), bytes.begin(), bytes.end());
        }
    }
    return image;
}

}  // namespace picture_files
