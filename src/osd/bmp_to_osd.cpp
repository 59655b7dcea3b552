// The OSD conversion export: validation, palette, header, then the pieces
// written into the caller's buffer.
#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "osd/bitmap_info.h"
#include "osd/osd_buffer.h"
#include "osd/osd_palette.h"

namespace nuv {

namespace {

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
    const TransparencyTable opaque = {};
    const TransparencyTable &levels = transparency != nullptr ? *transparency : opaque;
    OsdPalette palette;
    status = BuildOsdPalette(bitmap, &palette, levels);
    if (status != NUVUTILS_OK) {
        return status;
    }
    // Every failure but a buffer too small for a piece has been found, so the
    // caller's buffer is written only by a call that succeeds or that leaves
    // the pieces that fitted. The fields go straight into it: the call needs
    // no working memory of its own.
    OsdHeader header;
    BuildOsdHeader(&header, bitmap);
    return AssembleOsdBuffer(header, palette, bitmap, levels, osdBuffer, osdBufferSize, osdLength);
}

}  // namespace

}  // namespace nuv

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBmp2OsdBuff(const uint8_t *bmpData, int32_t bmpLength,
                                                                     uint8_t *osdBuffer, int32_t osdBufferSize,
                                                                     int32_t *osdLength,
                                                                     const TransparencyTable *transparency) {
    return nuv::ConvertBitmapToOsd(bmpData, bmpLength, osdBuffer, osdBufferSize, osdLength, transparency);
}
