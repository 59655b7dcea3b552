/*
 * Builds a list of jobs, each binding one kernel to fixed pseudo-random input with a closure per
 * SIMD level, then checks and times them. LevelsHere gives the levels lowest first; the job
 * builders need that order to see whether a level repeats the function before it, and TimeKernels
 * needs it to find the scalar reference at the front. Outputs are compared before anything is
 * timed, so a mismatch ends the run without a table. The closures outlive their builders, so their
 * inputs are static or held by shared pointers.
 */
#include "kernel_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cpu/cpu_features.h"
#include "osd/osd_rows.h"
#include "still/band_conversion.h"
#include "still/column_maps.h"
#include "still/column_widening.h"
#include "still/row_kernels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The same seed gives the same bytes in each run. The byte comes from the top of the state because
// the low bits of such a generator repeat after short periods.
Bytes Pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

// One job's kernel at one level; own is false where the level takes the
// kernel of the level below it.
struct LevelRun {
    nuv::SimdLevel level;
    bool own;
    std::function<void(Bytes &)> run;  // writes the job's output into the buffer
};

struct Job {
    std::string name;
    std::vector<LevelRun> levels;  // the scalar reference first
};

// A job of the still kernels: kernel(set) names the function the job runs
// (to tell a level's own kernel from the one it takes), call runs it.
using StillKernel = std::function<const void *(const nuv::RowKernels &)>;
using StillCall = std::function<void(const nuv::RowKernels &, Bytes &)>;

// Comparing a kernel's address with that of the level before tells whether the level has its own.
// The null start makes the first level count as own whenever its address is not null.
Job StillJob(const std::string &name, const StillKernel &kernel, const StillCall &call) {
    Job job{name, {}};
    const void *below = nullptr;
    for (nuv::SimdLevel level : LevelsHere(nuv::SimdLevel::Scalar)) {
        const nuv::RowKernels &set = nuv::RowKernelsFor(level);
        const void *function = kernel(set);
        // call is copied into the closure but set is held by reference, so the kernel set has to
        // outlive the job.
        job.levels.push_back({level, function != below, [&set, call](Bytes &out) { call(set, out); }});
        below = function;
    }
    return job;
}

template <typename Function>
const void *Address(Function function) {
    return reinterpret_cast<const void *>(function);
}

// A source row of width pixels gathered into a frame line, through a table
// built for each level's chunks, as the band conversion builds it.
Job GatherJob(const std::string &name, int width, int bytesPerPixel) {
    auto sources = std::make_shared<std::vector<uint16_t>>(nuv::kFrameWidth);
    std::vector<uint16_t> repeat(static_cast<size_t>(width));
    nuv::BuildRepeatTable(repeat.data(), width, nuv::kFrameWidth);
    nuv::BuildColumnSources(repeat.data(), width, false, sources->data());
    auto row = std::make_shared<Bytes>(Pattern(size_t(width) * bytesPerPixel + nuv::kRowSpareBytes, 3));
    // With a 720-pixel frame line, 360 source pixels give 2 * 360 <= 720, so single bytes are
    // gathered: unit 1, count 720. At 700 pixels 1400 exceeds 720, so whole 3-byte pixels are
    // gathered: unit 3, count 2160.
    const bool atSourceWidth = 2 * width <= nuv::kFrameWidth;
    const int32_t unit = atSourceWidth ? 1 : bytesPerPixel;
    const int32_t count = atSourceWidth ? nuv::kFrameWidth : nuv::kFrameWidth * bytesPerPixel;
    // This bound must stay within row, which was allocated with the same spare bytes: 700 pixels
    // of 3 bytes give 2100 plus the spare, exactly the row's size.
    const int64_t readable = (atSourceWidth ? width : int64_t(width) * bytesPerPixel) + nuv::kRowSpareBytes;
    Job job{name, {}};
    const void *below = nullptr;
    for (nuv::SimdLevel level : LevelsHere(nuv::SimdLevel::Scalar)) {
        const nuv::RowKernels &set = nuv::RowKernelsFor(level);
        auto table = std::make_shared<nuv::ByteGather>();
        // Built per level because the chunk size belongs to the kernel set, and outside the
        // closure so that the timing covers the gather alone.
        nuv::BuildByteGather(sources->data(), unit, count, set.gatherChunkBytes, readable, *table);
        job.levels.push_back({level, Address(set.gatherBytes) != below, [&set, sources, row, table](Bytes &out) {
                                  set.gatherBytes(row->data(), *table, out.data());
                              }});
        below = Address(set.gatherBytes);
    }
    return job;
}

std::vector<Job> AllJobs() {
    static const Bytes pixels = Pattern(size_t(nuv::kFrameWidth) * nuv::kMaxBytesPerPixel, 1);
    static const Bytes band = Pattern(size_t(nuv::kBandBytes) * 2, 2);
    std::vector<Job> jobs;
    for (int bytesPerPixel : {4, 3, 2}) {
        // The kernel arrays are indexed by bytes per pixel less two: 4, 3 and 2 select entries 2,
        // 1 and 0.
        const int kind = bytesPerPixel - 2;
        const std::string size = std::to_string(bytesPerPixel) + "-byte";
        jobs.push_back(StillJob(
            "chroma line, 720 " + size + " pixels",
            [kind](const nuv::RowKernels &k) { return Address(k.chromaRow[kind]); },
            [kind](const nuv::RowKernels &k, Bytes &out) {
                k.chromaRow[kind](pixels.data(), nuv::kFrameWidth, out.data(), out.data() + 720, out.data() + 1080);
            }));
        jobs.push_back(StillJob(
            "luma line, 720 " + size + " pixels", [kind](const nuv::RowKernels &k) { return Address(k.lumaRow[kind]); },
            [kind](const nuv::RowKernels &k, Bytes &out) {
                k.lumaRow[kind](pixels.data(), nuv::kFrameWidth, out.data());
            }));
    }
    jobs.push_back(StillJob(
        "every pixel's chroma, 360 3-byte pixels", [](const nuv::RowKernels &k) { return Address(k.fullChromaRow[1]); },
        [](const nuv::RowKernels &k, Bytes &out) {
            k.fullChromaRow[1](pixels.data(), nuv::kChromaWidth, out.data(), out.data() + 360, out.data() + 720);
        }));
    jobs.push_back(StillJob(
        "luma tiles of a band", [](const nuv::RowKernels &k) { return Address(k.tileLuma); },
        [](const nuv::RowKernels &k, Bytes &out) { k.tileLuma(band.data(), out.data()); }));
    jobs.push_back(StillJob(
        "chroma tiles of a band pair", [](const nuv::RowKernels &k) { return Address(k.tileChroma); },
        [](const nuv::RowKernels &k, Bytes &out) {
            const uint8_t *planes = band.data();
            k.tileChroma(planes, planes + nuv::kChromaBandBytes, planes + 2 * nuv::kChromaBandBytes,
                         planes + 3 * nuv::kChromaBandBytes, out.data());
        }));
    jobs.push_back(GatherJob("gather of a 1920-pixel 3-byte row", 1920, 3));
    jobs.push_back(GatherJob("gather of a 700-pixel 3-byte row", 700, 3));
    jobs.push_back(GatherJob("luma bytes of a 360-pixel row", 360, 3));

    static const Bytes bitmapRow = Pattern(720, 4);
    static nuv::OsdRowTables osdTables = [] {
        TransparencyTable levels{};
        for (int i = 0; i < 16; ++i) {
            // Levels 0 to 4 repeat over the 16 entries, so entries 0, 5, 10 and 15 get 0 and
            // entries 4, 9 and 14 get 4.
            levels.levels[i] = i % 5;
        }
        nuv::OsdRowTables tables;
        nuv::BuildOsdRowTables(levels, 4, &tables);
        return tables;
    }();
    Job split{"OSD field row, 720 4-bit pixels", {}};
    const void *below = nullptr;
    for (nuv::SimdLevel level : LevelsHere(nuv::SimdLevel::Scalar)) {
        const nuv::OsdRowKernels &set = nuv::OsdRowKernelsFor(level);
        split.levels.push_back(
            {level, Address(set.fourBitRows) != below, [&set](Bytes &out) {
                 set.fourBitRows(osdTables, {bitmapRow.data(), 0, {out.data(), out.data()}, 0, 360, 1});
             }});
        below = Address(set.fourBitRows);
    }
    jobs.push_back(split);
    return jobs;
}

double Seconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count yields the upper
// middle value, 3 for {1, 2, 3, 4}, and no samples yield 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

// An unsupported level is skipped, not taken as the end, so higher levels are still tried. The
// walk needs the enumerators to run without gaps up to kSimdLevelCount.
std::vector<nuv::SimdLevel> LevelsHere(nuv::SimdLevel first) {
    std::vector<nuv::SimdLevel> levels;
    for (int at = static_cast<int>(first); at < nuv::kSimdLevelCount; ++at) {
        if (nuv::SimdLevelSupported(nuv::SimdLevel(at))) {
            levels.push_back(nuv::SimdLevel(at));
        }
    }
    return levels;
}

// calls divides the elapsed time, so it has to be at least 1; with no rounds the medians print as
// 0.
bool TimeKernels(int rounds, int calls) {
    std::vector<Job> jobs = AllJobs();
    bool same = true;
    // Zero-filled buffers of this size are compared whole, so a nonzero byte written past a
    // kernel's proper output but inside the buffer also counts as a difference.
    constexpr size_t kOutBytes = 2 * nuv::kBandBytes + 64;
    for (const Job &job : jobs) {
        Bytes reference(kOutBytes, 0);
        job.levels.front().run(reference);
        for (const LevelRun &level : job.levels) {
            Bytes out(kOutBytes, 0);
            level.run(out);
            // The loop goes on after a mismatch, so one run names each level that differs.
            if (out != reference) {
                std::printf("check kernel %s at %s: differs from the scalar reference\n", job.name.c_str(),
                            nuv::SimdLevelName(level.level));
                same = false;
            }
        }
    }
    if (!same) {
        return false;
    }
    std::vector<std::vector<std::vector<double>>> times(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j) {
        times[j].resize(jobs[j].levels.size());
    }
    Bytes out(kOutBytes, 0);
    for (int round = 0; round < rounds; ++round) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            const size_t count = jobs[j].levels.size();
            for (size_t k = 0; k < count; ++k) {
                // Turns the starting level by one each round, so that drift does not always fall
                // on the same level: with three levels, round 1 runs 1, 2, 0.
                const size_t l = (k + size_t(round)) % count;
                const LevelRun &level = jobs[j].levels[l];
                level.run(out);
                double start = Seconds();
                for (int call = 0; call < calls; ++call) {
                    level.run(out);
                }
                times[j][l].push_back((Seconds() - start) / calls);
            }
        }
    }
    std::printf(
        "\nkernels, medians of %d round%s (nanoseconds per call, inputs in the caches; "
        "a level in parentheses takes the kernel of the level below it)\n",
        rounds, rounds == 1 ? "" : "s");
    for (size_t j = 0; j < jobs.size(); ++j) {
        std::printf("  %-42s", jobs[j].name.c_str());
        double avx2 = 0;
        for (size_t l = 0; l < jobs[j].levels.size(); ++l) {
            if (jobs[j].levels[l].level == nuv::SimdLevel::Avx2) {
                avx2 = Median(times[j][l]);
            }
        }
        for (size_t l = 0; l < jobs[j].levels.size(); ++l) {
            const LevelRun &level = jobs[j].levels[l];
            const double median = Median(times[j][l]) * 1e9;
            std::string label = nuv::SimdLevelName(level.level);
            if (!level.own) {
                label = "(" + label + ")";
            }
            std::printf(" %s %.0f", label.c_str(), median);
            if (avx2 > 0 && static_cast<int>(level.level) > static_cast<int>(nuv::SimdLevel::Avx2)) {
                // Both sides are in nanoseconds: 60 against 80 for AVX2 prints 0.75, and a value
                // below 1 means faster than AVX2.
                std::printf(" [%.2f]", median / (avx2 * 1e9));
            }
        }
        std::printf("\n");
    }
    return true;
}
