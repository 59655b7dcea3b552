#include "files/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "format/file_replacement.h"

namespace nuv {

namespace {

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
int CloseDescriptor(int descriptor) { return _close(descriptor); }
#else
// Without waiting, a FIFO with no writer cannot hold the open forever.
int OpenForReading(const char *name) { return nuvformat::OpenThenBlock(name, O_RDONLY); }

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
int CloseDescriptor(int descriptor) { return close(descriptor); }
#endif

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
        const long got = ReadSome(descriptor_, at + received, std::min(size - received, nuvformat::kLargestTransfer));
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
    // Never waiting, as every open of the file services; an existing file is
    // replaced only where the caller may write it, as an open of it would.
    constexpr nuvformat::WriteRules kRules = {nuvformat::LinkRule::kFollow,
                                              nuvformat::SpecialFileRule::kWriteThroughNow,
                                              nuvformat::ReplacementRule::kAsWritingTheFile};
    return nuvformat::WriteWholeFile(name, kRules, buffer, length) == 0;
}

}  // namespace nuv
