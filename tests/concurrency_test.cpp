// Many conversions of both kinds on many threads at once, failing ones among
// them: every output must equal the same conversion done alone. The thread
// sanitizer stage runs this test too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "reporting/message_box.h"
#include "nuvUtils.h"
#include "support/pictures.h"

namespace {

// antiFlicker matters to still jobs only; the OSD branch of Convert does not read it.
struct Job {
    bool osd;
    std::vector<uint8_t> input;
    int32_t outputSize;
    int32_t antiFlicker;
};

struct Outcome {
    UtilStatus status;
    std::vector<uint8_t> output;
    bool operator==(const Outcome &other) const { return status == other.status && output == other.output; }
};

Outcome Convert(const Job &job) {
    Outcome outcome{0, std::vector<uint8_t>(size_t(job.outputSize), 0)};
    // The anti-flicker filter rewrites the image it is given, and the jobs are shared by all
    // threads, so each call works on its own copy.
    std::vector<uint8_t> input = job.input;
    if (job.osd) {
        int32_t length = 0;
        TransparencyTable table{{0, 4, 1, 2, 3, 0, 4, 1, 2, 3, 0, 4, 1, 2, 3, 0}};
        outcome.status = nuvUtilsBmp2OsdBuff(input.data(), int32_t(input.size()), outcome.output.data(), job.outputSize,
                                             &length, &table);
    } else {
        outcome.status = nuvUtilsTga2YbrBuff(input.data(), int32_t(input.size()), outcome.output.data(), job.outputSize,
                                             job.antiFlicker);
    }
    return outcome;
}

std::vector<Job> Jobs() {
    std::vector<pictures::Rgb> colors;
    // The green value wraps at 256: entry 15 gives 435, stored as 179.
    for (int i = 0; i < 16; ++i) {
        colors.push_back({uint8_t(i * 13), uint8_t(i * 29), uint8_t(255 - i * 5)});
    }
    auto tga = [](int width, int height, int bytesPerPixel, uint8_t descriptor) {
        return pictures::MakeTga(width, height, uint8_t(8 * bytesPerPixel), descriptor,
                                 [bytesPerPixel](int x, int y) { return pictures::PatternPixel(x, y, bytesPerPixel); });
    };
    // Half of the 1244178 bytes leaves 622089; less the 18 of the header that is 287 whole rows of
    // 2160 bytes, out of 576.
    std::vector<uint8_t> truncated = tga(720, 576, 3, 0x20);
    truncated.resize(truncated.size() / 2);
    return {
        {true, pictures::MakeBmp4(720, 576, colors, [](int x, int y) { return uint8_t((x + y) / 7); }), 103764, 0},
        {true, pictures::MakeBmp4(48, 6, colors, [](int x, int y) { return uint8_t(x * y); }), 84 + 48 * 6 / 4, 0},
        {true, pictures::MakeBmp4(48, 6, colors, [](int x, int) { return uint8_t(x); }), 90, 0},
        {false, tga(720, 576, 3, 0x20), NUVUTILS_STILL_PAL_SIZE, 0},
        {false, tga(720, 480, 4, 0x00), NUVUTILS_STILL_NTSC_SIZE, 1},
        {false, tga(1920, 1080, 3, 0x00), NUVUTILS_STILL_PAL_SIZE, 0},
        {false, tga(360, 288, 2, 0x20), NUVUTILS_STILL_PAL_SIZE, 0},
        {false, tga(100, 7, 4, 0x20), NUVUTILS_STILL_NTSC_SIZE, 1},
        {false, tga(100, 7, 2, 0x20), NUVUTILS_STILL_NTSC_SIZE, 1},
        {false, truncated, NUVUTILS_STILL_PAL_SIZE, 0},
        {false, tga(64, 64, 1, 0x20), NUVUTILS_STILL_PAL_SIZE, 0},
    };
}

TEST(Concurrency, ConversionsOnManyThreadsEqualTheSameConversionsAlone) {
    // The handler is shared by the whole process, so it is replaced before the first conversion
    // and put back only after the last thread has ended. The empty one keeps failing jobs from
    // raising a message box.
    nuv::MessageBoxHandler previous = nuv::SetMessageBoxHandler([](const char *, const char *, uint32_t) {});
    const std::vector<Job> jobs = Jobs();
    std::vector<Outcome> alone;
    for (const Job &job : jobs) {
        // These single-threaded results are the reference; the threads only read them and the
        // jobs, so neither needs a lock.
        alone.push_back(Convert(job));
    }
    const int threadCount = 8;
    const int roundsPerThread = 6;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &jobs, &alone, &mismatches] {
            for (int round = 0; round < roundsPerThread; ++round) {
                // The steps spread different jobs over the threads at the same time. With 11 jobs,
                // thread 0 takes 0, 3, 6, 9, 1, 4 and thread 1 takes 7, 10, 2, 5, 8, 0, so these
                // two already cover the whole table.
                size_t which = size_t(t * 7 + round * 3) % jobs.size();
                if (!(Convert(jobs[which]) == alone[which])) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        // Joining comes before the handler is restored and the count is read, and the threads hold
        // references to locals of this test, which must outlive them.
        thread.join();
    }
    nuv::SetMessageBoxHandler(previous);
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
