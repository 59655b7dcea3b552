// The header fields of a bitmap or Targa file by name, so that a test can
// give a file a field it should not have: a width the pixels do not match,
// a depth the rows are not stored in.
#ifndef NUVUTILS_TOOL_TESTS_HEADER_FIELDS_H
#define NUVUTILS_TOOL_TESTS_HEADER_FIELDS_H

#include <cstdint>
#include <string>

#include "format/picture_writers.h"

namespace picturemaker {

enum class FileKind { kBitmap, kTarga };

// The names of kind's fields, for the help.
std::string FieldNames(FileKind kind);

// Field name of file set to value (its low bits, as wide as the field);
// false for a name kind lacks or a file too short to hold the field.
bool SetField(FileKind kind, const std::string &name, int64_t value, nuvformat::Bytes *file);

}  // namespace picturemaker

#endif
