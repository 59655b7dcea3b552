/*
 * Converts Targa files saved by common image tools and compares each result with a frame computed
 * separately from the same picture. The PPM supplies the source pixels, ReferenceFrame turns them
 * into the expected bytes, and RunStill converts the Targa bytes in memory. The last test goes
 * from file to file and expects the same bytes on disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/still_reference.h"
#include "support/still_run.h"
#include "support/temp_dir.h"

namespace {

using namespace still_test;

std::string FixturePath(const std::string &name) { return std::string(NUVUTILS_TEST_DATA_DIR) + "/still/" + name; }

std::vector<uint8_t> ReadFixture(const std::string &name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The drawn picture as the fixture script saved it: a binary PPM of 8-bit
// samples.
Picture ReadPicture() {
    std::ifstream in(FixturePath("picture.ppm"), std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Picture picture;
    in >> magic >> picture.width >> picture.height >> maxValue;
    // Reading maxValue stops before the single whitespace byte that ends the header; left there,
    // it would shift every sample by one byte.
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxValue, 255);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        char rgb[3];
        in.read(rgb, 3);
        picture.pixels.push_back(
            Colour{static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])});
    }
    // Reading exactly up to the last sample leaves the stream good, while a file even one byte
    // short sets its fail bit.
    EXPECT_TRUE(in.good());
    return picture;
}

const char *const kFixtures[] = {
    "pillow_rgb_bottom_up.tga", "pillow_rgb_top_down.tga", "pillow_rgba_bottom_up.tga", "pillow_rgba_top_down.tga",
    "magick_24_bottom_up.tga",  "magick_24_top_down.tga",  "magick_32_bottom_up.tga",   "magick_32_top_down.tga",
};

TEST(StillFixtures, FilesOfCommonToolsGiveTheReferenceFrame) {
    const Picture picture = ReadPicture();
    ASSERT_EQ(picture.width, 90);
    ASSERT_EQ(picture.height, 60);
    for (int frameHeight : {576, 480}) {
        const std::vector<uint8_t> expected = ReferenceFrame(picture, frameHeight);
        for (const char *name : kFixtures) {
            std::vector<uint8_t> image = ReadFixture(name);
            // A fixture that cannot be opened reads as an empty vector, so it stops here, under
            // its name.
            ASSERT_GT(image.size(), 18u) << name;
            StillRun run = RunStill(image, frameHeight);
            ASSERT_EQ(run.status, 0) << name << ": " << LastError();
            EXPECT_TRUE(run.frame == expected) << name << " for " << frameHeight << " lines";
        }
    }
}

TEST(StillFixtures, FileEntryPointWritesTheSameFrame) {
    TempDir dir;
    const std::string ybr = dir.File("out.ybr");
    // Video standard 2 gives the frame of 480 lines, hence the height in the comparison below.
    ASSERT_EQ(nuvUtilsTga2Ybr(FixturePath("magick_32_top_down.tga").c_str(), ybr.c_str(), 2, 0), 0);
    std::ifstream in(ybr, std::ios::binary);
    std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(written == ReferenceFrame(ReadPicture(), 480));
}

}  // namespace
