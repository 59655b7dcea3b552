// The OSD buffer: a 20-byte header, the 64-byte palette, then field 1 and
// field 2, F bytes each.
#ifndef NUVUTILS_OSD_OSD_BUFFER_H
#define NUVUTILS_OSD_OSD_BUFFER_H

#include <cstddef>
#include <cstdint>

#include "format/osd_buffer.h"
#include "nuvUtils.h"
#include "osd/bitmap_info.h"
#include "osd/osd_palette.h"

namespace nuv {

using nuvformat::kOsdHeaderSize;
using nuvformat::kOsdPaletteSize;
static_assert(sizeof(OsdPalette) == kOsdPaletteSize, "the palette is 16 entries of 4 bytes");

// Twelve spaces, then height, width, 0 and 1 as little-endian 16-bit words.
struct OsdHeader {
    uint8_t bytes[kOsdHeaderSize];
};

void BuildOsdHeader(OsdHeader *header, const OsdBitmap &bitmap);

// Writes header, palette and the two fields of bitmap (split with
// transparency) into osdBuffer, each piece only when osdBufferSize holds it
// and every piece before it; stores the total through osdLength (when not
// null) on success. 0, or -15 (message stored) when a piece does not fit.
// Every other failure has been found before: osdBuffer is not null and
// transparency holds levels 0 to 4 only.
UtilStatus AssembleOsdBuffer(const OsdHeader &header, const OsdPalette &palette, const OsdBitmap &bitmap,
                             const TransparencyTable &transparency, uint8_t *osdBuffer, int32_t osdBufferSize,
                             int32_t *osdLength);

}  // namespace nuv

#endif
