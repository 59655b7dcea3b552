#include "still/tga_header.h"

namespace nuv {

namespace {

// Reads one 1-byte field; false when the image has no byte for it.
bool ReadField(MemStream &source, uint8_t &field) { return source.Read(&field, 1) == 1; }

// Reads one little-endian 2-byte field into the low half of a 32-bit field.
bool ReadField(MemStream &source, int32_t &field) {
    uint8_t bytes[2];
    if (source.Read(bytes, 2) != 2) {
        return false;
    }
    field = bytes[0] | (bytes[1] << 8);
    return true;
}

// The origin bit of the descriptor: set for rows stored top row first. The
// other bits (alpha depth, right-to-left) do not bear on the row order.
constexpr uint8_t kTopOriginBit = 0x20;

}  // namespace

UtilStatus ReadTgaHeader(MemStream &source, TgaHeader &header, TgaLayout &layout) {
    bool complete = ReadField(source, header.idLength);
    complete = ReadField(source, header.colorMapType) && complete;
    complete = ReadField(source, header.imageType) && complete;
    complete = ReadField(source, header.colorMapFirstEntry) && complete;
    complete = ReadField(source, header.colorMapLength) && complete;
    complete = ReadField(source, header.colorMapEntrySize) && complete;
    complete = ReadField(source, header.xOrigin) && complete;
    complete = ReadField(source, header.yOrigin) && complete;
    complete = ReadField(source, header.width) && complete;
    complete = ReadField(source, header.height) && complete;
    complete = ReadField(source, header.pixelDepth) && complete;
    complete = ReadField(source, header.imageDescriptor) && complete;
    if (!complete) {
        return -2;
    }
    if (header.colorMapType > 1 || header.imageType != 2) {
        return -2;
    }
    if (header.width == 0 || header.height == 0) {
        return -2;
    }

    // A skip past the end of the image is refused by the stream and the
    // reader goes on: the pixels are found through the offset, and reading
    // them is where a short image fails.
    if (header.idLength != 0) {
        source.Seek(header.idLength, 1);
    }
    int32_t colorMapBytes = 0;
    if (header.colorMapLength > 0) {
        // The bit count of the whole map, rounded down to bytes; the length
        // alone decides, whatever the map type says.
        colorMapBytes = header.colorMapLength * header.colorMapEntrySize / 8;
        source.Seek(colorMapBytes, 1);
    }
    layout.PixelDataOffset = kTgaHeaderSize + header.idLength + colorMapBytes;
    layout.BottomUp = (header.imageDescriptor & kTopOriginBit) != 0 ? 0 : 1;
    return 0;
}

}  // namespace nuv
