// A subcommand as main() sees it: each one declares its own options next to
// its code and hands back how to run once the command line is parsed, so that
// main() only dispatches.
#ifndef NUVUTILS_TOOL_SUBCOMMAND_H
#define NUVUTILS_TOOL_SUBCOMMAND_H

#include <functional>

#include <CLI/CLI.hpp>

namespace tool {

// The options given before the subcommand, which every subcommand honours.
struct ToolSwitches {
    bool quiet = false;    // no progress bar and no messages but errors
    bool verbose = false;  // messages also give the decoder's own words; a batch names what it skipped
};

struct DeclaredCommand {
    CLI::App *command = nullptr;
    std::function<int()> run;  // the exit status
};

}  // namespace tool

#endif
