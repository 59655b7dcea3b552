// The osd subcommand: a bitmap, or a PNG of at most 16 colours, to an OSD buffer.
#ifndef NUVUTILS_TOOL_OSD_COMMAND_H
#define NUVUTILS_TOOL_OSD_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct OsdRequest {
    std::string input;
    std::string output;
    std::string preview;
    std::vector<int32_t> levels;  // empty, or 16 blend levels
    bool quantize = false;
    bool quiet = false;
};

// Returns the exit status.
int RunOsd(const OsdRequest &request);

}  // namespace tool

#endif
