// Whether a JPEG's data reach its end-of-image marker. libvips does not
// always refuse a JPEG that is cut short: whether it notices depends on how
// its threads share the rows, and with shrink-on-load it hardly ever does,
// filling the missing rows with grey. A walk over the markers tells every
// time, before any pixel is decoded.
#ifndef NUVUTILS_TOOL_JPEG_END_H
#define NUVUTILS_TOOL_JPEG_END_H

#include <cstdint>
#include <functional>

namespace tool {

// Reads up to size bytes at offset into buffer: the count read, 0 at the end
// (or on a failure, which the decoder then meets as well).
using ReadBytesAt = std::function<int64_t(int64_t offset, uint8_t *buffer, int64_t size)>;

// False when the data after the start-of-image marker end before an
// end-of-image marker: outside the scans each segment is skipped by its
// length, inside them a marker is a 0xFF byte followed by neither 0 (a
// stuffed 0xFF) nor a restart marker. A length too short to be one is left
// to the decoder to judge.
bool JpegReachesItsEnd(const ReadBytesAt &read);

}  // namespace tool

#endif
