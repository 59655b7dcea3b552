#include "osd/osd_apart.h"

#include "decoding/png_chunks.h"
#include "formats/file_kind.h"
#include "formats/picture_route.h"
#include "isolation/worker_requests.h"
#include "text/shown_name.h"

namespace tool {

bool MakeOsdSourceApart(DecodeWorker *worker, const std::string &path, const OsdOptions &options,
                        OsdSource *source, std::string *error) {
    MessageBody request;
    if (!PutInput(path, &request, error)) {
        return false;
    }
    for (int64_t value : {int64_t{options.quantize ? 1 : 0}, int64_t{options.pad ? 1 : 0}, int64_t{options.frameSize},
                          static_cast<int64_t>(options.aspect), static_cast<int64_t>(options.fit),
                          static_cast<int64_t>(options.scale), int64_t{Verbose() ? 1 : 0}}) {
        request.PutInt(value);
    }
    PutLimits(&request);
    MessageBody result;
    if (!worker->Run(WorkerMessage::Osd, request, nullptr, &result, error) || !TakeOutcome(&result, error)) {
        return false;
    }
    int64_t haveLevels = 0;
    bool complete = result.TakeInt(&haveLevels) && result.TakeText(&source->origin);
    for (int32_t &level : source->levels.levels) {
        int64_t value = 0;
        complete = complete && result.TakeInt(&value) && value >= 0 && value <= 4;
        level = static_cast<int32_t>(value);
    }
    if (!complete || !result.TakeBytes(&source->bitmap)) {
        *error = "the decoder's answer is incomplete";
        return false;
    }
    source->haveLevels = haveLevels != 0;
    return true;
}

bool ServeOsdRequest(int socket, MessageBody *request) {
    InputPicture input;
    int64_t quantize = 0, pad = 0, frameSize = 0, aspect = 0, fit = 0, scale = 0, verbose = 0;
    if (!TakeInput(request, &input) || !request->TakeInt(&quantize) || !request->TakeInt(&pad) ||
        !request->TakeInt(&frameSize) || !request->TakeInt(&aspect) || !request->TakeInt(&fit) ||
        !request->TakeInt(&scale) || !request->TakeInt(&verbose) || !TakeLimits(request)) {
        return false;
    }
    OsdOptions options;
    options.quantize = quantize != 0;
    options.pad = pad != 0;
    options.frameSize = static_cast<int32_t>(frameSize);
    options.aspect = static_cast<DisplayAspect>(aspect);
    options.fit = static_cast<Fit>(fit);
    options.scale = static_cast<Scale>(scale);
    SetVerbose(verbose != 0);
    MisbehaveWhenAsked(input.name);
    OsdSource source;
    std::string message;
    MessageBody result;
    if (!ReadRequestInput(socket, &input, &message)) {
        return SendOutcome(socket, false, message, result);
    }
    PictureRoute route = RoutePicture(input.bytes);
    if (DetectFileKind(input.bytes) == FileKind::Png) {
        PngDeclaredSize(input.bytes, &route.width, &route.height);
    }
    if (!DeclarePictureSize(socket, route.width, route.height)) {
        return false;
    }
    if (!MakeOsdSource(input.File(), options, &source, &message)) {
        return SendOutcome(socket, false, message, result);
    }
    result.PutInt(source.haveLevels ? 1 : 0);
    result.PutText(source.origin);
    for (int32_t level : source.levels.levels) {
        result.PutInt(level);
    }
    result.PutLastBytes(source.bitmap);
    return SendOutcome(socket, true, message, result);
}

}  // namespace tool
