// The limits of one picture's decoding: the memory it may take, the time it
// may run and the length of an input that is a stream (a pipe, a device,
// standard input), which tells no size beforehand. A command resolves them
// from its options and its request carries them, with --verbose, to every
// step of the decoding, in the tool and in the worker alike.
#ifndef NUVUTILS_TOOL_DECODE_LIMITS_H
#define NUVUTILS_TOOL_DECODE_LIMITS_H

#include <cstdint>
#include <string>

namespace tool {

constexpr int64_t kMiB = int64_t{1} << 20;

// Whether this build runs under AddressSanitizer or ThreadSanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

struct DecodeLimits {
    int64_t memoryBytes = 512 * kMiB;
    int64_t seconds = 0;  // 0: suited to each picture (SuitedDecodeSeconds)
    int64_t streamBytes = 256 * kMiB;
};

// The time a picture's whole decoding may take when no --decode-time is
// given: a few seconds for any picture, which a small file that spins
// exhausts, and more as its declared pixels grow, so that a very large
// picture or a decompression bomb that the memory limit lets through still
// converts. Bounded, whatever a header declares.
// A build under a sanitizer runs the tool's own code up to ten times slower,
// so its suited times are ten times longer.
constexpr int64_t kSuitedBaseSeconds = 8 * (kSanitizerBuild ? 10 : 1);
constexpr int64_t kSuitedPixelsPerSecond = (int64_t{16} << 20) / (kSanitizerBuild ? 10 : 1);
constexpr int64_t kSuitedMostSeconds = 600 * (kSanitizerBuild ? 10 : 1);
int64_t SuitedDecodeSeconds(int64_t declaredPixels);

// What a picture's decoding keeps to, as the request for it carries them.
struct DecodeSettings {
    DecodeLimits limits;
    bool verbose = false;  // messages add the decoder's own words (--verbose)
};

// Why a picture of width x height is refused before it is decoded, or empty
// when bytesPerPixel of each of its pixels fit in the limits' memory.
std::string WholePictureRefusal(const DecodeLimits &limits, int64_t width, int64_t height, int64_t bytesPerPixel);

}  // namespace tool

#endif
