/*
 * Adds four command-line options for placing a picture in a frame and turns their text into the
 * enums and frame size that the geometry code works with. CLI11 writes the chosen words into a
 * GeometryText during the parse, so that object must outlive the parse, and ParsedGeometry is to
 * be called on it afterwards. Both functions must know the same words: one accepted here but not
 * compared there would fall to its field's default.
 */
#include "geometry/geometry_options.h"

#include "nuvUtils.h"

namespace tool {

void AddGeometryOptions(CLI::App *command, GeometryText *text, const std::string &purpose, Surround surround) {
    // As a transform, IsMember replaces the typed word with the set's own spelling, so NTSC is
    // stored as ntsc and the exact comparison in ParsedGeometry matches.
    command->add_option("--format", text->format, "Video format of the frame" + purpose)
        ->transform(CLI::IsMember({"pal", "ntsc"}, CLI::ignore_case))
        ->capture_default_str();
    command
        ->add_option("--aspect", text->aspect,
                     "Display aspect of the frame; its 720 stored columns, all shown, have the pixel aspect "
                     "16:15 (PAL) or 8:9 (NTSC) at 4:3, 64:45 or 32:27 at 16:9")
        ->transform(CLI::IsMember({"4:3", "16:9"}))
        ->capture_default_str();
    // Only the help text depends on surround; the parsing is the same for both.
    const std::string around = surround == Surround::Background
                                   ? "bars of the background colour around it"
                                   : "no bars, the overlay is as large as the fitted picture";
    command
        ->add_option("--fit", text->fit,
                     "contain: the whole picture, " + around +
                         "; cover: the frame filled, the picture's centre kept; stretch: the picture stretched to "
                         "the frame. A picture of the frame's size is taken as a frame as it is")
        ->transform(CLI::IsMember({"contain", "cover", "stretch"}, CLI::ignore_case))
        ->capture_default_str();
    command
        ->add_option("--scale", text->scale,
                     "lanczos: resampled with shrink-on-load; nearest: whole rows and columns repeated or "
                     "dropped (with --fit stretch, the library's own resizing)")
        ->transform(CLI::IsMember({"lanczos", "nearest"}, CLI::ignore_case))
        ->capture_default_str();
}

FrameGeometry ParsedGeometry(const GeometryText &text) {
    FrameGeometry geometry;
    // Text that matches no comparison gives PAL, 4:3, contain and Lanczos, the same as the
    // defaults of GeometryText.
    geometry.frameSize = text.format == "ntsc" ? NUVUTILS_STILL_NTSC_SIZE : NUVUTILS_STILL_PAL_SIZE;
    geometry.aspect = text.aspect == "16:9" ? DisplayAspect::Wide : DisplayAspect::Standard;
    geometry.fit = text.fit == "cover" ? Fit::Cover : text.fit == "stretch" ? Fit::Stretch : Fit::Contain;
    geometry.scale = text.scale == "nearest" ? Scale::Nearest : Scale::Lanczos;
    return geometry;
}

}  // namespace tool
