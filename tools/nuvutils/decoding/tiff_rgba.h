// The TIFFs that libvips refuses (old-style JPEG, YCbCr stored subsampled),
// read through libtiff's RGBA interface, which handles both, the first page
// only, upright.
#ifndef NUVUTILS_TOOL_TIFF_RGBA_H
#define NUVUTILS_TOOL_TIFF_RGBA_H

#include <cstdint>
#include <vector>

#include <vips/vips8>

#include "decoding/decode_limits.h"

namespace tool {

// The picture as an 8-bit RGBA image in memory; throws vips::VError with
// libtiff's reason when it cannot be read, or when it is larger than the
// limits' memory allows.
vips::VImage ReadTiffRgba(const std::vector<uint8_t> &bytes, const DecodeLimits &limits);

}  // namespace tool

#endif
