#include "info/info_apart.h"

#include <vector>

#include "io/file_io.h"
#include "isolation/worker_requests.h"
#include "text/shown_name.h"

namespace tool {

FileDescription DescribeFileApart(DecodeWorker *worker, const std::string &path, bool decodeLarge) {
    FileDescription description;
    MessageBody request;
    if (!PutInput(path, &request, &description.complaint)) {
        description.failed = true;
        return description;
    }
    request.PutInt(Verbose() ? 1 : 0);
    request.PutInt(decodeLarge ? 1 : 0);
    PutLimits(&request);
    MessageBody result;
    std::string error;
    int64_t failed = 0;
    if (!worker->Run(WorkerMessage::Info, request, nullptr, &result, &error) || !TakeOutcome(&result, &error) ||
        !result.TakeText(&description.text) || !result.TakeText(&description.complaint) ||
        !result.TakeInt(&failed)) {
        if (error.empty()) {
            error = "the decoder's answer is incomplete";
        }
        // Nothing of a description cut short is shown.
        description.text.clear();
        description.complaint = InputName(path) + ": " + error;
        description.failed = true;
        return description;
    }
    description.failed = failed != 0;
    return description;
}

bool ServeInfoRequest(int socket, MessageBody *request) {
    InputPicture input;
    int64_t verbose = 0;
    int64_t decodeLarge = 0;
    if (!TakeInput(request, &input) || !request->TakeInt(&verbose) || !request->TakeInt(&decodeLarge) ||
        !TakeLimits(request)) {
        return false;
    }
    SetVerbose(verbose != 0);
    MisbehaveWhenAsked(input.name);
    FileDescription description;
    if (!ReadRequestInput(socket, &input, &description.complaint)) {
        description.failed = true;
    } else {
        description = DescribeFile(input.File(), decodeLarge != 0);
    }
    MessageBody result;
    result.PutText(description.text);
    result.PutText(description.complaint);
    result.PutInt(description.failed ? 1 : 0);
    return SendOutcome(socket, true, "", result);
}

}  // namespace tool
