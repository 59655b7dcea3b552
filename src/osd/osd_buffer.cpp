#include "osd/osd_buffer.h"

#include <cstring>
#include <iterator>

#include "format/bitmap_header.h"
#include "format/still_frame.h"
#include "reporting/error_text.h"
#include "osd/osd_fields.h"

namespace nuv {

// The public header states the buffer's size for hosts; it is the format's,
// from the smallest overlay to a frame-sized one.
static_assert(nuvformat::OsdBufferBytes(nuvformat::kOsdWidthMultiple, nuvformat::kOsdHeightMultiple) ==
                  NUVUTILS_OSD_BUFFER_SIZE(nuvformat::kOsdWidthMultiple, nuvformat::kOsdHeightMultiple),
              "the smallest OSD buffer's size");
static_assert(nuvformat::OsdBufferBytes(nuvformat::kFrameWidth, nuvformat::kPalFrameHeight) ==
                  NUVUTILS_OSD_BUFFER_SIZE(nuvformat::kFrameWidth, nuvformat::kPalFrameHeight),
              "a frame-sized OSD buffer's size");
// And its transparency table holds a blend level for each palette entry.
static_assert(std::size(TransparencyTable{}.levels) == nuvformat::kOsdPaletteEntries,
              "one blend level per palette entry");

void BuildOsdHeader(OsdHeader *header, const OsdBitmap &bitmap) {
    nuvformat::WriteOsdHeader(bitmap.width, bitmap.height, header->bytes);
}

UtilStatus AssembleOsdBuffer(const OsdHeader &header, const OsdPalette &palette, const OsdBitmap &bitmap,
                             const TransparencyTable &transparency, uint8_t *osdBuffer, int32_t osdBufferSize,
                             int32_t *osdLength) {
    // Each piece is written once the buffer is known to hold it, so a buffer
    // that is too small keeps the pieces that fitted. The fields are split
    // straight into their places.
    const int64_t size = osdBufferSize;
    const int64_t field = static_cast<int64_t>(bitmap.fieldBytes);
    const int64_t paletteEnd = nuvformat::kOsdFieldsOffset;
    if (size < kOsdHeaderSize) {
        return Fail(Failure::kOsdBufferTooSmall);
    }
    std::memcpy(osdBuffer, header.bytes, kOsdHeaderSize);
    if (size < paletteEnd) {
        return Fail(Failure::kOsdBufferTooSmall);
    }
    std::memcpy(osdBuffer + kOsdHeaderSize, palette.bytes, kOsdPaletteSize);
    uint8_t *field1 = osdBuffer + paletteEnd;
    if (size < paletteEnd + field) {
        return Fail(Failure::kOsdBufferTooSmall);
    }
    if (size < paletteEnd + 2 * field) {
        SplitOsdFields(bitmap, field1, nullptr, transparency);
        return Fail(Failure::kOsdBufferTooSmall);
    }
    SplitOsdFields(bitmap, field1, field1 + field, transparency);
    if (osdLength != nullptr) {
        *osdLength = static_cast<int32_t>(paletteEnd + 2 * field);
    }
    return NUVUTILS_OK;
}

}  // namespace nuv
