/*
 * Resizes by choosing source rows and columns instead of computing new pixel values.
 * ReplicationMap turns a pair of lengths into a list of source positions, and PickRowsAndColumns
 * copies the pixels where two such lists meet. The lists count in the upright picture, so the
 * copying translates them into stored rows and columns and leaves the stored picture unturned.
 */
#include "geometry/nearest_resize.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "format/still_frame.h"

namespace tool {

std::vector<int32_t> ReplicationMap(int32_t source, int32_t target) {
    std::vector<int32_t> map;
    map.reserve(static_cast<size_t>(target));
    for (int32_t position = 0; position < source; ++position) {
        // A count of zero drops the position and a count above one repeats it; positions are
        // appended in rising order, so the map never goes backwards.
        map.insert(map.end(), static_cast<size_t>(nuvformat::RepeatCount(position, source, target)), position);
    }
    return map;
}

void PickRowsAndColumns(const vips::VImage &stored, int orientation, const std::vector<int32_t> &columns,
                        const std::vector<int32_t> &rows, std::vector<uint8_t> *rgb) {
    const size_t bands = static_cast<size_t>(stored.bands());
    const int32_t storedWidth = stored.width();
    const int32_t storedHeight = stored.height();
    // Orientations 5 to 8 swap the axes: an upright column is a stored row.
    const bool transposed = orientation >= 5;
    // Example: 4 x 3 stored pixels with orientation 6 are 3 x 4 upright, and the upright column 0
    // comes from stored row 3 - 1 - 0 = 2.
    const bool rowsFlipped = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
    const bool columnsFlipped = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const std::vector<int32_t> &lines = transposed ? columns : rows;
    const std::vector<int32_t> &samples = transposed ? rows : columns;
    std::vector<int32_t> storedRow(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        storedRow[i] = rowsFlipped ? storedHeight - 1 - lines[i] : lines[i];
    }
    std::vector<size_t> storedColumnOffset(samples.size());
    for (size_t j = 0; j < samples.size(); ++j) {
        int32_t column = columnsFlipped ? storedWidth - 1 - samples[j] : samples[j];
        storedColumnOffset[j] = static_cast<size_t>(column) * bands;
    }
    const size_t width = columns.size();
    rgb->assign(width * rows.size() * bands, 0);
    // Lines in the order their stored rows come, so the picture is read once.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Lines that show the same stored row become neighbours here, so the loop below prepares that
    // row once.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return storedRow[a] < storedRow[b]; });
    vips::VRegion region = stored.region();
    int32_t prepared = -1;
    for (size_t line : order) {
        if (storedRow[line] != prepared) {
            prepared = storedRow[line];
            region.prepare(0, prepared, storedWidth, 1);
        }
        const uint8_t *source = region.addr(0, prepared);
        for (size_t j = 0; j < samples.size(); ++j) {
            // The place in the output comes from the original indices, not from the reading order.
            // When transposed, one stored row fills an output column.
            size_t x = transposed ? line : j;
            size_t y = transposed ? j : line;
            std::memcpy(rgb->data() + (y * width + x) * bands, source + storedColumnOffset[j], bands);
        }
    }
}

}  // namespace tool
