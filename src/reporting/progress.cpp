#include "reporting/progress.h"

#include <atomic>

#include "nuvUtils.h"

namespace nuv {

namespace {
// Read once per report, hundreds of times per conversion and from every
// converting thread: an atomic pointer needs no lock for that.
std::atomic<ProgressCallback> g_progressCallback{nullptr};
}  // namespace

void ReportProgress(int percent) {
    ProgressCallback callback = g_progressCallback.load(std::memory_order_acquire);
    if (callback != nullptr) {
        callback(percent);
    }
}

}  // namespace nuv

extern "C" NUVUTILS_API void NUVUTILS_CALL SetProgressCallback(ProgressCallback callback) {
    nuv::g_progressCallback.store(callback, std::memory_order_release);
}
