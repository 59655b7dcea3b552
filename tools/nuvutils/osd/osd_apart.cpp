/*
 * Carries one OSD job between the tool and its decoding worker. MakeOsdSourceApart packs the path,
 * options and settings into an OsdDecoding and asks the worker; Serve, on the other side, reads
 * the input, makes the source and sends it back as an OsdDecoded. The values travel without names,
 * so each Decode must take them in exactly the order in which its Encode put them.
 */
#include "osd/osd_apart.h"

#include <utility>

#include "decoding/png_chunks.h"
#include "formats/file_kind.h"
#include "formats/picture_route.h"

namespace tool {

bool OsdDecoding::Encode(MessageBody *body, std::string *error) const {
    if (!PutInput(path, body, error)) {
        return false;
    }
    // Flags travel as 0 or 1 and the enumerations as numbers; a new option needs the same place
    // here and in Decode.
    for (int64_t value : {int64_t{options.quantize ? 1 : 0}, int64_t{options.pad ? 1 : 0}, int64_t{options.frameSize},
                          static_cast<int64_t>(options.aspect), static_cast<int64_t>(options.fit),
                          static_cast<int64_t>(options.scale)}) {
        body->PutInt(value);
    }
    PutSettings(settings, body);
    return true;
}

bool OsdDecoding::Decode(MessageBody *body) {
    int64_t quantize = 0, pad = 0, frameSize = 0, aspect = 0, fit = 0, scale = 0;
    if (!TakeInput(body, &input) || !body->TakeInt(&quantize) || !body->TakeInt(&pad) || !body->TakeInt(&frameSize) ||
        !body->TakeInt(&aspect) || !body->TakeInt(&fit) || !body->TakeInt(&scale) || !TakeSettings(body, &settings)) {
        return false;
    }
    options.quantize = quantize != 0;
    options.pad = pad != 0;
    options.frameSize = static_cast<int32_t>(frameSize);
    options.aspect = static_cast<DisplayAspect>(aspect);
    options.fit = static_cast<Fit>(fit);
    options.scale = static_cast<Scale>(scale);
    return true;
}

void OsdDecoded::Encode(MessageBody *body) const {
    body->PutInt(source.haveLevels ? 1 : 0);
    body->PutText(source.origin);
    for (int32_t level : source.levels.levels) {
        body->PutInt(level);
    }
    body->PutLastBytes(source.bitmap);
}

bool OsdDecoded::Decode(MessageBody *body) {
    int64_t haveLevels = 0;
    bool complete = body->TakeInt(&haveLevels) && body->TakeText(&source.origin);
    for (int32_t &level : source.levels.levels) {
        int64_t value = 0;
        // A level outside 0 to 4 fails the whole answer. After a failure nothing more is taken
        // from the body and the levels that follow become 0, so the result must be checked before
        // they are used.
        complete = complete && body->TakeInt(&value) && value >= 0 && value <= 4;
        level = static_cast<int32_t>(value);
    }
    source.haveLevels = haveLevels != 0;
    return complete && body->TakeBytes(&source.bitmap);
}

bool MakeOsdSourceApart(DecodeWorker *worker, const std::string &path, const OsdOptions &options,
                        const DecodeSettings &settings, OsdSource *source, std::string *error) {
    OsdDecoding request;
    request.path = path;
    request.options = options;
    request.settings = settings;
    OsdDecoded answer;
    // The caller's source is assigned after this succeeds, so a failure leaves it as it was.
    if (!AskWorker(worker, request, nullptr, &answer, error)) {
        return false;
    }
    *source = std::move(answer.source);
    return true;
}

bool Serve(int socket, OsdDecoding &request) {
    InputPicture &input = request.input;
    MisbehaveWhenAsked(input.name);
    OsdDecoded answer;
    std::string message;
    // An input that cannot be read still gets an answer, which carries the reason back to the
    // tool.
    if (!ReadRequestInput(socket, &input, request.settings.limits, &message)) {
        return SendAnswer(socket, false, message, answer);
    }
    PictureRoute route = RoutePicture(input.bytes);
    if (DetectFileKind(input.bytes) == FileKind::Png) {
        PngDeclaredSize(input.bytes, &route.width, &route.height);
    }
    // The size goes out before the picture is decoded; if it cannot be sent, the decoding is not
    // begun.
    if (!DeclarePictureSize(socket, route.width, route.height)) {
        return false;
    }
    bool ok = MakeOsdSource(input.File(request.settings), request.options, &answer.source, &message);
    return SendAnswer(socket, ok, message, answer);
}

}  // namespace tool
