// The band conversion: the geometry layer that decides which source rows and
// columns make each frame line, band by band, and hands lines to the row
// kernels and band pairs to the tiling.
#ifndef NUVUTILS_STILL_BAND_CONVERSION_H
#define NUVUTILS_STILL_BAND_CONVERSION_H

#include <cstdint>

#include "reporting/error_text.h"
#include "still/still_state.h"

namespace nuv {

// Fills table (sourceCount entries) with how many target positions each
// source position fills, by the resizing rule of the format layer
// (nuvformat::RepeatCount); the entries add up to targetCount.
void BuildRepeatTable(uint16_t *table, int32_t sourceCount, int32_t targetCount);

// Converts the state's image into the tiled frame at output (outputSize
// bytes, 1080 x targetHeight). An image of exactly 720 x targetHeight stored
// left to right takes its rows as they are; any other is resized by
// replicating and dropping whole rows and columns, counted in picture order.
// Reports progress after each source row read and 100 at the end; a row
// dropped by the scaling is not read.
//
// Whether the call succeeds is known before any row is read: it fails when a
// row it needs lies beyond the image's end. Such a call reads and reports the
// rows it would read before that one and fails with kImageEndsEarly, output
// untouched. So does running out of memory (kNoScalingTables, kNoFrame)
// before any row is read. Otherwise the tiles go straight into output, or,
// when output overlaps the image, into a scratch frame copied to output at
// the end.
Failure ConvertTGA(StillState &state, uint8_t *output, int32_t outputSize, bool outputOverlapsImage);

}  // namespace nuv

#endif
