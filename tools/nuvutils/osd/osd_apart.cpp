#include "osd/osd_apart.h"

#include <cstring>

#include "decoding/png_chunks.h"
#include "formats/file_kind.h"
#include "formats/picture_route.h"
#include "isolation/worker_requests.h"
#include "text/shown_name.h"

namespace tool {

bool PrepareOsdPictureApart(DecodeWorker *worker, const std::string &path, const std::vector<uint8_t> &bytes,
                            const OsdOptions &options, OsdPicture *picture, std::string *error) {
    MessageBody request;
    request.PutText(path);
    request.PutBytes(bytes);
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
    int64_t width = 0, height = 0;
    std::vector<uint8_t> palette;
    bool complete = result.TakeInt(&width) && result.TakeInt(&height) && result.TakeBytes(&picture->image.indices) &&
                    result.TakeBytes(&palette) && result.TakeText(&picture->origin);
    // The indices must cover the picture, the palette be whole entries.
    if (!complete || width < 0 || height < 0 || palette.size() % sizeof(Rgba) != 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) != picture->image.indices.size()) {
        *error = "the decoder's answer is incomplete";
        return false;
    }
    picture->image.width = static_cast<int32_t>(width);
    picture->image.height = static_cast<int32_t>(height);
    picture->image.palette.resize(palette.size() / sizeof(Rgba));
    if (!palette.empty()) {
        std::memcpy(picture->image.palette.data(), palette.data(), palette.size());
    }
    return true;
}

bool ServeOsdRequest(int socket, MessageBody *request) {
    std::string path;
    std::vector<uint8_t> bytes;
    int64_t quantize = 0, pad = 0, frameSize = 0, aspect = 0, fit = 0, scale = 0, verbose = 0;
    if (!request->TakeText(&path) || !request->TakeBytes(&bytes) || !request->TakeInt(&quantize) ||
        !request->TakeInt(&pad) || !request->TakeInt(&frameSize) || !request->TakeInt(&aspect) ||
        !request->TakeInt(&fit) || !request->TakeInt(&scale) || !request->TakeInt(&verbose) || !TakeLimits(request)) {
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
    MisbehaveWhenAsked(path);
    PictureRoute route = RoutePicture(bytes);
    if (DetectFileKind(bytes) == FileKind::Png) {
        PngDeclaredSize(bytes, &route.width, &route.height);
    }
    if (!DeclarePictureSize(socket, route.width, route.height)) {
        return false;
    }
    OsdPicture picture;
    std::string message;
    MessageBody result;
    if (!PrepareOsdPicture(PictureFile{path, bytes}, options, &picture, &message)) {
        return SendOutcome(socket, false, message, result);
    }
    result.PutInt(picture.image.width);
    result.PutInt(picture.image.height);
    result.PutBytes(picture.image.indices);
    result.PutBytes(reinterpret_cast<const uint8_t *>(picture.image.palette.data()),
                    picture.image.palette.size() * sizeof(Rgba));
    result.PutText(picture.origin);
    return SendOutcome(socket, true, message, result);
}

}  // namespace tool
