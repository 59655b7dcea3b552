/*
 * Keeps one library-wide progress callback and passes percentages to it; with none set, a report
 * does nothing.
 */
#include "frame/progress.h"

#include "frame/library_lock.h"
#include "nuvUtils.h"

namespace nuv {

namespace {
ProgressCallback g_progressCallback = nullptr;
}

void ReportProgress(int percent) {
    ProgressCallback callback;
    {
        // The lock covers only the copy, so the callback runs after this guard is released.
        LibraryStateGuard guard;
        callback = g_progressCallback;
    }
    if (callback != nullptr) {
        callback(percent);
    }
}

}  // namespace nuv

extern "C" NUVUTILS_API void NUVUTILS_CALL SetProgressCallback(ProgressCallback callback) {
    nuv::LibraryStateGuard guard;
    nuv::g_progressCallback = callback;
}
