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
#include <mutex>
#include <system_error>

#include "cli/exit_codes.h"
#include "format/file_replacement.h"
#include "text/shown_name.h"

namespace tool {

namespace {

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

// What a name given with -o may be: a link is followed to the file it names,
// a device or pipe (/dev/null, a named pipe) is written through, once a
// reader is there as a shell's redirection waits for one.
constexpr nuvformat::WriteRules kNamedOutput = {nuvformat::LinkRule::kFollow,
                                                nuvformat::SpecialFileRule::kWriteThroughWaiting,
                                                nuvformat::ReplacementRule::kAsRenamingInTheFolder};
// A name that the run itself makes: looked at, never followed; the new file
// then takes the name's place by rename, which replaces whatever may have
// been put there meanwhile and follows nothing either.
constexpr nuvformat::WriteRules kMadeOutput = {nuvformat::LinkRule::kRefuse, nuvformat::SpecialFileRule::kRefuse,
                                               nuvformat::ReplacementRule::kAsRenamingInTheFolder};

// bytes as the whole of path by rules, its temporary file tracked from the
// moment it exists until it has taken the file's place or is gone; *found
// tells what the name held. 0, kRefusedByRules, or the system's error.
int WriteTracked(const std::string &path, const nuvformat::WriteRules &rules, const std::vector<uint8_t> &bytes,
                 nuvformat::FoundFile *found) {
    nuvformat::FileReplacement file;
    int failure = file.Examine(path.c_str(), rules);
    *found = file.found();
    if (failure != 0) {
        return failure;
    }
    RemoveTemporariesWhenInterrupted();
    ++g_creating;
    if (g_interrupted.load()) {
        --g_creating;
        return EINTR;
    }
    failure = file.Open();
    TrackedTemporary tracked(file.temporaryName());
    --g_creating;
    if (failure == 0) {
        failure = file.Write(bytes.data(), bytes.size());
    }
    return failure != 0 ? failure : file.Finish();
}

// The words for what a batch's output refused to replace.
const char *KindOfFile(nuvformat::FoundFile found) {
    switch (found) {
    case nuvformat::FoundFile::kSymbolicLink:
        return "a symbolic link";
    case nuvformat::FoundFile::kNamedPipe:
        return "a named pipe";
    case nuvformat::FoundFile::kDevice:
        return "a device";
    case nuvformat::FoundFile::kSocket:
        return "a socket";
    case nuvformat::FoundFile::kFolder:
        return "a folder";
    case nuvformat::FoundFile::kNothing:
    case nuvformat::FoundFile::kRegularFile:
        break;
    }
    return "not a regular file";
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

int WriteAll(int fd, const std::vector<uint8_t> &bytes) { return nuvformat::WriteAll(fd, bytes.data(), bytes.size()); }

std::string TooLargeReason() { return "it is 2 GiB or larger, more than a conversion takes"; }

std::string StreamTooLongReason(int64_t limit) {
    return "it is a stream longer than " + std::to_string(limit >> 20) +
           " MiB, the most a stream may hold (--max-stream)";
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
        return Fail("read", name, TooLargeReason(), error);
    }
    if (streamTooLong) {
        return Fail("read", name, StreamTooLongReason(streamLimit), error);
    }
    return read || Fail("read", name, Reason(failure), error);
}

bool WriteBatchOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
    nuvformat::FoundFile found;
    const int failure = WriteTracked(path, kMadeOutput, bytes, &found);
    if (failure == nuvformat::kRefusedByRules) {
        return Fail("write", ShownName(path),
                    std::string("it is ") + KindOfFile(found) +
                        ", which a batch's output neither follows nor replaces; nothing was written (remove it first)",
                    error);
    }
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
    nuvformat::FoundFile found;
    const int failure = WriteTracked(path, kNamedOutput, bytes, &found);
    return failure == 0 || Fail("write", ShownName(path), Reason(failure), error);
}

}  // namespace tool
