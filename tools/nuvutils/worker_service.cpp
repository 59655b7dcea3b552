// The worker's side of every request: each message type is decoded into its
// request and served by the Serve of the request's type, which hands the
// settings the request carries down to its decoding; the kernel caps the
// worker by the request's limits first.
#include <new>

#include "info/info_apart.h"
#include "isolation/decode_worker.h"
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
    CapWorkerFor(request.settings.limits);
    try {
        return Serve(socket, request);
    } catch (const std::bad_alloc &) {
        // The kernel's cap on the worker's memory, reached before the watch saw it.
        return SendOutcome(socket, false, MemoryLimitText(request.settings.limits.memoryBytes), MessageBody());
    }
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
