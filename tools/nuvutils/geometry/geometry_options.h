// The frame's geometry on the command line, shared by still frames and by
// overlays fitted into a frame: --format, --aspect, --fit and --scale.
#ifndef NUVUTILS_TOOL_GEOMETRY_OPTIONS_H
#define NUVUTILS_TOOL_GEOMETRY_OPTIONS_H

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "geometry/display_aspect.h"
#include "geometry/shown_picture.h"
#include "geometry/still_geometry.h"

namespace tool {

struct GeometryText {
    std::string format = "pal";
    std::string aspect = "4:3";
    std::string fit = "contain";
    std::string scale = "lanczos";
};

// What lies around a contained picture, as the --fit help says it.
enum class Surround { Background, Transparent };

// purpose follows the --format help ("" or ", for a picture larger ...").
void AddGeometryOptions(CLI::App *command, GeometryText *text, const std::string &purpose, Surround surround);

struct FrameGeometry {
    int32_t frameSize = 0;
    DisplayAspect aspect = DisplayAspect::Standard;
    Fit fit = Fit::Contain;
    Scale scale = Scale::Lanczos;
};

FrameGeometry ParsedGeometry(const GeometryText &text);

}  // namespace tool

#endif
