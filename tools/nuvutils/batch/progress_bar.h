// A one-line progress bar on standard error, drawn only when standard error
// is a terminal and the tool is not quiet.
#ifndef NUVUTILS_TOOL_PROGRESS_BAR_H
#define NUVUTILS_TOOL_PROGRESS_BAR_H

#include <mutex>
#include <string>

namespace tool {

class ProgressBar {
public:
    ProgressBar(std::string label, bool quiet);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    bool enabled() const { return enabled_; }

    // done of total, drawn as a bar with "done/total" behind it.
    void ShowCount(int done, int total);
    // A percentage, 0 to 100.
    void ShowPercent(int percent);
    // Clears the line, so that the messages that follow start on their own.
    void Finish();

private:
    void Draw(double fraction, const std::string &tail);

    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    std::mutex lock_;
};

}  // namespace tool

#endif
