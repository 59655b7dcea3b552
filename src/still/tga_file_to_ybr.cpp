// The still-picture entry point from file to file, on top of the memory one.
#include <cstdint>

#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "files/file_access.h"
#include "nuvUtils.h"

namespace {

// A block of the library's heap, released on every return.
class HeapBlock {
public:
    explicit HeapBlock(int32_t size)
        : block_(static_cast<unsigned char *>(nuv::AllocateBytes(static_cast<std::size_t>(size)))) {}
    ~HeapBlock() { nuv::ReleaseBytes(block_); }
    HeapBlock(const HeapBlock &) = delete;
    HeapBlock &operator=(const HeapBlock &) = delete;

    unsigned char *get() const { return block_; }

private:
    unsigned char *block_;
};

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
    // One open measures and reads the file, and exactly the bytes that arrived
    // are converted: a file that shrinks meanwhile gives a shorter image, which
    // fails as any short image does, never a buffer partly left unread.
    nuv::FileReader file(tgaFileName);
    const int32_t fileLength = file.length();
    if (fileLength < 0) {
        return nuv::Fail(nuv::Failure::kCantReadFile);
    }
    // An empty file gives an empty image (a block of its own), which the
    // header step refuses.
    HeapBlock image(fileLength);
    if (image.get() == nullptr) {
        return nuv::Fail(nuv::Failure::kMemoryError);
    }
    const int32_t imageLength = file.Read(image.get(), fileLength);
    file.Close();
    if (imageLength < 0) {
        return nuv::Fail(nuv::Failure::kCantReadFile);
    }
    HeapBlock output(outputSize);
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
