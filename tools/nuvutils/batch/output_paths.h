// Where a run's outputs go, and the check that none of them destroys a file
// of the same run: an output may be neither one of the inputs nor another
// output. Two names are one file when they lead to the same device and inode,
// or, for a file that does not exist yet, when they are the same path once
// made absolute and symbolic links are followed.
#ifndef NUVUTILS_TOOL_OUTPUT_PATHS_H
#define NUVUTILS_TOOL_OUTPUT_PATHS_H

#include <string>
#include <vector>

namespace tool {

struct OutputFile {
    std::string option;  // how the command line gave it: "-o", "--preview", "-O"
    std::string path;
};

// False with *error set, saying that nothing was written and what to do,
// when an output is one of the inputs or another output, or standard input or
// output is named twice; then nothing may be written.
bool CheckOutputs(const std::vector<std::string> &inputs, const std::vector<OutputFile> &outputs, std::string *error);

// How a batch names its outputs: NAME.EXTENSION for input NAME.*, or with
// keepExtension NAME.INPUTEXTENSION.EXTENSION, for inputs that share a name;
// in folder, in the folder of each input below relativeTo mirrored under
// folder, or with no folder beside each input.
struct OutputNaming {
    std::string folder;      // -O DIR; empty: beside each input
    std::string relativeTo;  // --relative-to BASE, with a folder
    bool keepExtension = false;
};

// The output for input; extension includes its dot (".ybr"). False with
// *error set when the input does not lie inside relativeTo.
bool OutputPathFor(const std::string &input, const OutputNaming &naming, const std::string &extension,
                   std::string *path, std::string *error);

// "a, b and c", each name shown with its control characters escaped.
std::string JoinedNames(const std::vector<std::string> &names);

// Inputs whose outputs would be one file.
struct Collision {
    std::string output;
    std::vector<std::string> inputs;
};

// Every collision of a batch in one message: a line for each (the first few
// when there are many), then each option that solves a kind of them (the same
// input given twice, names that differ only in extension, one name in several
// folders). extension is the outputs' own (".ybr").
std::string CollisionReport(const std::vector<Collision> &collisions, const OutputNaming &naming,
                            const std::string &extension);

}  // namespace tool

#endif
