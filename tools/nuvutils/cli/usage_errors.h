// The texts of command-line mistakes: what is wrong in one short line of the
// tool's own words, a suggestion for a mistyped subcommand or option, and
// where the options are listed, in place of the option parser's wording.
#ifndef NUVUTILS_TOOL_USAGE_ERRORS_H
#define NUVUTILS_TOOL_USAGE_ERRORS_H

#include <string>

#include <CLI/CLI.hpp>

namespace tool {

// For app.failure_message: the message of a parse error, ending in a line feed.
std::string DescribeUsageError(const CLI::App *app, const CLI::Error &error);

// Prints a usage error of a subcommand's own checks ("still", text) in the
// same form; returns the usage exit status.
int ReportUsageError(const std::string &command, const std::string &text);

}  // namespace tool

#endif
