/*
 * Tests whether outputs can be written, using the file system's state at the time of the call, and
 * makes output folders. The functions share no state and report through a false result with a
 * message that suggests a remedy. A folder still to be made must go through MakeOutputFolder
 * before CheckOutputFile sees a file in it, as the latter refuses a missing folder.
 */
#include "batch/output_folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/file_io.h"
#include "text/shown_name.h"

namespace tool {

bool CheckOutputFile(const OutputFile &output, std::string *error) {
    if (output.path.empty() || IsStandardStream(output.path)) {
        return true;
    }
    const std::string name = ShownName(output.path);
    std::error_code failure;
    // The trailing slash is tested by itself because the folder test below is true only for a
    // folder that exists: "new/" would get past it.
    if (!output.path.empty() && output.path.back() == '/') {
        *error = output.option + " " + name + " names a folder; give a file name (or -O for a folder of outputs)";
        return false;
    }
    if (std::filesystem::is_directory(output.path, failure)) {
        *error = output.option + " " + name + " is a folder; give a file name (or -O for a folder of outputs)";
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(output.path).parent_path();
    // A bare name such as a.ybr has no parent part; it belongs to the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    const std::string folderName = ShownName(folder.string());
    const std::filesystem::file_status status = std::filesystem::status(folder, failure);
    if (!std::filesystem::exists(status)) {
        *error = "cannot write " + name + ": the folder " + folderName + " does not exist (create it first)";
        return false;
    }
    if (!std::filesystem::is_directory(status)) {
        *error = "cannot write " + name + ": " + folderName + " is a file, not a folder";
        return false;
    }
    // Making a new entry in a folder takes both write and search permission on it, hence the two
    // flags.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        *error = "cannot write " + name + ": " + std::strerror(errno) +
                 (errno == EROFS ? " (write to another file system)" : " (choose a folder you may write to)");
        return false;
    }
    return true;
}

bool MakeOutputFolder(const std::string &folder, std::string *error) {
    std::error_code failure;
    std::filesystem::path made;
    // The first part of the path that is a file is named: a bare "Not a
    // directory" does not say which.
    for (const std::filesystem::path &part : std::filesystem::path(folder)) {
        // The path grows part by part: for a/b/c it is a, then a/b, then a/b/c. If a/b is a file,
        // the message names a/b; if the last one is, it says "it". Parts that do not exist yet
        // pass and are left to create_directories.
        made /= part;
        const std::filesystem::file_status status = std::filesystem::status(made, failure);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
            const bool whole = made == std::filesystem::path(folder);
            *error = "cannot make the folder " + ShownName(folder) + ": " +
                     (whole ? std::string("it") : ShownName(made.string())) + " is a file (give a folder)";
            return false;
        }
    }
    // A folder that is there already is no error here, so a repeated call for the same folder
    // succeeds.
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        const bool readOnly = failure == std::errc::read_only_file_system;
        *error = "cannot make the folder " + ShownName(folder) + ": " + failure.message() +
                 (readOnly ? " (write to another file system)" : " (choose a folder you may write to)");
        return false;
    }
    return true;
}

bool CheckNotTerminal(const OutputFile &output, bool force, std::string *error) {
    if (force || !IsStandardStream(output.path) || ::isatty(STDOUT_FILENO) == 0) {
        return true;
    }
    *error = output.option +
             " - would write binary data onto the terminal; redirect standard output to a file or a "
             "pipe (or add --force)";
    return false;
}

}  // namespace tool
