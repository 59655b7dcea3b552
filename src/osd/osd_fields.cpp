#include "osd/osd_fields.h"

#include <cstring>

#include "frame/allocation.h"

namespace nuv {

namespace {

bool IsTransparent(const TransparencyTable &transparency, uint8_t index) {
    return transparency.levels[index] == kTransparentLevel;
}

// A fully transparent left pixel gives way to a visible right one.
uint8_t ChoosePixel(const TransparencyTable &transparency, uint8_t left, uint8_t right) {
    return IsTransparent(transparency, left) && !IsTransparent(transparency, right) ? right : left;
}

}  // namespace

void PutOsdPixel(uint8_t index, uint32_t rowCounter, std::size_t &field1Position, std::size_t &field2Position,
                 bool highNibble, uint8_t *field1, uint8_t *field2) {
    const bool firstField = rowCounter % 2 != 0;
    uint8_t *field = firstField ? field1 : field2;
    std::size_t &position = firstField ? field1Position : field2Position;
    if (highNibble) {
        field[position] = static_cast<uint8_t>(index << 4);
    } else {
        field[position] = static_cast<uint8_t>(field[position] | index);
        ++position;
    }
}

void SplitOsdFields(const OsdBitmap &bitmap, uint8_t *field2, uint8_t *field1, const TransparencyTable &transparency) {
    std::size_t field1Position = 0;
    std::size_t field2Position = 0;
    bool highNibble = true;
    // Only the row's pixel bytes are read; a 1-bit row's padding is skipped.
    const std::size_t pixelBytes = static_cast<std::size_t>(bitmap.width) * bitmap.bitsPerPixel / 8;
    for (uint32_t rowCounter = static_cast<uint32_t>(bitmap.height); rowCounter != 0; --rowCounter) {
        const uint8_t *row = bitmap.pixelRows + (bitmap.height - rowCounter) * bitmap.rowStride;
        for (std::size_t k = 0; k < pixelBytes; ++k) {
            const uint8_t byte = row[k];
            if (bitmap.bitsPerPixel == 4) {
                PutOsdPixel(ChoosePixel(transparency, byte >> 4, byte & 15), rowCounter, field1Position,
                            field2Position, highNibble, field1, field2);
                highNibble = !highNibble;
            } else {
                for (int shift = 7; shift > 0; shift -= 2) {
                    const uint8_t left = (byte >> shift) & 1;
                    const uint8_t right = (byte >> (shift - 1)) & 1;
                    PutOsdPixel(ChoosePixel(transparency, left, right), rowCounter, field1Position, field2Position,
                                highNibble, field1, field2);
                    highNibble = !highNibble;
                }
            }
        }
    }
}

UtilStatus FlipOsdField(uint8_t *buffer, std::size_t bufferSize, const OsdBitmap &bitmap) {
    uint8_t *flipped = static_cast<uint8_t *>(AllocateBytes(bufferSize));
    if (flipped == nullptr) {
        return NUVUTILS_FAILED;  // running out of memory has no message
    }
    const std::size_t rows = bitmap.fieldRows;
    const std::size_t rowBytes = bitmap.fieldRowBytes;
    for (std::size_t j = 0; j < rows; ++j) {
        std::memcpy(flipped + j * rowBytes, buffer + (rows - 1 - j) * rowBytes, rowBytes);
    }
    std::memcpy(buffer, flipped, rows * rowBytes);
    ReleaseBytes(flipped);
    return NUVUTILS_OK;
}

}  // namespace nuv
