// Invariant checks of the fuzz targets: a broken invariant aborts, which the
// fuzzing engine and the replay test both report as a crash.
#ifndef NUVUTILS_FUZZ_FUZZ_CHECK_H
#define NUVUTILS_FUZZ_FUZZ_CHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Checks over whole buffers are kept out of the coverage instrumentation:
// their compares say nothing about the library and would dominate every run.
// Nor are their reads of the fuzzer's own buffers checked byte by byte, and they
// are not inlined, since inlined code takes on the caller's instrumentation.
#if defined(__clang__)
#define FUZZ_NOT_COVERED __attribute__((no_sanitize("coverage", "address", "undefined"), noinline))
#else
#define FUZZ_NOT_COVERED
#endif

// Whether every byte lies in low..high; written as a minimum and a maximum so
// that it vectorises.
FUZZ_NOT_COVERED inline bool BytesWithin(const uint8_t *bytes, std::size_t size, uint8_t low, uint8_t high) {
    uint8_t smallest = 255, largest = 0;
    for (std::size_t i = 0; i < size; ++i) {
        smallest = bytes[i] < smallest ? bytes[i] : smallest;
        largest = bytes[i] > largest ? bytes[i] : largest;
    }
    return size == 0 || (smallest >= low && largest <= high);
}

inline void Require(bool condition, const char *invariant) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

#endif
