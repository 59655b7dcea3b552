// The decodings that run in a worker, seen from both sides: the tool asks for
// a picture's still source or OSD picture and gets it back as the frame-size
// Targa image or the indexed picture; the worker reads the picture (unless
// the tool read it already, as it does a stream) and decodes it.
#ifndef NUVUTILS_TOOL_DECODING_REQUESTS_H
#define NUVUTILS_TOOL_DECODING_REQUESTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "isolation/decode_worker.h"
#include "memory_budget.h"
#include "osd_source.h"
#include "still_source.h"

namespace tool {

// The still source of the picture at path (or standard input), as
// MakeStillSource makes it; threads for its decoder.
bool MakeStillSourceApart(DecodeWorker *worker, const std::string &path, const StillOptions &options, int threads,
                          MemoryBudget *budget, std::vector<uint8_t> *tga, std::string *error);

// PrepareOsdPicture on the bytes of the file at path.
bool PrepareOsdPictureApart(DecodeWorker *worker, const std::string &path, const std::vector<uint8_t> &bytes,
                            bool quantize, bool pad, OsdPicture *picture, std::string *error);

// The worker's side: answers one request.
bool ServeDecodingRequest(int socket, WorkerMessage type, MessageBody *request);

}  // namespace tool

#endif
