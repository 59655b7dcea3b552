/*
 * Redraws a single status line in place on standard error. ShowCount and ShowPercent each turn
 * progress into a fraction and a short tail for Draw. Draw and Finish share one mutex and the
 * drawn_ flag, so calls from several threads cannot interleave their output.
 */
#include "batch/progress_bar.h"

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace tool {

namespace {
constexpr int kBarWidth = 30;
}

ProgressBar::ProgressBar(std::string label, bool quiet)
    : label_(std::move(label)), enabled_(!quiet && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::ShowCount(int done, int total) {
    if (enabled_ && total > 0) {
        Draw(static_cast<double>(done) / total, std::to_string(done) + "/" + std::to_string(total));
    }
}

void ProgressBar::ShowPercent(int percent) {
    if (enabled_) {
        int clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
        Draw(clamped / 100.0, std::to_string(clamped) + "%");
    }
}

void ProgressBar::Finish() {
    std::lock_guard<std::mutex> guard(lock_);
    // A second call, such as the destructor's after an explicit Finish, writes nothing and cannot
    // wipe a message printed since.
    if (drawn_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        drawn_ = false;
    }
}

void ProgressBar::Draw(double fraction, const std::string &tail) {
    std::lock_guard<std::mutex> guard(lock_);
    // Rounds down: 7 of 20 gives 10.5, so 10 marks and 20 blanks. fraction must lie within 0 to 1,
    // because both counts are cast to size_t.
    int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), ' ');
    std::fprintf(stderr, "\r%s [%s] %s", label_.c_str(), bar.c_str(), tail.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace tool
