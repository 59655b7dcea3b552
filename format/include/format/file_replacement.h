// A whole file written so that it is never left half written: the one writer
// of the library's file services and of the tool's outputs. A regular file,
// new or not, is written to a temporary file beside it that takes its place
// by rename only once its bytes are on the disk; a write that fails leaves no
// new file and an existing one as it was. A replaced file keeps its
// permissions and, where the caller may give it, its owner. What differs
// between callers is in WriteRules: whether a symbolic link is followed, what
// is done with a FIFO, a device or a folder, and whose permission a
// replacement needs. Failures are told by the system's error number.
#ifndef NUVUTILS_FORMAT_FILE_REPLACEMENT_H
#define NUVUTILS_FORMAT_FILE_REPLACEMENT_H

#include <cstddef>
#include <cstdint>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

namespace nuvformat {

// One read or write moves at most this much, well inside every platform's
// count type.
constexpr int32_t kLargestTransfer = 1 << 30;

// A symbolic link at the name: followed through its whole chain, so that the
// link stays and the file it names (even one not there yet) is replaced; or
// refused as what the name holds.
enum class LinkRule { kFollow, kRefuse };

// A FIFO, a device, a socket or a folder at the name: written through as it
// is, opened without waiting, so that a FIFO no one reads is refused at once;
// written through once the other end of a FIFO is there, as a shell's
// redirection waits; or refused as what the name holds.
enum class SpecialFileRule { kWriteThroughNow, kWriteThroughWaiting, kRefuse };

// Whose permission replacing an existing regular file takes: the file's, as
// an open for writing would (a folder the caller may not write, holding a
// file that it may, has that file written in place); or the folder's, as a
// rename.
enum class ReplacementRule { kAsWritingTheFile, kAsRenamingInTheFolder };

struct WriteRules {
    LinkRule links;
    SpecialFileRule specialFiles;
    ReplacementRule replacement;
};

// What the name held when it was looked at.
enum class FoundFile { kNothing, kRegularFile, kSymbolicLink, kNamedPipe, kDevice, kSocket, kFolder };

// The failure of a name refused by WriteRules, beside the system's numbers
// (which are all positive).
constexpr int kRefusedByRules = -1;

#if !defined(_WIN32)
// Opens name with flags (and mode for a new file) without waiting for the
// other end of a FIFO, then makes its transfers blocking: a FIFO with a reader
// (or a writer) is then moved through however slowly the other end goes, as
// any file is. -1 with errno on failure.
int OpenThenBlock(const char *name, int flags, mode_t mode = 0);
#endif

// A path held without the heap, so that writing a file cannot fail for lack
// of memory: longer than any name the systems open.
struct PathText {
    static constexpr std::size_t kBytes = 4096 + 256;
    char text[kBytes] = {};

    // False when name does not fit.
    bool Set(const char *name);
    // Keeps the first kept bytes and appends tail; false when that does not fit.
    bool Join(std::size_t kept, const char *tail);
};

// One write of a whole file, in steps so that a caller can learn the
// temporary file's name before any byte goes into it (to remove it should
// the process be stopped). Each step gives 0 or why it failed; after a
// failure the steps that follow fail too. Destroyed unfinished, it leaves no
// temporary file and an existing file as it was.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Looks at what name holds, following or refusing links as rules say,
    // and opens a FIFO or device that is written through.
    int Examine(const char *name, const WriteRules &rules);
    // What Examine found at the name.
    FoundFile found() const { return found_; }

    // Makes the temporary file that takes the bytes, or opens the file in
    // place where rules allow it; nothing more for a file written through.
    int Open();
    // The temporary file's name from Open until Finish, else null.
    const char *temporaryName() const;

    // Appends length bytes of buffer.
    int Write(const void *buffer, uint64_t length);

    // Puts the temporary file on the disk and in the target's place, or
    // closes what was written through; a failed close is a failed write.
    int Finish();

private:
    int Fail(int error);
    // Closes what is open and removes the temporary file unless it took its place.
    void Release();
    int CreateTemporary();

    PathText target_;
    PathText temporary_;
    WriteRules rules_{};
    FoundFile found_ = FoundFile::kNothing;
    int descriptor_ = -1;
    bool replacing_ = false;  // descriptor_ is the temporary file
    int failure_ = 0;
#if !defined(_WIN32)
    // An existing regular file's, kept by its replacement.
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
#endif
};

// Writes all length bytes of buffer to descriptor: 0, or why the system took
// fewer.
int WriteAll(int descriptor, const void *buffer, uint64_t length);

// The four steps at once: length bytes of buffer as the whole content of name.
int WriteWholeFile(const char *name, const WriteRules &rules, const void *buffer, uint64_t length);

}  // namespace nuvformat

#endif
