// The inputs of still, osd and info as the tool itself opens them. Nothing
// of an input's name reaches a decoder: the tool opens the file without
// blocking (a FIFO with no writer, a device that waits), close-on-exec, and
// hands the open descriptor to the decoding worker, which reads the picture
// from it. A regular file is read where it lies; a stream (standard input,
// a pipe, a device) is read once, to its end, within a length and a time.
#ifndef NUVUTILS_TOOL_INPUT_FILE_H
#define NUVUTILS_TOOL_INPUT_FILE_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// An open descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor &&other) noexcept : fd_(other.Release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd_; }
    int Release();

private:
    int fd_ = -1;
};

// The input at path ("-": standard input), opened for reading. False with
// *error set, as "cannot read NAME: REASON", when it cannot be opened or is
// a folder.
bool OpenInput(const std::string &path, Descriptor *input, std::string *error);

// Whether the descriptor is a regular file, whose length is known and which
// can be read at any offset.
bool IsRegularFile(int fd, int64_t *length);

// Up to size bytes at offset of a file, without moving its offset, read
// again when a signal interrupts the read: the count read, or -1 with errno.
ssize_t ReadAt(int fd, void *buffer, size_t size, int64_t offset);

// Up to length bytes from offset 0 of a regular file, without moving its
// offset; false with *error set for name.
bool ReadFileStart(int fd, const std::string &name, size_t length, std::vector<uint8_t> *bytes, std::string *error);

// A stream to its end, waiting for its data until deadline: refused once it
// holds more than limit bytes, or when it has not ended by then.
bool ReadStream(int fd, const std::string &name, int64_t limit, std::chrono::steady_clock::time_point deadline,
                std::vector<uint8_t> *bytes, std::string *error);

}  // namespace tool

#endif
