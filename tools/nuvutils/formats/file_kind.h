// What kind of file a byte string is.
#ifndef NUVUTILS_TOOL_FILE_KIND_H
#define NUVUTILS_TOOL_FILE_KIND_H

#include <cstdint>
#include <vector>

namespace tool {

enum class FileKind { Png, Jpeg, Bitmap, Targa, StillFrame, OsdBuffer, Unknown };

// Decided by signature, then by the layouts of the converted files, then by a
// plausible Targa header.
FileKind DetectFileKind(const std::vector<uint8_t> &bytes);
const char *FileKindName(FileKind kind);

}  // namespace tool

#endif
