// The info subcommand's options.
#ifndef NUVUTILS_TOOL_INFO_OPTIONS_H
#define NUVUTILS_TOOL_INFO_OPTIONS_H

#include "cli/subcommand.h"

namespace tool {

DeclaredCommand DeclareInfoCommand(CLI::App *app, const ToolSwitches *switches);

}  // namespace tool

#endif
