// Exit statuses of the tool, as scripts rely on them.
#ifndef NUVUTILS_TOOL_EXIT_CODES_H
#define NUVUTILS_TOOL_EXIT_CODES_H

namespace tool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;  // a conversion or a file failed
constexpr int kExitUsage = 2;   // the command line is wrong

}  // namespace tool

#endif
