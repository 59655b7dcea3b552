/*
 * Declares the still subcommand with CLI11 and turns what was typed into a StillRequest. The
 * options write straight into a shared StillCommandLine while the command line is parsed. The
 * returned run function, called after parsing, converts the values kept as text, settles quiet and
 * verbose, and passes the request to RunStill.
 */
#include "still/still_options.h"

#include <cstdio>
#include <memory>

#include "batch/output_options.h"
#include "cli/color_name.h"
#include "cli/exit_codes.h"
#include "geometry/geometry_options.h"
#include "io/file_io.h"
#include "still/still_command.h"
#include "text/shown_name.h"

namespace tool {

namespace {

// What the parser fills in: the request's own fields directly, geometry and background as text
// that run converts later.
struct StillCommandLine {
    StillRequest request;
    GeometryText geometry;
    std::string background = "black";
};

}  // namespace

DeclaredCommand DeclareStillCommand(CLI::App *app, const ToolSwitches *switches) {
    // Shared, because the options keep referring to its fields after this function returns; run
    // holds a copy of the pointer, which keeps those fields alive until the command has run.
    auto line = std::make_shared<StillCommandLine>();
    StillRequest &still = line->request;
    CLI::App *command =
        app->add_subcommand("still",
                            "Pictures of any kind (PNG, JPEG, WebP, TIFF, GIF, HEIF, bitmap, Targa) to still frames "
                            "(720 x 576 PAL or 720 x 480 NTSC)");
    command
        ->add_option("inputs", still.where.inputs,
                     "Pictures and folders of pictures to convert; - reads one from standard input")
        ->required();
    AddOutputChoiceOptions(command, &still.where, {"Still frame", "frame", "ybr"});
    AddGeometryOptions(command, &line->geometry, "", Surround::Background);
    command
        ->add_option("--background", line->background,
                     std::string("Colour of the bars and under transparent pixels: #RRGGBB, #RGB or one of ") +
                         ColorNames())
        ->capture_default_str();
    command->add_flag("--anti-flicker", still.antiFlicker, "Filter the picture against interlace flicker first");
    // The range refuses 0, so jobs is 0 only when the option is not given, which RunStill takes as
    // one per core.
    command->add_option("--jobs", still.jobs, "Pictures read and written at once (default: one per core)")
        ->check(CLI::Range(1u, kMostWritesAtOnce));
    command->add_option("--preview", still.where.preview, "Also write a PNG preview of the frame, for one input");
    command->add_flag("--force", still.where.force, "Write a frame to standard output even when it is a terminal");
    AddDecodeLimitOptions(command, &still.limits);

    // The switches are read when run is called, not when the command is declared, as parsing has
    // not set them yet at that point. Only the pointer is held, so what it points to must live as
    // long as run.
    auto run = [line, switches]() {
        StillRequest &request = line->request;
        // A converted file on standard output leaves no room for messages there.
        request.quiet =
            switches->quiet || IsStandardStream(request.where.output) || IsStandardStream(request.where.preview);
        request.verbose = switches->verbose;
        const FrameGeometry geometry = ParsedGeometry(line->geometry);
        StillOptions &options = request.options;
        options.frameSize = geometry.frameSize;
        options.aspect = geometry.aspect;
        options.fit = geometry.fit;
        options.scale = geometry.scale;
        // A colour that cannot be read ends the command as a usage error, before any picture is
        // planned or opened.
        if (!ParseColor(line->background, &options.background)) {
            std::fprintf(stderr,
                         "nuvutils still: --background: %s is neither #RRGGBB, #RGB nor a colour name (%s)\n"
                         "Run `nuvutils still --help` for the options.\n",
                         ShownName(line->background).c_str(), ColorNames().c_str());
            return kExitUsage;
        }
        return RunStill(request);
    };
    return {command, run};
}

}  // namespace tool
