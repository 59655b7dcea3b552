#include "isolation/decode_options.h"

#include <algorithm>
#include <string>

#include "batch/memory_budget.h"

namespace tool {

namespace {

constexpr int64_t kDefaultMemoryMib = 512;
// Enough for a photo's decoding, however many jobs share the memory; the
// batch's budget then lets fewer run at once.
constexpr int64_t kLeastMemoryMib = 64;
// Large enough for any picture the tool can convert, small enough that a
// product with a MiB stays far from overflow.
constexpr int64_t kMaxOptionMib = int64_t{1} << 30;

}  // namespace

void AddDecodeLimitOptions(CLI::App *command, DecodeLimitOptions *options) {
    command
        ->add_option("--decode-memory", options->memoryMib,
                     "MiB of memory that decoding one picture may take (default: the memory available, less a "
                     "headroom, shared by the jobs, at most 512)")
        ->check(CLI::Range(int64_t{1}, kMaxOptionMib));
    command
        ->add_option("--decode-time", options->seconds,
                     "Seconds that decoding one picture may take, all of it (default: " +
                         std::to_string(kSuitedBaseSeconds) + " s and 1 s more per " +
                         std::to_string(kSuitedPixelsPerSecond >> 20) + " Mi pixels the picture declares)")
        ->check(CLI::Range(int64_t{1}, int64_t{86400}));
    command
        ->add_option("--max-stream", options->streamMib,
                     "MiB that an input read as a stream (standard input, a pipe, a device) may hold")
        ->check(CLI::Range(int64_t{1}, int64_t{2047}))
        ->capture_default_str();
}

DecodeLimits ResolveDecodeLimits(const DecodeLimitOptions &options, unsigned jobs) {
    DecodeLimits limits;
    limits.memoryBytes = options.memoryMib != 0 ? options.memoryMib * kMiB
                                                : std::clamp(MemoryBudget::BatchTotal() / std::max(1u, jobs),
                                                             kLeastMemoryMib * kMiB, kDefaultMemoryMib * kMiB);
    limits.seconds = options.seconds;
    limits.streamBytes = options.streamMib * kMiB;
    return limits;
}

}  // namespace tool
