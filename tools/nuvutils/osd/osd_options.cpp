#include "osd/osd_options.h"

#include <memory>

#include "geometry/geometry_options.h"
#include "io/file_io.h"
#include "osd/osd_command.h"

namespace tool {

namespace {

struct OsdCommandLine {
    OsdRequest request;
    GeometryText geometry;
};

}  // namespace

DeclaredCommand DeclareOsdCommand(CLI::App *app, const ToolSwitches *switches) {
    auto line = std::make_shared<OsdCommandLine>();
    OsdRequest &osd = line->request;
    CLI::App *command = app->add_subcommand(
        "osd", "A 1- or 4-bit bitmap, or any picture (fitted inside the frame, reduced to 16 colours with "
               "--quantize), to an OSD buffer");
    command->add_option("input", osd.input, "Bitmap or any other picture; - reads standard input")->required();
    command->add_option("-o,--output", osd.output, "OSD buffer file; -o - writes standard output")->required();
    command
        ->add_option("--levels", osd.levels,
                     "Blend level per palette index, L0,...,L15: 0 opaque to 4 transparent (default: from alpha)")
        ->delimiter(',')
        ->expected(16)
        ->check(CLI::Range(0, 4));
    command->add_flag("--quantize", osd.options.quantize, "Reduce a picture of more than 16 colours to 16");
    command->add_flag("--pad", osd.options.pad,
                      "Pad the picture with transparent pixels (level 4) on the right and at the bottom to a "
                      "width that is a multiple of 16 and an even height");
    AddGeometryOptions(command, &line->geometry, ", for a picture larger than an overlay can be", Surround::Transparent);
    command->add_option("--preview", osd.preview, "Also write an RGBA PNG preview of the buffer");
    command->footer("A picture larger than an overlay can be (wider or higher than the frame, or of 524288 "
                    "pixels or more) is fitted inside the frame as --format, --aspect, --fit and --scale say, "
                    "then quantised (--quantize) and padded (--pad). Its alpha becomes the blend levels, so "
                    "there is no background colour.");
    AddDecodeLimitOptions(command, &osd.limits);

    auto run = [line, switches]() {
        OsdRequest &request = line->request;
        request.quiet = switches->quiet || IsStandardStream(request.output) || IsStandardStream(request.preview);
        const FrameGeometry geometry = ParsedGeometry(line->geometry);
        request.options.frameSize = geometry.frameSize;
        request.options.aspect = geometry.aspect;
        request.options.fit = geometry.fit;
        request.options.scale = geometry.scale;
        return RunOsd(request);
    };
    return {command, run};
}

}  // namespace tool
