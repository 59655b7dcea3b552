/*
 * Carries the description of one file between the tool and its decoding worker. On the tool's
 * side, DescribeFileApart encodes the request, which also opens the input, and turns the answer or
 * the failure into a FileDescription. In the worker, Serve reads that input, describes it and
 * sends the result back. The two message types are read back in the order they were written, so a
 * change to one Encode needs the same change in its Decode.
 */
#include "info/info_apart.h"

#include "io/file_io.h"

namespace tool {

bool InfoDecoding::Encode(MessageBody *body, std::string *error) const {
    if (!PutInput(path, body, error)) {
        return false;
    }
    body->PutInt(decodeLarge ? 1 : 0);
    PutSettings(settings, body);
    return true;
}

bool InfoDecoding::Decode(MessageBody *body) {
    int64_t large = 0;
    // The || chain takes the fields in the order Encode put them and stops at the first that
    // fails, which can leave input already filled on a false return.
    if (!TakeInput(body, &input) || !body->TakeInt(&large) || !TakeSettings(body, &settings)) {
        return false;
    }
    decodeLarge = large != 0;
    return true;
}

void InfoDescribed::Encode(MessageBody *body) const {
    body->PutText(description.text);
    body->PutText(description.complaint);
    body->PutInt(description.failed ? 1 : 0);
}

bool InfoDescribed::Decode(MessageBody *body) {
    int64_t failed = 0;
    if (!body->TakeText(&description.text) || !body->TakeText(&description.complaint) || !body->TakeInt(&failed)) {
        return false;
    }
    description.failed = failed != 0;
    return true;
}

FileDescription DescribeFileApart(DecodeWorker *worker, const std::string &path, bool decodeLarge,
                                  const DecodeSettings &settings) {
    InfoDecoding request;
    request.path = path;
    request.decodeLarge = decodeLarge;
    request.settings = settings;
    FileDescription failed;
    failed.failed = true;
    MessageBody body;
    if (!request.Encode(&body, &failed.complaint)) {
        return failed;
    }
    InfoDescribed answer;
    std::string error;
    if (!AnswerOf<InfoDecoding>(worker, body, settings.limits, nullptr, &answer, &error)) {
        // Nothing of a description cut short is shown.
        failed.complaint = InputName(path) + ": " + error;
        return failed;
    }
    return answer.description;
}

bool Serve(int socket, InfoDecoding &request) {
    InputPicture &input = request.input;
    MisbehaveWhenAsked(input.name);
    InfoDescribed answer;
    FileDescription &description = answer.description;
    // An input that cannot be read still goes back as an ordinary answer, with failed set and the
    // reason as its complaint.
    if (!ReadRequestInput(socket, &input, request.settings.limits, &description.complaint)) {
        description.failed = true;
    } else {
        description = DescribeFile(input.File(request.settings), request.decodeLarge);
    }
    return SendAnswer(socket, true, "", answer);
}

}  // namespace tool
