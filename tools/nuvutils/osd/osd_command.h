// The osd subcommand: a 1- or 4-bit bitmap, or any picture of at most 16
// colours (or quantised to 16), to an OSD buffer.
#ifndef NUVUTILS_TOOL_OSD_COMMAND_H
#define NUVUTILS_TOOL_OSD_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "isolation/decode_options.h"
#include "osd/osd_source.h"

namespace tool {

struct OsdRequest {
    std::string input;
    std::string output;
    std::string preview;
    std::vector<int32_t> levels;  // empty, or 16 blend levels
    OsdOptions options;
    bool quiet = false;
    DecodeLimitOptions limits;
};

// Returns the exit status.
int RunOsd(const OsdRequest &request);

}  // namespace tool

#endif
