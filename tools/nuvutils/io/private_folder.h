// The tool's one folder under TMPDIR, private to this run: ImageMagick's
// pixel cache, the decoders' scratch files and those of each decoding worker
// live there. It is removed when the tool exits, when SIGINT, SIGTERM or
// SIGHUP stops it, and a worker's part of it after the worker failed. Its
// name tells its owner (nuvutils-PID.START-XXXXXX, START the process's start
// time), so that a later run removes the folders of runs that were killed.
#ifndef NUVUTILS_TOOL_PRIVATE_FOLDER_H
#define NUVUTILS_TOOL_PRIVATE_FOLDER_H

#include <string>

namespace tool {

// TMPDIR/nuvutils-PID.START-XXXXXX (mode 0700), made on first use, the
// folders of runs that died removed first; empty when it
// cannot be made. ImageMagick is pointed at it before it first runs.
const std::string &PrivateFolder();

// In a worker forked from the tool: its part of the tool's folder is its
// own private folder, its TMPDIR and ImageMagick's; the tool removes it.
void TakeAsPrivateFolder(const std::string &folder);

// Removes what a folder holds, two levels deep, keeping the folder itself.
// Async-signal-safe, for use while the tool is being stopped.
void EmptyFolder(const char *folder);

}  // namespace tool

#endif
