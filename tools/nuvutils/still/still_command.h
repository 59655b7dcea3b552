// The still subcommand: one picture or a whole batch of them, converted on
// several threads with a progress bar and a summary of the failures. One bad
// file never stops the others. The pictures in flight together stay within a
// memory budget: a big one waits until it can have the memory it needs.
#ifndef NUVUTILS_TOOL_STILL_COMMAND_H
#define NUVUTILS_TOOL_STILL_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "isolation/decode_options.h"
#include "still/still_source.h"

namespace tool {

struct StillRequest {
    OutputChoice where;
    StillOptions options;
    bool antiFlicker = false;
    unsigned jobs = 0;  // 0: one per core
    bool quiet = false;
    bool verbose = false;  // the decoder's own words; the skipped files named
    DecodeLimitOptions limits;
};

// Returns the exit status.
int RunStill(const StillRequest &request);

}  // namespace tool

#endif
