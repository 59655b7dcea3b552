// The OSD buffer: a 20-byte header (twelve spaces, then height, width, 0 and 1
// as little-endian 16-bit words), a 64-byte palette of 16 entries Cr, Cb, Y,
// Y (each byte a 2-bit blend code in bits 7-6 over the top six bits of its
// component), then field 1 (the even picture rows) and field 2 (the odd
// ones), F = W x H / 8 bytes each, top row first. A field row holds W / 2
// pixels of 4 bits, the first in the high nibble; each stands for two bitmap
// pixels side by side.
#ifndef NUVUTILS_FORMAT_OSD_BUFFER_H
#define NUVUTILS_FORMAT_OSD_BUFFER_H

#include <cstdint>

namespace nuvformat {

constexpr int32_t kOsdHeaderSize = 20;
constexpr int32_t kOsdHeaderSpaces = 12;
constexpr int32_t kOsdPaletteOffset = kOsdHeaderSize;
constexpr int32_t kOsdPaletteEntries = 16;
constexpr int32_t kOsdPaletteSize = kOsdPaletteEntries * 4;
constexpr int32_t kOsdFieldsOffset = kOsdPaletteOffset + kOsdPaletteSize;

// Blend levels: 0 opaque to 4 invisible; an entry at level 4 is all zero.
constexpr int32_t kTransparentLevel = 4;
// The mask of each level, applied to every byte of a palette entry.
constexpr uint8_t kOsdLevelMasks[kTransparentLevel + 1] = {0xFF, 0xBF, 0x7F, 0x3F, 0x00};

// Field sizes and byte counters are 16-bit: a field of F = W x H / 8 bytes is
// taken only while F + 1 fits 65535, the limit hosts rely on. W x H is a
// multiple of 32, so that holds exactly when W x H stays below 8 x 65536. The
// header's width is 16-bit too.
constexpr int64_t kMaxOsdWidth = 65535;
constexpr int64_t kOsdPixelLimit = 524288;

constexpr int64_t OsdFieldBytes(int64_t width, int64_t height) { return width * height / 8; }
// A field row of an overlay width pixels wide: W / 2 pixels of 4 bits.
constexpr int64_t OsdFieldRowBytes(int64_t width) { return width / 4; }
constexpr int64_t OsdBufferBytes(int64_t width, int64_t height) {
    return kOsdFieldsOffset + 2 * OsdFieldBytes(width, height);
}

void WriteOsdHeader(int32_t width, int32_t height, uint8_t header[kOsdHeaderSize]);

// The width and height of an OSD buffer of length bytes whose header is one
// and whose length is the one it states; false otherwise.
bool ReadOsdHeader(const uint8_t *buffer, int64_t length, int32_t *width, int32_t *height);

// The blend level of a palette entry.
int32_t OsdEntryLevel(const uint8_t entry[4]);

}  // namespace nuvformat

#endif
