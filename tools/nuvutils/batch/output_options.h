#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "batch/batch_plan.h"

namespace tool {

// How a subcommand names what it writes, for its options' help: the file
// ("Still frame"), one of them ("frame") and its extension ("ybr").
struct OutputWords {
    std::string file;
    std::string item;
    std::string extension;
};

// The options that choose where a batch's outputs go: -o, -O, --beside-input,
// --relative-to and --keep-extension, with the ones that exclude each other.
void AddOutputChoiceOptions(CLI::App *command, OutputChoice *where, const OutputWords &words);

}  // namespace tool
