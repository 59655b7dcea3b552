// A picture's still source made in a decoding worker: the tool sends the
// picture's path (or the stream it read) and the options, the worker decodes
// the picture and sends back the frame-size Targa image.
#ifndef NUVUTILS_TOOL_STILL_APART_H
#define NUVUTILS_TOOL_STILL_APART_H

#include <cstdint>
#include <string>
#include <vector>

#include "batch/memory_budget.h"
#include "isolation/decode_worker.h"
#include "still/still_source.h"

namespace tool {

// MakeStillSource of the picture at path (or standard input), in the worker;
// threads for its decoder, its memory estimate held in budget.
bool MakeStillSourceApart(DecodeWorker *worker, const std::string &path, const StillOptions &options, int threads,
                          MemoryBudget *budget, std::vector<uint8_t> *tga, std::string *error);

// The worker's side.
bool ServeStillRequest(int socket, MessageBody *request);

}  // namespace tool

#endif
