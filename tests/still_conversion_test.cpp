/*
 * Checks the conversion of Targa pictures of many sizes into tiled 720-wide video frames with 576
 * or 480 lines. It works from the parts to the whole: first the tables that repeat or drop source
 * positions, then pixel colours and byte offsets, then complete frames. The offsets and simple
 * frames are pinned to literal numbers, and the larger tests then compare against ReferenceFrame
 * from the test support. The last tests cover progress reports and images whose data ends too
 * early, where the order in which rows are read decides the outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "still/band_conversion.h"
#include "still/pixel_decoding.h"
#include "support/still_reference.h"
#include "support/still_run.h"

namespace {

using namespace still_test;

// An expected repeat table in short form. A table holds, for each source position, how often it
// appears in the target, so its entries must add up to the target size.
struct RepeatCase {
    int source;
    int target;
    uint16_t base;                     // the count of every position not listed
    uint16_t listed;                   // the count of the listed positions
    std::vector<int> listedPositions;  // all of them, or the first few when firstOnly
    bool firstOnly;
};

// The end is included when the steps hit it: Every(0, 35, 665) gives 20 positions.
std::vector<int> Every(int from, int step, int to) {
    std::vector<int> positions;
    for (int p = from; p <= to; p += step) {
        positions.push_back(p);
    }
    return positions;
}

TEST(StillScaling, RepeatTablesReplicateAndDropTheDocumentedPositions) {
    // Enlarging 700 to 720 needs 20 extra positions, so every 35th counts twice: 680 * 1 + 20 * 2
    // = 720. Shrinking 500 to 480 drops 20 positions, 24, 49 and so on up to 499. For 65535 the
    // base is 0 and the listed positions are the few that are kept.
    const RepeatCase cases[] = {
        {700, 720, 1, 2, Every(0, 35, 665), false},
        {1440, 720, 1, 0, Every(1, 2, 1439), false},
        {1000, 720, 1, 0, {3, 7, 10, 14, 17}, true},
        {500, 480, 1, 0, Every(24, 25, 499), false},
        {400, 480, 1, 2, Every(0, 5, 395), false},
        {720, 720, 1, 1, {}, false},
        {288, 576, 2, 2, {}, false},
        {1, 720, 720, 720, {}, false},
        {2, 720, 360, 360, {}, false},
        {1, 576, 576, 576, {}, false},
        {2, 576, 288, 288, {}, false},
        {65535, 720, 0, 1, {0, 91, 182}, true},
    };
    for (const RepeatCase &c : cases) {
        // The filler differs from every expected count, so an entry that the builder fails to
        // write is noticed.
        std::vector<uint16_t> table(static_cast<size_t>(c.source), 0xBEEF);
        nuv::BuildRepeatTable(table.data(), c.source, c.target);
        int total = 0;
        std::vector<int> listed;
        for (int p = 0; p < c.source; ++p) {
            total += table[static_cast<size_t>(p)];
            if (table[static_cast<size_t>(p)] != c.base) {
                EXPECT_EQ(table[static_cast<size_t>(p)], c.listed) << c.source << " at " << p;
                listed.push_back(p);
            }
        }
        EXPECT_EQ(total, c.target) << c.source;
        // Where the pattern is irregular or long, only its first positions are compared; the total
        // above still covers the whole table.
        if (c.firstOnly) {
            listed.resize(c.listedPositions.size());
        }
        EXPECT_EQ(listed, c.listedPositions) << c.source << " to " << c.target;
    }
}

TEST(StillRows, TwoBytePixelColours) {
    struct Case {
        uint16_t stored;
        uint8_t r, g, b, y, cb, cr;
    };
    // Each colour has five bits, which become the upper five of a byte: 31 turns into 31 * 8 =
    // 248, so full white stays below 255. The case 0x8000 shows that the top bit has no influence
    // on the colour.
    const Case cases[] = {
        {0x7FFF, 248, 248, 248, 215, 128, 128}, {0x8000, 0, 0, 0, 16, 128, 128},  {0x001F, 0, 0, 248, 26, 210, 115},
        {0x7C00, 248, 0, 0, 65, 100, 210},      {0x03E0, 0, 248, 0, 126, 74, 59},
    };
    for (const Case &c : cases) {
        // The low byte is stored first.
        const uint8_t pixel[2] = {static_cast<uint8_t>(c.stored), static_cast<uint8_t>(c.stored >> 8)};
        nuv::Rgb colour = nuv::PixelColour(pixel, 2);
        EXPECT_EQ(colour.r, c.r) << std::hex << c.stored;
        EXPECT_EQ(colour.g, c.g) << std::hex << c.stored;
        EXPECT_EQ(colour.b, c.b) << std::hex << c.stored;

        // The whole frame of a one-colour 16-bit image.
        std::vector<uint8_t> image = TgaHeaderBytes(2, 2, 16, 0x20);
        for (int i = 0; i < 4; ++i) {
            image.insert(image.end(), pixel, pixel + 2);
        }
        StillRun run = RunStill(image, 576);
        ASSERT_EQ(run.status, 0);
        // The four offsets are the first and last luma byte, then the first Cb and the last Cr
        // byte. Luma takes 720 * 576 = 414720 bytes, and chroma fills the rest up to 622080.
        EXPECT_EQ(run.frame[0], c.y) << std::hex << c.stored;
        EXPECT_EQ(run.frame[414719], c.y) << std::hex << c.stored;
        EXPECT_EQ(run.frame[414720], c.cb) << std::hex << c.stored;
        EXPECT_EQ(run.frame[622079], c.cr) << std::hex << c.stored;
    }
}

TEST(StillTiling, DocumentedOffsetsOfTheReference) {
    struct Case {
        int x, y;
        size_t luma, cb;
    };
    // Luma is stored in groups 4 pixels wide and 16 rows high, 64 bytes each, and 180 groups make
    // a band of 11520 bytes. So (5, 17) lies at 11520 + 64 + 4 + 1 = 11589. A chroma group covers
    // 4 pixels by 32 rows, also in 64 bytes, with one four-byte entry for two rows, so (0, 16)
    // lies 32 bytes into the chroma and (0, 32) a whole 11520.
    const Case cases[] = {
        {0, 0, 0, 414720},      {2, 0, 2, 414721},      {4, 0, 64, 414784},
        {0, 1, 4, 414720},      {0, 2, 8, 414724},      {0, 16, 11520, 414752},
        {5, 17, 11589, 414816}, {0, 32, 23040, 426240}, {719, 575, 414719, 622077},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LumaOffset(c.x, c.y), c.luma);
        EXPECT_EQ(CbOffset(c.x, c.y, 576), c.cb);
        // With 480 lines the luma is 96 rows shorter, so chroma begins 96 * 720 = 69120 bytes
        // earlier.
        EXPECT_EQ(CbOffset(c.x, c.y, 480), c.cb - 69120);
    }
}

TEST(StillTiling, FramesOfSimplePictures) {
    {
        SCOPED_TRACE("one colour");
        StillRun run = RunStill(EncodeTga(Draw(720, 576, [](int, int) { return Colour{255, 0, 0}; }), 24, true), 576);
        ASSERT_EQ(run.status, 0);
        for (size_t i = 0; i < 414720; ++i) {
            ASSERT_EQ(run.frame[i], 67) << i;
        }
        // Two Cb bytes come before two Cr bytes. Indexing with i % 4 works because the chroma
        // start is a multiple of 4.
        const uint8_t entry[4] = {99, 99, 212, 212};
        for (size_t i = 414720; i < 622080; ++i) {
            ASSERT_EQ(run.frame[i], entry[i % 4]) << i;
        }
    }
    {
        SCOPED_TRACE("top band black, the rest white");
        StillRun run = RunStill(EncodeTga(Draw(720, 480,
                                               [](int, int y) {
                                                   return y < 16 ? Colour{0, 0, 0} : Colour{255, 255, 255};
                                               }),
                                          24, false),
                                480);
        ASSERT_EQ(run.status, 0);
        for (size_t i = 0; i < 345600; ++i) {
            // The 16 black rows are exactly the first band of 11520 bytes, so a row that lands in
            // the wrong band shows at once.
            ASSERT_EQ(run.frame[i], i < 11520 ? 16 : 221) << i;
        }
        for (size_t i = 345600; i < 518400; ++i) {
            ASSERT_EQ(run.frame[i], 128) << i;
        }
    }
    {
        SCOPED_TRACE("red left of x = 4, blue from there on");
        StillRun run = RunStill(EncodeTga(Draw(720, 576,
                                               [](int x, int) {
                                                   return x < 4 ? Colour{255, 0, 0} : Colour{0, 0, 255};
                                               }),
                                          32, true),
                                576);
        ASSERT_EQ(run.status, 0);
        for (size_t i = 0; i < 414720; ++i) {
            // The four red columns are the first group of each band, that is its first 64 bytes.
            ASSERT_EQ(run.frame[i], (i % 11520) < 64 ? 67 : 27) << i;
        }
        const uint8_t red[4] = {99, 99, 212, 212};
        const uint8_t blue[4] = {212, 212, 114, 114};
        for (size_t i = 414720; i < 622080; ++i) {
            // Chroma bands are also 11520 bytes long, though they cover 32 rows, so the same test
            // finds the red group.
            bool groupZero = ((i - 414720) % 11520) < 64;
            ASSERT_EQ(run.frame[i], groupZero ? red[i % 4] : blue[i % 4]) << i;
        }
    }
}

TEST(StillTiling, TheTopLeftPixelGivesEachBlockItsChroma) {
    // Of the four pixels in each 2 by 2 block only the top left one is red. Averaged chroma would
    // lean towards blue; the expected 99 and 212 are those of pure red.
    Picture picture = Draw(720, 576, [](int x, int y) {
        return x % 2 == 0 && y % 2 == 0 ? Colour{255, 0, 0} : Colour{0, 0, 255};
    });
    StillRun run = RunStill(EncodeTga(picture, 24, false), 576);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.frame[LumaOffset(0, 0)], 67);
    EXPECT_EQ(run.frame[LumaOffset(1, 0)], 27);
    EXPECT_EQ(run.frame[LumaOffset(0, 1)], 27);
    EXPECT_EQ(run.frame[LumaOffset(1, 1)], 27);
    for (size_t i = 414720; i < 622080; ++i) {
        ASSERT_EQ(run.frame[i], (i % 4) < 2 ? 99 : 212) << i;
    }
    EXPECT_EQ(run.frame, ReferenceFrame(picture, 576));
}

struct SizeCase {
    int width, height, frameHeight, depth;
    bool topDown;
};

TEST(StillConversion, EverySizeOrientationAndDepthMatchesTheReference) {
    // Besides exact fits, the cases shrink and enlarge in both directions, start from one or two
    // pixels, and go up to 65535, the largest size that the 16-bit header fields can hold.
    const SizeCase cases[] = {
        {720, 576, 576, 24, true},  {720, 576, 576, 24, false}, {720, 576, 576, 32, true},   {720, 576, 576, 32, false},
        {720, 480, 480, 24, false}, {720, 576, 480, 24, true},  {720, 288, 576, 24, false},  {360, 240, 480, 32, true},
        {700, 500, 480, 24, false}, {1440, 400, 480, 24, true}, {1000, 576, 576, 32, false}, {1, 1, 576, 24, true},
        {1, 1, 480, 32, false},     {2, 2, 576, 24, false},     {2, 2, 480, 24, true},       {1, 2, 480, 24, true},
        {2, 1, 576, 32, false},     {3, 3, 576, 24, true},      {65535, 1, 576, 24, true},   {65535, 2, 480, 24, false},
        {1, 65535, 576, 24, false}, {2, 65535, 480, 32, true},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " for " << c.frameHeight << ", " << c.depth
                                        << " bits, " << (c.topDown ? "top-down" : "bottom-up"));
        Picture picture = Draw(c.width, c.height, Gradient);
        StillRun run = RunStill(EncodeTga(picture, c.depth, c.topDown), c.frameHeight);
        ASSERT_EQ(run.status, 0) << LastError();
        EXPECT_TRUE(run.frame == ReferenceFrame(picture, c.frameHeight));
    }
}

// rowReports counts source rows that are read. A row repeated in the frame counts once and a
// dropped row not at all: 400 rows for 480 lines give 400 reports, 500 rows give 480.
struct ProgressCase {
    int width, height, frameHeight;
    bool topDown;
    int rowReports;
};

TEST(StillConversion, ReportsProgressOncePerRowReadThen100) {
    const ProgressCase cases[] = {
        {720, 576, 576, true, 576},  {720, 576, 576, false, 576}, {720, 288, 576, true, 288},
        {720, 500, 480, false, 480}, {720, 400, 480, true, 400},  {720, 1, 576, true, 1},
    };
    for (const ProgressCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " for " << c.frameHeight);
        std::vector<uint8_t> image = EncodeTga(Draw(c.width, c.height, Gradient), 24, c.topDown);
        ProgressRecorder progress;
        ASSERT_EQ(RunStill(image, c.frameHeight).status, 0);
        std::vector<int> expected;
        for (int k = 1; k <= c.rowReports; ++k) {
            // The percentage is the pixel bytes read so far against the whole image length, header
            // included, cut to an integer. With 500 rows for 480 lines the last row gives 1036800
            // / 1080018, which reads as 95, and the closing 100 follows directly.
            expected.push_back(
                static_cast<int>(static_cast<double>(k) * c.width * 3 / static_cast<double>(image.size()) * 100.0));
        }
        expected.push_back(100);
        EXPECT_EQ(progress.seen(), expected);
    }
    // The last row of a full frame behind an 18-byte header reads as 99.
    ProgressRecorder progress;
    ASSERT_EQ(RunStill(EncodeTga(Draw(720, 576, Gradient), 24, true), 576).status, 0);
    ASSERT_EQ(progress.seen().size(), 577u);
    EXPECT_EQ(progress.seen()[575], 99);
}

// A short image reports the rows read before the missing one, as they would
// be reported were it whole, and fails; scaled or not, either row order.
TEST(StillConversion, ShortImageFailsWhereTheMissingRowIsRead) {
    struct Case {
        int width;
        bool topDown;
        size_t reports;
    };
    // Rows are read from the top of the picture down. The missing byte lies in the row stored
    // last: top-down that is the bottom row, met after 575 good ones, and bottom-up it is the top
    // row, so nothing is reported.
    const Case cases[] = {{720, true, 575}, {720, false, 0}, {500, true, 575}, {500, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.topDown ? " top-down" : " bottom-up"));
        std::vector<uint8_t> image = EncodeTga(Draw(c.width, 576, Gradient), 24, c.topDown);
        image.pop_back();
        ProgressRecorder progress;
        StillRun run = RunStill(image, 576);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(LastError(), "ConvertTGA() failed\nStill image error");
        EXPECT_TRUE(Untouched(run.frame));
        // No closing 100 is expected, as the run fails. The length in the formula is the one
        // passed in, already a byte short.
        std::vector<int> expected;
        for (size_t k = 1; k <= c.reports; ++k) {
            expected.push_back(
                static_cast<int>(static_cast<double>(k) * c.width * 3 / static_cast<double>(image.size()) * 100.0));
        }
        EXPECT_EQ(progress.seen(), expected);
    }
}

TEST(StillConversion, RowsThatTheScalingDropsAreNeverRead) {
    // For 480 lines a 1000-row image uses rows up to 997 only.
    Picture picture = Draw(8, 1000, Gradient);
    std::vector<uint8_t> image = EncodeTga(picture, 24, true);
    // Rows 0 to 997 are 998 rows of 24 bytes behind the 18-byte header. The next step takes one
    // byte from row 997, which is needed, and the conversion must fail.
    image.resize(18 + 998 * 8 * 3);
    StillRun run = RunStill(image, 480);
    ASSERT_EQ(run.status, 0) << LastError();
    EXPECT_EQ(run.frame, ReferenceFrame(picture, 480));
    image.pop_back();
    EXPECT_EQ(RunStill(image, 480).status, -1);
    EXPECT_EQ(LastError(), "ConvertTGA() failed\nStill image error");
}

TEST(StillConversion, PixelDataAnnouncedBeyondTheImageFails) {
    struct Case {
        const char *what;
        std::vector<uint8_t> image;
    };
    std::vector<uint8_t> farId = TgaHeaderBytes(720, 576, 24, 0x20);
    // The first header byte is the length of the id, so the pixels are announced at 18 + 255 =
    // 273, beyond the end of the image.
    farId[0] = 255;
    const Case cases[] = {
        {"full frame of which only the header exists", TgaHeaderBytes(720, 576, 24, 0x20)},
        {"pixels behind an id that is not there", farId},
        {"largest picture, top-down", TgaHeaderBytes(65535, 65535, 32, 0x28)},
        {"largest picture, bottom-up", TgaHeaderBytes(65535, 65535, 32, 0x08)},
        {"tall picture of two columns, bottom-up", TgaHeaderBytes(2, 65535, 24, 0x00)},
    };
    for (const Case &c : cases) {
        StillRun run = RunStill(c.image, 576);
        EXPECT_EQ(run.status, -1) << c.what;
        EXPECT_EQ(LastError(), "ConvertTGA() failed\nStill image error") << c.what;
        EXPECT_TRUE(Untouched(run.frame)) << c.what;
    }
}

}  // namespace
