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

// What tells one state of an open file from another: which file it is, its
// size, and when its content and its inode last changed (in nanoseconds
// where the system keeps them).
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t changed = 0;
    int64_t modified = 0;
};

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

    // Whether the file is as it was when opened, the length bytes at read
    // (what Read gave from its start) included: its identity, size and
    // modification time are the same, and its bytes read again are those at
    // read when its inode changed meanwhile in what is only about it (another
    // file renamed over its name, a chmod) or when its times are so recent
    // that the system's clock could not yet tell a further change.
    bool UnchangedSinceOpened(const void *read, int32_t length);

    // Closes the file now; reading afterwards fails.
    void Close();

private:
    int descriptor_;
    int32_t length_;
    FileStamp opened_;
};

// Where the whole file of length bytes goes: storage for it, or null to
// refuse it.
using WholeFilePlace = void *(*)(void *context, int32_t length);

enum class WholeFileRead {
    kRead,        // the file's bytes, as one state of the file held them
    kUnreadable,  // no regular file to read, a failed read, or a file that kept changing
    kRefused,     // place gave no storage for the file's length
};

// Reads the regular file name whole into the storage place gives for its
// length (*length set to it). A file that changes while it is read (another
// program rewriting it in place) is read again, a few times at most; one that
// keeps changing is unreadable, so no caller takes bytes that the file never
// held together. A file replaced by another under its name is read as the
// one that was opened.
WholeFileRead ReadWholeFile(const char *name, WholeFilePlace place, void *context, int32_t *length);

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
