// The inputs of a batch as the command line gives them: a file stands for
// itself, a folder for the pictures in it and below. Within a folder, hidden
// files and folders (names that start with a dot) are passed over, a
// symbolic link to a folder is not followed (so no tree loops), and a file
// whose content is of no kind the tool reads, or a folder inside that cannot
// be read, is skipped, counted and, with --verbose, named. Each folder's entries are taken in byte order of their
// names, so a run over the same tree always has the same order.
#ifndef NUVUTILS_TOOL_INPUT_TREE_H
#define NUVUTILS_TOOL_INPUT_TREE_H

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

struct FoundInput {
    std::string path;
    std::string folder;  // the folder given that holds it; empty for a file given itself
};

struct SkippedFile {
    std::string path;
    std::string why;
};

struct InputSearch {
    std::vector<FoundInput> inputs;
    std::vector<SkippedFile> skipped;  // files in the folders that are no pictures
    size_t folders = 0;                // folders given
};

// What a folder search takes besides pictures: the converted files, for a
// command that describes them.
enum class TreeFiles { Pictures, PicturesAndConverted };

// False with *error set, naming the folder and the system's reason, when a
// folder given cannot be read.
bool FindInputs(const std::vector<std::string> &given, TreeFiles take, InputSearch *search, std::string *error);

// "N other files skipped (not pictures; --verbose names them)" or, when
// verbose (--verbose), a line per skipped file; empty when none was.
std::string SkippedText(const InputSearch &search, bool verbose);

}  // namespace tool

#endif
