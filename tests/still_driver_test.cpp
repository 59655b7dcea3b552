/*
 * Checks the two entry points of the still conversion, one from memory to a caller's buffer and
 * one from file to file. The first tests fix the status and error text of each refusal, and that a
 * refusal leaves the output untouched. Further tests look for state carried between calls: images
 * that share bytes with the output, a good call after a bad one, and several threads at once. The
 * file tests then hold the file entry to the bytes that the buffer entry yields, and to leaving
 * the target file alone when the input fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "support/still_reference.h"
#include "support/still_run.h"
#include "support/temp_dir.h"

namespace {

using namespace still_test;

std::vector<uint8_t> SmallPicture() { return EncodeTga(Draw(360, 288, Gradient), 24, false); }

// Each case has one bad argument. The status -5 sets these refusals apart from those of the image
// itself: a length of 100 would cut this picture short, yet the argument is what gets reported.
TEST(StillDriver, RefusesBadArguments) {
    struct Case {
        const char *what;
        bool nullImage;
        int32_t imageLength;
        bool nullOutput;
        int32_t outputSize;
        const char *message;
    };
    // The accepted output sizes are those of whole frames, 622080 and 518400 bytes; one byte more
    // or less is refused. The buffer behind them always has 622080 bytes.
    const Case cases[] = {
        {"null image", true, 100, false, 622080, "Invalid image pointer"},
        {"negative image length", false, -1, false, 622080, "Invalid image length"},
        {"null output", false, 100, true, 622080, "Invalid output pointer"},
        {"output one byte short", false, 100, false, 622079, "Wrong Video format"},
        {"output one byte long", false, 100, false, 518401, "Wrong Video format"},
        {"no output size", false, 100, false, 0, "Wrong Video format"},
    };
    std::vector<uint8_t> image = SmallPicture();
    for (const Case &c : cases) {
        std::vector<uint8_t> output(622080, kUntouched);
        // Counted after the test's own buffers exist, so a difference can only come from the call.
        long live = nuv::LiveAllocationCount();
        EXPECT_EQ(nuvUtilsTga2YbrBuff(c.nullImage ? nullptr : image.data(), c.imageLength,
                                      c.nullOutput ? nullptr : output.data(), c.outputSize, 0),
                  -5)
            << c.what;
        EXPECT_EQ(LastError(), c.message) << c.what;
        EXPECT_TRUE(Untouched(output)) << c.what;
        EXPECT_EQ(nuv::LiveAllocationCount(), live) << c.what;
    }
}

TEST(StillDriver, RefusesWhatIsNoSupportedTarga) {
    struct Case {
        const char *what;
        std::vector<uint8_t> image;
        int status;
        const char *message;
    };
    std::vector<uint8_t> rle = SmallPicture();
    // The third header byte is the image type.
    rle[2] = 10;
    std::vector<uint8_t> depth8 = TgaHeaderBytes(4, 4, 8, 0x20);
    depth8.resize(depth8.size() + 16);
    std::vector<uint8_t> depth15 = TgaHeaderBytes(4, 4, 15, 0x20);
    depth15.resize(depth15.size() + 32);
    std::vector<uint8_t> depth40 = TgaHeaderBytes(4, 4, 40, 0x20);
    depth40.resize(depth40.size() + 80);
    // Both the width and the depth are bad here. The header status -1 instead of -2 shows that the
    // size is checked before the depth.
    std::vector<uint8_t> zeroWidth = TgaHeaderBytes(0, 4, 8, 0x20);
    std::vector<uint8_t> shortHeader = TgaHeaderBytes(4, 4, 24, 0x20);
    shortHeader.pop_back();
    const Case cases[] = {
        {"run-length encoded", rle, -1, "Error reading image file header"},
        {"8 bits", depth8, -2, "Error: BytesPerPixel < 2 or > 4 not supported"},
        {"15 bits", depth15, -2, "Error: BytesPerPixel < 2 or > 4 not supported"},
        {"40 bits", depth40, -2, "Error: BytesPerPixel < 2 or > 4 not supported"},
        {"width 0, before the depth", zeroWidth, -1, "Error reading image file header"},
        {"17 bytes", shortHeader, -1, "Error reading image file header"},
        {"empty", {}, -1, "Error reading image file header"},
    };
    for (const Case &c : cases) {
        long live = nuv::LiveAllocationCount();
        ProgressRecorder progress;
        // One spare byte behind the image keeps the pointer real for the empty one.
        std::vector<uint8_t> image = c.image;
        image.push_back(0);
        std::vector<uint8_t> output(622080, kUntouched);
        // The length passed is that of the case, without the spare byte, so the 17-byte header
        // really is one byte short.
        EXPECT_EQ(nuvUtilsTga2YbrBuff(image.data(), static_cast<int32_t>(c.image.size()), output.data(), 622080, 0),
                  c.status)
            << c.what;
        EXPECT_EQ(LastError(), c.message) << c.what;
        EXPECT_TRUE(Untouched(output)) << c.what;
        EXPECT_TRUE(progress.seen().empty()) << c.what;
        EXPECT_EQ(nuv::LiveAllocationCount(), live) << c.what;
    }
}

// Whole bytes count, and 20 / 8 gives 2. The pixel 0x001F is then pure blue, with luma 26 and, at
// the start of the 480-line chroma, Cb 210.
TEST(StillDriver, TwentyBitPixelsCountAsTwoBytes) {
    std::vector<uint8_t> image = TgaHeaderBytes(2, 2, 20, 0x20);
    image.insert(image.end(), {0x1F, 0, 0x1F, 0, 0x1F, 0, 0x1F, 0});
    StillRun run = RunStill(image, 480);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.frame[0], 26);
    EXPECT_EQ(run.frame[345600], 210);
}

// The image and the caller's buffer share bytes: the frame is still the one
// of the image as it was, with the same progress reports.
TEST(StillDriver, AnOutputOverlappingTheImageGetsTheImagesFrame) {
    for (bool topDown : {false, true}) {
        for (int width : {720, 500}) {
            const std::vector<uint8_t> image = EncodeTga(Draw(width, 576, Gradient), 24, topDown);
            StillRun expected;
            std::vector<int> progress;
            {
                // Scoped so that this recorder is gone before the ones in the loop below start.
                ProgressRecorder alone;
                expected = RunStill(image, 576);
                progress = alone.seen();
            }
            ASSERT_EQ(expected.status, 0);
            // The output starts at the header, at the first pixel, or in the middle of the image.
            // Frame bytes written before the source rows are read would spoil the rows still to
            // come.
            for (std::size_t outputAt : {std::size_t{0}, std::size_t{18}, image.size() / 2}) {
                // The block must hold both ranges. At width 500 the image has 864018 bytes, and a
                // frame from its middle ends at 432009 + 622080 = 1054089, beyond the image.
                std::vector<uint8_t> block(std::max(image.size(), outputAt + 622080), kUntouched);
                std::copy(image.begin(), image.end(), block.begin());
                ProgressRecorder shared;
                EXPECT_EQ(nuvUtilsTga2YbrBuff(block.data(), static_cast<int32_t>(image.size()), block.data() + outputAt,
                                              622080, 0),
                          0);
                EXPECT_TRUE(std::equal(expected.frame.begin(), expected.frame.end(), block.begin() + outputAt))
                    << width << " " << topDown << " " << outputAt;
                EXPECT_EQ(shared.seen(), progress);
            }
        }
    }
}

TEST(StillDriver, AFailedCallDoesNotBearOnTheNext) {
    const std::vector<uint8_t> good = EncodeTga(Draw(500, 300, Gradient), 32, true);
    const StillRun alone = RunStill(good, 480);
    ASSERT_EQ(alone.status, 0);
    std::vector<uint8_t> rle = good;
    rle[2] = 10;
    std::vector<uint8_t> cut = EncodeTga(Draw(700, 700, Gradient), 24, true);
    // Half of a top-down image still holds 349 whole rows, so this failure comes in the middle of
    // the conversion and not at the header.
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> tall = TgaHeaderBytes(3, 9, 24, 0);
    tall.resize(tall.size() + 3 * 9 * 3, 0xFF);
    const std::vector<std::vector<uint8_t>> failing = {rle, cut, TgaHeaderBytes(4, 4, 8, 0), {1, 2, 3}};
    for (const std::vector<uint8_t> &bad : failing) {
        EXPECT_NE(RunStill(bad, 480).status, 0);
        EXPECT_EQ(RunStill(good, 480).frame, alone.frame);
    }
    // A successful run on a picture of another size, depth and row order must leave nothing behind
    // either.
    ASSERT_EQ(RunStill(tall, 480).status, 0);
    EXPECT_EQ(RunStill(good, 480).frame, alone.frame);
}

TEST(StillDriver, ConversionsOnSeveralThreadsOverlap) {
    std::vector<std::vector<uint8_t>> images;
    std::vector<StillRun> alone;
    for (int i = 0; i < 4; ++i) {
        // The four pictures differ in size, and depth, row order and frame height vary too, so
        // data mixed up between threads would change a frame.
        images.push_back(EncodeTga(Draw(200 + 170 * i, 100 + 150 * i, Gradient), i % 2 ? 24 : 32, i < 2));
        alone.push_back(RunStill(images.back(), i % 2 ? 480 : 576));
        ASSERT_EQ(alone.back().status, 0);
    }
    // Sized before the threads start: each thread writes its own element, and the vector never
    // moves while they run. The results are read after the joins.
    std::vector<StillRun> together(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) {
                together[static_cast<size_t>(i)] = RunStill(images[static_cast<size_t>(i)], i % 2 ? 480 : 576);
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(together[i].status, 0);
        EXPECT_TRUE(together[i].frame == alone[i].frame) << i;
    }
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read by the next call.
void WriteFile(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(StillFileEntry, ChecksItsArgumentsInOrder) {
    TempDir dir;
    const std::string tga = dir.File("in.tga");
    WriteFile(tga, SmallPicture());
    const std::string ybr = dir.File("out.ybr");
    struct Case {
        const char *tgaName;
        const char *ybrName;
        int32_t videoFormat;
        const char *message;
    };
    // Two cases have a second fault: an empty input name with format 9, and an empty output name
    // with format 0. The message names the earlier argument, so the order is input name, output
    // name, format.
    const Case cases[] = {
        {nullptr, ybr.c_str(), 1, "Invalid TGA File Name"},  {"", ybr.c_str(), 9, "Invalid TGA File Name"},
        {tga.c_str(), nullptr, 1, "Invalid YBR File Name"},  {tga.c_str(), "", 0, "Invalid YBR File Name"},
        {tga.c_str(), ybr.c_str(), 0, "Wrong Video format"}, {tga.c_str(), ybr.c_str(), 3, "Wrong Video format"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nuvUtilsTga2Ybr(c.tgaName, c.ybrName, c.videoFormat, 0), -5) << c.message;
        EXPECT_EQ(LastError(), c.message);
        EXPECT_FALSE(std::filesystem::exists(ybr));
    }
}

TEST(StillFileEntry, WritesTheBufferResultAsThePictureFile) {
    TempDir dir;
    const std::vector<uint8_t> image = EncodeTga(Draw(720, 576, Gradient), 24, false);
    const std::string tga = dir.File("in.tga");
    WriteFile(tga, image);
    for (int format : {1, 2}) {
        const std::string ybr = dir.File("out" + std::to_string(format) + ".ybr");
        // The old file is longer than either frame, so bytes left over from it would show in the
        // comparison.
        WriteFile(ybr, std::vector<uint8_t>(700000, 1));
        ASSERT_EQ(nuvUtilsTga2Ybr(tga.c_str(), ybr.c_str(), format, 12345), 0);
        // Format 1 stands for 576 lines and format 2 for 480.
        StillRun run = RunStill(image, format == 1 ? 576 : 480);
        ASSERT_EQ(run.status, 0);
        EXPECT_TRUE(ReadFile(ybr) == run.frame) << format;
    }
}

TEST(StillFileEntry, FailuresLeaveThePictureFileAlone) {
    TempDir dir;
    const std::string good = dir.File("good.tga");
    WriteFile(good, SmallPicture());
    const std::string eightBit = dir.File("eight.tga");
    std::vector<uint8_t> depth8 = TgaHeaderBytes(4, 4, 8, 0x20);
    depth8.resize(depth8.size() + 16);
    WriteFile(eightBit, depth8);
    const std::string empty = dir.File("empty.tga");
    WriteFile(empty, {});
    struct Case {
        std::string tga;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {dir.File("missing.tga"), -1, "Can't Read file\n"},
        {dir.path().string(), -1, "Can't Read file\n"},
        {eightBit, -2, "Error: BytesPerPixel < 2 or > 4 not supported"},
        {empty, -1, "Error reading image file header"},
    };
    // Each failure runs twice: without a target file, where none may appear, and with one, whose
    // three bytes must survive. The target is therefore opened no earlier than the conversion has
    // succeeded.
    for (const Case &c : cases) {
        const std::string ybr = dir.File("out.ybr");
        EXPECT_EQ(nuvUtilsTga2Ybr(c.tga.c_str(), ybr.c_str(), 1, 0), c.status) << c.tga;
        EXPECT_EQ(LastError(), c.message) << c.tga;
        EXPECT_FALSE(std::filesystem::exists(ybr)) << c.tga;
        WriteFile(ybr, {7, 7, 7});
        EXPECT_EQ(nuvUtilsTga2Ybr(c.tga.c_str(), ybr.c_str(), 2, 0), c.status) << c.tga;
        EXPECT_EQ(ReadFile(ybr), (std::vector<uint8_t>{7, 7, 7})) << c.tga;
        // The next case has to start without a target file again.
        std::filesystem::remove(ybr);
    }
    // Here the picture is good and the folder of the target is missing, so the failure comes from
    // saving, with -1 and a message of its own.
    EXPECT_EQ(nuvUtilsTga2Ybr(good.c_str(), dir.File("no/such/folder/out.ybr").c_str(), 1, 0), -1);
    EXPECT_EQ(LastError(), "Can't save file\n");
}

}  // namespace
