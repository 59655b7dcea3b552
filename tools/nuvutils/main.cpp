// nuvutils: converts pictures for the decoder with the nuvUtils library and
// shows what came out. Exit status 0 on success, 1 when a conversion or a file
// failed, 2 for a usage error.
#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "cli/subcommand.h"
#include "cli/usage_errors.h"
#include "decoding/picture_decoder.h"
#include "info/info_options.h"
#include "io/file_io.h"
#include "isolation/decode_worker.h"
#include "isolation/worker_sandbox.h"
#include "nuvUtils.h"
#include "osd/osd_options.h"
#include "preview/preview_options.h"
#include "still/still_options.h"
#include "text/shown_name.h"

int main(int argc, char **argv) try {
    if (argc == 2 && std::string(argv[1]) == tool::kDecodeWorkerArgument) {
        return tool::RunDecodeWorker();
    }
    CLI::App app{"Prepares pictures for the decoder: still frames, OSD overlays and previews of both.", "nuvutils"};
    // With --verbose, also the protections the decoding workers have here.
    app.set_version_flag("--version", [argc, argv] {
        std::string text = std::string("nuvutils ") + NUVUTILS_VERSION_TEXT;
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == "--verbose") {
                return text + "\n" + tool::SandboxReport();
            }
        }
        return text;
    });
    tool::ToolSwitches switches;
    app.add_flag("-q,--quiet", switches.quiet, "No progress bar and no messages but errors");
    app.require_subcommand(1);
    app.fallthrough();
    app.failure_message(tool::DescribeUsageError);
    app.add_flag("--verbose", switches.verbose,
                 "Messages also give the decoder's own words for a picture it cannot read");
    const tool::DeclaredCommand commands[] = {
        tool::DeclareStillCommand(&app, &switches),
        tool::DeclareOsdCommand(&app, &switches),
        tool::DeclarePreviewCommand(&app, &switches),
        tool::DeclareInfoCommand(&app, &switches),
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return tool::FinishStandardOutput(app.exit(e));
    } catch (const CLI::CallForAllHelp &e) {
        return tool::FinishStandardOutput(app.exit(e));
    } catch (const CLI::CallForVersion &e) {
        return tool::FinishStandardOutput(app.exit(e));
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return tool::kExitUsage;
    }

    if (!tool::StartPictureDecoder(argv[0])) {
        std::fprintf(stderr, "nuvutils: the picture decoder cannot start\n");
        return tool::kExitFailed;
    }
    for (const tool::DeclaredCommand &command : commands) {
        if (command.command->parsed()) {
            const int status = command.run();
            return tool::FinishStandardOutput(status);
        }
    }
    return tool::kExitUsage;
} catch (const std::exception &e) {
    // A failure no command foresaw (out of memory, no thread to start) ends
    // with a message and a failed status, not an abort.
    std::fprintf(stderr, "nuvutils: out of memory or internal failure: %s\n", e.what());
    return tool::kExitFailed;
}
