/*
 * Sends each error box through one process-wide handler pointer, which starts null and may be
 * swapped from another thread while boxes are shown.
 */
#include "reporting/message_box.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdio>
#endif

namespace nuv {

namespace {

void ShowPlatformMessageBox(const char *text, const char *caption, uint32_t type) {
#if defined(_WIN32)
    MessageBoxA(nullptr, text, caption, type);
#else
    (void)type;
    std::fprintf(stderr, "%s: %s\n", caption, text);
#endif
}

std::atomic<MessageBoxHandler> g_messageBoxHandler{nullptr};

}  // namespace

void ShowMessageBox(const char *text, const char *caption, uint32_t type) {
    // Loaded once, so the pointer tested is the one called, even if another thread resets it to
    // null in between.
    MessageBoxHandler handler = g_messageBoxHandler.load();
    (handler != nullptr ? handler : ShowPlatformMessageBox)(text, caption, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return g_messageBoxHandler.exchange(handler); }

}  // namespace nuv
