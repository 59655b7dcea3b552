// What info says of one file: its kind, its header's facts, its colours and
// the verdicts of the still and OSD conversions tried on it, with the
// default options. Describing a picture decodes it, so info has it done in
// a decoding worker (info_apart).
#ifndef NUVUTILS_TOOL_FILE_DESCRIPTION_H
#define NUVUTILS_TOOL_FILE_DESCRIPTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "decoding/picture_decoder.h"

namespace tool {

struct FileDescription {
    std::string text;       // for standard output, a line per fact
    std::string complaint;  // for standard error, when the file cannot be read
    bool failed = false;    // cannot be read, or of no known kind
};

// The file as a worker read it. A picture above 4 megapixels is described
// from its header alone unless decodeLarge asks for its pixels too.
FileDescription DescribeFile(const PictureFile &file, bool decodeLarge);

}  // namespace tool

#endif
