// Whole-file reading and writing for every subcommand. "-" stands for standard
// input when read and for standard output when written, so that the tool works
// in a pipe. A file is never left half written: its new content goes into a
// temporary file in the same folder, which then takes the file's place, so a
// failed or interrupted write leaves an existing file as it was. Failures name
// the file and the system's reason.
#ifndef NUVUTILS_TOOL_FILE_IO_H
#define NUVUTILS_TOOL_FILE_IO_H

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// The most files that may be written at once: a batch's --jobs allows no
// more, so an interrupted run can remove every temporary file.
constexpr unsigned kMostWritesAtOnce = 1024;

// The most bytes an input may have: the conversions take lengths of 32
// signed bits.
constexpr int64_t kMaxFileBytes = INT32_MAX;

// Why an input is not read: it holds more than kMaxFileBytes, or it is a
// stream longer than limit bytes (--max-stream).
std::string TooLargeReason();
std::string StreamTooLongReason(int64_t limit);

// The name for standard input or output on the command line.
constexpr const char *kStandardStream = "-";

bool IsStandardStream(const std::string &path);

// The system's words for an errno value, and what a person can do about it.
std::string ReasonForError(int error);

// The name of an input for messages: the path with its control characters
// escaped, or "standard input".
std::string InputName(const std::string &path);

// The whole file (or standard input) into *bytes; false with *error set, as
// "cannot read NAME: REASON", when it cannot be read. A stream (a pipe, a
// device, standard input) is refused once it holds more than streamLimit bytes.
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error,
                   int64_t streamLimit = INT64_MAX);

// The start of a small system file (/proc/PID/stat, /proc/self/status), up
// to 4 KiB, read through a close-on-exec descriptor that no worker started
// meanwhile can inherit; empty when it cannot be read.
std::string ReadSystemText(const std::string &path);

// Runs cleanup, which must be async-signal-safe, when SIGINT, SIGTERM,
// SIGHUP or SIGPIPE stops the tool, before the temporary files of writes are removed;
// the last one registered runs first.
void CleanUpWhenInterrupted(void (*cleanup)());

// 0 when every byte went out to the descriptor, else the system's error.
int WriteAll(int fd, const std::vector<uint8_t> &bytes);

// The exit status once the messages and descriptions printed on standard
// output are out: a write that failed there (a full disk, /dev/full, a closed
// pipe) is told on standard error and fails the run.
int FinishStandardOutput(int status);

// bytes as the whole content of path (or standard output); false with *error
// set, as "cannot write NAME: REASON", on failure. A new file gets the
// permissions that the umask allows, a replaced one keeps its own (and its
// owner, where the tool may give it); a symbolic link stays and the file it
// names gets the bytes; a device or pipe (/dev/null, a named pipe) is written
// in place, a named pipe once its reader is there.
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error);

// bytes as a file that the run itself makes at path (the outputs of -O and
// --beside-input, named by the tool): a symbolic link, named pipe, device or
// socket found at path is refused with a message naming it, never followed,
// opened or replaced; an existing regular file is replaced as above.
bool WriteBatchOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error);

}  // namespace tool

#endif
