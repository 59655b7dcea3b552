// Every allocation of every export is made to fail in turn, alone and together
// with all later ones: each failure must give its documented status and
// message, release everything, leave the caller's output alone, and leave the
// library able to do the same conversion right afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frame/allocation.h"
#include "frame/error_text.h"
#include "frame/message_box.h"
#include "nuvUtils.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/last_error.h"

namespace {

constexpr const char *kSentinel = "text before the call";

struct Result {
    UtilStatus status;
    std::vector<uint8_t> output;
};

// One conversion as a host makes it; fresh inputs every time, since the
// anti-flicker filter rewrites the image.
using Conversion = std::function<Result()>;

struct Case {
    const char *name;
    Conversion convert;
    std::set<std::string> failureMessages;  // empty: a failure stores no message
};

const std::set<std::string> kStillMessages = {
    "Memory error\n",
    "Error allocating buffer",
    "ConvertTGA() failed\nUnable to allocate buffer",
    "ConvertTGA() failed\nError writing Y file!",
};

Conversion OsdConversion(std::vector<uint8_t> bmp, int32_t size) {
    return [bmp, size] {
        Result result{0, std::vector<uint8_t>(size_t(size), 0xA5)};
        TransparencyTable table{{4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 0}};
        int32_t length = 0;
        result.status = nuvUtilsBmp2OsdBuff(bmp.data(), int32_t(bmp.size()), result.output.data(), size, &length,
                                            &table);
        return result;
    };
}

Conversion StillConversion(std::vector<uint8_t> tga, int32_t size, int32_t antiFlicker) {
    return [tga, size, antiFlicker] {
        std::vector<uint8_t> image = tga;
        Result result{0, std::vector<uint8_t>(size_t(size), 0xFF)};
        result.status =
            nuvUtilsTga2YbrBuff(image.data(), int32_t(image.size()), result.output.data(), size, antiFlicker);
        return result;
    };
}

std::vector<uint8_t> Tga(int width, int height, int bytesPerPixel, uint8_t descriptor) {
    return pictures::MakeTga(width, height, uint8_t(8 * bytesPerPixel), descriptor,
                             [bytesPerPixel](int x, int y) { return pictures::PatternPixel(x, y, bytesPerPixel); });
}

std::vector<Case> Cases(const TempDir &dir) {
    std::vector<pictures::Rgb> colors;
    for (int i = 0; i < 16; ++i) {
        colors.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7)});
    }
    auto index = [](int x, int y) { return uint8_t((x / 3 + y) % 16); };
    std::string tgaFile = dir.File("in.tga");
    std::vector<uint8_t> fileImage = Tga(50, 40, 3, 0x00);
    std::ofstream(tgaFile, std::ios::binary).write(reinterpret_cast<const char *>(fileImage.data()),
                                                   std::streamsize(fileImage.size()));
    std::string ybrFile = dir.File("out.ybr");
    return {
        {"osd 16x2", OsdConversion(pictures::MakeBmp4(16, 2, colors, index), 92), {}},
        {"osd 720x576", OsdConversion(pictures::MakeBmp4(720, 576, colors, index), 84 + 720 * 576 / 4), {}},
        {"still direct 24-bit top-down", StillConversion(Tga(720, 576, 3, 0x20), NUVUTILS_STILL_PAL_SIZE, 0),
         kStillMessages},
        {"still direct 32-bit filtered", StillConversion(Tga(720, 480, 4, 0x00), NUVUTILS_STILL_NTSC_SIZE, 1),
         kStillMessages},
        {"still scaled 16-bit", StillConversion(Tga(360, 288, 2, 0x00), NUVUTILS_STILL_PAL_SIZE, 0),
         kStillMessages},
        {"still scaled 24-bit filtered", StillConversion(Tga(1000, 3, 3, 0x20), NUVUTILS_STILL_NTSC_SIZE, 1),
         kStillMessages},
        {"still file to file",
         [tgaFile, ybrFile] {
             std::remove(ybrFile.c_str());
             Result result{nuvUtilsTga2Ybr(tgaFile.c_str(), ybrFile.c_str(), NUVUTILS_VIDEO_PAL, 0), {}};
             std::ifstream in(ybrFile, std::ios::binary);
             result.output.assign(std::istreambuf_iterator<char>(in), {});
             return result;
         },
         kStillMessages},
    };
}

void RunWithEveryAllocationFailing(const Case &c, bool failAll) {
    SCOPED_TRACE(std::string(c.name) + (failAll ? ", all later allocations failing too" : ""));
    nuv::PlanAllocationFailure(-1);
    Result reference = c.convert();
    ASSERT_EQ(reference.status, 0);
    const long live = nuv::LiveAllocationCount();
    for (long successes = 0;; ++successes) {
        nuv::SetLastErrorText(kSentinel);
        long before = nuv::PlannedFailuresHappened();
        nuv::PlanAllocationFailure(successes, failAll);
        Result failed = c.convert();
        nuv::PlanAllocationFailure(-1);
        if (nuv::PlannedFailuresHappened() == before) {
            // The call made fewer allocations than planned: every site has been failed.
            EXPECT_EQ(failed.status, 0);
            EXPECT_GT(successes, 0);
            break;
        }
        SCOPED_TRACE("failing allocation " + std::to_string(successes + 1));
        EXPECT_EQ(failed.status, -1);
        if (c.failureMessages.empty()) {
            EXPECT_EQ(LastError(), kSentinel);
        } else {
            EXPECT_EQ(c.failureMessages.count(LastError()), 1u) << LastError();
        }
        EXPECT_EQ(nuv::LiveAllocationCount(), live) << "leak";
        bool untouched = true;
        for (uint8_t byte : failed.output) {
            untouched = untouched && (byte == 0xA5 || byte == 0xFF);
        }
        EXPECT_TRUE(untouched) << "the caller's output changed";
        Result again = c.convert();
        ASSERT_EQ(again.status, 0);
        ASSERT_EQ(again.output, reference.output) << "the next call differs";
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override { previous_ = nuv::SetMessageBoxHandler([](const char *, const char *, uint32_t) {}); }
    void TearDown() override {
        nuv::SetMessageBoxHandler(previous_);
        nuv::PlanAllocationFailure(-1);
    }

private:
    nuv::MessageBoxHandler previous_ = nullptr;
};

TEST_F(AllocationFailure, EachSiteAloneIsHandled) {
    TempDir dir;
    for (const Case &c : Cases(dir)) {
        RunWithEveryAllocationFailing(c, false);
    }
}

TEST_F(AllocationFailure, EachSiteWithAllLaterOnesIsHandled) {
    TempDir dir;
    for (const Case &c : Cases(dir)) {
        RunWithEveryAllocationFailing(c, true);
    }
}

}  // namespace
