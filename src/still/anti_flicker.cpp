#include "still/anti_flicker.h"

#include "frame/checked_size.h"
#include "frame/error_text.h"
#include "frame/message_box.h"

namespace nuv {

UtilStatus AntiFlickerFilter(MemStream &stream, int32_t pixelDataOffset, const TgaHeader &header,
                             int16_t bytesPerPixel) {
    if (bytesPerPixel == 2) {
        ShowMessageBox("Anti Flickering Filter, support only three byte per pixel(24 bit color)", "Error",
                       kMessageBoxIconError);
        return -1;
    }
    int64_t rowBytes = 0;
    int64_t areaBytes = 0;
    int64_t areaEnd = 0;
    if (!CheckedMultiply(header.width, bytesPerPixel, stream.Capacity, &rowBytes) ||
        !CheckedMultiply(rowBytes, header.height, stream.Capacity, &areaBytes) ||
        !CheckedAdd(pixelDataOffset, areaBytes, stream.Capacity, &areaEnd)) {
        StoreConvertFailure(-2);
        return -1;
    }
    if (header.height < 2) {
        return 0;
    }

    // Every input byte comes from the image as it was before the call.
    MemStream snapshot(stream);
    if (!snapshot.HasStorage()) {
        ComposeAndStoreErrorText("Memory error\n");
        return -1;
    }
    const auto row = static_cast<int32_t>(rowBytes);
    for (int32_t r = 0; r + 1 < header.height; ++r) {
        const int32_t rowStart = pixelDataOffset + r * row;
        for (int32_t x = 0; x < row; x += bytesPerPixel) {
            for (int32_t c = 0; c < 3; ++c) {
                // The two taps weigh 0.5 each: the sum halved, rounded down.
                const int32_t upper = *snapshot.At(rowStart + x + c);
                const int32_t lower = *snapshot.At(rowStart + row + x + c);
                *stream.At(rowStart + x + c) = static_cast<uint8_t>((upper + lower) / 2);
            }
        }
    }
    return 0;
}

}  // namespace nuv
