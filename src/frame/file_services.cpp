// Whole-file reading and writing for hosts and for the still-picture file entry
// point. Failures are reported by the result only; the error text is left alone.
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

#include "nuvUtils.h"

namespace {

#if defined(_WIN32)
using FileOffset = long long;
using FileStatus = struct _stat64;
int SeekFile(std::FILE *file, FileOffset offset, int origin) { return _fseeki64(file, offset, origin); }
FileOffset TellFile(std::FILE *file) { return _ftelli64(file); }
int StatusOfFile(std::FILE *file, FileStatus *status) { return _fstat64(_fileno(file), status); }
#else
using FileOffset = off_t;
using FileStatus = struct stat;
int SeekFile(std::FILE *file, FileOffset offset, int origin) { return fseeko(file, offset, origin); }
FileOffset TellFile(std::FILE *file) { return ftello(file); }
int StatusOfFile(std::FILE *file, FileStatus *status) { return fstat(fileno(file), status); }
#endif

// Closes the file on every path out of the function that opened it.
class OpenFile {
public:
    OpenFile(const char *name, const char *mode) : file_(name != nullptr ? std::fopen(name, mode) : nullptr) {}
    ~OpenFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    std::FILE *get() const { return file_; }

    // Closes now and tells whether everything buffered reached the file.
    bool Close() {
        std::FILE *file = file_;
        file_ = nullptr;
        return file != nullptr && std::fclose(file) == 0;
    }

private:
    std::FILE *file_;
};

// The length of an open regular file by seeking to its end, or -1 for anything
// else and for a length that does not fit the 32-bit result.
int32_t MeasureFile(std::FILE *file) {
    FileStatus status;
    if (StatusOfFile(file, &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG) {
        return -1;
    }
    if (SeekFile(file, 0, SEEK_END) != 0) {
        return -1;
    }
    FileOffset end = TellFile(file);
    if (end < 0 || end > INT32_MAX) {
        return -1;
    }
    return static_cast<int32_t>(end);
}

}  // namespace

extern "C" NUVUTILS_API int32_t NUVUTILS_CALL nuvUtilsFileLen(const char *fileName) {
    OpenFile file(fileName, "rb");
    if (file.get() == nullptr) {
        return -1;
    }
    return MeasureFile(file.get());
}

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsFileToBuff(const char *fileName, void *buffer,
                                                                   int32_t bufferSize) {
    if (buffer == nullptr) {
        return -1;
    }
    OpenFile file(fileName, "rb");
    if (file.get() == nullptr) {
        return -1;
    }
    int32_t length = MeasureFile(file.get());
    if (length < 0 || SeekFile(file.get(), 0, SEEK_SET) != 0) {
        return -1;
    }
    if (length > bufferSize) {
        return -1;
    }
    std::size_t read = std::fread(buffer, 1, static_cast<std::size_t>(length), file.get());
    return read == static_cast<std::size_t>(length) ? 0 : -1;
}

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBuffToFile(const char *fileName, const void *buffer,
                                                                   uint32_t length) {
    if (buffer == nullptr && length != 0) {
        return -1;
    }
    OpenFile file(fileName, "wb+");
    if (file.get() == nullptr) {
        return -1;
    }
    std::size_t written = length == 0 ? 0 : std::fwrite(buffer, 1, length, file.get());
    // A failed close can lose buffered bytes, which is a failed write too.
    bool closed = file.Close();
    return written == length && closed ? 0 : -1;
}
