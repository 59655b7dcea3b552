#include "still/still_apart.h"

#include "decoding/picture_decoder.h"
#include "formats/picture_route.h"
#include "isolation/worker_requests.h"
#include "text/shown_name.h"

namespace tool {

bool MakeStillSourceApart(DecodeWorker *worker, const std::string &path, const StillOptions &options, int threads,
                          MemoryBudget *budget, std::vector<uint8_t> *tga, std::string *error) {
    MessageBody request;
    if (!PutInput(path, &request, error)) {
        return false;
    }
    for (int64_t value : {int64_t{options.frameSize}, static_cast<int64_t>(options.aspect),
                          static_cast<int64_t>(options.fit), static_cast<int64_t>(options.scale),
                          int64_t{options.background.r}, int64_t{options.background.g}, int64_t{options.background.b},
                          int64_t{threads}, int64_t{Verbose() ? 1 : 0}}) {
        request.PutInt(value);
    }
    PutLimits(&request);
    MessageBody result;
    if (!worker->Run(WorkerMessage::Still, request, budget, &result, error) || !TakeOutcome(&result, error)) {
        return false;
    }
    if (!result.TakeBytes(tga)) {
        *error = "the decoder's answer is incomplete";
        return false;
    }
    return true;
}

bool ServeStillRequest(int socket, MessageBody *request) {
    InputPicture input;
    StillOptions options;
    int64_t frameSize = 0, aspect = 0, fit = 0, scale = 0, red = 0, green = 0, blue = 0, threads = 1, verbose = 0;
    if (!TakeInput(request, &input) || !request->TakeInt(&frameSize) || !request->TakeInt(&aspect) || !request->TakeInt(&fit) ||
        !request->TakeInt(&scale) || !request->TakeInt(&red) || !request->TakeInt(&green) ||
        !request->TakeInt(&blue) || !request->TakeInt(&threads) || !request->TakeInt(&verbose) ||
        !TakeLimits(request)) {
        return false;
    }
    SetVerbose(verbose != 0);
    options.frameSize = static_cast<int32_t>(frameSize);
    options.aspect = static_cast<DisplayAspect>(aspect);
    options.fit = static_cast<Fit>(fit);
    options.scale = static_cast<Scale>(scale);
    options.background = Rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
    MisbehaveWhenAsked(input.name);

    MessageBody tga;
    std::string message;
    if (!ReadRequestInput(socket, &input, &message)) {
        return SendOutcome(socket, false, message, tga);
    }
    const PictureFile file = input.File();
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
    const int decoderThreads = StillDecoderThreads(file, plan, static_cast<int>(threads));
    SetPictureThreads(decoderThreads);
    int64_t estimate = EstimateStillMemory(file, plan, decoderThreads);
    message = StillMemoryRefusal(plan, estimate);
    if (!message.empty()) {
        return SendOutcome(socket, false, message, tga);
    }
    if (!AwaitGo(socket, estimate)) {
        return false;
    }
    PauseWhenAsked(input.name);
    std::vector<uint8_t> source;
    bool ok = MakeStillSource(file, options, plan, &source, &message);
    tga.PutLastBytes(source);
    return SendOutcome(socket, ok, message, tga);
}

}  // namespace tool
