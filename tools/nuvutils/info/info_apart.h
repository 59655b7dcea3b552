// A file described for info in a decoding worker: the tool sends the input
// it opened (InfoDecoding), the worker reads, decodes and describes it and
// answers with the description (InfoDescribed), which the tool prints.
#ifndef NUVUTILS_TOOL_INFO_APART_H
#define NUVUTILS_TOOL_INFO_APART_H

#include <string>

#include "info/file_description.h"
#include "isolation/decode_worker.h"
#include "isolation/worker_requests.h"

namespace tool {

struct InfoDecoding {
    static constexpr WorkerMessage kMessage = WorkerMessage::Info;
    std::string path;    // the tool's: the file's name, "-" for standard input
    InputPicture input;  // the worker's: the file as the tool opened it
    bool decodeLarge = false;
    DecodeSettings settings;  // its limits, --verbose

    // Opens the file; false with *error set when it cannot be opened.
    bool Encode(MessageBody *body, std::string *error) const;
    bool Decode(MessageBody *body);
};

struct InfoDescribed {
    FileDescription description;

    void Encode(MessageBody *body) const;
    bool Decode(MessageBody *body);
};

// DescribeFile of the file at path (or standard input), in the worker,
// within the settings. A worker that fails or goes past a limit fails the
// description, its complaint naming the file and what happened.
FileDescription DescribeFileApart(DecodeWorker *worker, const std::string &path, bool decodeLarge,
                                  const DecodeSettings &settings);

// The worker's side.
bool Serve(int socket, InfoDecoding &request);

}  // namespace tool

#endif
