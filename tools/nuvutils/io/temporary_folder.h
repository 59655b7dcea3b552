// Why the tool's own folder cannot be made in the temporary folder, in words
// that say what to change: TMPDIR naming a folder that does not exist, a file,
// or one the user may not write to.
#ifndef NUVUTILS_TOOL_TEMPORARY_FOLDER_H
#define NUVUTILS_TOOL_TEMPORARY_FOLDER_H

#include <string>

namespace tool {

std::string TemporaryFolderTrouble();

}  // namespace tool

#endif
