// The preview subcommand's options.
#ifndef NUVUTILS_TOOL_PREVIEW_OPTIONS_H
#define NUVUTILS_TOOL_PREVIEW_OPTIONS_H

#include "cli/subcommand.h"

namespace tool {

DeclaredCommand DeclarePreviewCommand(CLI::App *app, const ToolSwitches *switches);

}  // namespace tool

#endif
