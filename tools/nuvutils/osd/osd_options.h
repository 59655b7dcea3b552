// The osd subcommand's options.
#ifndef NUVUTILS_TOOL_OSD_OPTIONS_H
#define NUVUTILS_TOOL_OSD_OPTIONS_H

#include "cli/subcommand.h"

namespace tool {

DeclaredCommand DeclareOsdCommand(CLI::App *app, const ToolSwitches *switches);

}  // namespace tool

#endif
