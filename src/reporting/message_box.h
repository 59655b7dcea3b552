// The platform's modal error box (MessageBoxA on Windows). Elsewhere the same
// caption and text go to standard error. Tests install a handler of their own
// so that nothing blocks.
#ifndef NUVUTILS_REPORTING_MESSAGE_BOX_H
#define NUVUTILS_REPORTING_MESSAGE_BOX_H

#include <cstdint>

namespace nuv {

constexpr uint32_t kMessageBoxIconError = 0x10;  // the error icon with a single OK button

// Shows text with caption as a modal box without an owner window, on the
// calling thread. The box's result is of no interest to the library.
void ShowMessageBox(const char *text, const char *caption, uint32_t type);

using MessageBoxHandler = void (*)(const char *text, const char *caption, uint32_t type);

// Replaces the platform box; null restores it. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace nuv

#endif
