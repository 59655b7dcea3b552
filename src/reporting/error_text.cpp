#include "reporting/error_text.h"

#include <cstring>

#include "reporting/library_lock.h"

namespace nuv {

namespace {

// One per loaded library; starts empty (zeroed storage).
char LastErrorText[kLastErrorTextSize];

// The texts are part of the interface: hosts compare them, so they stay byte
// for byte as they have always been, spelling and line feeds included.

// OSD conversion: one message per code, the codes from -10 down, in the
// order of their Failure values.
struct OsdText {
    UtilStatus status;
    const char *message;
};
constexpr OsdText kOsdTexts[] = {
    {NUVUTILS_OSD_BAD_TRANSPARENCY, "Invalid value in tranparency struct"},
    {NUVUTILS_OSD_TOO_MANY_COLORS, "Maximum colors  - 16(4bpp)"},
    {NUVUTILS_OSD_BAD_FORMAT, "Invalid Bitmap Format"},
    {NUVUTILS_OSD_BAD_WIDTH, "Width must be a multiple of 16"},
    {NUVUTILS_OSD_BAD_HEIGHT, "Height must be a multiple of 2"},
    {NUVUTILS_OSD_BUFFER_TOO_SMALL, "Osd buffer is too small to contain the converted osd image"},
};
constexpr int kFirstOsd = static_cast<int>(Failure::kOsdBadTransparency);

// Still conversion: several failures share a status.
struct StillText {
    Failure failure;
    UtilStatus status;
    const char *message;  // null: the failure names itself otherwise
};
constexpr StillText kStillTexts[] = {
    {Failure::kInvalidImagePointer, NUVUTILS_BAD_ARGUMENT, "Invalid image pointer"},
    {Failure::kInvalidImageLength, NUVUTILS_BAD_ARGUMENT, "Invalid image length"},
    {Failure::kInvalidOutputPointer, NUVUTILS_BAD_ARGUMENT, "Invalid output pointer"},
    {Failure::kInvalidTgaFileName, NUVUTILS_BAD_ARGUMENT, "Invalid TGA File Name"},
    {Failure::kInvalidYbrFileName, NUVUTILS_BAD_ARGUMENT, "Invalid YBR File Name"},
    {Failure::kWrongVideoFormat, NUVUTILS_BAD_ARGUMENT, "Wrong Video format"},
    {Failure::kCantReadFile, NUVUTILS_FAILED, "Can't Read file\n"},
    {Failure::kMemoryError, NUVUTILS_FAILED, "Memory error\n"},
    {Failure::kCantSaveFile, NUVUTILS_FAILED, "Can't save file\n"},
    {Failure::kBadImageHeader, NUVUTILS_FAILED, "Error reading image file header"},
    {Failure::kUnsupportedPixelSize, NUVUTILS_UNSUPPORTED_PIXEL_SIZE, "Error: BytesPerPixel < 2 or > 4 not supported"},
    {Failure::kNoBandBuffers, NUVUTILS_FAILED, "Error allocating buffer"},
    // The filter's refusal shows an error box instead.
    {Failure::kFilterRefused, NUVUTILS_FAILED, nullptr},
    {Failure::kNoScalingTables, NUVUTILS_FAILED, "ConvertTGA() failed\nUnable to allocate buffer"},
    {Failure::kImageEndsEarly, NUVUTILS_FAILED, "ConvertTGA() failed\nStill image error"},
    {Failure::kNoFrame, NUVUTILS_FAILED, "ConvertTGA() failed\nError writing Y file!"},
};
constexpr int kFirstStill = static_cast<int>(Failure::kInvalidImagePointer);

constexpr bool TablesFollowTheEnum() {
    int osd = 0;
    for (const OsdText &entry : kOsdTexts) {
        if (entry.status != NUVUTILS_OSD_BAD_TRANSPARENCY - osd++) {
            return false;
        }
    }
    int still = kFirstStill;
    for (const StillText &entry : kStillTexts) {
        if (static_cast<int>(entry.failure) != still++) {
            return false;
        }
    }
    return kFirstOsd + osd == kFirstStill && still == static_cast<int>(Failure::kNoFrame) + 1;
}
static_assert(TablesFollowTheEnum(), "one entry per Failure, in the enum's order");

// Bounded copy that always terminates; every stored text is far shorter.
void CopyText(char *destination, std::size_t size, const char *text) {
    std::size_t length = std::strlen(text);
    if (length >= size) {
        length = size - 1;
    }
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

}  // namespace

UtilStatus Fail(Failure failure) {
    const int index = static_cast<int>(failure);
    if (failure == Failure::kNone) {
        return NUVUTILS_OK;
    }
    if (index < kFirstStill) {
        const OsdText &entry = kOsdTexts[index - kFirstOsd];
        SetLastErrorText(entry.message);
        return entry.status;
    }
    const StillText &entry = kStillTexts[index - kFirstStill];
    if (entry.message != nullptr) {
        SetLastErrorText(entry.message);
    }
    return entry.status;
}

void SetLastErrorText(const char *message) {
    LibraryStateGuard guard;
    CopyText(LastErrorText, sizeof LastErrorText, message);
}

void CopyLastErrorText(char *destination, std::size_t size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    LibraryStateGuard guard;
    CopyText(destination, size, LastErrorText);
}

}  // namespace nuv

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsPrintErr(char *destination, int32_t length) {
    if (destination == nullptr || length <= 0) {
        return NUVUTILS_OK;
    }
    // The lock is held only to copy the text; the padding of a large
    // destination must not hold up every other thread.
    char text[nuv::kLastErrorTextSize];
    {
        nuv::LibraryStateGuard guard;
        std::memcpy(text, nuv::LastErrorText, sizeof text);
    }
    // Bounded string copy: pad a shorter text with NULs, cut a longer one
    // without a terminator.
    std::strncpy(destination, text, static_cast<std::size_t>(length));
    return NUVUTILS_OK;
}
