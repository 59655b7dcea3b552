// nuvutils: converts pictures for the decoder with the nuvUtils library and
// shows what came out. Exit status 0 on success, 1 when a conversion or a file
// failed, 2 for a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "color_name.h"
#include "exit_codes.h"
#include "info.h"
#include "osd_command.h"
#include "picture_decoder.h"
#include "nuvUtils.h"
#include "preview_command.h"
#include "still_command.h"

int main(int argc, char **argv) {
    CLI::App app{"Prepares pictures for the decoder: still frames, OSD overlays and previews of both.", "nuvutils"};
    app.set_version_flag("--version", std::string("nuvutils ") + NUVUTILS_VERSION_TEXT);
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet, "No progress bar and no messages but errors");
    app.require_subcommand(1);
    app.fallthrough();

    tool::StillRequest still;
    std::string format = "pal";
    std::string aspect = "4:3";
    std::string fit = "contain";
    std::string scale = "lanczos";
    std::string background = "black";
    CLI::App *stillCommand = app.add_subcommand(
        "still", "Pictures of any kind (PNG, JPEG, WebP, TIFF, GIF, HEIF, bitmap, Targa) to still frames "
                 "(720 x 576 PAL or 720 x 480 NTSC)");
    stillCommand->add_option("inputs", still.inputs, "Pictures to convert")->required();
    CLI::Option *output = stillCommand->add_option("-o,--output", still.output, "Still frame file, for one input");
    stillCommand->add_option("-O,--output-dir", still.outputDir, "Folder for NAME.ybr of each input NAME.*")
        ->excludes(output);
    stillCommand->add_option("--format", format, "Video format of the frame")
        ->check(CLI::IsMember({"pal", "ntsc"}))
        ->capture_default_str();
    stillCommand
        ->add_option("--aspect", aspect,
                     "Display aspect of the frame; its 720 stored columns, all shown, have the pixel aspect "
                     "16:15 (PAL) or 8:9 (NTSC) at 4:3, 64:45 or 32:27 at 16:9")
        ->check(CLI::IsMember({"4:3", "16:9"}))
        ->capture_default_str();
    stillCommand
        ->add_option("--fit", fit,
                     "contain: the whole picture, bars of the background colour around it; cover: the frame "
                     "filled, the picture's centre kept; stretch: the picture stretched to the frame. A picture "
                     "of the frame's size is taken as a frame as it is")
        ->check(CLI::IsMember({"contain", "cover", "stretch"}))
        ->capture_default_str();
    stillCommand
        ->add_option("--scale", scale,
                     "lanczos: resampled with shrink-on-load; nearest: whole rows and columns repeated or dropped "
                     "(with --fit stretch, the library's own resizing)")
        ->check(CLI::IsMember({"lanczos", "nearest"}))
        ->capture_default_str();
    stillCommand
        ->add_option("--background", background,
                     "Colour of the bars and under transparent pixels: #RRGGBB or a name (black, white, grey, ...)")
        ->capture_default_str();
    stillCommand->add_flag("--anti-flicker", still.antiFlicker, "Filter the picture against interlace flicker first");
    stillCommand->add_option("--jobs", still.jobs, "Pictures read and written at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    stillCommand->add_option("--preview", still.preview, "Also write a PNG preview of the frame, for one input");

    tool::OsdRequest osd;
    CLI::App *osdCommand = app.add_subcommand(
        "osd", "A 1- or 4-bit bitmap, or any picture of at most 16 colours, to an OSD buffer");
    osdCommand->add_option("input", osd.input, "Bitmap or any other picture")->required();
    osdCommand->add_option("-o,--output", osd.output, "OSD buffer file")->required();
    osdCommand
        ->add_option("--levels", osd.levels,
                     "Blend level per palette index, L0,...,L15: 0 opaque to 4 transparent (default: from alpha)")
        ->delimiter(',')
        ->expected(16)
        ->check(CLI::Range(0, 4));
    osdCommand->add_flag("--quantize", osd.quantize, "Reduce a picture of more than 16 colours to 16");
    osdCommand->add_flag("--pad", osd.pad,
                         "Pad the picture with transparent pixels (level 4) on the right and at the bottom to a "
                         "width that is a multiple of 16 and an even height");
    osdCommand->add_option("--preview", osd.preview, "Also write an RGBA PNG preview of the buffer");

    std::string previewInput;
    std::string previewOutput;
    CLI::App *previewCommand = app.add_subcommand("preview", "A still frame or an OSD buffer to a PNG picture");
    previewCommand->add_option("file", previewInput, "Still frame or OSD buffer")->required();
    previewCommand->add_option("-o,--output", previewOutput, "PNG file")->required();

    std::vector<std::string> infoFiles;
    CLI::App *infoCommand =
        app.add_subcommand("info", "What each file is and whether the conversion takes it, and why not");
    infoCommand->add_option("files", infoFiles, "Files to look at")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return tool::kExitUsage;
    }

    if (!tool::StartPictureDecoder(argv[0])) {
        std::fprintf(stderr, "nuvutils: the picture decoder cannot start\n");
        return tool::kExitFailed;
    }
    if (stillCommand->parsed()) {
        still.quiet = quiet;
        tool::StillOptions &options = still.options;
        options.frameSize = format == "ntsc" ? NUVUTILS_STILL_NTSC_SIZE : NUVUTILS_STILL_PAL_SIZE;
        options.aspect = aspect == "16:9" ? tool::DisplayAspect::SixteenNine : tool::DisplayAspect::FourThree;
        options.fit = fit == "cover" ? tool::Fit::Cover : fit == "stretch" ? tool::Fit::Stretch : tool::Fit::Contain;
        options.scale = scale == "nearest" ? tool::Scale::Nearest : tool::Scale::Lanczos;
        if (!tool::ParseColor(background, &options.background)) {
            std::fprintf(stderr, "nuvutils still: --background: %s is neither #RRGGBB nor a colour name\n",
                         background.c_str());
            return tool::kExitUsage;
        }
        return tool::RunStill(still);
    }
    if (osdCommand->parsed()) {
        osd.quiet = quiet;
        return tool::RunOsd(osd);
    }
    if (previewCommand->parsed()) {
        return tool::RunPreview(previewInput, previewOutput, quiet);
    }
    return tool::RunInfo(infoFiles);
}
