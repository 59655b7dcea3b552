// The still subcommand: one picture or a whole batch of them, converted on
// several threads with a progress bar and a summary of the failures. One bad
// file never stops the others.
#ifndef NUVUTILS_TOOL_BATCH_H
#define NUVUTILS_TOOL_BATCH_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct StillRequest {
    std::vector<std::string> inputs;
    std::string output;     // -o, one input only
    std::string outputDir;  // -O, NAME.ybr for each input NAME.*
    bool keepExtension = false;  // -O names NAME.EXT.ybr instead
    int32_t frameSize = 0;
    bool antiFlicker = false;
    unsigned jobs = 0;  // 0: one per core
    std::string preview;
    bool quiet = false;
};

// Returns the exit status.
int RunStill(const StillRequest &request);

}  // namespace tool

#endif
