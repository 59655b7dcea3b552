#include "info/info_options.h"

#include <memory>

#include "info/info.h"

namespace tool {

DeclaredCommand DeclareInfoCommand(CLI::App *app, const ToolSwitches *) {
    auto info = std::make_shared<InfoRequest>();
    CLI::App *command = app->add_subcommand("info", "What each file is and whether the conversion takes it, and why not");
    command->add_option("files", info->files, "Files to look at")->required();
    AddDecodeLimitOptions(command, &info->limits);
    return {command, [info]() { return RunInfo(*info); }};
}

}  // namespace tool
