// The frames and OSD buffers of a fixed set of inputs, by checksum, as the
// x86-64 build makes them. Every target (x86-64, 64-bit ARM, WebAssembly) and
// every kernel level it runs must make the same bytes, so a compiler, a
// target's arithmetic or a vector level that differs anywhere shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cpu/cpu_features.h"
#include "nuvUtils.h"
#include "support/osd_bitmaps.h"
#include "support/simd_levels.h"
#include "support/still_reference.h"
#include "support/still_run.h"

namespace {

using nuv::SimdLevel;

// FNV-1a, 64 bits.
uint64_t Checksum(const std::vector<uint8_t> &bytes) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3u;
    }
    return hash;
}

// Random bytes that every standard library gives alike (the engine's output
// is fixed by the language; distributions are not).
std::vector<uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t &byte : bytes) {
        byte = static_cast<uint8_t>(random() >> 24);
    }
    return bytes;
}

std::vector<uint8_t> RandomTga(int width, int height, int pixelDepth, bool topDown, unsigned seed) {
    const uint8_t descriptor = static_cast<uint8_t>((topDown ? 0x20 : 0) | (pixelDepth == 32 ? 8 : 0));
    std::vector<uint8_t> image = still_test::TgaHeaderBytes(width, height, pixelDepth, descriptor);
    const std::vector<uint8_t> pixels = RandomBytes(static_cast<std::size_t>(width) * height * (pixelDepth / 8), seed);
    image.insert(image.end(), pixels.begin(), pixels.end());
    return image;
}

// Each level this machine runs, lowest first, the scalar reference included.
const std::vector<SimdLevel> &LevelsHere() {
    static const std::vector<SimdLevel> levels = [] {
        std::vector<SimdLevel> all{SimdLevel::Scalar};
        const std::vector<SimdLevel> vector = simd_test::VectorLevelsHere();
        all.insert(all.end(), vector.begin(), vector.end());
        return all;
    }();
    return levels;
}

struct StillCase {
    int width;
    int height;
    int pixelDepth;
    bool topDown;
    int frameHeight;
    int antiFlicker;
    uint64_t checksum;
};

// The direct path in each depth and order, scaling up, down and in one
// direction, and the anti-flicker filter on both paths.
const StillCase kStillCases[] = {
    {720, 576, 24, true, 576, 0, 0xbc4c6b725cd59ac5},  {720, 576, 16, false, 576, 0, 0x2cb9f43d88c9a0ba},
    {720, 480, 32, true, 480, 0, 0x8cd96b7758e5e26f},  {720, 480, 24, false, 480, 0, 0x216ed47fde3bbd9f},
    {700, 400, 24, false, 480, 0, 0x9dc4bfa35c826761}, {1000, 700, 32, true, 576, 0, 0xc03d3178e254dbb7},
    {90, 60, 16, true, 576, 0, 0x30865cea4af842a1},    {720, 288, 32, false, 576, 0, 0x46b8d09809895761},
    {720, 576, 24, false, 576, 1, 0x561e1b1a31001d21}, {360, 288, 32, true, 576, 1, 0x6846a576dce7808f},
    {720, 480, 32, false, 480, 1, 0x5441bd839cff3817},
};

TEST(PortableFrames, StillFramesHaveTheirChecksums) {
    unsigned seed = 1;
    for (const StillCase &c : kStillCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.pixelDepth << " bits "
                                        << (c.topDown ? "top-down" : "bottom-up") << " to " << c.frameHeight
                                        << (c.antiFlicker != 0 ? " filtered" : ""));
        const std::vector<uint8_t> image = RandomTga(c.width, c.height, c.pixelDepth, c.topDown, seed++);
        for (SimdLevel level : LevelsHere()) {
            nuv::ForceSimdLevel(level);
            const still_test::StillRun run = still_test::RunStill(image, c.frameHeight, c.antiFlicker);
            nuv::ClearForcedSimdLevel();
            ASSERT_EQ(run.status, 0) << nuv::SimdLevelName(level);
            EXPECT_EQ(Checksum(run.frame), c.checksum) << nuv::SimdLevelName(level);
        }
    }
}

struct OsdCase {
    int32_t width;
    int32_t height;
    uint16_t bits;
    uint64_t checksum;
};

// Short rows, rows of a few vector blocks with a remainder, and a whole frame.
const OsdCase kOsdCases[] = {
    {16, 2, 4, 0xab2b36aff3ef8120}, {208, 6, 4, 0x4bf9e1e514923fb1},  {720, 576, 4, 0x60f3e658f6dade25},
    {48, 6, 1, 0x81bd4ec3e3fffcf4}, {720, 64, 1, 0xf746537fd394a2a2},
};

TEST(PortableFrames, OsdBuffersHaveTheirChecksums) {
    unsigned seed = 100;
    for (const OsdCase &c : kOsdCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.bits << " bits");
        const std::vector<uint8_t> colours = RandomBytes(4u << c.bits, seed++);
        const std::vector<uint8_t> pixels =
            RandomBytes(osdtest::StoredRowBytes(c.width, c.bits) * static_cast<std::size_t>(c.height), seed++);
        const std::vector<uint8_t> bitmap = osdtest::MakeBitmap(c.width, c.height, c.bits, colours, pixels);
        // Levels 0 to 4 in turn, so that several indexes are fully transparent.
        TransparencyTable levels;
        for (int index = 0; index < 16; ++index) {
            levels.levels[index] = (index * 7 + static_cast<int>(seed)) % 5;
        }
        const int32_t size = 84 + c.width * c.height / 2 + 8;
        for (SimdLevel level : LevelsHere()) {
            nuv::ForceSimdLevel(level);
            const osdtest::OsdRun run = osdtest::RunOsd(bitmap, size, &levels);
            nuv::ClearForcedSimdLevel();
            ASSERT_EQ(run.status, 0) << nuv::SimdLevelName(level);
            EXPECT_EQ(Checksum(run.buffer), c.checksum) << nuv::SimdLevelName(level);
        }
    }
}

}  // namespace
