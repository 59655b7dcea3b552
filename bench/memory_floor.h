// The least any conversion must do: read every input byte once and write
// every output byte once, at the speed of this machine's memory.
#ifndef NUVUTILS_BENCH_MEMORY_FLOOR_H
#define NUVUTILS_BENCH_MEMORY_FLOOR_H

#include <cstddef>
#include <cstdint>

// Reads size bytes at in with the widest vector loads this machine runs,
// folding them into one value so that no load can be left out, then fills
// outSize bytes at out with a byte of that value.
void ReadOnceWriteOnce(const uint8_t *in, std::size_t size, uint8_t *out, std::size_t outSize);

// The loads ReadOnceWriteOnce uses here ("512-bit", "256-bit" or "64-bit").
const char *FloorLoadWidth();

#endif
