#include "format/file_replacement.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace nuvformat {

bool PathText::Set(const char *name) {
    const std::size_t length = std::strlen(name);
    if (length >= kBytes) {
        return false;
    }
    std::memcpy(text, name, length + 1);
    return true;
}

bool PathText::Join(std::size_t kept, const char *tail) {
    const std::size_t length = std::strlen(tail);
    if (kept + length >= kBytes) {
        return false;
    }
    std::memmove(text + kept, tail, length + 1);
    return true;
}

#if !defined(_WIN32)
namespace {
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}  // namespace

int OpenThenBlock(const char *name, int flags, mode_t mode) {
    const int descriptor = open(name, flags | kOpenFlags, mode);
    if (descriptor < 0) {
        return -1;
    }
    const int status = fcntl(descriptor, F_GETFL);
    if (status == -1 || fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}
#endif

namespace {

#if defined(_WIN32)
long WriteSome(int descriptor, const void *buffer, int32_t size) {
    return _write(descriptor, buffer, static_cast<unsigned>(size));
}
int CloseDescriptor(int descriptor) { return _close(descriptor); }
unsigned long ProcessId() { return GetCurrentProcessId(); }
constexpr const char *kFolderSeparators = "/\\:";

bool IsRegularFile(int descriptor) {
    struct _stat64 status;
    return _fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

bool FlushToDisk(int descriptor) { return _commit(descriptor) == 0; }

// The system's own code for a failed move has no errno; the file services
// tell only that it failed.
int ReplaceWith(const PathText &temporary, const PathText &target) {
    return MoveFileExA(temporary.text, target.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ? 0
                                                                                                             : EACCES;
}

void RemoveFile(const PathText &path) { _unlink(path.text); }

// A regular file written in place, as before there was a temporary one.
int OpenInPlace(const PathText &path) {
    return _open(path.text, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
#else
long WriteSome(int descriptor, const void *buffer, int32_t size) {
    return static_cast<long>(write(descriptor, buffer, static_cast<std::size_t>(size)));
}
int CloseDescriptor(int descriptor) { return close(descriptor); }
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
constexpr const char *kFolderSeparators = "/";

// The file that name leads to through any chain of symbolic links, so that
// the link stays and the file it names is replaced, even one that does not
// exist yet. A chain longer than the system's own limit is left as it is, for
// the look at it to fail. False for a path too long to be a name.
bool FollowLinks(const char *name, PathText *path) {
    constexpr int kMostLinks = 40;
    if (!path->Set(name)) {
        return false;
    }
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat link;
        if (lstat(path->text, &link) != 0 || !S_ISLNK(link.st_mode)) {
            return true;
        }
        char points[PathText::kBytes];
        const ssize_t length = readlink(path->text, points, sizeof points);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof points) {
            return true;  // gone or changed meanwhile: looked at as it is now
        }
        points[length] = '\0';
        const char *slash = std::strrchr(path->text, '/');
        const bool fromRoot = points[0] == '/' || slash == nullptr;
        const std::size_t folder = fromRoot ? 0 : static_cast<std::size_t>(slash - path->text) + 1;
        if (!path->Join(folder, points)) {
            return false;
        }
    }
    return true;
}

FoundFile KindOf(mode_t mode) {
    if (S_ISLNK(mode)) {
        return FoundFile::kSymbolicLink;
    }
    if (S_ISFIFO(mode)) {
        return FoundFile::kNamedPipe;
    }
    if (S_ISSOCK(mode)) {
        return FoundFile::kSocket;
    }
    if (S_ISDIR(mode)) {
        return FoundFile::kFolder;
    }
    return FoundFile::kDevice;
}

bool FlushToDisk(int descriptor) { return fsync(descriptor) == 0; }

int ReplaceWith(const PathText &temporary, const PathText &target) {
    return rename(temporary.text, target.text) == 0 ? 0 : errno;
}

void RemoveFile(const PathText &path) { unlink(path.text); }

int OpenInPlace(const PathText &path) { return OpenThenBlock(path.text, O_RDWR | O_CREAT | O_TRUNC, 0666); }
#endif

int32_t NextTransfer(uint64_t left) {
    return left > static_cast<uint64_t>(kLargestTransfer) ? kLargestTransfer : static_cast<int32_t>(left);
}

// A name for the temporary file beside path that no other write of this or
// another process is likely to pick: hidden, from the target's name (cut short
// to stay within the system's limit for a name), the process and a count.
bool TemporaryNameBeside(const PathText &path, PathText *temporary) {
    constexpr std::size_t kKeptNameBytes = 180;
    static std::atomic<unsigned> made{0};
    const char *cut = path.text;
    for (const char *at = path.text; *at != '\0'; ++at) {
        if (std::strchr(kFolderSeparators, *at) != nullptr) {
            cut = at + 1;
        }
    }
    const std::size_t folder = static_cast<std::size_t>(cut - path.text);
    const unsigned long long stamp =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char name[kKeptNameBytes + 64];
    std::snprintf(name, sizeof name, ".%.*s.%lx.%x.%llx.tmp", static_cast<int>(kKeptNameBytes), cut, ProcessId(),
                  made.fetch_add(1), stamp & 0xFFFFFFFFull);
    return temporary->Set(path.text) && temporary->Join(folder, name);
}

}  // namespace

int WriteAll(int descriptor, const void *buffer, uint64_t length) {
    const unsigned char *at = static_cast<const unsigned char *>(buffer);
    uint64_t written = 0;
    while (written < length) {
        const long put = WriteSome(descriptor, at + written, NextTransfer(length - written));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return put < 0 ? errno : EIO;
        }
        written += static_cast<uint64_t>(put);
    }
    return 0;
}

FileReplacement::~FileReplacement() { Release(); }

int FileReplacement::Fail(int error) {
    failure_ = error;
    Release();
    return error;
}

void FileReplacement::Release() {
    if (descriptor_ >= 0) {
        CloseDescriptor(descriptor_);
        descriptor_ = -1;
    }
    if (replacing_) {
        RemoveFile(temporary_);
        replacing_ = false;
    }
}

const char *FileReplacement::temporaryName() const { return replacing_ ? temporary_.text : nullptr; }

#if defined(_WIN32)
// Opened as the file always was, without truncating it: a regular file only
// looked at, anything else (NUL, a console, a pipe) kept open to be written
// through. Opening never waits on Windows: a pipe without a server or a
// missing device fails at once. Links are not followed here: the name is the
// file.
int FileReplacement::Examine(const char *name, const WriteRules &rules) {
    rules_ = rules;
    if (name == nullptr) {
        return Fail(EINVAL);
    }
    if (!target_.Set(name)) {
        return Fail(ENAMETOOLONG);
    }
    const int descriptor = _open(target_.text, _O_RDWR | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        return errno == ENOENT ? 0 : Fail(errno);
    }
    if (IsRegularFile(descriptor)) {
        _close(descriptor);
        found_ = FoundFile::kRegularFile;
        return 0;
    }
    found_ = FoundFile::kDevice;
    descriptor_ = descriptor;
    return rules.specialFiles == SpecialFileRule::kRefuse ? Fail(kRefusedByRules) : 0;
}

int FileReplacement::CreateTemporary() {
    return _open(temporary_.text, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
#else
int FileReplacement::Examine(const char *name, const WriteRules &rules) {
    rules_ = rules;
    if (name == nullptr) {
        return Fail(EINVAL);
    }
    const bool follow = rules.links == LinkRule::kFollow;
    if (!(follow ? FollowLinks(name, &target_) : target_.Set(name))) {
        return Fail(ENAMETOOLONG);
    }
    struct stat existing;
    if ((follow ? stat(target_.text, &existing) : lstat(target_.text, &existing)) != 0) {
        return errno == ENOENT ? 0 : Fail(errno);
    }
    if (!S_ISREG(existing.st_mode)) {
        found_ = KindOf(existing.st_mode);
        // Write-only: opened for both, a FIFO would count this open as its
        // reader and swallow bytes no one reads. Without waiting, a FIFO with
        // no reader fails with ENXIO.
        switch (rules.specialFiles) {
        case SpecialFileRule::kWriteThroughNow:
            descriptor_ = OpenThenBlock(target_.text, O_WRONLY);
            break;
        case SpecialFileRule::kWriteThroughWaiting:
            descriptor_ = open(target_.text, O_WRONLY | O_NOCTTY | O_CLOEXEC);
            break;
        case SpecialFileRule::kRefuse:
            return Fail(kRefusedByRules);
        }
        return descriptor_ >= 0 ? 0 : Fail(errno);
    }
    found_ = FoundFile::kRegularFile;
    if (rules.replacement == ReplacementRule::kAsWritingTheFile) {
        // Opened for reading and writing, as it has always been, without
        // truncating it: only whether the caller may write it counts.
        const int descriptor = open(target_.text, O_RDWR | kOpenFlags);
        if (descriptor < 0) {
            return Fail(errno);
        }
        // A FIFO that took the place of the file after the look above was
        // opened for both and has no reader of its own to tell of: refused.
        const bool regular = fstat(descriptor, &existing) == 0 && S_ISREG(existing.st_mode);
        close(descriptor);
        if (!regular) {
            return Fail(ENXIO);
        }
    }
    // The permissions, not the set-user and set-group bits, which a write by
    // anyone but root clears as well.
    mode_ = existing.st_mode & 0777;
    owner_ = existing.st_uid;
    group_ = existing.st_gid;
    return 0;
}

// A new file gets what the umask leaves of 0666, as an open always gave it; a
// replacement starts with no more than the old file's permissions.
int FileReplacement::CreateTemporary() {
    const mode_t mode = found_ == FoundFile::kRegularFile ? mode_ : 0666;
    return open(temporary_.text, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
}
#endif

int FileReplacement::Open() {
    if (failure_ != 0 || descriptor_ >= 0) {
        return failure_;
    }
    constexpr unsigned kNamesTried = 100;
    int error = 0;
    for (unsigned attempt = 0; attempt < kNamesTried && descriptor_ < 0; ++attempt) {
        if (!TemporaryNameBeside(target_, &temporary_)) {
            return Fail(ENAMETOOLONG);
        }
        descriptor_ = CreateTemporary();
        error = descriptor_ < 0 ? errno : 0;
        if (error != 0 && error != EEXIST) {
            break;
        }
    }
    if (descriptor_ < 0) {
        // A folder that the caller may not write to, holding a file that it
        // may: written in place, as such a file always was.
        if (rules_.replacement == ReplacementRule::kAsWritingTheFile && found_ == FoundFile::kRegularFile &&
            (error == EACCES || error == EPERM)) {
            descriptor_ = OpenInPlace(target_);
            return descriptor_ >= 0 ? 0 : Fail(errno);
        }
        return Fail(error);
    }
    replacing_ = true;
#if !defined(_WIN32)
    // The old file's owner where the caller may give it (a file of another
    // user replaced by root stays that user's), then its mode exactly.
    if (found_ == FoundFile::kRegularFile) {
        struct stat made;
        if (fstat(descriptor_, &made) == 0 && (made.st_uid != owner_ || made.st_gid != group_) &&
            fchown(descriptor_, owner_, group_) != 0) {
            // Not allowed to: the replacement is the caller's own, as a copy would be.
        }
        if (fchmod(descriptor_, mode_) != 0) {
            return Fail(errno);
        }
    }
#endif
    return 0;
}

int FileReplacement::Write(const void *buffer, uint64_t length) {
    if (failure_ != 0) {
        return failure_;
    }
    if (descriptor_ < 0 || (buffer == nullptr && length != 0)) {
        return Fail(EINVAL);
    }
    const int error = WriteAll(descriptor_, buffer, length);
    return error == 0 ? 0 : Fail(error);
}

int FileReplacement::Finish() {
    if (failure_ != 0) {
        return failure_;
    }
    if (descriptor_ < 0) {
        return Fail(EINVAL);
    }
    // On the disk before it replaces anything, so that a crash cannot leave
    // an empty file in its place.
    int error = replacing_ && !FlushToDisk(descriptor_) ? errno : 0;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (CloseDescriptor(descriptor) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && replacing_) {
        error = ReplaceWith(temporary_, target_);
    }
    if (error != 0) {
        return Fail(error);
    }
    replacing_ = false;
    return 0;
}

int WriteWholeFile(const char *name, const WriteRules &rules, const void *buffer, uint64_t length) {
    if (name == nullptr || (buffer == nullptr && length != 0)) {
        return EINVAL;
    }
    FileReplacement file;
    int error = file.Examine(name, rules);
    error = error != 0 ? error : file.Open();
    error = error != 0 ? error : file.Write(buffer, length);
    return error != 0 ? error : file.Finish();
}

}  // namespace nuvformat
