// The worker's side of every request: each message type is decoded into its
// request and served by the Serve of the request's type, under the settings
// the request carries.
#include "info/info_apart.h"
#include "isolation/worker_requests.h"
#include "osd/osd_apart.h"
#include "still/still_apart.h"

namespace tool {

namespace {

template <typename Request>
bool Served(int socket, MessageBody *body) {
    Request request;
    if (!request.Decode(body)) {
        return false;
    }
    EnterSettings(request.settings);
    return Serve(socket, request);
}

}  // namespace

bool ServeRequest(int socket, WorkerMessage type, MessageBody *body) {
    switch (type) {
    case StillDecoding::kMessage:
        return Served<StillDecoding>(socket, body);
    case OsdDecoding::kMessage:
        return Served<OsdDecoding>(socket, body);
    case InfoDecoding::kMessage:
        return Served<InfoDecoding>(socket, body);
    default:
        return false;
    }
}

}  // namespace tool
