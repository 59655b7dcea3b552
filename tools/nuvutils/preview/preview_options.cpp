/*
 * Declares the preview subcommand and returns it with the function that runs it. Parsing fills a
 * PreviewRequest that the option bindings and the run function share; the tool-wide switches are
 * read only when the command runs, not while it is declared.
 */
#include "preview/preview_options.h"

#include <memory>

#include "io/file_io.h"
#include "preview/preview_command.h"

namespace tool {

DeclaredCommand DeclarePreviewCommand(CLI::App *app, const ToolSwitches *switches) {
    // The options keep references to the request's fields, so it must outlive this function; the
    // copy of the pointer held by run sees to that.
    auto preview = std::make_shared<PreviewRequest>();
    CLI::App *command =
        app->add_subcommand("preview", "A still frame as the screen shows it, or an OSD buffer, to a PNG picture");
    command->add_option("file", preview->input, "Still frame or OSD buffer; - reads standard input")->required();
    command->add_option("-o,--output", preview->output, "PNG file; -o - writes standard output")->required();
    CLI::Option *aspect = command->add_option(
        "--aspect", preview->aspect,
        "Display aspect of the frame, 4:3 (default) or 16:9: square pixels, 768 or 1024 x 576 for PAL, 640 or "
        "853 x 480 for NTSC, the whole 720 columns shown");
    aspect->check(CLI::IsMember({"4:3", "16:9"}));
    // Columns that are not resampled leave no room for a display aspect, so the two options refuse
    // each other.
    command->add_flag("--raw-pixels", preview->rawPixels, "The frame's stored 720 columns, not resampled")
        ->excludes(aspect);
    command->add_flag("--safe-area", preview->safeAreas,
                      "Draw the action-safe (90 %, cyan) and title-safe (80 %, yellow) frames");
    CLI::Option *overlay =
        command->add_option("--osd", preview->overlay,
                            "OSD buffer shown over the frame with its blend levels (0 opaque to 4 invisible)");
    // The comma splits 16,32 into the two values expected here. Evenness is not checked at this
    // point but in RunPreview.
    command
        ->add_option("--osd-at", preview->overlayAt,
                     "Top-left corner X,Y of the overlay in stored frame pixels, both even (default 0,0); the "
                     "overlay must fit inside the frame, it is not clipped")
        ->delimiter(',')
        ->expected(2)
        ->check(CLI::NonNegativeNumber)
        ->needs(overlay);
    command->add_flag("--force", preview->force, "Write the PNG to standard output even when it is a terminal");
    command->footer(
        "An OSD buffer alone is shown at its stored pixels, full width, with alpha from its blend levels: it belongs "
        "to no video format, so --aspect, --safe-area and --osd apply to still frames only.");

    auto run = [preview, switches]() {
        // With the PNG on standard output, the closing message would be printed into the same
        // stream and spoil the picture.
        preview->quiet = switches->quiet || IsStandardStream(preview->output);
        preview->verbose = switches->verbose;
        return RunPreview(*preview);
    };
    return {command, run};
}

}  // namespace tool
