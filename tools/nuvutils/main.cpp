// nuvutils: converts pictures for the decoder with the nuvUtils library and
// shows what came out. Exit status 0 on success, 1 when a conversion or a file
// failed, 2 for a usage error.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/color_name.h"
#include "cli/exit_codes.h"
#include "cli/usage_errors.h"
#include "decoding/picture_decoder.h"
#include "info/info.h"
#include "info/info_apart.h"
#include "io/file_io.h"
#include "isolation/decode_worker.h"
#include "nuvUtils.h"
#include "osd/osd_apart.h"
#include "osd/osd_command.h"
#include "preview/preview_command.h"
#include "still/still_apart.h"
#include "still/still_command.h"
#include "text/shown_name.h"

int main(int argc, char **argv) try {
    // The pictures of still, osd and info are decoded in workers.
    tool::SetDecodeService([](int socket, tool::WorkerMessage type, tool::MessageBody *request) {
        switch (type) {
        case tool::WorkerMessage::Still:
            return tool::ServeStillRequest(socket, request);
        case tool::WorkerMessage::Osd:
            return tool::ServeOsdRequest(socket, request);
        case tool::WorkerMessage::Info:
            return tool::ServeInfoRequest(socket, request);
        default:
            return false;
        }
    });
    if (argc == 2 && std::string(argv[1]) == tool::kDecodeWorkerArgument) {
        return tool::RunDecodeWorker();
    }
    CLI::App app{"Prepares pictures for the decoder: still frames, OSD overlays and previews of both.", "nuvutils"};
    app.set_version_flag("--version", std::string("nuvutils ") + NUVUTILS_VERSION_TEXT);
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet, "No progress bar and no messages but errors");
    app.require_subcommand(1);
    app.fallthrough();
    app.failure_message(tool::DescribeUsageError);

    bool verbose = false;
    app.add_flag("--verbose", verbose, "Messages also give the decoder's own words for a picture it cannot read");

    // The frame's geometry, shared by still frames and overlays fitted into a frame.
    struct GeometryText {
        std::string format = "pal";
        std::string aspect = "4:3";
        std::string fit = "contain";
        std::string scale = "lanczos";
    };
    auto addGeometry = [](CLI::App *command, GeometryText *text, const std::string &what) {
        command->add_option("--format", text->format, "Video format of the frame" + what)
            ->transform(CLI::IsMember({"pal", "ntsc"}, CLI::ignore_case))
            ->capture_default_str();
        command
            ->add_option("--aspect", text->aspect,
                         "Display aspect of the frame; its 720 stored columns, all shown, have the pixel aspect "
                         "16:15 (PAL) or 8:9 (NTSC) at 4:3, 64:45 or 32:27 at 16:9")
            ->transform(CLI::IsMember({"4:3", "16:9"}))
            ->capture_default_str();
        command
            ->add_option("--fit", text->fit,
                         "contain: the whole picture, bars of the background colour around it; cover: the frame "
                         "filled, the picture's centre kept; stretch: the picture stretched to the frame. A picture "
                         "of the frame's size is taken as a frame as it is")
            ->transform(CLI::IsMember({"contain", "cover", "stretch"}, CLI::ignore_case))
            ->capture_default_str();
        command
            ->add_option("--scale", text->scale,
                         "lanczos: resampled with shrink-on-load; nearest: whole rows and columns repeated or "
                         "dropped (with --fit stretch, the library's own resizing)")
            ->transform(CLI::IsMember({"lanczos", "nearest"}, CLI::ignore_case))
            ->capture_default_str();
    };
    auto geometry = [](const GeometryText &text, int32_t *frameSize, tool::DisplayAspect *aspect, tool::Fit *fit,
                       tool::Scale *scale) {
        *frameSize = text.format == "ntsc" ? NUVUTILS_STILL_NTSC_SIZE : NUVUTILS_STILL_PAL_SIZE;
        *aspect = text.aspect == "16:9" ? tool::DisplayAspect::Wide : tool::DisplayAspect::Standard;
        *fit = text.fit == "cover" ? tool::Fit::Cover : text.fit == "stretch" ? tool::Fit::Stretch : tool::Fit::Contain;
        *scale = text.scale == "nearest" ? tool::Scale::Nearest : tool::Scale::Lanczos;
    };

    tool::StillRequest still;
    GeometryText stillGeometry;
    std::string background = "black";
    CLI::App *stillCommand = app.add_subcommand(
        "still", "Pictures of any kind (PNG, JPEG, WebP, TIFF, GIF, HEIF, bitmap, Targa) to still frames "
                 "(720 x 576 PAL or 720 x 480 NTSC)");
    stillCommand->add_option("inputs", still.inputs, "Pictures to convert; - reads one from standard input")
        ->required();
    CLI::Option *output = stillCommand->add_option("-o,--output", still.output,
                                                   "Still frame file, for one input; -o - writes standard output");
    CLI::Option *outputDir =
        stillCommand->add_option("-O,--output-dir", still.outputDir, "Folder for NAME.ybr of each input NAME.*")
            ->excludes(output);
    stillCommand
        ->add_flag("--beside-input", still.besideInput, "Write each frame beside its input, as NAME.ybr in its folder")
        ->excludes(output)
        ->excludes(outputDir);
    stillCommand
        ->add_option("--relative-to", still.relativeTo,
                     "With -O: keep each input's folder below BASE, so that -O DIR mirrors the tree under BASE")
        ->needs(outputDir);
    stillCommand->add_flag("--keep-extension", still.keepExtension, "Name each frame NAME.EXT.ybr, not NAME.ybr")
        ->excludes(output);
    addGeometry(stillCommand, &stillGeometry, "");
    stillCommand
        ->add_option("--background", background,
                     std::string("Colour of the bars and under transparent pixels: #RRGGBB, #RGB or one of ") +
                         tool::ColorNames())
        ->capture_default_str();
    stillCommand->add_flag("--anti-flicker", still.antiFlicker, "Filter the picture against interlace flicker first");
    stillCommand->add_option("--jobs", still.jobs, "Pictures read and written at once (default: one per core)")
        ->check(CLI::Range(1u, tool::kMostWritesAtOnce));
    stillCommand->add_option("--preview", still.preview, "Also write a PNG preview of the frame, for one input");
    tool::AddDecodeLimitOptions(stillCommand, &still.limits);

    tool::OsdRequest osd;
    GeometryText osdGeometry;
    CLI::App *osdCommand = app.add_subcommand(
        "osd", "A 1- or 4-bit bitmap, or any picture (fitted inside the frame, reduced to 16 colours with "
               "--quantize), to an OSD buffer");
    osdCommand->add_option("input", osd.input, "Bitmap or any other picture; - reads standard input")->required();
    osdCommand->add_option("-o,--output", osd.output, "OSD buffer file; -o - writes standard output")->required();
    osdCommand
        ->add_option("--levels", osd.levels,
                     "Blend level per palette index, L0,...,L15: 0 opaque to 4 transparent (default: from alpha)")
        ->delimiter(',')
        ->expected(16)
        ->check(CLI::Range(0, 4));
    osdCommand->add_flag("--quantize", osd.options.quantize, "Reduce a picture of more than 16 colours to 16");
    osdCommand->add_flag("--pad", osd.options.pad,
                         "Pad the picture with transparent pixels (level 4) on the right and at the bottom to a "
                         "width that is a multiple of 16 and an even height");
    addGeometry(osdCommand, &osdGeometry, ", for a picture larger than an overlay can be");
    osdCommand->add_option("--preview", osd.preview, "Also write an RGBA PNG preview of the buffer");
    osdCommand->footer("A picture larger than an overlay can be (wider or higher than the frame, or of 524288 "
                       "pixels or more) is fitted inside the frame as --format, --aspect, --fit and --scale say, "
                       "then quantised (--quantize) and padded (--pad). Its alpha becomes the blend levels, so "
                       "there is no background colour.");
    tool::AddDecodeLimitOptions(osdCommand, &osd.limits);

    tool::PreviewRequest preview;
    CLI::App *previewCommand =
        app.add_subcommand("preview", "A still frame as the screen shows it, or an OSD buffer, to a PNG picture");
    previewCommand->add_option("file", preview.input, "Still frame or OSD buffer; - reads standard input")
        ->required();
    previewCommand->add_option("-o,--output", preview.output, "PNG file; -o - writes standard output")->required();
    CLI::Option *aspect = previewCommand->add_option(
        "--aspect", preview.aspect,
        "Display aspect of the frame, 4:3 (default) or 16:9: square pixels, 768 or 1024 x 576 for PAL, 640 or "
        "853 x 480 for NTSC, the whole 720 columns shown");
    aspect->check(CLI::IsMember({"4:3", "16:9"}));
    previewCommand->add_flag("--raw-pixels", preview.rawPixels, "The frame's stored 720 columns, not resampled")
        ->excludes(aspect);
    previewCommand->add_flag("--safe-area", preview.safeAreas,
                             "Draw the action-safe (90 %, cyan) and title-safe (80 %, yellow) frames");
    CLI::Option *overlay = previewCommand->add_option(
        "--osd", preview.overlay, "OSD buffer shown over the frame with its blend levels (0 opaque to 4 invisible)");
    previewCommand
        ->add_option("--osd-at", preview.overlayAt,
                     "Top-left corner X,Y of the overlay in stored frame pixels, both even (default 0,0); the "
                     "overlay must fit inside the frame, it is not clipped")
        ->delimiter(',')
        ->expected(2)
        ->check(CLI::NonNegativeNumber)
        ->needs(overlay);
    previewCommand->footer(
        "An OSD buffer alone is shown at its stored pixels, full width, with alpha from its blend levels: it belongs "
        "to no video format, so --aspect, --safe-area and --osd apply to still frames only.");

    tool::InfoRequest info;
    CLI::App *infoCommand =
        app.add_subcommand("info", "What each file is and whether the conversion takes it, and why not");
    infoCommand->add_option("files", info.files, "Files to look at")->required();
    tool::AddDecodeLimitOptions(infoCommand, &info.limits);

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
    // A converted file on standard output leaves no room for messages there.
    tool::SetVerbose(verbose);
    if (stillCommand->parsed()) {
        still.quiet = quiet || tool::IsStandardStream(still.output) || tool::IsStandardStream(still.preview);
        tool::StillOptions &options = still.options;
        geometry(stillGeometry, &options.frameSize, &options.aspect, &options.fit, &options.scale);
        if (!tool::ParseColor(background, &options.background)) {
            std::fprintf(stderr,
                         "nuvutils still: --background: %s is neither #RRGGBB, #RGB nor a colour name (%s)\n"
                         "Run `nuvutils still --help` for the options.\n",
                         tool::ShownName(background).c_str(), tool::ColorNames().c_str());
            return tool::kExitUsage;
        }
        return tool::RunStill(still);
    }
    if (osdCommand->parsed()) {
        osd.quiet = quiet || tool::IsStandardStream(osd.output) || tool::IsStandardStream(osd.preview);
        geometry(osdGeometry, &osd.options.frameSize, &osd.options.aspect, &osd.options.fit, &osd.options.scale);
        return tool::RunOsd(osd);
    }
    if (previewCommand->parsed()) {
        preview.quiet = quiet || tool::IsStandardStream(preview.output);
        return tool::RunPreview(preview);
    }
    return tool::RunInfo(info);
} catch (const std::exception &e) {
    // A failure no command foresaw (out of memory, no thread to start) ends
    // with a message and a failed status, not an abort.
    std::fprintf(stderr, "nuvutils: out of memory or internal failure: %s\n", e.what());
    return tool::kExitFailed;
}
