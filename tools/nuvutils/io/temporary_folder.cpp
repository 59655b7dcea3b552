/*
 * Builds one sentence by checking in turn that the folder exists, is a folder and can be written
 * to; the first check that fails gives the reason.
 */
#include "io/temporary_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/shown_name.h"

namespace tool {

std::string TemporaryFolderTrouble() {
    const char *set = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string folder = set != nullptr && set[0] != '\0' ? set : "/tmp";
    const std::string named =
        (set != nullptr && set[0] != '\0' ? "TMPDIR " : "the temporary folder ") + ShownName(folder);
    const std::string remedy = " (set TMPDIR to a folder you may write to)";
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) {
        return "cannot make the tool's folder: " + named + ": " + std::strerror(errno) + remedy;
    }
    if (!S_ISDIR(status.st_mode)) {
        return "cannot make the tool's folder: " + named + " is not a folder" + remedy;
    }
    // Making an entry in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot make the tool's folder in " + named + ": " + std::strerror(errno) + remedy;
    }
    // Every check passed, so no reason is named.
    return "cannot make the tool's folder in " + named + remedy;
}

}  // namespace tool
