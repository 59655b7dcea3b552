// The still subcommand: one picture or a whole batch of them, converted on
// several threads with a progress bar and a summary of the failures. One bad
// file never stops the others. The pictures in flight together stay within a
// memory budget: a big one waits until it can have the memory it needs.
#ifndef NUVUTILS_TOOL_STILL_COMMAND_H
#define NUVUTILS_TOOL_STILL_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "isolation/decode_options.h"
#include "still/still_source.h"

namespace tool {

struct StillRequest {
    std::vector<std::string> inputs;
    std::string output;     // -o, one input only
    std::string outputDir;  // -O, NAME.ybr for each input NAME.*
    std::string relativeTo;  // with -O: each input's folder below it is kept
    bool besideInput = false;  // NAME.ybr in each input's folder
    bool keepExtension = false;  // NAME.EXT.ybr instead
    StillOptions options;
    bool antiFlicker = false;
    unsigned jobs = 0;  // 0: one per core
    std::string preview;
    bool quiet = false;
    DecodeLimitOptions limits;
};

// Returns the exit status.
int RunStill(const StillRequest &request);

}  // namespace tool

#endif
