#include "io/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "cli/exit_codes.h"
#include "text/shown_name.h"

namespace tool {

namespace {

// The conversions take lengths of 32 signed bits.
constexpr int64_t kMaxFileBytes = INT32_MAX;

// Read while no thread runs yet: the umask can only be read by setting it.
const mode_t g_umask = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// The temporary files being written, so that an interrupted run removes
// them: the signal handler may only read lock-free atomics and unlink.
// Every write under way at once has one, and --jobs allows kMostWritesAtOnce.
std::atomic<const char *> g_temporaries[kMostWritesAtOnce];

// Set first by the handler; a write that has not made its temporary file by
// then makes none. g_creating counts the writes between that test and the
// registration of their file, which the handler waits for before it looks.
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_creating{0};

// Further clean-ups that an interruption runs, each async-signal-safe.
constexpr size_t kInterruptionCleanups = 4;
std::atomic<void (*)()> g_cleanups[kInterruptionCleanups];

extern "C" void RemoveTemporariesAndStop(int signal) {
    g_interrupted.store(true);
    // The last registered first, as at exit.
    for (size_t i = kInterruptionCleanups; i-- > 0;) {
        if (void (*cleanup)() = g_cleanups[i].load()) {
            cleanup();
        }
    }
    // Bounded, should a thread stand still inside that short stretch.
    for (long spin = 0; g_creating.load() != 0 && spin < 100000000L; ++spin) {
    }
    for (std::atomic<const char *> &slot : g_temporaries) {
        const char *name = slot.load();
        if (name != nullptr) {
            ::unlink(name);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveTemporariesWhenInterrupted() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // SIGPIPE too: a reader that stops early (-o - | head) ends the run
        // as a pipe expects, by that signal, with the scratch files removed.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            // A signal that the tool was started to ignore (nohup) stays ignored.
            struct sigaction current;
            if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                std::signal(signal, RemoveTemporariesAndStop);
            }
        }
    });
}

// Tracks one temporary file for as long as it lives under its own name.
class TrackedTemporary {
public:
    // A null name tracks nothing.
    explicit TrackedTemporary(const char *name) {
        if (name == nullptr) {
            return;
        }
        for (std::atomic<const char *> &slot : g_temporaries) {
            const char *empty = nullptr;
            if (slot.compare_exchange_strong(empty, name)) {
                slot_ = &slot;
                return;
            }
        }
    }
    ~TrackedTemporary() {
        if (slot_ != nullptr) {
            slot_->store(nullptr);
        }
    }
    TrackedTemporary(const TrackedTemporary &) = delete;
    TrackedTemporary &operator=(const TrackedTemporary &) = delete;

private:
    std::atomic<const char *> *slot_ = nullptr;
};

// The system's words for error, and what a person can do about it.
std::string Reason(int error) {
    std::string hint;
    switch (error) {
    case ENOENT:
        hint = "check the name";
        break;
    case EACCES:
    case EPERM:
        hint = "check the permissions, or choose another file";
        break;
    case EROFS:
        hint = "write to another file system";
        break;
    case ENOSPC:
    case EDQUOT:
        hint = "free some space, or write elsewhere";
        break;
    case EISDIR:
        hint = "give a file, not a folder";
        break;
    case ENOTDIR:
        hint = "a part of the path is a file, not a folder";
        break;
    case ELOOP:
        hint = "the path's symbolic links go round in a loop";
        break;
    case EMFILE:
    case ENFILE:
        hint = "too many files open; try fewer --jobs";
        break;
    default:
        break;
    }
    const std::string words = std::generic_category().message(error);
    return hint.empty() ? words : words + " (" + hint + ")";
}

std::string Name(const std::string &path, const char *stream) {
    return IsStandardStream(path) ? std::string(stream) : ShownName(path);
}

bool Fail(const char *verb, const std::string &name, const std::string &reason, std::string *error) {
    *error = std::string("cannot ") + verb + " " + name + ": " + reason;
    return false;
}

bool ReadDescriptor(int fd, int64_t streamLimit, std::vector<uint8_t> *bytes, int *failure, bool *tooLarge,
                    bool *streamTooLong) {
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        *failure = errno;
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        *failure = EISDIR;
        return false;
    }
    std::vector<uint8_t> content;
    if (S_ISREG(status.st_mode)) {
        if (status.st_size > kMaxFileBytes) {
            *tooLarge = true;
            return false;
        }
        content.reserve(static_cast<size_t>(status.st_size));
    }
    // Pipes and devices tell no size: read until the end.
    uint8_t chunk[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *failure = errno;
            return false;
        }
        if (got == 0) {
            break;
        }
        if (static_cast<int64_t>(content.size()) + got > kMaxFileBytes) {
            *tooLarge = true;
            return false;
        }
        if (!S_ISREG(status.st_mode) && static_cast<int64_t>(content.size()) + got > streamLimit) {
            *streamTooLong = true;
            return false;
        }
        content.insert(content.end(), chunk, chunk + got);
    }
    *bytes = std::move(content);
    return true;
}

// Writes into an existing device or pipe, which cannot be replaced.
int WriteInPlace(const std::string &path, const std::vector<uint8_t> &bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int failure = WriteAll(fd, bytes);
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    return failure;
}

// The new content into a temporary file beside the target, which then takes
// the target's place in one step.
int WriteReplacing(const std::filesystem::path &target, mode_t mode, const std::vector<uint8_t> &bytes) {
    std::filesystem::path folder = target.parent_path();
    // A short prefix of the name keeps the temporary name within the
    // system's limit for a long name.
    std::string temporary = (folder.empty() ? std::filesystem::path(".") : folder).string() + "/." +
                            target.filename().string().substr(0, 200) + ".XXXXXX";
    RemoveTemporariesWhenInterrupted();
    ++g_creating;
    if (g_interrupted.load()) {
        --g_creating;
        return EINTR;
    }
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    int failure = fd < 0 ? errno : 0;
    TrackedTemporary tracked(fd < 0 ? nullptr : temporary.c_str());
    --g_creating;
    if (fd < 0) {
        return failure;
    }
    if (::fchmod(fd, mode) != 0) {
        failure = errno;
    }
    if (failure == 0) {
        failure = WriteAll(fd, bytes);
    }
    // On the disk before it replaces anything, so that a crash cannot leave
    // an empty file in its place.
    if (failure == 0 && ::fsync(fd) != 0) {
        failure = errno;
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
    }
    return failure;
}

}  // namespace

std::string ReasonForError(int error) { return Reason(error); }

std::string ReadSystemText(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    char text[4096];
    ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
}

void CleanUpWhenInterrupted(void (*cleanup)()) {
    RemoveTemporariesWhenInterrupted();
    for (std::atomic<void (*)()> &slot : g_cleanups) {
        void (*empty)() = nullptr;
        if (slot.compare_exchange_strong(empty, cleanup)) {
            return;
        }
    }
}

int WriteAll(int fd, const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        done += static_cast<size_t>(put);
    }
    return 0;
}

bool IsStandardStream(const std::string &path) { return path == kStandardStream; }

std::string InputName(const std::string &path) { return Name(path, "standard input"); }

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error, int64_t streamLimit) {
    const std::string name = InputName(path);
    int fd = IsStandardStream(path) ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail("read", name, Reason(errno), error);
    }
    int failure = 0;
    bool tooLarge = false;
    bool streamTooLong = false;
    bool read = ReadDescriptor(fd, streamLimit, bytes, &failure, &tooLarge, &streamTooLong);
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }
    if (tooLarge) {
        return Fail("read", name, "it is 2 GiB or larger, more than a conversion takes", error);
    }
    if (streamTooLong) {
        return Fail("read", name,
                    "it is a stream longer than " + std::to_string(streamLimit >> 20) +
                        " MiB, the most a stream may hold (--max-stream)",
                    error);
    }
    return read || Fail("read", name, Reason(failure), error);
}

bool WriteBatchOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
    // The name is looked at, never followed; the new file then takes the
    // name's place by rename, which replaces whatever may have been put
    // there meanwhile and follows nothing either.
    struct stat status;
    mode_t mode = 0666 & ~g_umask;
    if (::lstat(path.c_str(), &status) == 0) {
        const char *kind = S_ISLNK(status.st_mode)                              ? "a symbolic link"
                           : S_ISFIFO(status.st_mode)                           ? "a named pipe"
                           : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                           : S_ISSOCK(status.st_mode)                           ? "a socket"
                           : S_ISDIR(status.st_mode)                            ? "a folder"
                                                                                : nullptr;
        if (kind != nullptr) {
            return Fail("write", ShownName(path),
                        std::string("it is ") + kind +
                            ", which a batch's output neither follows nor replaces; nothing was written (remove it "
                            "first)",
                        error);
        }
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail("write", ShownName(path), Reason(errno), error);
    }
    int failure = WriteReplacing(path, mode, bytes);
    return failure == 0 || Fail("write", ShownName(path), Reason(failure), error);
}

int FinishStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return status;
    }
    const int failure = errno;
    std::fprintf(stderr, "nuvutils: cannot write standard output: %s (redirect it to a file with room)\n",
                 failure != 0 ? std::strerror(failure) : "write error");
    return status == kExitSuccess ? kExitFailed : status;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
    if (IsStandardStream(path)) {
        int failure = WriteAll(STDOUT_FILENO, bytes);
        return failure == 0 || Fail("write", "standard output", Reason(failure), error);
    }
    // A symbolic link keeps pointing at the file it names, which gets the
    // new content.
    std::filesystem::path target = path;
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (resolved != nullptr) {
        target = resolved;
        std::free(resolved);
    }
    struct stat status;
    mode_t mode = 0666 & ~g_umask;
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return Fail("write", ShownName(path), Reason(EISDIR), error);
        }
        if (!S_ISREG(status.st_mode)) {
            int failure = WriteInPlace(target.string(), bytes);
            return failure == 0 || Fail("write", ShownName(path), Reason(failure), error);
        }
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail("write", ShownName(path), Reason(errno), error);
    }
    int failure = WriteReplacing(target, mode, bytes);
    return failure == 0 || Fail("write", ShownName(path), Reason(failure), error);
}

}  // namespace tool
