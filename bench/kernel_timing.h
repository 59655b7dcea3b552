// The row kernels of every level this machine runs, side by side in one run:
// each job's kernel at each level on the same inputs, in the caches, first
// checked against the scalar reference, then timed in interleaved rounds.
#ifndef NUVUTILS_BENCH_KERNEL_TIMING_H
#define NUVUTILS_BENCH_KERNEL_TIMING_H

#include <vector>

#include "cpu/cpu_features.h"

// The levels this machine runs from first on, lowest first.
std::vector<nuv::SimdLevel> LevelsHere(nuv::SimdLevel first);

// Prints each job's median time per level and, for the levels above AVX2,
// the ratio to AVX2; false when a level's output differs from the reference.
bool TimeKernels(int rounds, int calls);

#endif
