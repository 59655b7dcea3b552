#include "osd/osd_fields.h"

#include <cstring>

#include "frame/allocation.h"
#include "osd/osd_rows.h"

namespace nuv {

void SplitOsdFields(const OsdBitmap &bitmap, uint8_t *field2, uint8_t *field1, const TransparencyTable &transparency) {
    OsdRowTables tables;
    BuildOsdRowTables(transparency, &tables);
    const FourBitRowKernel splitFourBitRow = SelectFourBitRowKernel();
    // The bitmap stores its bottom row first and has an even height, so stored
    // rows 0, 2, 4, ... are the odd rows from the top (field 2) and rows 1, 3,
    // 5, ... the even ones (field 1). Each field gets them bottom row first.
    // Only a row's pixel bytes are read; a 1-bit row's padding is skipped.
    const std::size_t rowBytes = bitmap.fieldRowBytes;
    for (std::size_t stored = 0; stored < static_cast<std::size_t>(bitmap.height); ++stored) {
        const uint8_t *in = bitmap.pixelRows + stored * bitmap.rowStride;
        uint8_t *out = (stored % 2 == 0 ? field2 : field1) + stored / 2 * rowBytes;
        if (bitmap.bitsPerPixel == 4) {
            splitFourBitRow(tables, in, out, rowBytes);
        } else {
            SplitOneBitRow(tables, in, out, rowBytes);
        }
    }
}

UtilStatus FlipOsdField(uint8_t **buffer, std::size_t bufferSize, const OsdBitmap &bitmap) {
    uint8_t *flipped = static_cast<uint8_t *>(AllocateBytes(bufferSize));
    if (flipped == nullptr) {
        return NUVUTILS_FAILED;  // running out of memory has no message
    }
    const std::size_t rows = bitmap.fieldRows;
    const std::size_t rowBytes = bitmap.fieldRowBytes;
    for (std::size_t j = 0; j < rows; ++j) {
        std::memcpy(flipped + j * rowBytes, *buffer + (rows - 1 - j) * rowBytes, rowBytes);
    }
    ReleaseBytes(*buffer);
    *buffer = flipped;
    return NUVUTILS_OK;
}

}  // namespace nuv
