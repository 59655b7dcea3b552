// The sizes that the public header promises a host match what the conversions
// write.
#include <gtest/gtest.h>

#include "support/osd_bitmaps.h"

namespace {

TEST(PublicHeader, OsdBufferSizeIsWhatTheConversionWrites) {
    struct Case {
        int32_t width, height;
        uint16_t bits;
    };
    for (const Case &c : {Case{16, 2, 4}, Case{48, 10, 1}, Case{720, 576, 4}, Case{720, 480, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int32_t stride = ((c.width * c.bits + 31) / 32) * 4;
        const osdtest::Bytes bitmap = osdtest::MakeBitmap(c.width, c.height, c.bits, osdtest::GreyTable(1 << c.bits),
                                                          osdtest::Bytes(static_cast<size_t>(stride) * c.height, 0x12));
        const int32_t size = NUVUTILS_OSD_BUFFER_SIZE(c.width, c.height);
        std::vector<uint8_t> osd(static_cast<size_t>(size));
        int32_t written = -1;
        ASSERT_EQ(nuvUtilsBmp2OsdBuff(bitmap.data(), static_cast<int32_t>(bitmap.size()), osd.data(), size, &written,
                                      nullptr),
                  NUVUTILS_OK);
        EXPECT_EQ(written, size);
        // One byte less is refused: the macro gives no byte more than needed.
        EXPECT_EQ(nuvUtilsBmp2OsdBuff(bitmap.data(), static_cast<int32_t>(bitmap.size()), osd.data(), size - 1,
                                      &written, nullptr),
                  NUVUTILS_OSD_BUFFER_TOO_SMALL);
    }
}

}  // namespace
