// An input's OSD source made in a decoding worker: the tool sends the input
// it opened and the options (OsdDecoding), the worker reads and decodes it
// and answers with the bitmap for the library (the input itself when it is
// taken as it is, or one of at most 16 colours made from the picture) and
// its blend levels (OsdDecoded).
#ifndef NUVUTILS_TOOL_OSD_APART_H
#define NUVUTILS_TOOL_OSD_APART_H

#include <string>

#include "isolation/decode_worker.h"
#include "isolation/worker_requests.h"
#include "osd/osd_source.h"

namespace tool {

struct OsdDecoding {
    static constexpr WorkerMessage kMessage = WorkerMessage::Osd;
    std::string path;    // the tool's: the input's name, "-" for standard input
    InputPicture input;  // the worker's: the input as the tool opened it
    OsdOptions options;
    DecodeSettings settings;  // its limits, --verbose

    // Opens the input; false with *error set when it cannot be opened.
    bool Encode(MessageBody *body, std::string *error) const;
    bool Decode(MessageBody *body);
};

struct OsdDecoded {
    OsdSource source;  // its bitmap, levels and origin

    void Encode(MessageBody *body) const;
    bool Decode(MessageBody *body);
};

// MakeOsdSource of the input at path (or standard input), in the worker,
// within the settings.
bool MakeOsdSourceApart(DecodeWorker *worker, const std::string &path, const OsdOptions &options,
                        const DecodeSettings &settings, OsdSource *source, std::string *error);

// The worker's side.
bool Serve(int socket, OsdDecoding &request);

}  // namespace tool

#endif
