// The still-picture entry point from file to file, on top of the memory one.
#include <cstdint>

#include "memory/heap_block.h"
#include "reporting/error_text.h"
#include "files/file_access.h"
#include "nuvUtils.h"

namespace {

// The file's image, in a block of its length (an empty file gives an empty
// image, a block of its own, which the header step refuses).
void *IntoImageBlock(void *context, int32_t length) { return static_cast<nuv::HeapBlock *>(context)->Reset(length); }

}  // namespace

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsTga2Ybr(const char *tgaFileName, const char *ybrFileName,
                                                                 int32_t videoFormat, int32_t) {
    if (tgaFileName == nullptr || tgaFileName[0] == '\0') {
        return nuv::Fail(nuv::Failure::kInvalidTgaFileName);
    }
    if (ybrFileName == nullptr || ybrFileName[0] == '\0') {
        return nuv::Fail(nuv::Failure::kInvalidYbrFileName);
    }
    int32_t outputSize;
    if (videoFormat == NUVUTILS_VIDEO_PAL) {
        outputSize = NUVUTILS_STILL_PAL_SIZE;
    } else if (videoFormat == NUVUTILS_VIDEO_NTSC) {
        outputSize = NUVUTILS_STILL_NTSC_SIZE;
    } else {
        return nuv::Fail(nuv::Failure::kWrongVideoFormat);
    }
    // One open measures and reads the file, and only bytes that one state of
    // the file held together are converted: a file that changes while it is
    // read is read again, and one that keeps changing cannot be read.
    nuv::HeapBlock image;
    int32_t imageLength = 0;
    switch (nuv::ReadWholeFile(tgaFileName, IntoImageBlock, &image, &imageLength)) {
    case nuv::WholeFileRead::kRead:
        break;
    case nuv::WholeFileRead::kUnreadable:
        return nuv::Fail(nuv::Failure::kCantReadFile);
    case nuv::WholeFileRead::kRefused:
        return nuv::Fail(nuv::Failure::kMemoryError);
    }
    nuv::HeapBlock output(outputSize);
    if (output.get() == nullptr) {
        return nuv::Fail(nuv::Failure::kMemoryError);
    }
    UtilStatus status = nuvUtilsTga2YbrBuff(image.get(), imageLength, output.get(), outputSize, 0);
    if (status != NUVUTILS_OK) {
        return status;
    }
    if (nuvUtilsBuffToFile(ybrFileName, output.get(), static_cast<uint32_t>(outputSize)) != NUVUTILS_OK) {
        return nuv::Fail(nuv::Failure::kCantSaveFile);
    }
    return NUVUTILS_OK;
}
