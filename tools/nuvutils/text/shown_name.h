// Text from outside the tool as it goes into a message: a file name with its
// control characters escaped, so that a name holding terminal escape
// sequences cannot recolour or rewrite the terminal it is shown on; and the
// decoder's own words, which people see only when they ask for them.
#ifndef NUVUTILS_TOOL_SHOWN_NAME_H
#define NUVUTILS_TOOL_SHOWN_NAME_H

#include <string>

namespace tool {

// The name with every control character (C0, DEL, C1) and every byte that
// is not part of valid UTF-8 written as \xHH, and a backslash as \\.
std::string ShownName(const std::string &name);

// plain, followed by " (decoder: RAW)" when verbose (--verbose) and raw says
// anything; the raw text has its control characters escaped like a name.
std::string WithDecoderText(const std::string &plain, const std::string &raw, bool verbose);

}  // namespace tool

#endif
