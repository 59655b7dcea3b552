/*
 * Gathers characters into a line and adds it to the result at each line end.
 */
#include "text/text_lines.h"

namespace tool {

std::string JoinLines(const char *text, const char *separator, bool skipRepeats) {
    std::string joined;
    std::string line;
    for (const char *c = text;; ++c) {
        // The closing null ends a line too, so a last line without a newline is kept.
        if (*c == '\n' || *c == '\0') {
            if (!line.empty() && !(skipRepeats && joined.find(line) != std::string::npos)) {
                joined += (joined.empty() ? "" : separator) + line;
            }
            line.clear();
            if (*c == '\0') {
                break;
            }
        } else {
            line += *c;
        }
    }
    return joined;
}

}  // namespace tool
