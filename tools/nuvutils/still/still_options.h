// The still subcommand's options.
#ifndef NUVUTILS_TOOL_STILL_OPTIONS_H
#define NUVUTILS_TOOL_STILL_OPTIONS_H

#include "cli/subcommand.h"

namespace tool {

DeclaredCommand DeclareStillCommand(CLI::App *app, const ToolSwitches *switches);

}  // namespace tool

#endif
