// The info subcommand: what each file is and whether the library takes it.
// The verdict comes from running the conversion itself, on a copy of the
// input, into a scratch buffer; each file is described in a decoding worker,
// so that a decoder that fails on one file fails that file alone.
#ifndef NUVUTILS_TOOL_INFO_H
#define NUVUTILS_TOOL_INFO_H

#include <string>
#include <vector>

#include "isolation/decode_options.h"

namespace tool {

struct InfoRequest {
    std::vector<std::string> files;
    bool decodeLarge = false;  // pictures above 4 megapixels decoded too
    bool verbose = false;      // the decoder's own words; the skipped files named
    DecodeLimitOptions limits;
};

// Returns the exit status: 1 when a file cannot be read or described, or is
// of no known kind.
int RunInfo(const InfoRequest &request);

}  // namespace tool

#endif
