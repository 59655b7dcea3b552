#include "osd/osd_buffer.h"

#include <cstring>

#include "reporting/error_text.h"
#include "osd/osd_fields.h"

namespace nuv {

namespace {

void PutU16(uint8_t *bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void BuildOsdHeader(OsdHeader *header, const OsdBitmap &bitmap) {
    std::memset(header->bytes, ' ', 12);
    PutU16(header->bytes + 12, static_cast<uint32_t>(bitmap.height));
    PutU16(header->bytes + 14, static_cast<uint32_t>(bitmap.width));
    PutU16(header->bytes + 16, 0);
    PutU16(header->bytes + 18, 1);
}

UtilStatus AssembleOsdBuffer(const OsdHeader &header, const OsdPalette &palette, const OsdBitmap &bitmap,
                             const TransparencyTable &transparency, uint8_t *osdBuffer, int32_t osdBufferSize,
                             int32_t *osdLength) {
    // Each piece is written once the buffer is known to hold it, so a buffer
    // that is too small keeps the pieces that fitted. The fields are split
    // straight into their places.
    const int64_t size = osdBufferSize;
    const int64_t field = static_cast<int64_t>(bitmap.fieldBytes);
    const int64_t paletteEnd = kOsdHeaderSize + kOsdPaletteSize;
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
