// The 4-bit row kernel on 128-bit registers: 16 pairs per step, with SSSE3's
// shuffles and SSE4.1's byte blend.
#include "osd/osd_rows.h"

#if defined(NUVUTILS_HAVE_SSE41)

#include <immintrin.h>

#include <cstring>

namespace nuv {
namespace sse41 {
namespace {

#include "osd/osd_rows_ops128.inl"

const OsdRowKernels kKernels = {SimdLevel::Sse41, SplitFourBitRows128};

}  // namespace
}  // namespace sse41

const OsdRowKernels *Sse41OsdRowKernels() { return &sse41::kKernels; }

}  // namespace nuv

#endif
