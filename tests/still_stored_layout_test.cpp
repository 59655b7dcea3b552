// How a Targa file lays out its pixels must not change the frame: rows stored
// bottom up or top down, each left to right or right to left, behind an image
// id and a colour map of any entry size.
#include <gtest/gtest.h>

#include <vector>

#include "support/pictures.h"
#include "support/still_run.h"

namespace {

using namespace still_test;

constexpr uint8_t kTopOrigin = 0x20;
constexpr uint8_t kRightOrigin = 0x10;

// The pattern picture of width x height, stored in the order that descriptor
// gives, with mapBytes bytes of colour map in front of the pixels.
std::vector<uint8_t> StoredPicture(int width, int height, int bitsPerPixel, uint8_t descriptor, int mapLength = 0,
                                   uint8_t mapEntryBits = 0, size_t mapBytes = 0) {
    const int bytesPerPixel = bitsPerPixel / 8;
    const bool topDown = (descriptor & kTopOrigin) != 0;
    const bool rightToLeft = (descriptor & kRightOrigin) != 0;
    std::vector<uint8_t> image =
        pictures::MakeTga(width, height, uint8_t(bitsPerPixel), descriptor, [=](int storedX, int storedY) {
            const int x = rightToLeft ? width - 1 - storedX : storedX;
            const int y = topDown ? storedY : height - 1 - storedY;
            return pictures::PatternPixel(x, y, bytesPerPixel);
        });
    if (mapLength > 0) {
        image[1] = 1;
        image[5] = uint8_t(mapLength);
        image[6] = uint8_t(mapLength >> 8);
        image[7] = mapEntryBits;
        image.insert(image.begin() + 18, mapBytes, 0xEE);
    }
    return image;
}

struct LayoutRun {
    StillRun still;
    std::vector<int> progress;
};

LayoutRun Convert(const std::vector<uint8_t> &image, int frameHeight) {
    ProgressRecorder recorder;
    LayoutRun run{RunStill(image, frameHeight), {}};
    run.progress = recorder.seen();
    return run;
}

struct SizeCase {
    int width, height, frameHeight;
};

// Direct (720 x the frame's height), scaled in both directions, in height
// only, and with columns dropped: each stored order gives the frame and the
// progress of the same picture stored top down, left to right.
TEST(StillStoredLayout, EveryRowAndColumnOrderGivesThePicturesFrame) {
    const SizeCase sizes[] = {{720, 576, 576},  {720, 480, 480}, {500, 300, 576}, {720, 400, 480},
                              {1000, 600, 576}, {3, 2, 480},     {701, 577, 576}};
    for (const SizeCase &size : sizes) {
        for (int bits : {16, 24, 32}) {
            const LayoutRun twin = Convert(StoredPicture(size.width, size.height, bits, kTopOrigin), size.frameHeight);
            ASSERT_EQ(twin.still.status, 0);
            for (uint8_t descriptor : {uint8_t{0x00}, kRightOrigin, uint8_t(kTopOrigin | kRightOrigin)}) {
                SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " for " << size.frameHeight
                                                << ", " << bits << " bits, descriptor " << int(descriptor));
                const LayoutRun run =
                    Convert(StoredPicture(size.width, size.height, bits, descriptor), size.frameHeight);
                ASSERT_EQ(run.still.status, 0) << LastError();
                EXPECT_TRUE(run.still.frame == twin.still.frame);
                EXPECT_EQ(run.progress, twin.progress);
            }
        }
    }
}

// A right-to-left image that ends part-way fails as its left-to-right twin
// does, after the same reports.
TEST(StillStoredLayout, AShortRightToLeftImageFailsAsItsTwin) {
    for (uint8_t order : {uint8_t{0x00}, kTopOrigin}) {
        for (int width : {720, 500}) {
            std::vector<uint8_t> twin = StoredPicture(width, 576, 24, order);
            std::vector<uint8_t> mirrored = StoredPicture(width, 576, 24, uint8_t(order | kRightOrigin));
            twin.resize(twin.size() - 1);
            mirrored.resize(mirrored.size() - 1);
            const LayoutRun expected = Convert(twin, 576);
            const LayoutRun run = Convert(mirrored, 576);
            EXPECT_EQ(run.still.status, -1);
            EXPECT_EQ(LastError(), "ConvertTGA() failed\nStill image error");
            EXPECT_TRUE(Untouched(run.still.frame));
            EXPECT_EQ(run.progress, expected.progress) << width << " " << int(order);
        }
    }
}

// Each colour-map entry takes whole bytes: 15 bits take 2. The pixels behind
// the map give the frame of the same picture without one.
TEST(StillStoredLayout, ColourMapsAreSkippedInWholeBytesPerEntry) {
    struct MapCase {
        int length;
        uint8_t entryBits;
        size_t bytes;
    };
    const MapCase maps[] = {{16, 15, 32}, {256, 15, 512}, {256, 24, 768}, {4, 32, 16}, {3, 1, 3}};
    for (int bits : {16, 24}) {
        const LayoutRun plain = Convert(StoredPicture(500, 300, bits, kTopOrigin), 576);
        ASSERT_EQ(plain.still.status, 0);
        for (const MapCase &map : maps) {
            SCOPED_TRACE(testing::Message()
                         << map.length << " entries of " << int(map.entryBits) << " bits, " << bits << "-bit pixels");
            const std::vector<uint8_t> image =
                StoredPicture(500, 300, bits, kTopOrigin, map.length, map.entryBits, map.bytes);
            const LayoutRun run = Convert(image, 576);
            ASSERT_EQ(run.still.status, 0) << LastError();
            EXPECT_TRUE(run.still.frame == plain.still.frame);
            // A map that takes a byte less leaves the last row short.
            std::vector<uint8_t> cut = image;
            cut.pop_back();
            EXPECT_EQ(Convert(cut, 576).still.status, -1);
        }
    }
}

}  // namespace
