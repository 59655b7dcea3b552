// Every prefix of small valid pictures, and every single-byte change of their
// headers, through both converters: no crash, no access outside the buffers
// (the sanitizer stage runs this too), and only documented statuses.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "reporting/message_box.h"
#include "nuvUtils.h"
#include "support/pictures.h"

namespace {

// Builds small bitmaps and Targa images in memory, damages them by cutting or by changing one
// header byte, and passes each variant to both converters. Which status comes back is left open
// there; it only has to be in the set for that converter. The last test is stricter: it cuts
// full-size Targa frames near row ends and expects one fixed status and an output buffer that was
// not written to. A fixture silences the message box for all of them.
const std::set<int> kOsdStatuses = {0, -1, -10, -11, -12, -13, -14, -15};
const std::set<int> kStillStatuses = {0, -1, -2, -5};

struct Picture {
    const char *name;
    std::vector<uint8_t> bytes;
    size_t headerBytes;  // the part whose bytes are changed one at a time
};

std::vector<uint8_t> Tga(int width, int height, int bytesPerPixel, uint8_t descriptor) {
    return pictures::MakeTga(width, height, uint8_t(8 * bytesPerPixel), descriptor,
                             [bytesPerPixel](int x, int y) { return pictures::PatternPixel(x, y, bytesPerPixel); });
}

std::vector<Picture> Pictures() {
    std::vector<pictures::Rgb> colors;
    for (int i = 0; i < 16; ++i) {
        colors.push_back({uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)});
    }
    // Starts from a plain 5 x 4 image and edits the 18-byte header in place; bytes 1, 5 and 7 are
    // the colour map type, the low byte of its length and its entry size.
    std::vector<uint8_t> withIdAndMap = Tga(5, 4, 3, 0x20);
    // An image id of 3 bytes and a colour map of 2 entries of 24 bits.
    withIdAndMap[0] = 3;
    withIdAndMap[1] = 1;
    withIdAndMap[5] = 2;
    withIdAndMap[7] = 24;
    // The id and the map sit between header and pixels: 3 id bytes plus 2 entries of 3 bytes make
    // 9, the same 9 that is added to headerBytes below.
    withIdAndMap.insert(withIdAndMap.begin() + 18, {'i', 'd', '!', 1, 2, 3, 4, 5, 6});
    // The last value of each entry is headerBytes: for bitmaps 54 bytes of headers plus 4 per
    // palette colour (16 x 4 = 64, 2 x 4 = 8), for Targa the 18-byte header.
    return {
        {"4-bit bitmap", pictures::MakeBmp4(32, 4, colors, [](int x, int y) { return uint8_t(x + y); }), 54 + 64},
        {"1-bit bitmap",
         nuvformat::MakeBitmap(48, 2, 1, nuvformat::ColorTable({{0, 0, 0}, {255, 255, 255}}),
                               std::vector<uint8_t>(16, 0x5A)),
         54 + 8},
        {"24-bit top-down Targa", Tga(6, 5, 3, 0x20), 18},
        {"32-bit bottom-up Targa", Tga(7, 3, 4, 0x08), 18},
        {"16-bit Targa", Tga(9, 2, 2, 0x00), 18},
        {"Targa with id and colour map", withIdAndMap, 18 + 9},
    };
}

// Runs a file image through both converters, the still one with and without
// the filter.
void ConvertBoth(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> bmp = bytes;  // exact size: reading past it is caught
    std::vector<uint8_t> osd(4096);
    int32_t length = 0;
    // data() of an empty vector may or may not be null, so the empty prefix passes nullptr
    // explicitly to get the same call everywhere.
    UtilStatus osdStatus = nuvUtilsBmp2OsdBuff(bmp.empty() ? nullptr : bmp.data(), int32_t(bmp.size()), osd.data(),
                                               int32_t(osd.size()), &length, nullptr);
    EXPECT_EQ(kOsdStatuses.count(osdStatus), 1u) << osdStatus;
    static std::vector<uint8_t> frame(NUVUTILS_STILL_NTSC_SIZE);
    for (int32_t antiFlicker : {0, 1}) {
        // A fresh copy for each pass, because the filter changes the image it is given.
        std::vector<uint8_t> image = bytes;
        UtilStatus stillStatus = nuvUtilsTga2YbrBuff(image.empty() ? nullptr : image.data(), int32_t(image.size()),
                                                     frame.data(), int32_t(frame.size()), antiFlicker);
        EXPECT_EQ(kStillStatuses.count(stillStatus), 1u) << stillStatus;
    }
}

class DamagedInput : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler does nothing, so a refusal by the filter cannot stop the run with a box; the
        // one it replaces is kept and put back in TearDown.
        previous_ = nuv::SetMessageBoxHandler([](const char *, const char *, uint32_t) {});
    }
    void TearDown() override { nuv::SetMessageBoxHandler(previous_); }

private:
    nuv::MessageBoxHandler previous_ = nullptr;
};

TEST_F(DamagedInput, EveryPrefixOfEachPicture) {
    for (const Picture &picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        // The bound is inclusive: length 0 is the empty input and the last round is the undamaged
        // picture.
        for (size_t length = 0; length <= picture.bytes.size(); ++length) {
            SCOPED_TRACE(length);
            ConvertBoth(std::vector<uint8_t>(picture.bytes.begin(), picture.bytes.begin() + long(length)));
        }
    }
}

TEST_F(DamagedInput, EverySingleByteChangeOfEachHeader) {
    for (const Picture &picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        for (size_t offset = 0; offset < picture.headerBytes; ++offset) {
            uint8_t original = picture.bytes[offset];
            // The arithmetic wraps within a byte, so 0 - 1 gives 255. For an original of 24 the
            // values are 0, 255, 128, 25, 25, 23 and 56; where a value equals the original, the
            // intact picture is simply converted once more.
            for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(0x80), uint8_t(original ^ 1),
                                  uint8_t(original + 1), uint8_t(original - 1), uint8_t(original ^ 0x20)}) {
                SCOPED_TRACE(testing::Message() << "byte " << offset << " = " << int(value));
                std::vector<uint8_t> changed = picture.bytes;
                changed[offset] = value;
                ConvertBoth(changed);
            }
        }
    }
}

TEST_F(DamagedInput, LargeFramesCutAtRowBoundaries) {
    for (uint8_t descriptor : {uint8_t(0x20), uint8_t(0x00)}) {
        std::vector<uint8_t> full = Tga(720, 576, 3, descriptor);
        const size_t row = 720 * 3;
        for (size_t rows : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(575)}) {
            for (long delta : {-1L, 0L, 1L}) {
                // With rows of 2160 bytes, 32 rows and delta -1 give 18 + 69120 - 1 = 69137 bytes.
                // Zero rows with delta -1 cut into the header itself.
                long length = long(18 + rows * row) + delta;
                if (length < 0) {
                    continue;
                }
                std::vector<uint8_t> image(full.begin(), full.begin() + length);
                std::vector<uint8_t> frame(NUVUTILS_STILL_PAL_SIZE, 0xFF);
                UtilStatus status =
                    nuvUtilsTga2YbrBuff(image.data(), int32_t(image.size()), frame.data(), int32_t(frame.size()), 0);
                EXPECT_EQ(status, -1) << rows << " rows " << delta;
                // A truncated image must be refused before the first output byte is written, so
                // the 0xFF fill has to survive whole.
                EXPECT_EQ(frame, std::vector<uint8_t>(NUVUTILS_STILL_PAL_SIZE, 0xFF));
            }
        }
    }
}

}  // namespace
