// Multi-line texts from the library and the decoder, made one line long for
// the tool's messages.
#ifndef NUVUTILS_TOOL_TEXT_LINES_H
#define NUVUTILS_TOOL_TEXT_LINES_H

#include <string>

namespace tool {

// The non-empty lines of text joined by separator; with skipRepeats, a line
// already in the result is left out (the decoder repeats its reasons).
std::string JoinLines(const char *text, const char *separator, bool skipRepeats);

}  // namespace tool

#endif
