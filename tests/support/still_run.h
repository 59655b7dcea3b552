// Running the still conversion from tests: the result, the output buffer, the
// last-error text and the progress reports of one call.
#ifndef NUVUTILS_TESTS_STILL_RUN_H
#define NUVUTILS_TESTS_STILL_RUN_H

#include <string>
#include <vector>

#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "support/last_error.h"

namespace still_test {

constexpr uint8_t kUntouched = 0xCD;

inline std::vector<int> &ProgressSeen() {
    static std::vector<int> seen;
    return seen;
}

inline void NUVUTILS_CALL RecordProgress(int32_t percent) { ProgressSeen().push_back(percent); }

// Records the progress reports while it lives.
class ProgressRecorder {
public:
    ProgressRecorder() {
        ProgressSeen().clear();
        SetProgressCallback(RecordProgress);
    }
    ~ProgressRecorder() { SetProgressCallback(nullptr); }
    ProgressRecorder(const ProgressRecorder &) = delete;
    ProgressRecorder &operator=(const ProgressRecorder &) = delete;
    const std::vector<int> &seen() const { return ProgressSeen(); }
};

struct StillRun {
    UtilStatus status;
    std::vector<uint8_t> frame;
};

// Converts image into a buffer of 720 x frameHeight x 1.5 bytes filled with
// kUntouched beforehand.
inline StillRun RunStill(std::vector<uint8_t> image, int frameHeight, int antiFlicker = 0) {
    StillRun run{0, std::vector<uint8_t>(static_cast<size_t>(1080) * frameHeight, kUntouched)};
    run.status = nuvUtilsTga2YbrBuff(image.data(), static_cast<int32_t>(image.size()), run.frame.data(),
                                     static_cast<int32_t>(run.frame.size()), antiFlicker);
    return run;
}

inline bool Untouched(const std::vector<uint8_t> &frame) {
    for (uint8_t byte : frame) {
        if (byte != kUntouched) {
            return false;
        }
    }
    return true;
}

}  // namespace still_test

#endif
