// Whole-file reading and writing for hosts. Failures are reported by the
// result only; the error text is left alone.
#include <cstdint>

#include "files/file_access.h"
#include "nuvUtils.h"

extern "C" NUVUTILS_API int32_t NUVUTILS_CALL nuvUtilsFileLen(const char *fileName) {
    return nuv::FileReader(fileName).length();
}

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsFileToBuff(const char *fileName, void *buffer,
                                                                   int32_t bufferSize) {
    if (buffer == nullptr) {
        return NUVUTILS_FAILED;
    }
    nuv::FileReader file(fileName);
    const int32_t length = file.length();
    if (length < 0 || length > bufferSize) {
        return NUVUTILS_FAILED;
    }
    return file.Read(buffer, length) == length ? NUVUTILS_OK : NUVUTILS_FAILED;
}

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBuffToFile(const char *fileName, const void *buffer,
                                                                   uint32_t length) {
    return nuv::WriteWholeFile(fileName, buffer, length) ? NUVUTILS_OK : NUVUTILS_FAILED;
}
