// A file described for info in a decoding worker: the tool sends the file's
// path (or the stream it read), the worker reads, decodes and describes it
// and sends back the description, which the tool prints.
#ifndef NUVUTILS_TOOL_INFO_APART_H
#define NUVUTILS_TOOL_INFO_APART_H

#include <string>

#include "info/file_description.h"
#include "isolation/decode_worker.h"

namespace tool {

// DescribeFile of the file at path (or standard input), in the worker. A
// worker that fails or goes past a limit fails the description, its
// complaint naming the file and what happened.
FileDescription DescribeFileApart(DecodeWorker *worker, const std::string &path, bool decodeLarge);

// The worker's side.
bool ServeInfoRequest(int socket, MessageBody *request);

}  // namespace tool

#endif
