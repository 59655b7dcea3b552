// The still frame's colours read back: for every frame the library makes,
// the colours that the format layer gives its stored values convert, as a
// picture of the frame's size, to that very frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "format/colour_inverse.h"
#include "format/picture_writers.h"
#include "format/still_frame.h"
#include "format/tga_header.h"
#include "nuvUtils.h"

namespace {

using nuvformat::Bytes;

TEST(StillFrameInverse, EveryFrameTheLibraryMakesComesBackByteForByte) {
    struct Case {
        const char *what;
        int32_t width, height, depth;
        int32_t frameHeight;
        int32_t antiFlicker;
    };
    const Case cases[] = {
        {"PAL at the frame's size", 720, 576, 24, 576, 0},
        {"PAL filtered", 720, 576, 24, 576, 1},
        {"NTSC from a larger picture", 800, 600, 32, 480, 0},
        {"NTSC filtered from a smaller one", 300, 200, 24, 480, 1},
        {"PAL from 16-bit colours", 500, 700, 16, 576, 0},
    };
    std::mt19937 random(2929);
    for (const Case &c : cases) {
        // Noise, so that every pixel and every block is a colour of its own.
        const int bytes = c.depth / 8;
        Bytes picture = nuvformat::MakeTga(c.width, c.height, c.depth, nuvformat::kTgaTopOriginBit, [&](int, int) {
            Bytes pixel(static_cast<std::size_t>(bytes));
            for (uint8_t &byte : pixel) {
                byte = uint8_t(random());
            }
            return pixel;
        });
        Bytes frame(std::size_t(nuvformat::FrameBytes(c.frameHeight)));
        ASSERT_EQ(nuvUtilsTga2YbrBuff(picture.data(), int32_t(picture.size()), frame.data(), int32_t(frame.size()),
                                      c.antiFlicker),
                  0)
            << c.what;

        Bytes colours(std::size_t(nuvformat::kFrameWidth) * std::size_t(c.frameHeight) * 3);
        EXPECT_EQ(nuvformat::StillFrameColours(frame.data(), c.frameHeight, colours.data()), 0) << c.what;
        Bytes shown = nuvformat::MakeTga24(nuvformat::kFrameWidth, c.frameHeight, colours.data(), true);
        Bytes again(frame.size());
        ASSERT_EQ(nuvUtilsTga2YbrBuff(shown.data(), int32_t(shown.size()), again.data(), int32_t(again.size()), 0), 0);
        EXPECT_TRUE(again == frame) << c.what;
    }
}

TEST(StillFrameInverse, AFrameNotMadeByTheLibraryCountsWhatHasNoColour) {
    Bytes frame(std::size_t(nuvformat::kNtscFrameBytes), 128);
    // Luma 10, below black, in the first band's first tile; chroma 250 for
    // the first block of the chroma area.
    for (int i = 0; i < 64; ++i) {
        frame[std::size_t(i)] = 10;
    }
    frame[std::size_t(nuvformat::ChromaOffset(0, 0, 480))] = 250;
    Bytes colours(std::size_t(nuvformat::kFrameWidth) * 480 * 3);
    // 4 x 16 pixels of the tile, the chroma-carrying pixel of block (0, 0)
    // among them; the three others of that block keep their luma.
    EXPECT_EQ(nuvformat::StillFrameColours(frame.data(), 480, colours.data()), 64);
}

}  // namespace
