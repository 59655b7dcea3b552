// The library-wide failure text (LastErrorText), the still path's compose line
// (ErrorComposeText) and the message tables of both converters.
#ifndef NUVUTILS_FRAME_ERROR_TEXT_H
#define NUVUTILS_FRAME_ERROR_TEXT_H

#include <cstddef>

#include "nuvUtils.h"

namespace nuv {

constexpr std::size_t kLastErrorTextSize = 1000;
constexpr std::size_t kErrorComposeTextSize = 500;

// Replaces LastErrorText with message.
void SetLastErrorText(const char *message);

// Stores the message of one of the six OSD codes (-10 to -15); any other code,
// notably -1, leaves LastErrorText unchanged.
void SetOsdError(UtilStatus code);

// The message of an OSD code, or null for a code that has none.
const char *OsdErrorMessage(UtilStatus code);

// The text that AppendConvertError appends for a ConvertTGA result (-1 to -4),
// or null for any other value.
const char *ConvertErrorMessage(UtilStatus code);

// Overwrites ErrorComposeText with text, formatted as the platform's text
// formatter would format it with no arguments.
void ComposeErrorText(const char *text);

// Appends the message for a ConvertTGA result to ErrorComposeText.
void AppendConvertError(UtilStatus code);

// Copies ErrorComposeText into LastErrorText.
void StoreComposedErrorText();

// ComposeErrorText and StoreComposedErrorText as one step, so that no other
// thread's message can come in between.
void ComposeAndStoreErrorText(const char *text);

// "ConvertTGA() failed\n" followed by the text for code, composed and stored as
// one step.
void StoreConvertFailure(UtilStatus code);

// A copy of LastErrorText (at most size - 1 characters, always terminated);
// for tests and diagnostics.
void CopyLastErrorText(char *destination, std::size_t size);

// A copy of ErrorComposeText, likewise.
void CopyErrorComposeText(char *destination, std::size_t size);

}  // namespace nuv

#endif
