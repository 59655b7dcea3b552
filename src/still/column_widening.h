// Which stored source column each frame column shows on the scaling path.
#ifndef NUVUTILS_STILL_COLUMN_WIDENING_H
#define NUVUTILS_STILL_COLUMN_WIDENING_H

#include <cstdint>

namespace nuv {

// The stored column that each of the 720 frame columns shows, from the
// per-picture-column repeat counts (which add up to 720; 0 drops a column).
// A row stored right to left holds picture column c at stored column
// columns - 1 - c.
void BuildColumnSources(const uint16_t *columnRepeat, int32_t columns, bool rightToLeft, uint16_t *columnSource);

// Spare bytes that a source row has beyond its last pixel, which the byte
// gather's windows may read.
constexpr int32_t kRowSpareBytes = 16;

}  // namespace nuv

#endif
