// The info subcommand: what each file is and whether the library takes it.
// The verdict comes from running the conversion itself, on a copy of the
// input, into a scratch buffer.
#ifndef NUVUTILS_TOOL_INFO_H
#define NUVUTILS_TOOL_INFO_H

#include <string>
#include <vector>

namespace tool {

// Returns the exit status: 1 when a file cannot be read or is of no known kind.
int RunInfo(const std::vector<std::string> &files);

}  // namespace tool

#endif
