// The options that set a picture's decoding limits, shared by the commands
// that decode pictures, and the limits they come to.
#ifndef NUVUTILS_TOOL_DECODE_OPTIONS_H
#define NUVUTILS_TOOL_DECODE_OPTIONS_H

#include <CLI/CLI.hpp>

#include "decoding/decode_limits.h"

namespace tool {

struct DecodeLimitOptions {
    int64_t memoryMib = 0;  // 0: the batch's memory total shared by the jobs, at most 512
    int64_t seconds = 0;    // 0: suited to each picture's size
    int64_t streamMib = 256;
};

void AddDecodeLimitOptions(CLI::App *command, DecodeLimitOptions *options);

// The limits for pictures decoded jobs at a time.
DecodeLimits ResolveDecodeLimits(const DecodeLimitOptions &options, unsigned jobs);

}  // namespace tool

#endif
