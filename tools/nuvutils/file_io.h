// Whole-file reading and writing through the library's file services.
#ifndef NUVUTILS_TOOL_FILE_IO_H
#define NUVUTILS_TOOL_FILE_IO_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// The whole file into *bytes; false with *error set when it cannot be read.
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error);

// bytes as the whole content of path; false with *error set on failure.
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error);

}  // namespace tool

#endif
