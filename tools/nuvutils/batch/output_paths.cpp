#include "batch/output_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "io/file_io.h"
#include "text/shown_name.h"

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

// The path made absolute, with symbolic links followed as far as it exists.
std::filesystem::path Resolved(const std::string &path) {
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, failure);
    return failure ? absolute.lexically_normal() : canonical;
}

FileIdentity IdentityOf(const std::string &path) {
    FileIdentity identity;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }
    identity.path = Resolved(path).string();
    return identity;
}

std::string Describe(const OutputFile &output) { return output.option + " " + ShownName(output.path); }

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
            *error = Describe(output) + " is the input " + ShownName(*input->second) +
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

bool OutputPathFor(const std::string &input, const OutputNaming &naming, const std::string &extension,
                   std::string *path, std::string *error) {
    const std::filesystem::path name = std::filesystem::path(input).filename();
    const std::string base = (naming.keepExtension ? name.string() : name.stem().string()) + extension;
    if (naming.folder.empty()) {
        *path = (std::filesystem::path(input).parent_path() / base).string();
        return true;
    }
    std::filesystem::path folder = naming.folder;
    if (!naming.relativeTo.empty()) {
        const std::filesystem::path relative = Resolved(input).parent_path().lexically_relative(Resolved(naming.relativeTo));
        if (relative.empty() || *relative.begin() == "..") {
            *error = ShownName(input) + " does not lie inside --relative-to " + ShownName(naming.relativeTo) +
                     "; nothing was written (give a base folder that holds every input)";
            return false;
        }
        folder /= relative;
    }
    *path = (folder / base).lexically_normal().string();
    return true;
}

std::string CollisionHint(const std::string &first, const std::string &second, const OutputNaming &naming) {
    const std::filesystem::path a(first);
    const std::filesystem::path b(second);
    if (Resolved(first) == Resolved(second)) {
        return " (the same input is given twice)";
    }
    if (!naming.keepExtension && a.filename() != b.filename()) {
        return " (--keep-extension names the frames NAME.EXT.ybr)";
    }
    if (!naming.folder.empty() && naming.relativeTo.empty()) {
        return " (--relative-to BASE keeps each input's folder below BASE under -O, or --beside-input writes each "
               "frame beside its input)";
    }
    return "";
}

}  // namespace tool
