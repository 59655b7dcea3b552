// Resizing by replicating or dropping whole rows and columns, with the still
// conversion's own rule, so that a picture resized here to the frame's size
// gives the very frame the conversion makes of the picture at its own size.
#ifndef NUVUTILS_TOOL_NEAREST_RESIZE_H
#define NUVUTILS_TOOL_NEAREST_RESIZE_H

#include <cstdint>
#include <vector>

#include <vips/vips8>

namespace tool {

// For each of target output positions, the source position it shows, each
// repeated as often as the still conversion repeats it (nuvformat::RepeatCount).
std::vector<int32_t> ReplicationMap(int32_t source, int32_t target);

// Output pixel (x, y) shows pixel (columns[x], rows[y]) of the picture turned
// upright by orientation (EXIF, 1 to 8). stored is 8-bit (3 bands, or 4 with
// alpha) and is read top to bottom once; *rgb gets columns.size() x
// rows.size() pixels of its bands.
void PickRowsAndColumns(const vips::VImage &stored, int orientation, const std::vector<int32_t> &columns,
                        const std::vector<int32_t> &rows, std::vector<uint8_t> *rgb);

}  // namespace tool

#endif
