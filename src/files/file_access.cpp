#include "files/file_access.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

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

namespace nuv {

namespace {

// One read or write moves at most this much, well inside every platform's
// count type.
constexpr int32_t kLargestTransfer = 1 << 30;

// A path held without the heap, so that writing a file cannot fail for lack
// of memory: longer than any name the systems open.
constexpr std::size_t kPathBytes = 4096 + 256;

struct PathText {
    char text[kPathBytes] = {};

    // False when name does not fit.
    bool Set(const char *name) {
        const std::size_t length = std::strlen(name);
        if (length >= kPathBytes) {
            return false;
        }
        std::memcpy(text, name, length + 1);
        return true;
    }

    // Keeps the first kept bytes and appends tail; false when that does not fit.
    bool Join(std::size_t kept, const char *tail) {
        const std::size_t length = std::strlen(tail);
        if (kept + length >= kPathBytes) {
            return false;
        }
        std::memmove(text + kept, tail, length + 1);
        return true;
    }
};

// What a name to be written refers to.
enum class TargetKind {
    kRefused,  // cannot be written: no access, a folder, a FIFO no one reads
    kNew,      // nothing yet: a new regular file
    kRegular,  // a regular file that the caller may write, to be replaced
    kSpecial,  // a FIFO or a device, written through as it is
};

struct Target {
    TargetKind kind = TargetKind::kRefused;
    int descriptor = -1;  // kSpecial: open for writing
#if !defined(_WIN32)
    // kRegular: what the replacement keeps.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
#endif
};

#if defined(_WIN32)
// Opening never waits on Windows: a pipe without a server or a missing device
// fails at once, so the checks after opening are all that is needed.
int OpenForReading(const char *name) { return _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

// The size of what descriptor refers to when it is a regular file, else -1.
long long RegularFileSize(int descriptor) {
    struct _stat64 status;
    if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        return -1;
    }
    return status.st_size;
}

long ReadSome(int descriptor, void *buffer, int32_t size) {
    return _read(descriptor, buffer, static_cast<unsigned>(size));
}

bool StampOf(int descriptor, FileStamp *stamp) {
    struct _stat64 status;
    if (_fstat64(descriptor, &status) != 0) {
        return false;
    }
    stamp->device = static_cast<uint64_t>(status.st_dev);
    stamp->inode = static_cast<uint64_t>(status.st_ino);
    stamp->size = status.st_size;
    stamp->changed = static_cast<int64_t>(status.st_ctime) * 1000000000;
    stamp->modified = static_cast<int64_t>(status.st_mtime) * 1000000000;
    return true;
}

// The times are kept in whole seconds.
constexpr int64_t kStampResolution = 2000000000;

int64_t NowNanoseconds() { return static_cast<int64_t>(std::time(nullptr)) * 1000000000; }

long ReadAt(int descriptor, int64_t offset, void *buffer, int32_t size) {
    if (_lseeki64(descriptor, offset, SEEK_SET) != offset) {
        return -1;
    }
    return ReadSome(descriptor, buffer, size);
}
long WriteSome(int descriptor, const void *buffer, int32_t size) {
    return _write(descriptor, buffer, static_cast<unsigned>(size));
}
int CloseDescriptor(int descriptor) { return _close(descriptor); }

// Links are not followed here: the name is the file.
bool FileNamedBy(const char *name, PathText *path) { return path->Set(name); }

unsigned long ProcessId() { return GetCurrentProcessId(); }

// Opened as the file always was, without truncating it: a regular file only
// looked at (whether it may be written), anything else (NUL, a console, a
// pipe) kept open to be written through.
Target ExamineTarget(const PathText &path) {
    Target target;
    const int descriptor = _open(path.text, _O_RDWR | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        target.kind = errno == ENOENT ? TargetKind::kNew : TargetKind::kRefused;
        return target;
    }
    if (RegularFileSize(descriptor) >= 0) {
        _close(descriptor);
        target.kind = TargetKind::kRegular;
        return target;
    }
    target.kind = TargetKind::kSpecial;
    target.descriptor = descriptor;
    return target;
}

int CreateExclusive(const PathText &path, const Target &) {
    return _open(path.text, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// Windows keeps no owner or permission bits that a new file would lose.
bool KeepAttributes(int, const Target &) { return true; }
bool FlushToDisk(int descriptor) { return _commit(descriptor) == 0; }
bool ReplaceWith(const PathText &temporary, const PathText &target) {
    return MoveFileExA(temporary.text, target.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void RemoveFile(const PathText &path) { _unlink(path.text); }
constexpr const char *kFolderSeparators = "/\\:";

// A regular file written in place, as before there was a temporary one.
int OpenInPlace(const PathText &path) {
    return _open(path.text, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
#else
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Back to blocking transfers once the open has returned: a FIFO with a reader
// is then written however slowly it is read, as any file is.
bool MakeBlocking(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    return flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int OpenBlocking(const char *name, int flags, mode_t mode = 0) {
    const int descriptor = open(name, flags | kOpenFlags, mode);
    if (descriptor >= 0 && !MakeBlocking(descriptor)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Without O_NONBLOCK a FIFO with no writer would hold the open forever.
int OpenForReading(const char *name) { return OpenBlocking(name, O_RDONLY); }

long long RegularFileSize(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    return static_cast<long long>(status.st_size);
}

long ReadSome(int descriptor, void *buffer, int32_t size) {
    return static_cast<long>(read(descriptor, buffer, static_cast<std::size_t>(size)));
}

int64_t Nanoseconds(const struct timespec &time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool StampOf(int descriptor, FileStamp *stamp) {
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        return false;
    }
    stamp->device = static_cast<uint64_t>(status.st_dev);
    stamp->inode = static_cast<uint64_t>(status.st_ino);
    stamp->size = static_cast<int64_t>(status.st_size);
#if defined(__APPLE__)
    stamp->changed = Nanoseconds(status.st_ctimespec);
    stamp->modified = Nanoseconds(status.st_mtimespec);
#else
    stamp->changed = Nanoseconds(status.st_ctim);
    stamp->modified = Nanoseconds(status.st_mtim);
#endif
    return true;
}

// File times come from a clock that moves in ticks (a few milliseconds), so
// two changes within one tick leave the same times; this is well above a
// tick.
constexpr int64_t kStampResolution = 50000000;

int64_t NowNanoseconds() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

long ReadAt(int descriptor, int64_t offset, void *buffer, int32_t size) {
    return static_cast<long>(pread(descriptor, buffer, static_cast<std::size_t>(size), static_cast<off_t>(offset)));
}
long WriteSome(int descriptor, const void *buffer, int32_t size) {
    return static_cast<long>(write(descriptor, buffer, static_cast<std::size_t>(size)));
}
int CloseDescriptor(int descriptor) { return close(descriptor); }

// The file that name leads to through any chain of symbolic links, so that
// the link stays and the file it names is replaced, even one that does not
// exist yet. A chain longer than the system's own limit is left as it is, for
// the look at it to fail. False for a path too long to be a name.
bool FileNamedBy(const char *name, PathText *path) {
    constexpr int kMostLinks = 40;
    if (!path->Set(name)) {
        return false;
    }
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat link;
        if (lstat(path->text, &link) != 0 || !S_ISLNK(link.st_mode)) {
            return true;
        }
        char points[kPathBytes];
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

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

// A FIFO or a device is opened for writing only: opened for both, a FIFO would
// count this open as its reader and swallow bytes no one reads. Write-only
// and non-blocking, a FIFO with no reader fails with ENXIO. A regular file is
// opened for reading and writing, as it has always been, without truncating
// it: only whether the caller may write it, its owner and its mode count.
Target ExamineTarget(const PathText &path) {
    Target target;
    struct stat existing;
    if (stat(path.text, &existing) != 0) {
        target.kind = errno == ENOENT ? TargetKind::kNew : TargetKind::kRefused;
        return target;
    }
    if (!S_ISREG(existing.st_mode)) {
        target.descriptor = OpenBlocking(path.text, O_WRONLY);
        target.kind = target.descriptor >= 0 ? TargetKind::kSpecial : TargetKind::kRefused;
        return target;
    }
    const int descriptor = open(path.text, O_RDWR | kOpenFlags);
    struct stat opened;
    // A FIFO that took the place of the file after the look above was opened
    // for both and has no reader of its own to tell of: refused.
    const bool regular = descriptor >= 0 && fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode);
    if (descriptor >= 0) {
        close(descriptor);
    }
    if (regular) {
        target.kind = TargetKind::kRegular;
        // The permissions, not the set-user and set-group bits, which a
        // write by anyone but root clears as well.
        target.mode = opened.st_mode & 0777;
        target.owner = opened.st_uid;
        target.group = opened.st_gid;
    }
    return target;
}

// A new file gets what the umask leaves of 0666, as an open always gave it; a
// replacement starts with no more than the old file's permissions.
int CreateExclusive(const PathText &path, const Target &target) {
    const mode_t mode = target.kind == TargetKind::kRegular ? target.mode : 0666;
    return open(path.text, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
}

// The old file's owner where the caller may give it (a file of another user
// replaced by root stays that user's), then its mode exactly.
bool KeepAttributes(int descriptor, const Target &target) {
    if (target.kind != TargetKind::kRegular) {
        return true;
    }
    struct stat made;
    if (fstat(descriptor, &made) == 0 && (made.st_uid != target.owner || made.st_gid != target.group) &&
        fchown(descriptor, target.owner, target.group) != 0) {
        // Not allowed to: the replacement is the caller's own, as a copy would be.
    }
    return fchmod(descriptor, target.mode) == 0;
}

bool FlushToDisk(int descriptor) { return fsync(descriptor) == 0; }
bool ReplaceWith(const PathText &temporary, const PathText &target) { return rename(temporary.text, target.text) == 0; }
void RemoveFile(const PathText &path) { unlink(path.text); }
constexpr const char *kFolderSeparators = "/";

int OpenInPlace(const PathText &path) { return OpenBlocking(path.text, O_RDWR | O_CREAT | O_TRUNC, 0666); }
#endif

int32_t NextTransfer(uint64_t left) {
    return left > static_cast<uint64_t>(kLargestTransfer) ? kLargestTransfer : static_cast<int32_t>(left);
}

// Writes all length bytes; false when the system took fewer.
bool WriteAll(int descriptor, const void *buffer, uint32_t length) {
    const unsigned char *at = static_cast<const unsigned char *>(buffer);
    uint64_t written = 0;
    while (written < length) {
        const long put = WriteSome(descriptor, at + written, NextTransfer(length - written));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        written += static_cast<uint64_t>(put);
    }
    return true;
}

// Writes and closes; a failed close can lose bytes on their way to the file,
// so it is a failed write too.
bool WriteAndClose(int descriptor, const void *buffer, uint32_t length) {
    const bool written = WriteAll(descriptor, buffer, length);
    return CloseDescriptor(descriptor) == 0 && written;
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

// The new content goes into a temporary file beside the target, which takes
// the target's place only once every byte is on the disk: a write that fails
// part way (a full disk, the file-size limit) leaves the old file, or no new
// one, behind.
bool WriteReplacing(const PathText &path, const Target &target, const void *buffer, uint32_t length) {
    constexpr unsigned kAttempts = 100;
    PathText temporary;
    int descriptor = -1;
    for (unsigned attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt) {
        if (!TemporaryNameBeside(path, &temporary)) {
            return false;
        }
        descriptor = CreateExclusive(temporary, target);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        // A folder that the caller may not write to, holding a file that it
        // may: written in place, as such a file always was.
        if (target.kind == TargetKind::kRegular && (errno == EACCES || errno == EPERM)) {
            const int inPlace = OpenInPlace(path);
            return inPlace >= 0 && WriteAndClose(inPlace, buffer, length);
        }
        return false;
    }
    bool done = KeepAttributes(descriptor, target) && WriteAll(descriptor, buffer, length) && FlushToDisk(descriptor);
    done = CloseDescriptor(descriptor) == 0 && done;
    done = done && ReplaceWith(temporary, path);
    if (!done) {
        RemoveFile(temporary);
    }
    return done;
}

}  // namespace

FileReader::FileReader(const char *name)
    : descriptor_(name != nullptr ? OpenForReading(name) : -1), length_(kNoLength) {
    if (descriptor_ < 0) {
        return;
    }
    const long long size = RegularFileSize(descriptor_);
    if (size >= 0 && size <= INT32_MAX && StampOf(descriptor_, &opened_)) {
        length_ = static_cast<int32_t>(size);
    }
}

bool FileReader::UnchangedSinceOpened(const void *read, int32_t length) {
    // The content's state: which file, its size and when its bytes last
    // changed.
    const auto sameContent = [](const FileStamp &one, const FileStamp &other) {
        return one.device == other.device && one.inode == other.inode && one.size == other.size &&
               one.modified == other.modified;
    };
    FileStamp now;
    if (descriptor_ < 0 || length_ < 0 || length != length_ || !StampOf(descriptor_, &now) ||
        !sameContent(now, opened_)) {
        return false;
    }
    // The inode's change time moves with its bytes and with what is only
    // about it: a file renamed over this one's name takes a link from it, a
    // chmod changes its mode. Its bytes alone then tell whether it is as
    // read, as when the times are so recent that a further change could have
    // left them the same.
    const bool onlyAboutIt = now.changed != opened_.changed;
    const int64_t time = NowNanoseconds();
    if (!onlyAboutIt && time - opened_.changed >= kStampResolution && time - opened_.modified >= kStampResolution) {
        return true;
    }
    const unsigned char *expected = static_cast<const unsigned char *>(read);
    unsigned char chunk[16384];
    for (int64_t offset = 0; offset < length;) {
        const auto want = static_cast<int32_t>(std::min<int64_t>(sizeof chunk, length - offset));
        const long got = ReadAt(descriptor_, offset, chunk, want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || std::memcmp(chunk, expected + offset, static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        offset += got;
    }
    FileStamp after;
    return StampOf(descriptor_, &after) && sameContent(after, now) && after.changed == now.changed;
}

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
    if (descriptor_ >= 0) {
        CloseDescriptor(descriptor_);
        descriptor_ = -1;
    }
}

int32_t FileReader::Read(void *buffer, int32_t size) {
    if (descriptor_ < 0 || length_ < 0 || size < 0 || (buffer == nullptr && size != 0)) {
        return kNoLength;
    }
    unsigned char *at = static_cast<unsigned char *>(buffer);
    int32_t received = 0;
    while (received < size) {
        const long got = ReadSome(descriptor_, at + received, NextTransfer(static_cast<uint64_t>(size - received)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return kNoLength;
        }
        if (got == 0) {
            break;  // the end of the file, early when it has shrunk
        }
        received += static_cast<int32_t>(got);
    }
    return received;
}

WholeFileRead ReadWholeFile(const char *name, WholeFilePlace place, void *context, int32_t *length) {
    // A file rewritten without pause would keep a reader forever.
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        FileReader file(name);
        const int32_t fileLength = file.length();
        if (fileLength < 0) {
            return WholeFileRead::kUnreadable;
        }
        void *storage = place(context, fileLength);
        if (storage == nullptr) {
            return WholeFileRead::kRefused;
        }
        const int32_t got = file.Read(storage, fileLength);
        if (got < 0) {
            return WholeFileRead::kUnreadable;
        }
        if (got == fileLength && file.UnchangedSinceOpened(storage, fileLength)) {
            *length = fileLength;
            return WholeFileRead::kRead;
        }
    }
    return WholeFileRead::kUnreadable;
}

bool WriteWholeFile(const char *name, const void *buffer, uint32_t length) {
    if (name == nullptr || (buffer == nullptr && length != 0)) {
        return false;
    }
    PathText path;
    if (!FileNamedBy(name, &path)) {
        return false;
    }
    const Target target = ExamineTarget(path);
    switch (target.kind) {
    case TargetKind::kSpecial:
        return WriteAndClose(target.descriptor, buffer, length);
    case TargetKind::kNew:
    case TargetKind::kRegular:
        return WriteReplacing(path, target, buffer, length);
    case TargetKind::kRefused:
        break;
    }
    return false;
}

}  // namespace nuv
