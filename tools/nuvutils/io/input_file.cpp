/*
 * Opens inputs and reads their bytes from descriptors, with separate paths for regular files and
 * streams. OpenInput yields a Descriptor that owns what it opened; IsRegularFile then tells
 * whether ReadFileStart, which works by offset, can be used, or whether ReadStream has to consume
 * the data once. Failures that carry a message go through Fail, so they share one wording.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "io/file_io.h"

namespace tool {

namespace {

bool Fail(const std::string &name, const std::string &reason, std::string *error) {
    *error = "cannot read " + InputName(name) + ": " + reason;
    return false;
}

}  // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept {
    // Moving onto itself must not close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.Release();
    }
    return *this;
}

// Hands the descriptor over: the caller must close it, and the destructor then finds -1 and does
// nothing.
int Descriptor::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool OpenInput(const std::string &path, Descriptor *input, std::string *error) {
    // Standard input stays open for the tool; the copy is the worker's.
    int fd = IsStandardStream(path) ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                    : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(path, ReasonForError(errno), error);
    }
    *input = Descriptor(fd);
    // *input owns the descriptor by now, so the failures below need no close of their own.
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        return Fail(path, ReasonForError(errno), error);
    }
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(status.st_mode)) {
        return Fail(path, ReasonForError(EISDIR), error);
    }
    return true;
}

bool IsRegularFile(int fd, int64_t *length) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    *length = static_cast<int64_t>(status.st_size);
    return true;
}

ssize_t ReadAt(int fd, void *buffer, size_t size, int64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool ReadFileStart(int fd, const std::string &name, size_t length, std::vector<uint8_t> *bytes, std::string *error) {
    int64_t fileLength = 0;
    if (!IsRegularFile(fd, &fileLength)) {
        return Fail(name, ReasonForError(EINVAL), error);
    }
    // The smaller of the file's length and the length asked for is what counts: the first 4096
    // bytes of a 3 GiB file are read, while asking for all of it is refused.
    if (std::min<int64_t>(fileLength, static_cast<int64_t>(length)) > kMaxFileBytes) {
        return Fail(name, TooLargeReason(), error);
    }
    bytes->resize(static_cast<size_t>(std::min<int64_t>(fileLength, static_cast<int64_t>(length))));
    size_t done = 0;
    // One read may return less than asked, so reading goes on from done until the buffer is full
    // or the file ends.
    while (done < bytes->size()) {
        const ssize_t got = ReadAt(fd, bytes->data() + done, bytes->size() - done, static_cast<int64_t>(done));
        if (got < 0) {
            return Fail(name, ReasonForError(errno), error);
        }
        if (got == 0) {
            break;  // shorter now than it was
        }
        done += static_cast<size_t>(got);
    }
    // Cuts off the zero bytes left over when the file shrank after its length was taken.
    bytes->resize(done);
    return true;
}

bool ReadStream(int fd, const std::string &name, int64_t limit, std::chrono::steady_clock::time_point deadline,
                std::vector<uint8_t> *bytes, std::string *error) {
    bytes->clear();
    uint8_t chunk[1 << 16];
    for (;;) {
        // Waited for before each read, which then never blocks: a FIFO that
        // no writer has opened yet reads as ended, but is not ready until one
        // has written or gone.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        // A deadline already past gives a wait of 0; a negative timeout would make poll wait
        // without end.
        int polled = ::poll(&ready, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX)));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled == 0) {
            return Fail(name, "it is a stream that did not end in time (--decode-time)", error);
        }
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        // The descriptor may be non-blocking, so data that is gone again by the time of the read
        // sends the loop back to poll.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            return Fail(name, ReasonForError(errno), error);
        }
        if (got == 0) {
            return true;
        }
        // Exactly limit bytes are still accepted: with a limit of 100 and 60 held, 40 more pass
        // and 41 are refused.
        if (static_cast<int64_t>(bytes->size()) + got > limit) {
            bytes->clear();
            bytes->shrink_to_fit();
            return Fail(name, StreamTooLongReason(limit), error);
        }
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
}

}  // namespace tool
