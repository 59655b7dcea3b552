// The band conversion: the geometry layer that decides which source rows and
// columns make each frame line, band by band, and hands lines to the row
// functions and band pairs to the tiling.
#ifndef NUVUTILS_STILL_BAND_CONVERSION_H
#define NUVUTILS_STILL_BAND_CONVERSION_H

#include <cstdint>

#include "nuvUtils.h"
#include "still/still_state.h"

namespace nuv {

// Fills table (sourceCount entries) with how many target positions each
// source position fills: targetCount / sourceCount each, and one more for the
// remainder's positions floor(k * sourceCount / remainder), so the entries add
// up to targetCount. A larger source keeps floor(k * sourceCount / targetCount)
// for k = 0 .. targetCount - 1 and drops the rest.
void BuildRepeatTable(uint16_t *table, int32_t sourceCount, int32_t targetCount);

// Converts the image in the state's source stream into the tiled frame in its
// luma and chroma streams. Takes the image's rows as they are when it is
// exactly 720 x TargetHeight, otherwise resizes by replicating and dropping
// whole rows and columns. Reports progress after each source row read and 100
// at the end. 0; -1 when a scaling table cannot be allocated; -2 when the image
// ends before a row that is needed; -3 or -4 when the luma or chroma stream
// cannot grow. Bands written before a failure stay in the streams.
//
// With a frame of 1080 x TargetHeight bytes given, once the scaling tables are
// in place and every row to be read is known to lie inside the image, the
// luma and then the chroma area are tiled straight into frame instead and
// state.Frame is set to it; the streams stay empty and the call cannot fail.
// Otherwise state.Frame is null, frame is never written and the streams are
// used as above. The progress reports are the same either way.
UtilStatus ConvertTGA(StillState &state, uint8_t *frame = nullptr);

}  // namespace nuv

#endif
