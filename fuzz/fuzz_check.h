// Invariant checks of the fuzz targets: a broken invariant aborts, which the
// fuzzing engine and the replay test both report as a crash.
#ifndef NUVUTILS_FUZZ_FUZZ_CHECK_H
#define NUVUTILS_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

inline void Require(bool condition, const char *invariant) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

#endif
