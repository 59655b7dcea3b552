// Row kernels of the field split: one stored bitmap row becomes one field row.
// Each output pixel stands for a pair of bitmap pixels: the left one, unless
// its level is 4 (fully transparent) and the right one's is not. Rows are
// converted through tables built once per call. The 4-bit kernel has a scalar
// reference here and vector versions (osd_rows_sse41.cpp, osd_rows_avx2.cpp,
// osd_rows_avx512.cpp, osd_rows_wasm_simd128.cpp, osd_rows_neon.cpp) that do
// the same job 16, 32 or 64 pairs at a time, chosen once from the CPU's flags;
// every version gives the reference's bytes for every input.
#ifndef NUVUTILS_OSD_OSD_ROWS_H
#define NUVUTILS_OSD_OSD_ROWS_H

#include <cstddef>
#include <cstdint>

#include "cpu/cpu_features.h"
#include "nuvUtils.h"

namespace nuv {

// What one transparency table means for the pair choice, prepared once.
struct OsdRowTables {
    // 4 bits: the chosen pixel of the pair in one input byte, shifted into the
    // high nibble and in the low nibble.
    uint8_t fourBitHigh[256];
    uint8_t fourBitLow[256];
    // 1 bit: the two output bytes of the four pairs in one input byte.
    uint8_t oneBit[256][2];
    // 0xFF for each fully transparent index, 0 for the others.
    uint8_t hidden[16];
};

// transparency holds levels 0 to 4 only.
void BuildOsdRowTables(const TransparencyTable &transparency, OsdRowTables *tables);

// outBytes output bytes (even) from outBytes / 2 input bytes.
void SplitOneBitRow(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes);

// outBytes output bytes from 2 x outBytes input bytes; outBytes is a multiple
// of 4, as a row of a width that is a multiple of 16 gives. A kernel reads and
// writes nothing outside the row.
using FourBitRowKernel = void (*)(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes);

struct OsdRowKernels {
    SimdLevel level;
    FourBitRowKernel fourBitRow;
};

// The kernels of level, or of the highest level below it that this build has.
const OsdRowKernels &OsdRowKernelsFor(SimdLevel level);

// The kernels of ActiveSimdLevel().
const OsdRowKernels &ActiveOsdRowKernels();

// The vector sets, defined where the build compiled them with their
// instruction sets (see NUVUTILS_SSE41_KERNELS).
const OsdRowKernels *Sse41OsdRowKernels();
const OsdRowKernels *Avx2OsdRowKernels();
const OsdRowKernels *Avx512OsdRowKernels();
const OsdRowKernels *WasmSimd128OsdRowKernels();
const OsdRowKernels *NeonOsdRowKernels();

}  // namespace nuv

#endif
