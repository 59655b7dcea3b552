/*
 * Derives output names from input names and finds the cases where two names would meet in one
 * file. Names are built first, then compared as files rather than as text, so that links and
 * different spellings do not hide a clash. When several inputs lead to one output name, the report
 * lists them and picks its advice from how the inputs differ.
 */
#include "batch/output_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "io/file_io.h"
#include "text/shown_name.h"

namespace tool {

namespace {

// Two paths that exist are one file when device and inode agree, which covers symbolic and hard
// links. A file yet to be made has no inode, so its resolved path stands in. The exists flag is
// compared too, which keeps the two kinds apart in a map.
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
    // When links cannot be followed, the absolute path is at least cleared of its "." and ".."
    // parts by text alone.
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

bool CheckOutputs(const std::vector<std::string> &inputs, const std::vector<OutputFile> &outputs, std::string *error) {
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
        // The same input under two names is no error here: emplace keeps the first spelling, which
        // is the one a message shows.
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
        // emplace leaves an earlier entry in place and returns it, so the message can name both
        // options that lead to the file.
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
    // Only the last extension goes: a.b.png becomes a.b.ybr, or a.b.png.ybr when the extension is
    // kept.
    const std::string base = (naming.keepExtension ? name.string() : name.stem().string()) + extension;
    if (naming.folder.empty()) {
        *path = (std::filesystem::path(input).parent_path() / base).string();
        return true;
    }
    std::filesystem::path folder = naming.folder;
    if (!naming.relativeTo.empty()) {
        // Both sides are resolved first, so a relative input and an absolute base can be compared.
        // With base /p, /p/x/a.png gives x and lands in x under the output folder; /p/a.png gives
        // ".", which the normalizing below removes.
        const std::filesystem::path relative =
            Resolved(input).parent_path().lexically_relative(Resolved(naming.relativeTo));
        // A path that starts with ".." leaves the base, as /q/a.png does for base /p, and would
        // climb out of the output folder. An empty one means that no relative path exists.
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

namespace {

// More lines than this would hide the advice below them.
constexpr size_t kCollisionsListed = 10;

}  // namespace

// Three names read "a, b and c", two "a and b", and an empty list gives an empty text.
std::string JoinedNames(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + ShownName(names[i]);
    }
    return text;
}

std::string CollisionReport(const std::vector<Collision> &collisions, const OutputNaming &naming,
                            const std::string &extension) {
    bool sameInput = false;
    bool extensions = false;
    bool folders = false;
    for (const Collision &collision : collisions) {
        // Each pair of inputs with the same output is sorted by cause. One resolved path means the
        // same input twice; different file names, as in a.png and a.jpg, point to the extension;
        // equal names, as in x/a.png and y/a.png, point to the folders. One report can collect all
        // three causes.
        for (size_t i = 0; i < collision.inputs.size(); ++i) {
            for (size_t j = i + 1; j < collision.inputs.size(); ++j) {
                const std::filesystem::path a(collision.inputs[i]);
                const std::filesystem::path b(collision.inputs[j]);
                if (Resolved(a.string()) == Resolved(b.string())) {
                    sameInput = true;
                } else if (a.filename() != b.filename()) {
                    // Advice is given only while its option is still unused: --keep-extension
                    // here, and --relative-to below, which also needs an output folder.
                    extensions = extensions || !naming.keepExtension;
                } else {
                    folders = folders || (!naming.folder.empty() && naming.relativeTo.empty());
                }
            }
        }
    }
    std::string text = collisions.size() == 1 ? "an output would be written twice"
                                              : std::to_string(collisions.size()) + " outputs would be written twice";
    text += "; nothing was written:";
    for (size_t i = 0; i < collisions.size() && i < kCollisionsListed; ++i) {
        const Collision &collision = collisions[i];
        text += "\n  " + JoinedNames(collision.inputs) + (collision.inputs.size() == 2 ? " would both" : " would all") +
                " be written to " + ShownName(collision.output);
    }
    // Twelve collisions give ten lines and "and 2 more"; the advice that follows still takes all
    // twelve into account.
    if (collisions.size() > kCollisionsListed) {
        text += "\n  and " + std::to_string(collisions.size() - kCollisionsListed) + " more";
    }
    if (sameInput) {
        text += "\nthe same input is given twice: give it once";
    }
    if (extensions) {
        text += "\nnames that differ only in extension: --keep-extension names the outputs NAME.EXT" + extension;
    }
    if (folders) {
        text +=
            "\none name in several folders: --relative-to BASE keeps each input's folder below BASE under -O, "
            "or --beside-input writes each output beside its input";
    }
    return text;
}

}  // namespace tool
