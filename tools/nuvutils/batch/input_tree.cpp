#include "batch/input_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "formats/converted_files.h"
#include "formats/picture_route.h"
#include "io/file_io.h"
#include "text/shown_name.h"

namespace tool {

namespace {

// Enough of a file to tell its kind by content: every signature, header and
// icon directory the tool reads lies well inside it, and a converted file is
// smaller.
constexpr size_t kKindHeadBytes = 1 << 20;

// The first bytes of a regular file, read without blocking; empty with *why
// set when it cannot be read.
std::vector<uint8_t> ReadHead(const std::string &path, std::string *why) {
    std::vector<uint8_t> head;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = std::strerror(errno);
        return head;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *why = "not a regular file";
        ::close(fd);
        return head;
    }
    head.resize(static_cast<size_t>(std::min<int64_t>(status.st_size, kKindHeadBytes)));
    size_t done = 0;
    while (done < head.size()) {
        const ssize_t got = ::read(fd, head.data() + done, head.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    head.resize(done);
    if (head.empty()) {
        *why = "empty";
    }
    return head;
}

bool IsTaken(const std::vector<uint8_t> &head, TreeFiles take) {
    if (RoutePicture(head).decoder != Decoder::None) {
        return true;
    }
    return take == TreeFiles::PicturesAndConverted && IdentifyConverted(head) != ConvertedKind::None;
}

bool IsHidden(const std::filesystem::path &path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// False with *reason set to the system's words when folder cannot be read.
bool SearchFolder(const std::filesystem::path &folder, const std::string &given, TreeFiles take, InputSearch *search,
                  std::string *reason) {
    std::error_code failure;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        entries.push_back(it->path());
    }
    if (failure) {
        *reason = failure.message();
        return false;
    }
    std::sort(entries.begin(), entries.end());
    for (const std::filesystem::path &entry : entries) {
        if (IsHidden(entry)) {
            continue;
        }
        const std::filesystem::file_status link = std::filesystem::symlink_status(entry, failure);
        // A folder inside that cannot be read is skipped like a file that is
        // no picture; only a folder given must be readable.
        if (std::filesystem::is_directory(link)) {
            std::string reason;
            if (!SearchFolder(entry, given, take, search, &reason)) {
                search->skipped.push_back({entry.string(), "a folder that cannot be read: " + reason});
            }
            continue;
        }
        if (std::filesystem::is_symlink(link) &&
            std::filesystem::is_directory(std::filesystem::status(entry, failure))) {
            search->skipped.push_back({entry.string(), "a link to a folder, not followed"});
            continue;
        }
        std::string why;
        const std::vector<uint8_t> head = ReadHead(entry.string(), &why);
        if (head.empty()) {
            search->skipped.push_back({entry.string(), why});
        } else if (IsTaken(head, take)) {
            search->inputs.push_back({entry.string(), given});
        } else if (IdentifyConverted(head) != ConvertedKind::None) {
            search->skipped.push_back({entry.string(), "converted already, not a picture"});
        } else {
            search->skipped.push_back({entry.string(), "not a picture"});
        }
    }
    return true;
}

}  // namespace

bool FindInputs(const std::vector<std::string> &given, TreeFiles take, InputSearch *search, std::string *error) {
    for (const std::string &input : given) {
        std::error_code failure;
        // A folder named on the command line is searched even through a link.
        if (IsStandardStream(input) || !std::filesystem::is_directory(input, failure)) {
            search->inputs.push_back({input, ""});
            continue;
        }
        ++search->folders;
        std::string reason;
        if (!SearchFolder(input, input, take, search, &reason)) {
            *error = "cannot read the folder " + ShownName(input) + ": " + reason;
            return false;
        }
    }
    return true;
}

std::string SkippedText(const InputSearch &search, bool verbose) {
    if (search.skipped.empty()) {
        return "";
    }
    if (!verbose) {
        return std::to_string(search.skipped.size()) + (search.skipped.size() == 1 ? " other file" : " other files") +
               " skipped (--verbose names them)";
    }
    std::string text = std::to_string(search.skipped.size()) + " skipped:";
    for (const SkippedFile &file : search.skipped) {
        text += "\n  " + ShownName(file.path) + ": " + file.why;
    }
    return text;
}

}  // namespace tool
