// The osd subcommand: 1- or 4-bit bitmaps, or any pictures of at most 16
// colours (or quantised to 16), to OSD buffers; one with -o, or a batch (and
// folders of pictures) with -O or --beside-input.
#ifndef NUVUTILS_TOOL_OSD_COMMAND_H
#define NUVUTILS_TOOL_OSD_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "isolation/decode_options.h"
#include "osd/osd_source.h"

namespace tool {

struct OsdRequest {
    OutputChoice where;
    std::vector<int32_t> levels;  // empty, or 16 blend levels
    OsdOptions options;
    bool quiet = false;
    bool verbose = false;  // the decoder's own words; the skipped files named; each buffer made told
    DecodeLimitOptions limits;
};

// Returns the exit status.
int RunOsd(const OsdRequest &request);

}  // namespace tool

#endif
