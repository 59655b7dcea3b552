// The row kernels on 128-bit registers: 16 pixels per step.
#include "still/row_kernels.h"

#if defined(NUVUTILS_HAVE_SSE41)

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "still/exact_chroma.h"

namespace nuv {
namespace sse41 {
namespace {

#include "still/row_kernels_ops128.inl"

constexpr SimdLevel kLevel = SimdLevel::Sse41;

#include "still/row_kernels_set128.inl"

}  // namespace
}  // namespace sse41

const RowKernels *Sse41RowKernels() { return &sse41::kKernels; }

}  // namespace nuv

#endif
