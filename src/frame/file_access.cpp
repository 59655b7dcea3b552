#include "frame/file_access.h"

#include <cerrno>
#include <cstddef>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace nuv {

namespace {

// One read or write moves at most this much, well inside every platform's
// count type.
constexpr int32_t kLargestTransfer = 1 << 30;

#if defined(_WIN32)
// Opening never waits on Windows: a pipe without a server or a missing device
// fails at once, so the checks after opening are all that is needed.
int OpenForReading(const char *name) { return _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

int OpenForWriting(const char *name) {
    return _open(name, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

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
long WriteSome(int descriptor, const void *buffer, int32_t size) {
    return _write(descriptor, buffer, static_cast<unsigned>(size));
}
int CloseDescriptor(int descriptor) { return _close(descriptor); }
#else
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Back to blocking transfers once the open has returned: a FIFO with a reader
// is then written however slowly it is read, as any file is.
bool MakeBlocking(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    return flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Without O_NONBLOCK a FIFO with no writer would hold the open forever.
int OpenForReading(const char *name) {
    const int descriptor = open(name, O_RDONLY | kOpenFlags);
    if (descriptor >= 0 && !MakeBlocking(descriptor)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// A regular file (or a new one) is opened for reading and writing, as it has
// always been. A FIFO or a device is opened for writing only: opened for both,
// a FIFO would count this open as its reader and swallow bytes no one reads.
// Write-only and non-blocking, a FIFO with no reader fails with ENXIO.
int OpenForWriting(const char *name) {
    struct stat existing;
    const bool special = stat(name, &existing) == 0 && !S_ISREG(existing.st_mode);
    const int descriptor =
        special ? open(name, O_WRONLY | kOpenFlags) : open(name, O_RDWR | O_CREAT | O_TRUNC | kOpenFlags, 0666);
    if (descriptor < 0) {
        return -1;
    }
    struct stat opened;
    // A FIFO that took the place of a file after the look above was opened
    // for both and has no reader of its own to tell of: refused.
    const bool swapped = fstat(descriptor, &opened) != 0 || (!special && S_ISFIFO(opened.st_mode));
    if (swapped || !MakeBlocking(descriptor)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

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
long WriteSome(int descriptor, const void *buffer, int32_t size) {
    return static_cast<long>(write(descriptor, buffer, static_cast<std::size_t>(size)));
}
int CloseDescriptor(int descriptor) { return close(descriptor); }
#endif

int32_t NextTransfer(uint64_t left) {
    return left > static_cast<uint64_t>(kLargestTransfer) ? kLargestTransfer : static_cast<int32_t>(left);
}

}  // namespace

FileReader::FileReader(const char *name)
    : descriptor_(name != nullptr ? OpenForReading(name) : -1), length_(kNoLength) {
    if (descriptor_ < 0) {
        return;
    }
    const long long size = RegularFileSize(descriptor_);
    if (size >= 0 && size <= INT32_MAX) {
        length_ = static_cast<int32_t>(size);
    }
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

bool WriteWholeFile(const char *name, const void *buffer, uint32_t length) {
    if (name == nullptr || (buffer == nullptr && length != 0)) {
        return false;
    }
    const int descriptor = OpenForWriting(name);
    if (descriptor < 0) {
        return false;
    }
    const unsigned char *at = static_cast<const unsigned char *>(buffer);
    uint64_t written = 0;
    bool failed = false;
    while (written < length && !failed) {
        const long put = WriteSome(descriptor, at + written, NextTransfer(length - written));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        failed = put <= 0;
        written += failed ? 0 : static_cast<uint64_t>(put);
    }
    // A failed close can lose bytes on their way to the file: a failed write too.
    const bool closed = CloseDescriptor(descriptor) == 0;
    return !failed && closed;
}

}  // namespace nuv
