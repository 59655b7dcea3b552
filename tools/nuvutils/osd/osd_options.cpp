/*
 * Declares the osd subcommand and turns its command line into an OsdRequest. The work falls into
 * two phases: DeclareOsdCommand binds the options to an OsdCommandLine, and the function it
 * returns, called once the parser has filled that in, checks the levels, adds the switches and the
 * geometry and starts RunOsd. Values that depend on what the user typed therefore belong in the
 * second phase.
 */
#include "osd/osd_options.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "batch/output_options.h"
#include "cli/usage_errors.h"
#include "format/osd_buffer.h"
#include "geometry/geometry_options.h"
#include "io/file_io.h"
#include "osd/osd_command.h"
#include "text/shown_name.h"

namespace tool {

namespace {

struct OsdCommandLine {
    OsdRequest request;
    GeometryText geometry;
    std::vector<std::string> levels;  // each --levels given
};

constexpr size_t kPaletteColors = nuvformat::kOsdPaletteEntries;

// The 16 comma-separated levels of --levels; false with *error set.
bool ParseLevels(const std::vector<std::string> &given, std::vector<int32_t> *levels, std::string *error) {
    // An empty list is a valid result: it tells ConvertOne to keep the levels made from the
    // picture.
    if (given.empty()) {
        return true;
    }
    // The option is declared with TakeAll, so a repeated --levels arrives here and can be refused
    // in the tool's own words.
    if (given.size() > 1) {
        *error = "--levels is given " + std::to_string(given.size()) + " times; give it once";
        return false;
    }
    const std::string &text = given.front();
    // The bound includes the text's length so that a trailing comma yields a last, empty value,
    // which is refused below. Without a further comma, find returns npos and min cuts it to the
    // length, so start ends up past it: "0,4" is read at 0 and 2, and the loop ends at 4.
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string value = text.substr(start, comma - start);
        // Exactly one digit is accepted, so an empty value, " 1" and "01" are refused just as 5
        // is.
        if (value.size() != 1 || value[0] < '0' || value[0] > '4') {
            *error = "--levels takes levels 0 (opaque) to 4 (transparent), not " + ShownName(value);
            return false;
        }
        levels->push_back(value[0] - '0');
        start = comma + 1;
    }
    // A single level suggests spaces in place of commas: unquoted, 0 1 2 gives the option just the
    // 0, and the rest are taken as inputs.
    if (levels->size() != kPaletteColors) {
        *error = "--levels takes exactly 16 levels, one per palette colour (gave " + std::to_string(levels->size()) +
                 (levels->size() == 1 ? "; separate them with commas)" : ")");
        return false;
    }
    return true;
}

}  // namespace

DeclaredCommand DeclareOsdCommand(CLI::App *app, const ToolSwitches *switches) {
    // The parser keeps references to these fields after this function returns, so they live on the
    // heap, and the copy of line captured by run keeps them there. Without that capture the parser
    // would write to freed memory.
    auto line = std::make_shared<OsdCommandLine>();
    OsdRequest &osd = line->request;
    CLI::App *command =
        app->add_subcommand("osd",
                            "A 1- or 4-bit bitmap, or any picture (fitted inside the frame, reduced to 16 colours with "
                            "--quantize), to an OSD buffer");
    command
        ->add_option("inputs", osd.where.inputs, "Bitmaps, other pictures and folders of them; - reads standard input")
        ->required();
    AddOutputChoiceOptions(command, &osd.where, {"OSD buffer", "buffer", "osd"});
    // Read here rather than by the parser, so that each mistake gets its own words.
    command
        ->add_option("--levels", line->levels,
                     "Blend level per palette index, L0,...,L15: 0 opaque to 4 transparent (default: from alpha)")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_flag("--quantize", osd.options.quantize, "Reduce a picture of more than 16 colours to 16");
    command->add_flag("--pad", osd.options.pad,
                      "Pad the picture with transparent pixels (level 4) on the right and at the bottom to a "
                      "width that is a multiple of 16 and an even height");
    AddGeometryOptions(command, &line->geometry, ", for a picture larger than an overlay can be",
                       Surround::Transparent);
    command->add_option("--preview", osd.where.preview, "Also write an RGBA PNG preview of the buffer, for one input");
    command->add_flag("--force", osd.where.force, "Write a buffer to standard output even when it is a terminal");
    command->footer(
        "A picture larger than an overlay can be (wider or higher than the frame, or of 524288 "
        "pixels or more) is fitted inside the frame as --format, --aspect, --fit and --scale say, "
        "then quantised (--quantize) and padded (--pad). Its alpha becomes the blend levels, so "
        "there is no background colour.");
    AddDecodeLimitOptions(command, &osd.limits);

    // switches is a plain pointer, so what it points to must outlive the returned command.
    auto run = [line, switches]() {
        OsdRequest &request = line->request;
        std::string error;
        if (!ParseLevels(line->levels, &request.levels, &error)) {
            return ReportUsageError("osd", error);
        }
        // Success messages go to standard output, where they would mix with the bytes of a buffer
        // or preview written there.
        request.quiet =
            switches->quiet || IsStandardStream(request.where.output) || IsStandardStream(request.where.preview);
        request.verbose = switches->verbose;
        // The parser sets quantize and pad in the request directly; the geometry arrives as text
        // and is copied over once parsed.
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
