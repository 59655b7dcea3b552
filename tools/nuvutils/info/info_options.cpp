/*
 * Ties the info command line to an InfoRequest, which the parser fills and the returned callback
 * passes to RunInfo.
 */
#include "info/info_options.h"

#include <memory>

#include "info/info.h"

namespace tool {

DeclaredCommand DeclareInfoCommand(CLI::App *app, const ToolSwitches *switches) {
    // Shared with the callback, because the options write into it after this function has
    // returned.
    auto info = std::make_shared<InfoRequest>();
    CLI::App *command =
        app->add_subcommand("info", "What each file is and whether the conversion takes it, and why not");
    command->add_option("files", info->files, "Files and folders of them to look at")->required();
    command->add_flag("--decode", info->decodeLarge,
                      "Decode pictures above 4 megapixels too, for verdicts from their pixels, not their header alone");
    AddDecodeLimitOptions(command, &info->limits);
    auto run = [info, switches]() {
        // Copied at run time, since the switches may not be parsed yet at declaration.
        info->verbose = switches->verbose;
        return RunInfo(*info);
    };
    return {command, run};
}

}  // namespace tool
