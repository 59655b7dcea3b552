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
bool CheckOutputs(const std::vector<std::string> &inputs, const std::vector<OutputFile> &outputs,
                  std::string *error);

// The output in folder for input: NAME.EXTENSION for input NAME.*, or with
// keepInputExtension NAME.INPUTEXTENSION.EXTENSION, for inputs that share a
// name. extension includes its dot (".ybr").
std::string OutputPathInFolder(const std::string &input, const std::string &folder, const std::string &extension,
                               bool keepInputExtension);

}  // namespace tool

#endif
