/*
 * Checks the vertical blend that runs in place on a Targa image before it is converted to a video
 * frame. The tests reach it in two ways: through Filter, which parses the header and blends the
 * caller's bytes directly, and through the still conversion with its last argument set to 1.
 * Results are compared byte by byte with hand-worked rows or with a picture blended in the test
 * itself. Refusals are observed through the status, the last error text and a message box handler
 * that writes to one shared record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "reporting/message_box.h"
#include "still/anti_flicker.h"
#include "support/still_reference.h"
#include "support/still_run.h"

namespace {

using namespace still_test;

struct BoxSeen {
    int count = 0;
    std::string text, caption;
    uint32_t type = 0;
};

// The handler is a plain function without a context argument, so what it receives goes into this
// one static record. It outlives a test, which is why BoxRecorder has to clear it.
BoxSeen &Box() {
    static BoxSeen seen;
    return seen;
}

void RecordBox(const char *text, const char *caption, uint32_t type) {
    BoxSeen &seen = Box();
    ++seen.count;
    seen.text = text;
    seen.caption = caption;
    seen.type = type;
}

// Catches the error box so that nothing blocks or is printed.
class BoxRecorder {
public:
    // Clearing the record here makes counts start at 0 for each recorder. The destructor puts the
    // earlier handler back even when a failed ASSERT leaves the test early.
    BoxRecorder() : previous_(nuv::SetMessageBoxHandler(RecordBox)) { Box() = BoxSeen{}; }
    ~BoxRecorder() { nuv::SetMessageBoxHandler(previous_); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

private:
    nuv::MessageBoxHandler previous_;
};

// Blends the caller's vector itself, since the parsed image refers to those bytes and not to a
// copy. The header must be acceptable, or the EXPECT fails; the filter's own result comes back as
// a status, 0 for success and -1 for an image that is too short.
UtilStatus Filter(std::vector<uint8_t> &image) {
    nuv::TgaImage checked{};
    EXPECT_EQ(nuv::ReadTgaImage(image.data(), static_cast<int32_t>(image.size()), &checked), nuv::Failure::kNone);
    return nuv::Fail(nuv::AntiFlickerFilter(checked));
}

TEST(StillAntiFlicker, AveragesEachRowWithTheNextRoundingDown) {
    struct Case {
        uint8_t upper, lower, result;
    };
    // Halves are dropped: 127 and 128 sum to 255, which gives 127. The pair 255 and 255 sums to
    // 510, so a sum kept in eight bits would show up here.
    const Case cases[] = {{127, 128, 127}, {0, 255, 127}, {255, 255, 255}, {200, 201, 200}, {201, 200, 200}};
    for (const Case &c : cases) {
        std::vector<uint8_t> image = TgaHeaderBytes(1, 2, 24, 0x20);
        // The 0xEE behind the two pixels belongs to no row and must come through unchanged.
        image.insert(image.end(), {c.upper, c.upper, c.upper, c.lower, c.lower, c.lower, 0xEE});
        ASSERT_EQ(Filter(image), 0);
        std::vector<uint8_t> expected = TgaHeaderBytes(1, 2, 24, 0x20);
        expected.insert(expected.end(), {c.result, c.result, c.result, c.lower, c.lower, c.lower, 0xEE});
        EXPECT_EQ(image, expected) << int(c.upper) << " over " << int(c.lower);
    }
}

TEST(StillAntiFlicker, LeavesTheLastRowAndTheFourthBytesAlone) {
    // Three rows of two 32-bit pixels, behind an image id.
    std::vector<uint8_t> image = TgaHeaderBytes(2, 3, 32, 0x28, 3);
    const std::vector<uint8_t> pixels = {10, 20, 30, 1, 50,  60,  70,  2,  //
                                         12, 22, 33, 3, 51,  61,  71,  4,  //
                                         0,  0,  0,  5, 255, 255, 255, 6};
    image.insert(image.end(), pixels.begin(), pixels.end());
    ASSERT_EQ(Filter(image), 0);
    std::vector<uint8_t> expected = TgaHeaderBytes(2, 3, 32, 0x28, 3);
    // The first row blends with the second as it was before filtering: (10 + 12) / 2 = 11, whereas
    // the filtered 6 would have given 8. The second row blends with the third, so 51 and 255 give
    // 153. The fourth bytes 1 to 6 stay as stored.
    expected.insert(expected.end(), {11, 21, 31, 1, 50,  60,  70,  2,  //
                                     6,  11, 16, 3, 153, 158, 163, 4,  //
                                     0,  0,  0,  5, 255, 255, 255, 6});
    EXPECT_EQ(image, expected);
}

TEST(StillAntiFlicker, ASingleRowStaysAsItWas) {
    std::vector<uint8_t> image = TgaHeaderBytes(3, 1, 24, 0x20);
    image.insert(image.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const std::vector<uint8_t> before = image;
    EXPECT_EQ(Filter(image), 0);
    EXPECT_EQ(image, before);
}

TEST(StillAntiFlicker, SixteenBitImagesAreRefusedWithAnErrorBox) {
    // Two by two pixels of two bytes need 8 bytes. With 7 the outcome is the same box, so the
    // depth is refused before the length matters.
    for (size_t pixelBytes : {8u, 7u}) {
        SCOPED_TRACE(pixelBytes == 8 ? "whole image" : "short image");
        BoxRecorder box;
        nuv::SetLastErrorText("earlier text");
        std::vector<uint8_t> image = TgaHeaderBytes(2, 2, 16, 0x20);
        image.resize(image.size() + pixelBytes, 0x42);
        const std::vector<uint8_t> before = image;
        std::vector<uint8_t> output(622080, kUntouched);
        EXPECT_EQ(nuvUtilsTga2YbrBuff(image.data(), static_cast<int32_t>(image.size()), output.data(), 622080, 1), -1);
        EXPECT_EQ(image, before);
        EXPECT_TRUE(Untouched(output));
        // This refusal speaks through the box alone and must leave the earlier error text
        // standing.
        EXPECT_EQ(LastError(), "earlier text");
        EXPECT_EQ(Box().count, 1);
        EXPECT_EQ(Box().text, "Anti Flickering Filter, support only three byte per pixel(24 bit color)");
        EXPECT_EQ(Box().caption, "Error");
        EXPECT_EQ(Box().type, nuv::kMessageBoxIconError);
    }
    // Without the filter the same image converts.
    std::vector<uint8_t> image = TgaHeaderBytes(2, 2, 16, 0x20);
    image.resize(image.size() + 8, 0x42);
    EXPECT_EQ(RunStill(image, 576).status, 0);
}

TEST(StillAntiFlicker, AnImageShorterThanItsPixelsIsLeftAlone) {
    BoxRecorder box;
    for (int depth : {24, 32}) {
        std::vector<uint8_t> image = EncodeTga(Draw(4, 4, Gradient), depth, true);
        // One missing byte in the last row is enough to refuse the whole image; the rows that are
        // complete must not be blended either.
        image.pop_back();
        const std::vector<uint8_t> before = image;
        ProgressRecorder progress;
        StillRun run = RunStill(image, 576, 1);
        EXPECT_EQ(run.status, -1) << depth;
        EXPECT_EQ(LastError(), "ConvertTGA() failed\nStill image error") << depth;
        EXPECT_TRUE(Untouched(run.frame)) << depth;
        // Without the filter, a short top-down image still reports the rows before the missing
        // one. An empty list here means that the run stopped before any row was read.
        EXPECT_TRUE(progress.seen().empty()) << depth;
        EXPECT_EQ(Box().count, 0);
        // RunStill converts a copy; the filter sees the same bytes directly.
        std::vector<uint8_t> direct = before;
        EXPECT_EQ(Filter(direct), -1);
        EXPECT_EQ(direct, before);
    }
}

TEST(StillAntiFlicker, TheConversionReadsAndTheCallerKeepsTheFilteredImage) {
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Picture picture = Draw(64, 48, Gradient);
        std::vector<uint8_t> image = EncodeTga(picture, 24, topDown);
        std::vector<uint8_t> output(518400, kUntouched);
        // Called directly and not through RunStill, which converts a copy, because the caller's
        // own bytes are compared afterwards.
        ASSERT_EQ(nuvUtilsTga2YbrBuff(image.data(), static_cast<int32_t>(image.size()), output.data(), 518400, 1), 0);

        // Rows are filtered in stored order: for a bottom-up image each picture
        // row is averaged with the one above it.
        Picture filtered = picture;
        for (int y = 0; y < picture.height; ++y) {
            int next = topDown ? y + 1 : y - 1;
            if (next < 0 || next >= picture.height) {
                continue;
            }
            for (int x = 0; x < picture.width; ++x) {
                // Both colours come from the untouched picture, never from filtered, so that a
                // blended row does not feed into the next one.
                Colour a = picture.At(x, y), b = picture.At(x, next);
                filtered.pixels[static_cast<size_t>(y) * picture.width + x] =
                    Colour{static_cast<uint8_t>((a.r + b.r) / 2), static_cast<uint8_t>((a.g + b.g) / 2),
                           static_cast<uint8_t>((a.b + b.b) / 2)};
            }
        }
        EXPECT_EQ(image, EncodeTga(filtered, 24, topDown));
        EXPECT_TRUE(output == ReferenceFrame(filtered, 480));
    }
}

TEST(StillAntiFlicker, RepeatedRunsKeepNoMemory) {
    // Taken before the runs, so a block left behind by any of the three shows as a difference.
    long live = nuv::LiveAllocationCount();
    std::vector<uint8_t> image = EncodeTga(Draw(720, 576, Gradient), 32, false);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Filter(image), 0);
    }
    EXPECT_EQ(nuv::LiveAllocationCount(), live);
}

}  // namespace
