// The preview subcommand: a still frame as the screen shows it, optionally
// with an OSD overlay over it and the safe areas marked, or an OSD buffer at
// its stored pixels, to a PNG file.
#ifndef NUVUTILS_TOOL_PREVIEW_COMMAND_H
#define NUVUTILS_TOOL_PREVIEW_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct PreviewRequest {
    std::string input;
    std::string output;
    std::string aspect;  // "4:3" or "16:9"; empty: not given, 4:3
    bool rawPixels = false;
    bool safeAreas = false;
    std::string overlay;             // OSD buffer shown over the still frame
    std::vector<int32_t> overlayAt;  // X, Y in stored frame pixels; empty: 0, 0
    bool quiet = false;
    bool verbose = false;  // values that no colour converts to are counted
    bool force = false;    // a PNG onto a terminal
};

// Returns the exit status.
int RunPreview(const PreviewRequest &request);

}  // namespace tool

#endif
