// The OSD conversion export: validation, palette, fields, header, assembly.
#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "osd/bitmap_info.h"
#include "osd/osd_buffer.h"
#include "osd/osd_fields.h"
#include "osd/osd_palette.h"

namespace nuv {

namespace {

// The call's two field buffers, released on every way out.
struct FieldBuffers {
    uint8_t *field2 = nullptr;
    uint8_t *field1 = nullptr;

    FieldBuffers() = default;
    FieldBuffers(const FieldBuffers &) = delete;
    FieldBuffers &operator=(const FieldBuffers &) = delete;
    ~FieldBuffers() {
        ReleaseBytes(field1);
        ReleaseBytes(field2);
    }
};

UtilStatus ConvertBitmapToOsd(const uint8_t *bmpData, int32_t bmpLength, uint8_t *osdBuffer, int32_t osdBufferSize,
                              int32_t *osdLength, const TransparencyTable *transparency) {
    OsdBitmap bitmap;
    UtilStatus status = ValidateOsdBitmap(bmpData, bmpLength, &bitmap);
    if (status != NUVUTILS_OK) {
        return status;
    }
    if (osdBuffer == nullptr) {
        return Fail(Failure::kOsdBufferTooSmall);
    }

    FieldBuffers fields;
    fields.field2 = static_cast<uint8_t *>(AllocateBytes(bitmap.fieldBytes));
    fields.field1 = static_cast<uint8_t *>(AllocateBytes(bitmap.fieldBytes));
    if (fields.field2 == nullptr || fields.field1 == nullptr) {
        return NUVUTILS_FAILED;  // running out of memory has no message
    }

    const TransparencyTable opaque = {};
    const TransparencyTable &levels = transparency != nullptr ? *transparency : opaque;
    OsdPalette palette;
    status = BuildOsdPalette(bitmap, &palette, levels);
    if (status != NUVUTILS_OK) {
        return status;
    }
    SplitOsdFields(bitmap, fields.field1, fields.field2, levels);
    OsdHeader header;
    BuildOsdHeader(&header, bitmap);
    return AssembleOsdBuffer(header, palette, fields.field1, fields.field2, bitmap.fieldBytes, osdBuffer,
                             osdBufferSize, osdLength);
}

}  // namespace

}  // namespace nuv

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBmp2OsdBuff(const uint8_t *bmpData, int32_t bmpLength,
                                                                    uint8_t *osdBuffer, int32_t osdBufferSize,
                                                                    int32_t *osdLength,
                                                                    const TransparencyTable *transparency) {
    return nuv::ConvertBitmapToOsd(bmpData, bmpLength, osdBuffer, osdBufferSize, osdLength, transparency);
}
