#include "osd/osd_fields.h"

#include "osd/osd_rows.h"

namespace nuv {

void SplitOsdFields(const OsdBitmap &bitmap, uint8_t *field1, uint8_t *field2, const TransparencyTable &transparency) {
    OsdRowTables tables;
    BuildOsdRowTables(transparency, bitmap.bitsPerPixel, &tables);
    // The bitmap stores its bottom row first and has an even height, so stored
    // rows 0, 2, 4, ... are the odd rows from the top (field 2) and rows 1, 3,
    // 5, ... the even ones (field 1). Each row goes straight to its place
    // counted from the top of its field, so the fields need no reversing, and
    // the rows are read in the order they are stored, the two fields in turn.
    // Without field 2, stored rows 1, 3, 5, ... alone. Only a row's pixel
    // bytes are read; a 1-bit row's padding is skipped.
    const std::size_t rowBytes = bitmap.fieldRowBytes;
    const std::size_t lastRow = (bitmap.fieldRows - 1) * rowBytes;
    const std::ptrdiff_t rowStride = static_cast<std::ptrdiff_t>(bitmap.rowStride);
    const std::ptrdiff_t up = -static_cast<std::ptrdiff_t>(rowBytes);
    // Field 1 alone: its rows in turn from the two addresses, each row pair
    // two rows up (a field of one row has no second address to take).
    uint8_t *nextRow1 = bitmap.fieldRows > 1 ? field1 + (lastRow - rowBytes) : field1;
    const FieldRows rows = field2 != nullptr ? FieldRows{bitmap.pixelRows,
                                                         rowStride,
                                                         {field2 + lastRow, field1 + lastRow},
                                                         up,
                                                         rowBytes,
                                                         static_cast<std::size_t>(bitmap.height)}
                                             : FieldRows{bitmap.pixelRows + rowStride,
                                                         2 * rowStride,
                                                         {field1 + lastRow, nextRow1},
                                                         2 * up,
                                                         rowBytes,
                                                         bitmap.fieldRows};
    if (bitmap.bitsPerPixel == 4) {
        ActiveOsdRowKernels().fourBitRows(tables, rows);
    } else {
        SplitOneBitRows(tables, rows);
    }
}

}  // namespace nuv
