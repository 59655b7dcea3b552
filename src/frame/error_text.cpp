#include "frame/error_text.h"

#include <cstring>

#include "frame/library_lock.h"
#include "frame/text_format.h"

namespace nuv {

namespace {

// Both arrays are one per loaded library and start empty (zeroed storage).
char LastErrorText[kLastErrorTextSize];
char ErrorComposeText[kErrorComposeTextSize];

struct CodeMessage {
    UtilStatus code;
    const char *message;
};

// The texts are part of the interface: hosts compare them, so they stay byte
// for byte as they have always been, spelling included.
constexpr CodeMessage kOsdMessages[] = {
    {-10, "Invalid value in tranparency struct"},
    {-11, "Maximum colors  - 16(4bpp)"},
    {-12, "Invalid Bitmap Format"},
    {-13, "Width must be a multiple of 16"},
    {-14, "Height must be a multiple of 2"},
    {-15, "Osd buffer is too small to contain the converted osd image"},
};

constexpr CodeMessage kConvertMessages[] = {
    {-4, "Error writing Cb file!"},
    {-3, "Error writing Y file!"},
    {-2, "Still image error"},
    {-1, "Unable to allocate buffer"},
};

template <std::size_t N>
const char *FindMessage(const CodeMessage (&table)[N], UtilStatus code) {
    for (const CodeMessage &entry : table) {
        if (entry.code == code) {
            return entry.message;
        }
    }
    return nullptr;
}

// Bounded copy that always terminates; every stored text is far shorter.
void CopyText(char *destination, std::size_t size, const char *text) {
    std::size_t length = std::strlen(text);
    if (length >= size) {
        length = size - 1;
    }
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

void AppendText(char *destination, std::size_t size, const char *text) {
    std::size_t used = std::strlen(destination);
    CopyText(destination + used, size - used, text);
}

}  // namespace

const char *OsdErrorMessage(UtilStatus code) { return FindMessage(kOsdMessages, code); }

const char *ConvertErrorMessage(UtilStatus code) { return FindMessage(kConvertMessages, code); }

void SetLastErrorText(const char *message) {
    LibraryStateGuard guard;
    CopyText(LastErrorText, sizeof LastErrorText, message);
}

void SetOsdError(UtilStatus code) {
    const char *message = OsdErrorMessage(code);
    if (message != nullptr) {
        SetLastErrorText(message);
    }
}

void ComposeErrorText(const char *text) {
    LibraryStateGuard guard;
    FormatText(ErrorComposeText, sizeof ErrorComposeText, text);
}

void AppendConvertError(UtilStatus code) {
    const char *message = ConvertErrorMessage(code);
    if (message == nullptr) {
        return;
    }
    LibraryStateGuard guard;
    AppendText(ErrorComposeText, sizeof ErrorComposeText, message);
}

void StoreComposedErrorText() {
    LibraryStateGuard guard;
    CopyText(LastErrorText, sizeof LastErrorText, ErrorComposeText);
}

void ComposeAndStoreErrorText(const char *text) {
    LibraryStateGuard guard;
    FormatText(ErrorComposeText, sizeof ErrorComposeText, text);
    CopyText(LastErrorText, sizeof LastErrorText, ErrorComposeText);
}

void StoreConvertFailure(UtilStatus code) {
    LibraryStateGuard guard;
    FormatText(ErrorComposeText, sizeof ErrorComposeText, "ConvertTGA() failed\n");
    const char *message = ConvertErrorMessage(code);
    if (message != nullptr) {
        AppendText(ErrorComposeText, sizeof ErrorComposeText, message);
    }
    CopyText(LastErrorText, sizeof LastErrorText, ErrorComposeText);
}

void CopyLastErrorText(char *destination, std::size_t size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    LibraryStateGuard guard;
    CopyText(destination, size, LastErrorText);
}

void CopyErrorComposeText(char *destination, std::size_t size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    LibraryStateGuard guard;
    CopyText(destination, size, ErrorComposeText);
}

}  // namespace nuv

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsPrintErr(char *destination, int32_t length) {
    if (destination == nullptr || length <= 0) {
        return 0;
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
    return 0;
}
