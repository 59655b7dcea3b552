// Whole-file reading and writing for hosts. Failures are reported by the
// result only; the error text is left alone.
#include <cstdint>
#include <cstring>

#include "files/file_access.h"
#include "memory/heap_block.h"
#include "nuvUtils.h"

extern "C" NUVUTILS_API int32_t NUVUTILS_CALL nuvUtilsFileLen(const char *fileName) {
    return nuv::FileReader(fileName).length();
}

namespace {

// Where the file is read and checked before the host's buffer gets it: a
// block of the library's heap, for a file that fits the host's buffer. A file
// read more than once, having changed, leaves nothing of a read that was not
// taken in the host's buffer.
struct Scratch {
    int32_t fits;
    nuv::HeapBlock block;
};

void *IntoScratch(void *context, int32_t length) {
    Scratch *scratch = static_cast<Scratch *>(context);
    return length > scratch->fits ? nullptr : scratch->block.Reset(length);
}

}  // namespace

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsFileToBuff(const char *fileName, void *buffer,
                                                                    int32_t bufferSize) {
    if (buffer == nullptr) {
        return NUVUTILS_FAILED;
    }
    Scratch scratch{bufferSize, {}};
    int32_t length = 0;
    if (nuv::ReadWholeFile(fileName, IntoScratch, &scratch, &length) != nuv::WholeFileRead::kRead) {
        return NUVUTILS_FAILED;
    }
    std::memcpy(buffer, scratch.block.get(), static_cast<std::size_t>(length));
    return NUVUTILS_OK;
}

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBuffToFile(const char *fileName, const void *buffer,
                                                                    uint32_t length) {
    return nuv::WriteWholeFile(fileName, buffer, length) ? NUVUTILS_OK : NUVUTILS_FAILED;
}
