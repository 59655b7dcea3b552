// Whole files opened by name for the file services and the still-picture file
// entry point. An open never waits for the other end of a pipe or for a
// device: a FIFO or a device is opened without blocking and then refused, or
// written only when a reader is already there. A regular file is never left
// half written.
#ifndef NUVUTILS_FILES_FILE_ACCESS_H
#define NUVUTILS_FILES_FILE_ACCESS_H

#include <cstdint>

namespace nuv {

// The length of what could not be measured or read: nuvUtilsFileLen's -1.
constexpr int32_t kNoLength = -1;

// A regular file opened for reading. Its length is measured through the same
// open that reads it, so a file rewritten meanwhile cannot give bytes of one
// state counted by the length of another. Closed on every path out.
class FileReader {
public:
    explicit FileReader(const char *name);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // The length when the file was opened; kNoLength when the name could not
    // be opened, is not a regular file, or the file is longer than INT32_MAX.
    int32_t length() const { return length_; }

    // Reads from where the last read ended until size bytes have arrived or
    // the file ends, which comes early for a file that has shrunk since it was
    // opened. The number of bytes that arrived, or kNoLength when reading
    // failed or no regular file is open.
    int32_t Read(void *buffer, int32_t size);

    // Closes the file now; reading afterwards fails.
    void Close();

private:
    int descriptor_;
    int32_t length_;
};

// Writes length bytes of buffer as the whole content of the file name. A
// regular file, new or not, is written to a temporary file beside it that
// takes its place only once complete: a write that fails leaves no new file
// and an existing one as it was. A replaced file keeps its permissions (and,
// where the caller may give it, its owner); a symbolic link is followed and the
// file it names replaced. A folder that the caller may not write to is the one
// case where an existing file that it may write is written in place. A FIFO or a
// device is written through; one that no one has open for reading is refused,
// not waited for. True when every byte was written and the file closed cleanly.
bool WriteWholeFile(const char *name, const void *buffer, uint32_t length);

}  // namespace nuv

#endif
