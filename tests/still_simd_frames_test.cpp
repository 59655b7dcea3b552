#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cpu/cpu_features.h"
#include "nuvUtils.h"
#include "support/still_reference.h"
#include "support/simd_levels.h"
#include "support/still_run.h"

namespace {

using nuv::SimdLevel;
using still_test::ProgressRecorder;

// A Targa image of random pixels (every bit random, the unused ones too) with
// the header's row order.
std::vector<uint8_t> RandomTga(int width, int height, int pixelDepth, bool topDown, unsigned seed) {
    uint8_t descriptor = static_cast<uint8_t>((topDown ? 0x20 : 0) | (pixelDepth == 32 ? 8 : 0));
    std::vector<uint8_t> image = still_test::TgaHeaderBytes(width, height, pixelDepth, descriptor, 3);
    std::mt19937 random(seed);
    size_t pixelBytes = static_cast<size_t>(width) * height * (pixelDepth / 8);
    for (size_t i = 0; i < pixelBytes; ++i) {
        image.push_back(static_cast<uint8_t>(random()));
    }
    return image;
}

struct FrameRun {
    UtilStatus status;
    std::vector<uint8_t> frame;
    std::vector<int> progress;
};

FrameRun Convert(const std::vector<uint8_t> &image, int frameHeight, SimdLevel level) {
    nuv::ForceSimdLevel(level);
    ProgressRecorder recorder;
    still_test::StillRun run = still_test::RunStill(image, frameHeight);
    nuv::ClearForcedSimdLevel();
    return FrameRun{run.status, run.frame, recorder.seen()};
}

struct FrameCase {
    int width;
    int height;
    int pixelDepth;
    bool topDown;
    int frameHeight;
};

// The direct path in every depth and order, both frame heights, and the
// scaling path up, down and in one direction only, with odd sizes.
const FrameCase kCases[] = {
    {720, 576, 16, true, 576},   {720, 576, 16, false, 576},  {720, 576, 24, true, 576},  {720, 576, 24, false, 576},
    {720, 576, 32, true, 576},   {720, 576, 32, false, 576},  {720, 480, 24, false, 480}, {720, 480, 16, true, 480},
    {720, 480, 32, true, 480},   {720, 576, 24, true, 480},   {720, 288, 24, false, 576}, {720, 289, 32, true, 576},
    {360, 288, 24, false, 576},  {360, 288, 16, true, 576},   {361, 241, 32, false, 480}, {1920, 1080, 24, false, 576},
    {1920, 1080, 32, true, 480}, {1000, 500, 16, false, 480}, {701, 577, 24, true, 576},  {719, 575, 32, false, 576},
    {721, 100, 16, true, 480},   {3, 3, 24, false, 576},      {5, 2, 32, true, 480},      {700, 400, 16, false, 480},
};

// Every vector level gives the scalar reference's frame, byte for byte, and the
// same progress reports.
TEST(StillSimdFrames, EveryLevelGivesTheReferenceFrame) {
    const std::vector<SimdLevel> levels = simd_test::VectorLevelsHere();
    unsigned seed = 1;
    for (const FrameCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.pixelDepth << " bits "
                                        << (c.topDown ? "top-down" : "bottom-up") << " to " << c.frameHeight);
        std::vector<uint8_t> image = RandomTga(c.width, c.height, c.pixelDepth, c.topDown, seed++);
        FrameRun reference = Convert(image, c.frameHeight, SimdLevel::Scalar);
        ASSERT_EQ(reference.status, 0);
        for (SimdLevel level : levels) {
            FrameRun fast = Convert(image, c.frameHeight, level);
            EXPECT_EQ(fast.status, 0) << nuv::SimdLevelName(level);
            EXPECT_TRUE(fast.frame == reference.frame) << nuv::SimdLevelName(level);
            EXPECT_EQ(fast.progress, reference.progress) << nuv::SimdLevelName(level);
        }
    }
}

// An image cut short fails at the same row on every level, with the same
// reports, and leaves the output untouched.
TEST(StillSimdFrames, ShortImagesFailAlikeOnEveryLevel) {
    for (bool topDown : {true, false}) {
        for (int width : {720, 500}) {
            std::vector<uint8_t> image = RandomTga(width, 576, 24, topDown, 99);
            image.resize(image.size() - 1);
            FrameRun reference = Convert(image, 576, SimdLevel::Scalar);
            ASSERT_EQ(reference.status, -1);
            for (SimdLevel level : simd_test::VectorLevelsHere()) {
                FrameRun fast = Convert(image, 576, level);
                EXPECT_EQ(fast.status, -1) << nuv::SimdLevelName(level);
                EXPECT_EQ(fast.progress, reference.progress) << nuv::SimdLevelName(level);
                EXPECT_TRUE(still_test::Untouched(fast.frame)) << nuv::SimdLevelName(level);
            }
        }
    }
}

}  // namespace
