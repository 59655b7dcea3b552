// The preview subcommand: a still frame or an OSD buffer to a PNG file.
#ifndef NUVUTILS_TOOL_PREVIEW_COMMAND_H
#define NUVUTILS_TOOL_PREVIEW_COMMAND_H

#include <string>

namespace tool {

// Returns the exit status.
int RunPreview(const std::string &input, const std::string &output, bool quiet);

}  // namespace tool

#endif
