// Where a batch's outputs go, planned and checked before the first
// conversion: the inputs (folders stand for the pictures in them), one output
// for each, every collision among them at once, and the folders they go in.
// Shared by the commands that convert pictures.
#ifndef NUVUTILS_TOOL_BATCH_PLAN_H
#define NUVUTILS_TOOL_BATCH_PLAN_H

#include <cstddef>
#include <string>
#include <vector>

#include "batch/input_tree.h"

namespace tool {

// The outputs as the command line chose them.
struct OutputChoice {
    std::vector<std::string> inputs;  // files and folders
    std::string output;               // -o, one input only
    std::string outputDir;            // -O: NAME.EXT for each input NAME.*, a given folder's tree mirrored
    std::string relativeTo;           // with -O: each input's folder below it is kept
    bool besideInput = false;         // NAME.EXT in each input's folder
    bool keepExtension = false;       // NAME.INPUTEXT.EXT instead
    std::string preview;              // one input only
    bool force = false;               // binary output onto a terminal
};

struct PlannedJob {
    std::string input;
    std::string output;
};

struct BatchPlan {
    std::vector<PlannedJob> jobs;
    InputSearch search;
};

// command is the subcommand's name for messages ("still"), extension the
// outputs' (".ybr"); verbose (--verbose) names the files skipped. Prints what
// is wrong and returns false with *status the exit status when the run cannot
// go ahead; nothing has been written then.
bool PlanBatch(const char *command, const OutputChoice &choice, const std::string &extension, bool verbose,
               BatchPlan *plan, int *status);

// The summary of a batch: how many pictures were found (and in how many
// folders), made, failed and skipped. made names what was made ("still
// frames"); verbose names the files skipped.
std::string BatchSummary(const OutputChoice &choice, const BatchPlan &plan, size_t failed, const char *made,
                         bool verbose);

}  // namespace tool

#endif
