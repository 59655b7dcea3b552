// Row kernels of the field split: one stored bitmap row becomes one field row.
// Each output pixel stands for a pair of bitmap pixels: the left one, unless
// its level is 4 (fully transparent) and the right one's is not. Rows are
// converted through tables built once per call; at 4 bits SSSE3 and AVX2
// kernels do the same job 16 or 32 pairs at a time on processors that have them.
#ifndef NUVUTILS_OSD_OSD_ROWS_H
#define NUVUTILS_OSD_OSD_ROWS_H

#include <cstddef>
#include <cstdint>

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

// outBytes output bytes from 2 x outBytes input bytes; outBytes is a multiple
// of 4, as a row of a width that is a multiple of 16 gives.
void SplitFourBitRowScalar(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes);

// outBytes output bytes (even) from outBytes / 2 input bytes.
void SplitOneBitRow(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes);

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define NUVUTILS_OSD_SSSE3 1
// The same bytes as SplitFourBitRowScalar; only where SSE4.1 (and so SSSE3)
// is available.
void SplitFourBitRowSsse3(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes);
#if !defined(_WIN32)
// Windows builds of GCC do not align the stack for 32-byte spills, so the
// AVX2 kernel is left out there.
#define NUVUTILS_OSD_AVX2 1
// The same bytes as SplitFourBitRowScalar; only where AVX2 is available.
void SplitFourBitRowAvx2(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes);
#endif
#endif

using FourBitRowKernel = void (*)(const OsdRowTables &, const uint8_t *, uint8_t *, std::size_t);

// The 4-bit kernel of the active vector level (the scalar one when the
// environment forces it).
FourBitRowKernel SelectFourBitRowKernel();

}  // namespace nuv

#endif
