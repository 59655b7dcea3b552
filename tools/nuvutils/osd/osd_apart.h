// An input's OSD source made in a decoding worker: the tool sends the input
// it opened and the options, the worker reads and decodes it and sends back
// the bitmap for the library (the input itself when it is taken as it is, or
// one of at most 16 colours made from the picture) with its blend levels.
#ifndef NUVUTILS_TOOL_OSD_APART_H
#define NUVUTILS_TOOL_OSD_APART_H

#include <string>

#include "isolation/decode_worker.h"
#include "osd/osd_source.h"

namespace tool {

// MakeOsdSource of the input at path (or standard input), in the worker.
bool MakeOsdSourceApart(DecodeWorker *worker, const std::string &path, const OsdOptions &options,
                        OsdSource *source, std::string *error);

// The worker's side.
bool ServeOsdRequest(int socket, MessageBody *request);

}  // namespace tool

#endif
