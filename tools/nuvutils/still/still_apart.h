// A picture's still source made in a decoding worker: the tool sends the
// input it opened and the options (StillDecoding), the worker decodes the
// picture and answers with the frame-size Targa image (StillDecoded).
#ifndef NUVUTILS_TOOL_STILL_APART_H
#define NUVUTILS_TOOL_STILL_APART_H

#include <cstdint>
#include <string>
#include <vector>

#include "batch/memory_budget.h"
#include "isolation/decode_worker.h"
#include "isolation/worker_requests.h"
#include "still/still_source.h"

namespace tool {

struct StillDecoding {
    static constexpr WorkerMessage kMessage = WorkerMessage::Still;
    std::string path;    // the tool's: the input's name, "-" for standard input
    InputPicture input;  // the worker's: the input as the tool opened it
    StillOptions options;
    int threads = 1;          // for the picture's decoder
    DecodeSettings settings;  // its limits, --verbose

    // Opens the input; false with *error set when it cannot be opened.
    bool Encode(MessageBody *body, std::string *error) const;
    bool Decode(MessageBody *body);
};

struct StillDecoded {
    std::vector<uint8_t> tga;

    // The Targa image is sent from where it lies, not copied.
    void Encode(MessageBody *body) const;
    bool Decode(MessageBody *body);
};

// MakeStillSource of the picture at path (or standard input), in the worker,
// within the settings; threads for its decoder, its memory estimate held in budget.
bool MakeStillSourceApart(DecodeWorker *worker, const std::string &path, const StillOptions &options,
                          const DecodeSettings &settings, int threads, MemoryBudget *budget, std::vector<uint8_t> *tga,
                          std::string *error);

// The worker's side.
bool Serve(int socket, StillDecoding &request);

}  // namespace tool

#endif
