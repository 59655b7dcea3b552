#include "osd/osd_fields.h"

#include "osd/osd_rows.h"

namespace nuv {

void SplitOsdFields(const OsdBitmap &bitmap, uint8_t *field1, uint8_t *field2, const TransparencyTable &transparency) {
    OsdRowTables tables;
    BuildOsdRowTables(transparency, bitmap.bitsPerPixel, &tables);
    const FourBitRowKernel splitFourBitRow = ActiveOsdRowKernels().fourBitRow;
    // The bitmap stores its bottom row first and has an even height, so stored
    // rows 0, 2, 4, ... are the odd rows from the top (field 2) and rows 1, 3,
    // 5, ... the even ones (field 1). Each row goes straight to its place
    // counted from the top of its field, so the fields need no reversing.
    // Only a row's pixel bytes are read; a 1-bit row's padding is skipped.
    const std::size_t rowBytes = bitmap.fieldRowBytes;
    const std::size_t lastFieldRow = bitmap.fieldRows - 1;
    // Without field 2 the walk starts at stored row 1 and takes every other row.
    const std::size_t step = field2 == nullptr ? 2 : 1;
    for (std::size_t stored = field2 == nullptr ? 1 : 0; stored < static_cast<std::size_t>(bitmap.height);
         stored += step) {
        const uint8_t *in = bitmap.pixelRows + stored * bitmap.rowStride;
        uint8_t *out = (stored % 2 == 0 ? field2 : field1) + (lastFieldRow - stored / 2) * rowBytes;
        if (bitmap.bitsPerPixel == 4) {
            splitFourBitRow(tables, in, out, rowBytes);
        } else {
            SplitOneBitRow(tables, in, out, rowBytes);
        }
    }
}

}  // namespace nuv
