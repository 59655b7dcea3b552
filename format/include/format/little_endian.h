// Little-endian fields of the file formats, read and written in place.
#ifndef NUVUTILS_FORMAT_LITTLE_ENDIAN_H
#define NUVUTILS_FORMAT_LITTLE_ENDIAN_H

#include <cstdint>

namespace nuvformat {

constexpr uint16_t LoadLe16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

constexpr uint32_t LoadLe32(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The low 16 (32) bits of value.
inline void StoreLe16(uint8_t *bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreLe32(uint8_t *bytes, uint32_t value) {
    StoreLe16(bytes, value & 0xFFFF);
    StoreLe16(bytes + 2, value >> 16);
}

}  // namespace nuvformat

#endif
