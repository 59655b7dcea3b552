// Every allocation of every export is made to fail in turn, alone and together
// with all later ones, for a table of conversions: each failure must give its
// documented status and message, release everything, leave the caller's
// output (and picture file) alone, and leave the library able to do the same
// conversion right afterwards; once no allocation fails, the call does what
// it does without failures. Alone, every documented message turns up. The
// OSD conversion takes no memory of its own, which is checked instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "reporting/message_box.h"
#include "nuvUtils.h"
#include "support/pictures.h"
#include "support/still_run.h"
#include "support/temp_dir.h"
#include "support/last_error.h"

namespace {

constexpr const char *kSentinel = "text before the call";

struct Result {
    UtilStatus status;
    std::vector<uint8_t> output;  // what the caller got
    bool untouched;               // the caller's buffers (or files) as they were before the call
};

// One conversion as a host makes it; fresh inputs every time, since the
// anti-flicker filter rewrites the image.
using Conversion = std::function<Result()>;

struct Case {
    const char *name;
    Conversion convert;
    // Exactly the texts that the failures of single allocations leave; empty:
    // a failure stores no message.
    std::set<std::string> failureMessages;
};

constexpr uint8_t kOsdUnwritten = 0xA5;
constexpr uint8_t kFrameUnwritten = 0xFF;

bool All(const std::vector<uint8_t> &bytes, uint8_t value, std::size_t from = 0) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [value](uint8_t byte) { return byte == value; });
}

Conversion OsdConversion(std::vector<uint8_t> bmp, int32_t size) {
    return [bmp, size] {
        Result result{0, std::vector<uint8_t>(size_t(size), kOsdUnwritten), false};
        TransparencyTable table{{4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 0}};
        int32_t length = -7;
        result.status =
            nuvUtilsBmp2OsdBuff(bmp.data(), int32_t(bmp.size()), result.output.data(), size, &length, &table);
        result.untouched = All(result.output, kOsdUnwritten) && length == -7;
        return result;
    };
}

Conversion StillConversion(std::vector<uint8_t> tga, int32_t size, int32_t antiFlicker) {
    return [tga, size, antiFlicker] {
        std::vector<uint8_t> image = tga;
        Result result{0, std::vector<uint8_t>(size_t(size), kFrameUnwritten), false};
        result.status =
            nuvUtilsTga2YbrBuff(image.data(), int32_t(image.size()), result.output.data(), size, antiFlicker);
        result.untouched = All(result.output, kFrameUnwritten);
        return result;
    };
}

// The frame written into the same block as the image, just behind its header:
// a failure must come before any row is read, with no progress reported.
Conversion OverlappingConversion(std::vector<uint8_t> tga) {
    return [tga] {
        std::vector<uint8_t> block(tga.size() + NUVUTILS_STILL_PAL_SIZE, kFrameUnwritten);
        std::copy(tga.begin(), tga.end(), block.begin());
        still_test::ProgressRecorder progress;
        Result result{0, {}, false};
        result.status =
            nuvUtilsTga2YbrBuff(block.data(), int32_t(tga.size()), block.data() + 18, NUVUTILS_STILL_PAL_SIZE, 0);
        result.untouched = progress.seen().empty() && std::equal(tga.begin(), tga.end(), block.begin()) &&
                           All(block, kFrameUnwritten, tga.size());
        result.output.assign(block.begin() + 18, block.begin() + 18 + NUVUTILS_STILL_PAL_SIZE);
        return result;
    };
}

Conversion FileConversion(const std::string &tgaFile, const std::string &ybrFile) {
    return [tgaFile, ybrFile] {
        std::remove(ybrFile.c_str());
        Result result{nuvUtilsTga2Ybr(tgaFile.c_str(), ybrFile.c_str(), NUVUTILS_VIDEO_PAL, 0), {}, false};
        result.untouched = !std::filesystem::exists(ybrFile);
        std::ifstream in(ybrFile, std::ios::binary);
        result.output.assign(std::istreambuf_iterator<char>(in), {});
        return result;
    };
}

std::vector<uint8_t> Tga(int width, int height, int bytesPerPixel, uint8_t descriptor) {
    return pictures::MakeTga(width, height, uint8_t(8 * bytesPerPixel), descriptor,
                             [bytesPerPixel](int x, int y) { return pictures::PatternPixel(x, y, bytesPerPixel); });
}

// 720 or 500 columns, cut after 100 rows: known to fail before any row is
// read, so it needs no frame and fails as a short image without the planned
// failures.
std::vector<uint8_t> CutTga(int width) {
    std::vector<uint8_t> image = Tga(width, 576, 3, 0x20);
    image.resize(18 + 100 * static_cast<size_t>(width) * 3);
    return image;
}

const std::string kBandBuffers = "Error allocating buffer";
const std::string kConversionBuffers = "ConvertTGA() failed\nUnable to allocate buffer";
// Only when the output overlaps the image: the frame tiled into one of the
// library's own.
const std::string kFrameBuffers = "ConvertTGA() failed\nError writing Y file!";
const std::string kFileBuffers = "Memory error\n";

std::vector<Case> OsdCases() {
    std::vector<pictures::Rgb> colors;
    for (int i = 0; i < 16; ++i) {
        colors.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7)});
    }
    auto index = [](int x, int y) { return uint8_t((x / 3 + y) % 16); };
    return {
        {"osd 16x2", OsdConversion(pictures::MakeBmp4(16, 2, colors, index), 92), {}},
        {"osd 16x4", OsdConversion(pictures::MakeBmp4(16, 4, colors, index), 200), {}},
        {"osd 16x4, room for field 1 only", OsdConversion(pictures::MakeBmp4(16, 4, colors, index), 96), {}},
        {"osd 720x576", OsdConversion(pictures::MakeBmp4(720, 576, colors, index), 84 + 720 * 576 / 4), {}},
    };
}

std::vector<Case> Cases(const TempDir &dir) {
    std::string tgaFile = dir.File("in.tga");
    std::vector<uint8_t> fileImage = Tga(50, 40, 3, 0x00);
    std::ofstream(tgaFile, std::ios::binary)
        .write(reinterpret_cast<const char *>(fileImage.data()), std::streamsize(fileImage.size()));
    std::string ybrFile = dir.File("out.ybr");
    return {
        {"still direct 24-bit top-down",
         StillConversion(Tga(720, 576, 3, 0x20), NUVUTILS_STILL_PAL_SIZE, 0),
         {kBandBuffers}},
        {"still direct 32-bit filtered",
         StillConversion(Tga(720, 480, 4, 0x00), NUVUTILS_STILL_NTSC_SIZE, 1),
         {kBandBuffers}},
        {"still scaled 16-bit",
         StillConversion(Tga(360, 288, 2, 0x00), NUVUTILS_STILL_PAL_SIZE, 0),
         {kBandBuffers, kConversionBuffers}},
        {"still scaled 24-bit filtered",
         StillConversion(Tga(1000, 3, 3, 0x20), NUVUTILS_STILL_NTSC_SIZE, 1),
         {kBandBuffers, kConversionBuffers}},
        {"still scaled 24-bit bottom-up filtered",
         StillConversion(Tga(360, 288, 3, 0x00), NUVUTILS_STILL_PAL_SIZE, 1),
         {kBandBuffers, kConversionBuffers}},
        {"still direct, image ending part way",
         StillConversion(CutTga(720), NUVUTILS_STILL_PAL_SIZE, 0),
         {kBandBuffers}},
        {"still scaled, image ending part way",
         StillConversion(CutTga(500), NUVUTILS_STILL_PAL_SIZE, 0),
         {kBandBuffers, kConversionBuffers}},
        {"still output overlapping the image",
         OverlappingConversion(Tga(720, 576, 3, 0x00)),
         {kBandBuffers, kFrameBuffers}},
        {"still file to file", FileConversion(tgaFile, ybrFile), {kFileBuffers, kBandBuffers, kConversionBuffers}},
    };
}

void RunWithEveryAllocationFailing(const Case &c, bool failAll) {
    SCOPED_TRACE(std::string(c.name) + (failAll ? ", all later allocations failing too" : ""));
    nuv::PlanAllocationFailure(-1);
    nuv::SetLastErrorText(kSentinel);
    // Without failures the call succeeds, or fails as it always does.
    const Result reference = c.convert();
    const std::string referenceMessage = LastError();
    const long live = nuv::LiveAllocationCount();
    const bool failedEarlier = ::testing::Test::HasFailure();
    std::set<std::string> seen;
    for (long successes = 0;; ++successes) {
        ASSERT_LT(successes, 1000);
        nuv::SetLastErrorText(kSentinel);
        long before = nuv::PlannedFailuresHappened();
        nuv::PlanAllocationFailure(successes, failAll);
        Result failed = c.convert();
        nuv::PlanAllocationFailure(-1);
        EXPECT_EQ(nuv::LiveAllocationCount(), live) << "leak";
        if (nuv::PlannedFailuresHappened() == before) {
            // The call made fewer allocations than planned: every site has been failed.
            EXPECT_EQ(failed.status, reference.status);
            EXPECT_EQ(LastError(), referenceMessage);
            EXPECT_TRUE(failed.output == reference.output);
            EXPECT_GT(successes, 0);
            break;
        }
        SCOPED_TRACE("failing allocation " + std::to_string(successes + 1));
        EXPECT_EQ(failed.status, -1);
        if (c.failureMessages.empty()) {
            EXPECT_EQ(LastError(), kSentinel);
        } else {
            EXPECT_EQ(c.failureMessages.count(LastError()), 1u) << LastError();
            seen.insert(LastError());
        }
        EXPECT_TRUE(failed.untouched) << "the caller's output changed";
        Result again = c.convert();
        ASSERT_EQ(again.status, reference.status);
        ASSERT_TRUE(again.output == reference.output) << "the next call differs";
        if (::testing::Test::HasFailure() && !failedEarlier) {
            return;  // one case's first fault, not a screen of its echoes
        }
    }
    if (!failAll) {
        EXPECT_EQ(seen, c.failureMessages) << "not every documented failure was seen";
    }
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = nuv::SetMessageBoxHandler([](const char *, const char *, uint32_t) {});
    }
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

// The fields are split straight into the caller's buffer: with every
// allocation failing, the conversion does exactly what it does without.
TEST_F(AllocationFailure, TheOsdConversionTakesNoMemory) {
    for (const Case &c : OsdCases()) {
        SCOPED_TRACE(c.name);
        nuv::SetLastErrorText(kSentinel);
        const Result reference = c.convert();
        const std::string referenceMessage = LastError();
        const long before = nuv::PlannedFailuresHappened();
        nuv::PlanAllocationFailure(0, true);
        const Result failing = c.convert();
        nuv::PlanAllocationFailure(-1);
        EXPECT_EQ(nuv::PlannedFailuresHappened(), before) << "the conversion asked for memory";
        EXPECT_EQ(failing.status, reference.status);
        EXPECT_TRUE(failing.output == reference.output);
        EXPECT_EQ(LastError(), referenceMessage);
    }
}

}  // namespace
