// Whole files as strings of bytes, for tests of what the file services write.
#ifndef NUVUTILS_TESTS_FILE_BYTES_H
#define NUVUTILS_TESTS_FILE_BYTES_H

#include <fstream>
#include <iterator>
#include <string>

inline void WriteBytes(const std::string &name, const std::string &bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#endif
