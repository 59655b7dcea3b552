#include "osd/osd_fields.h"

#include "osd/osd_rows.h"

namespace nuv {

void SplitOsdFields(const OsdBitmap &bitmap, uint8_t *field1, uint8_t *field2, const TransparencyTable &transparency) {
    OsdRowTables tables;
    BuildOsdRowTables(transparency, bitmap.bitsPerPixel, &tables);
    // The bitmap stores its bottom row first and has an even height, so stored
    // rows 0, 2, 4, ... are the odd rows from the top (field 2) and rows 1, 3,
    // 5, ... the even ones (field 1). Each row goes straight to its place
    // counted from the top of its field, so the fields need no reversing.
    // Only a row's pixel bytes are read; a 1-bit row's padding is skipped.
    const std::size_t rowBytes = bitmap.fieldRowBytes;
    const auto rowsOf = [&bitmap, rowBytes](std::size_t firstStored, uint8_t *field) {
        return FieldRows{bitmap.pixelRows + firstStored * bitmap.rowStride,
                         static_cast<std::ptrdiff_t>(2 * bitmap.rowStride),
                         field + (bitmap.fieldRows - 1) * rowBytes,
                         -static_cast<std::ptrdiff_t>(rowBytes),
                         rowBytes,
                         bitmap.fieldRows};
    };
    const auto split = bitmap.bitsPerPixel == 4 ? ActiveOsdRowKernels().fourBitRows : SplitOneBitRows;
    split(tables, rowsOf(1, field1));
    if (field2 != nullptr) {
        split(tables, rowsOf(0, field2));
    }
}

}  // namespace nuv
