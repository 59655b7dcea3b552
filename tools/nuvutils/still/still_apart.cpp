/*
 * Both ends of the exchange that has a picture decoded in a worker. MakeStillSourceApart fills a
 * StillDecoding and AskWorker carries it over; Serve answers it with a StillDecoded. Before
 * decoding, Serve declares the picture's size, then its memory estimate, and goes on only once
 * AwaitGo succeeds. The Encode and Decode of a message must handle the same fields in the same
 * order.
 */
#include "still/still_apart.h"

#include <utility>

#include "decoding/picture_decoder.h"
#include "formats/picture_route.h"

namespace tool {

bool StillDecoding::Encode(MessageBody *body, std::string *error) const {
    // The input goes first because Decode takes it first; when that fails, no option is written.
    if (!PutInput(path, body, error)) {
        return false;
    }
    // These eight integers are sent without names, so their order is the format: Decode takes them
    // in this same order, and a field added here needs the same place there.
    for (int64_t value :
         {int64_t{options.frameSize}, static_cast<int64_t>(options.aspect), static_cast<int64_t>(options.fit),
          static_cast<int64_t>(options.scale), int64_t{options.background.r}, int64_t{options.background.g},
          int64_t{options.background.b}, int64_t{threads}}) {
        body->PutInt(value);
    }
    PutSettings(settings, body);
    return true;
}

bool StillDecoding::Decode(MessageBody *body) {
    int64_t frameSize = 0, aspect = 0, fit = 0, scale = 0, red = 0, green = 0, blue = 0, decoderThreads = 1;
    if (!TakeInput(body, &input) || !body->TakeInt(&frameSize) || !body->TakeInt(&aspect) || !body->TakeInt(&fit) ||
        !body->TakeInt(&scale) || !body->TakeInt(&red) || !body->TakeInt(&green) || !body->TakeInt(&blue) ||
        !body->TakeInt(&decoderThreads) || !TakeSettings(body, &settings)) {
        return false;
    }
    options.frameSize = static_cast<int32_t>(frameSize);
    options.aspect = static_cast<DisplayAspect>(aspect);
    options.fit = static_cast<Fit>(fit);
    options.scale = static_cast<Scale>(scale);
    options.background = Rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
    threads = static_cast<int>(decoderThreads);
    return true;
}

void StillDecoded::Encode(MessageBody *body) const { body->PutLastBytes(tga); }

bool StillDecoded::Decode(MessageBody *body) { return body->TakeBytes(&tga); }

bool MakeStillSourceApart(DecodeWorker *worker, const std::string &path, const StillOptions &options,
                          const DecodeSettings &settings, int threads, MemoryBudget *budget, std::vector<uint8_t> *tga,
                          std::string *error) {
    StillDecoding request;
    request.path = path;
    request.options = options;
    request.settings = settings;
    request.threads = threads;
    StillDecoded answer;
    if (!AskWorker(worker, request, budget, &answer, error)) {
        return false;
    }
    *tga = std::move(answer.tga);
    return true;
}

// A refusal is an answer too: it is sent with false and its message. When declaring a size or
// waiting for the go fails, the function ends with false and sends no answer.
bool Serve(int socket, StillDecoding &request) {
    InputPicture &input = request.input;
    const StillOptions &options = request.options;
    MisbehaveWhenAsked(input.name);

    StillDecoded answer;
    std::string message;
    if (!ReadRequestInput(socket, &input, request.settings.limits, &message)) {
        return SendAnswer(socket, false, message, answer);
    }
    const PictureFile file = input.File(request.settings);
    // The size the tool's own header reading finds, before a decoder reads
    // the whole picture for its header; then the decoder's.
    const PictureRoute route = RoutePicture(file.bytes);
    if (!DeclarePictureSize(socket, route.width, route.height)) {
        return false;
    }
    const StillPlan plan = PlanStillSource(file, options);
    if (!DeclarePictureSize(socket, plan.header.width, plan.header.height)) {
        return false;
    }
    // The thread count is settled before the estimate, which grows with it for some pictures, and
    // the same count goes to both the decoder and the estimate.
    const int decoderThreads = StillDecoderThreads(file, plan, request.threads);
    SetPictureThreads(decoderThreads);
    int64_t estimate = EstimateStillMemory(file, plan, decoderThreads);
    // Checked before AwaitGo, so that a picture above its own limit is answered at once and its
    // estimate is never announced.
    message = StillMemoryRefusal(plan, estimate, request.settings.limits);
    if (!message.empty()) {
        return SendAnswer(socket, false, message, answer);
    }
    if (!AwaitGo(socket, estimate)) {
        return false;
    }
    PauseWhenAsked(input.name);
    bool ok = MakeStillSource(file, options, plan, &answer.tga, &message);
    return SendAnswer(socket, ok, message, answer);
}

}  // namespace tool
