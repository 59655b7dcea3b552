// The intrinsics for the files built for AVX-512, included in place of
// <immintrin.h>. GCC 12's AVX-512 intrinsics pass an undefined register as
// the unmasked result's source, which its own flow analysis then reports, so
// those two warnings are off for the rest of such a file.
#ifndef NUVUTILS_CPU_AVX512_INTRINSICS_H
#define NUVUTILS_CPU_AVX512_INTRINSICS_H

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <immintrin.h>

#endif
