// Row kernels of the field split: each stored bitmap row becomes one field row.
// Each output pixel stands for a pair of bitmap pixels: the left one, unless
// its level is 4 (fully transparent) and the right one's is not. Rows are
// converted through tables built once per call. The 4-bit kernel takes all
// the rows of a call at once, so that what a row costs besides its pixels
// (the call, the tables in registers) is paid once, and reads them in the
// order they are stored, which the caches fetch ahead best. It has a scalar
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
    // 1 bit: the two output bytes of the four pairs in one input byte.
    uint8_t oneBit[256][2];
    // 4 bits: two 16-entry tables, which vector lookups take. A pair byte xored with
    // leftKeys[left index] keeps the right index in its low nibble and has
    // bit 7 set when the left pixel is not fully transparent; looked up in
    // shown (0xFF for each index that is not fully transparent), a byte with
    // bit 7 set gives 0. So one xor and one lookup tell whether the pair takes
    // its right pixel, which the xored byte then holds alone.
    uint8_t leftKeys[16];
    uint8_t shown[16];
    // No pair takes its right pixel: no index is fully transparent, or every
    // one is (as with the opaque default). The 128- and 256-bit kernels then
    // look nothing up; the others choose as for any table.
    bool keepsLeft;
};

// Fills the tables that rows of bitsPerPixel (1 or 4) use: leftKeys, shown
// and keepsLeft, or the 1-bit table. transparency holds levels 0 to 4 only.
void BuildOsdRowTables(const TransparencyTable &transparency, int bitsPerPixel, OsdRowTables *tables);

// count rows of outBytes output bytes. Row r is read from in + r x inStride
// and written at out[r % 2] + (r / 2) x outStride, so that a bitmap's rows,
// walked in the order they are stored, go to the two fields in turn. A split
// reads and writes nothing outside the rows.
struct FieldRows {
    const uint8_t *in;
    std::ptrdiff_t inStride;
    uint8_t *out[2];
    std::ptrdiff_t outStride;
    std::size_t outBytes;
    std::size_t count;
};

// Calls splitRow(in, out) with each row's input and output.
template <typename SplitRow>
inline void ForEachFieldRow(const FieldRows &rows, SplitRow splitRow) {
    for (std::size_t row = 0; row < rows.count; ++row) {
        splitRow(rows.in + static_cast<std::ptrdiff_t>(row) * rows.inStride,
                 rows.out[row % 2] + static_cast<std::ptrdiff_t>(row / 2) * rows.outStride);
    }
}

// Each row's outBytes (even) from its outBytes / 2 input bytes.
void SplitOneBitRows(const OsdRowTables &tables, const FieldRows &rows);

// Each row's outBytes from its 2 x outBytes input bytes; outBytes is a
// multiple of 4, as a row of a width that is a multiple of 16 gives.
using FourBitRowsKernel = void (*)(const OsdRowTables &tables, const FieldRows &rows);

struct OsdRowKernels {
    SimdLevel level;
    FourBitRowsKernel fourBitRows;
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
