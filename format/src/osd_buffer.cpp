/*
 * Writes and checks the fixed header before an on-screen picture's pixels, and reads the blend
 * level from a palette entry. The reader accepts only the spaces and constants that the writer
 * stores.
 */
#include "format/osd_buffer.h"

#include <cstring>

#include "format/little_endian.h"

namespace nuvformat {

void WriteOsdHeader(int32_t width, int32_t height, uint8_t header[kOsdHeaderSize]) {
    std::memset(header, ' ', kOsdHeaderSpaces);
    StoreLe16(header + 12, static_cast<uint32_t>(height));
    StoreLe16(header + 14, static_cast<uint32_t>(width));
    StoreLe16(header + 16, 0);
    StoreLe16(header + 18, 1);
}

bool ReadOsdHeader(const uint8_t *buffer, int64_t length, int32_t *width, int32_t *height) {
    if (length < kOsdFieldsOffset) {
        return false;
    }
    for (int32_t i = 0; i < kOsdHeaderSpaces; ++i) {
        if (buffer[i] != ' ') {
            return false;
        }
    }
    const int32_t h = LoadLe16(buffer + 12);
    const int32_t w = LoadLe16(buffer + 14);
    // The length must match the size for these dimensions exactly, so trailing bytes fail too. The
    // outputs are set only on success.
    if (LoadLe16(buffer + 16) != 0 || LoadLe16(buffer + 18) != 1 || w == 0 || h == 0 || w % 4 != 0 || h % 2 != 0 ||
        OsdBufferBytes(w, h) != length) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

int32_t OsdEntryLevel(const uint8_t entry[4]) {
    // Tested first, because an all-zero entry also has blend bits 00 and would otherwise come out
    // as 3 - 0 = level 3.
    if (entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0) {
        return kTransparentLevel;
    }
    // Blend codes 11, 10, 01, 00 in bits 7-6 are levels 0 to 3.
    return 3 - (entry[2] >> 6);
}

}  // namespace nuvformat
