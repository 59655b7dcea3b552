// The checks made on every output before the first conversion, so that a run
// does not convert for a while and then find that it cannot write: the folder
// of each output file exists and takes new files, a file name is not a
// folder, -O is a folder (or can be made one), and standard output is not a
// terminal, where a converted file would be binary noise, unless forced.
#ifndef NUVUTILS_TOOL_OUTPUT_FOLDERS_H
#define NUVUTILS_TOOL_OUTPUT_FOLDERS_H

#include <string>

#include "batch/output_paths.h"

namespace tool {

// output names a file (or standard output). False with *error set, saying
// what is wrong and what to do.
bool CheckOutputFile(const OutputFile &output, std::string *error);

// folder is made with its parents when it does not exist; false with *error
// set when it cannot be, or is not a folder.
bool MakeOutputFolder(const std::string &folder, std::string *error);

// False with *error set when path is standard output, that is a terminal and
// force is off.
bool CheckNotTerminal(const OutputFile &output, bool force, std::string *error);

}  // namespace tool

#endif
