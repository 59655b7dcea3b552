/*
 * Turns per-column repeat counts into a table from frame column to stored column; counts 2, 0, 1
 * with a right-to-left row give 2, 2, 0.
 */
#include "still/column_widening.h"

#include "still/frame_geometry.h"

namespace nuv {

void BuildColumnSources(const uint16_t *columnRepeat, int32_t columns, bool rightToLeft, uint16_t *columnSource) {
    int32_t x = 0;
    for (int32_t c = 0; c < columns && x < kFrameWidth; ++c) {
        const auto stored = static_cast<uint16_t>(rightToLeft ? columns - 1 - c : c);
        for (uint16_t copy = 0; copy < columnRepeat[c] && x < kFrameWidth; ++copy) {
            columnSource[x++] = stored;
        }
    }
}

}  // namespace nuv
