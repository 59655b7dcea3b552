// The texts of command-line mistakes: what is wrong in plain words, the
// subcommand it concerns and where its options are listed, in place of the
// option parser's own wording.
#ifndef NUVUTILS_TOOL_USAGE_ERRORS_H
#define NUVUTILS_TOOL_USAGE_ERRORS_H

#include <string>

#include <CLI/CLI.hpp>

namespace tool {

// For app.failure_message: the message of a parse error, ending in a line feed.
std::string DescribeUsageError(const CLI::App *app, const CLI::Error &error);

}  // namespace tool

#endif
