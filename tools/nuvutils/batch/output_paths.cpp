#include "batch/output_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "io/file_io.h"

namespace tool {

namespace {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;  // only for a file that does not exist

    bool operator<(const FileIdentity &other) const {
        return std::tie(exists, device, inode, path) < std::tie(other.exists, other.device, other.inode, other.path);
    }
};

FileIdentity IdentityOf(const std::string &path) {
    FileIdentity identity;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, failure);
    identity.path = (failure ? absolute.lexically_normal() : canonical).string();
    return identity;
}

std::string Describe(const OutputFile &output) { return output.option + " " + output.path; }

}  // namespace

bool CheckOutputs(const std::vector<std::string> &inputs, const std::vector<OutputFile> &outputs,
                  std::string *error) {
    std::map<FileIdentity, const std::string *> inputFiles;
    bool standardInput = false;
    for (const std::string &input : inputs) {
        if (input.empty()) {
            continue;  // an input that was not given
        }
        if (IsStandardStream(input)) {
            if (standardInput) {
                *error = "standard input (-) is given as an input twice; nothing was written";
                return false;
            }
            standardInput = true;
            continue;
        }
        inputFiles.emplace(IdentityOf(input), &input);
    }
    std::map<FileIdentity, const OutputFile *> outputFiles;
    const OutputFile *standardOutput = nullptr;
    for (const OutputFile &output : outputs) {
        if (output.path.empty()) {
            continue;  // an output that was not asked for
        }
        if (IsStandardStream(output.path)) {
            if (standardOutput != nullptr) {
                *error = Describe(*standardOutput) + " and " + Describe(output) +
                         " both name standard output; nothing was written (give each output its own file)";
                return false;
            }
            standardOutput = &output;
            continue;
        }
        FileIdentity identity = IdentityOf(output.path);
        auto input = inputFiles.find(identity);
        if (input != inputFiles.end()) {
            *error = Describe(output) + " is the input " + *input->second +
                     "; nothing was written (choose another output)";
            return false;
        }
        auto [other, fresh] = outputFiles.emplace(identity, &output);
        if (!fresh) {
            *error = Describe(*other->second) + " and " + Describe(output) +
                     " are one file; nothing was written (give each output its own)";
            return false;
        }
    }
    return true;
}

std::string OutputPathInFolder(const std::string &input, const std::string &folder, const std::string &extension,
                               bool keepInputExtension) {
    std::filesystem::path name = std::filesystem::path(input).filename();
    std::string base = keepInputExtension ? name.string() : name.stem().string();
    return (std::filesystem::path(folder) / base).string() + extension;
}

}  // namespace tool
