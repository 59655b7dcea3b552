// The library-wide failure text (LastErrorText) and the one way a converter
// fails: Fail stores the failure's message and returns its status. The
// messages of both converters stand in one table, in error_text.cpp.
#ifndef NUVUTILS_REPORTING_ERROR_TEXT_H
#define NUVUTILS_REPORTING_ERROR_TEXT_H

#include <cstddef>

#include "nuvUtils.h"

namespace nuv {

constexpr std::size_t kLastErrorTextSize = 1000;

// The outcome of an internal step: kNone, or the failure that ends the call.
enum class Failure {
    kNone,
    // OSD conversion
    kOsdBadTransparency,
    kOsdTooManyColors,
    kOsdBadFormat,
    kOsdBadWidth,
    kOsdBadHeight,
    kOsdBufferTooSmall,
    // Still conversion: arguments
    kInvalidImagePointer,
    kInvalidImageLength,
    kInvalidOutputPointer,
    kInvalidTgaFileName,
    kInvalidYbrFileName,
    kWrongVideoFormat,
    // Still conversion: files and memory of the file entry point
    kCantReadFile,
    kMemoryError,
    kCantSaveFile,
    // Still conversion: the image and the conversion
    kBadImageHeader,
    kUnsupportedPixelSize,
    kNoBandBuffers,
    kFilterRefused,
    kNoScalingTables,
    kImageEndsEarly,
    kNoFrame,
};

// Stores the failure's message in LastErrorText (a failure without one leaves
// the text as it was) and returns its status; kNone stores nothing and
// returns 0.
UtilStatus Fail(Failure failure);

// Replaces LastErrorText with message.
void SetLastErrorText(const char *message);

// A copy of LastErrorText (at most size - 1 characters, always terminated);
// for tests and diagnostics.
void CopyLastErrorText(char *destination, std::size_t size);

}  // namespace nuv

#endif
