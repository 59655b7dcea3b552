/*
 * Carries a picture's decoding from the tool to a worker process and its result back. The two
 * functions ending in Apart run in the tool: they pack a request, let DecodeWorker::Run exchange
 * it, and unpack the reply. RunDecodeWorker loops in the worker, handing each request to
 * ServeStill or ServeOsd, which answer through SendOutcome. Values are taken from a message by
 * position, so the Put calls on one side and the Take calls on the other must keep the same order.
 */
#include "isolation/decoding_requests.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <cstring>
#include <filesystem>
#include <thread>

#include "decoding/decode_limits.h"
#include "file_io.h"
#include "picture_decoder.h"

namespace tool {

namespace {

// Packs the tool's current limits at the end of both kinds of request; TakeLimits makes them the
// worker's own, in force for that request's decoding.
void PutLimits(MessageBody *body) {
    const DecodeLimits &limits = CurrentDecodeLimits();
    body->PutInt(limits.memoryBytes);
    body->PutInt(limits.seconds);
    body->PutInt(limits.streamBytes);
}

bool TakeLimits(MessageBody *body) {
    DecodeLimits limits;
    bool taken = body->TakeInt(&limits.memoryBytes) && body->TakeInt(&limits.seconds) &&
                 body->TakeInt(&limits.streamBytes);
    SetDecodeLimits(limits);
    return taken;
}

// The reply's status and message; false with *error set when it failed.
bool TakeOutcome(MessageBody *result, std::string *error) {
    // Reads the status and message that SendOutcome puts ahead of a result. What follows them
    // stays in the body for the caller, who takes it only after a success.
    int64_t ok = 0;
    std::string message;
    if (!result->TakeInt(&ok) || !result->TakeText(&message)) {
        *error = "the decoder's answer is incomplete";
        return false;
    }
    if (ok == 0) {
        *error = message;
    }
    return ok != 0;
}

bool SendOutcome(int socket, bool ok, const std::string &message, const MessageBody *result) {
    MessageBody reply;
    reply.PutInt(ok ? 1 : 0);
    reply.PutText(message);
    reply.Append(*result);
    return SendMessage(socket, WorkerMessage::Result, reply);
}

// A decoder that misbehaves on request, for the tests of the isolation:
// NUVUTILS_TEST_DECODER_FAULT=KIND:NAME makes the decoding of a file named
// NAME abort, crash, hang or take memory without end.
void MisbehaveWhenAsked(const std::string &path) {
    const char *fault = std::getenv("NUVUTILS_TEST_DECODER_FAULT");
    const char *colon = fault == nullptr ? nullptr : std::strchr(fault, ':');
    // Only the last part of the path is compared: "abort:a.png" aborts the decoding of /x/a.png
    // and leaves /x/b.png alone. A value without a colon does nothing.
    if (colon == nullptr || std::filesystem::path(path).filename() != colon + 1) {
        return;
    }
    std::string kind(fault, colon);
    if (kind == "abort") {
        std::abort();
    } else if (kind == "crash") {
        std::raise(SIGSEGV);
    } else if (kind == "hang") {
        for (;;) {
            // Sleeping uses next to no processor time, so it is the tool's clock in
            // DecodeWorker::Run that ends this one.
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    } else if (kind == "memory") {
        for (std::vector<std::vector<uint8_t>> held;;) {
            // Each 16 MiB block is filled with ones and kept, so that its pages become resident,
            // which is what the tool's watch measures.
            held.emplace_back(size_t{16} << 20, uint8_t{1});
        }
    }
}

bool IsRegularFile(const std::string &path) {
    struct stat status;
    // stat follows links, so a link to a regular file counts as one. A path that cannot be looked
    // up does not, which leaves the tool to read it and report the trouble.
    return !IsStandardStream(path) && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool ServeStill(int socket, MessageBody *request) {
    std::string path;
    int64_t read = 0;
    std::vector<uint8_t> bytes;
    StillOptions options;
    int64_t frameSize = 0, aspect = 0, fit = 0, scale = 0, red = 0, green = 0, blue = 0, threads = 1;
    // The order is that of MakeStillSourceApart. An incomplete request gets no answer: false ends
    // the worker, and the tool reports that end as the error.
    if (!request->TakeText(&path) || !request->TakeInt(&read) || !request->TakeBytes(&bytes) ||
        !request->TakeInt(&frameSize) || !request->TakeInt(&aspect) || !request->TakeInt(&fit) ||
        !request->TakeInt(&scale) || !request->TakeInt(&red) || !request->TakeInt(&green) ||
        !request->TakeInt(&blue) || !request->TakeInt(&threads) || !TakeLimits(request)) {
        return false;
    }
    options.frameSize = static_cast<int32_t>(frameSize);
    options.aspect = static_cast<DisplayAspect>(aspect);
    options.fit = static_cast<Fit>(fit);
    options.scale = static_cast<Scale>(scale);
    options.background = Rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
    SetPictureThreads(static_cast<int>(threads));
    MisbehaveWhenAsked(path);

    MessageBody tga;
    std::string message;
    bool headOnly = false;
    // The flag tells whether the tool has read the input already; empty bytes alone could not,
    // since a stream may hold nothing.
    if (read == 0 && !ReadPictureFile(path, &bytes, &headOnly, &message)) {
        return SendOutcome(socket, false, message, &tga);
    }
    PictureFile file{path, bytes, headOnly};
    const StillPlan plan = PlanStillSource(file, options);
    int64_t estimate = EstimateStillMemory(file, plan);
    // Refusing here costs only the planning, and the message can name the size. When no header was
    // read there is no size to name, and the estimate goes to the tool without this comparison.
    if (plan.headerRead && estimate > CurrentDecodeLimits().memoryBytes) {
        message = "decoding the picture of " + std::to_string(plan.header.width) + " x " +
                  std::to_string(plan.header.height) + " pixels would take about " +
                  std::to_string(estimate / kMiB) + " MiB, more than the " +
                  std::to_string(CurrentDecodeLimits().memoryBytes / kMiB) + " MiB a picture may take (--decode-memory)";
        return SendOutcome(socket, false, message, &tga);
    }
    MessageBody estimateBody;
    estimateBody.PutInt(estimate);
    WorkerMessage go;
    MessageBody goBody;
    // The worker waits here until the tool has room for the estimate in the batch's budget and
    // answers Go. That wait is not counted in the decoding's time. A failed exchange means that
    // the tool is gone or has closed the socket.
    if (!SendMessage(socket, WorkerMessage::Estimate, estimateBody) || !ReceiveMessage(socket, &go, &goBody)) {
        return false;
    }
    std::vector<uint8_t> source;
    bool ok = MakeStillSource(file, options, plan, &source, &message);
    // Put in after a failure too; TakeOutcome then returns false and the tool never takes it.
    tga.PutBytes(source);
    return SendOutcome(socket, ok, message, &tga);
}

bool ServeOsd(int socket, MessageBody *request) {
    std::string path;
    std::vector<uint8_t> bytes;
    int64_t quantize = 0, pad = 0;
    if (!request->TakeText(&path) || !request->TakeBytes(&bytes) || !request->TakeInt(&quantize) ||
        !request->TakeInt(&pad) || !TakeLimits(request)) {
        return false;
    }
    MisbehaveWhenAsked(path);
    OsdPicture picture;
    std::string message;
    MessageBody result;
    // No Estimate is sent first, so the tool holds no share of the budget for this kind of
    // request.
    if (!PrepareOsdPicture(PictureFile{path, bytes}, quantize != 0, pad != 0, &picture, &message)) {
        return SendOutcome(socket, false, message, &result);
    }
    result.PutInt(picture.image.width);
    result.PutInt(picture.image.height);
    result.PutBytes(picture.image.indices);
    // The palette crosses as raw memory, which works because both ends run the same program and so
    // agree on the layout of Rgba.
    result.PutBytes(reinterpret_cast<const uint8_t *>(picture.image.palette.data()),
                    picture.image.palette.size() * sizeof(Rgba));
    // The number of levels is not sent: the reader takes as many as its own picture has.
    for (int32_t level : picture.levels) {
        result.PutInt(level);
    }
    result.PutText(picture.origin);
    return SendOutcome(socket, true, message, &result);
}

}  // namespace

// Returns true with the finished source in tga. On false, error comes from reading the stream,
// from the worker's end or a limit, or from the decoder's own message.
bool MakeStillSourceApart(DecodeWorker *worker, const std::string &path, const StillOptions &options, int threads,
                          MemoryBudget *budget, std::vector<uint8_t> *tga, std::string *error) {
    // A stream is read here, where it is open, up to its limit; a file by the worker.
    std::vector<uint8_t> bytes;
    bool read = !IsRegularFile(path);
    if (read && !ReadWholeFile(path, &bytes, error, CurrentDecodeLimits().streamBytes)) {
        return false;
    }
    MessageBody request;
    request.PutText(path);
    request.PutInt(read ? 1 : 0);
    request.PutBytes(bytes);
    bytes = {};
    for (int64_t value : {int64_t{options.frameSize}, static_cast<int64_t>(options.aspect),
                          static_cast<int64_t>(options.fit), static_cast<int64_t>(options.scale),
                          int64_t{options.background.r}, int64_t{options.background.g}, int64_t{options.background.b},
                          int64_t{threads}}) {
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

// On false, the picture may already be partly overwritten, since the indices and levels are taken
// straight into it before the reply is checked.
bool PrepareOsdPictureApart(DecodeWorker *worker, const std::string &path, const std::vector<uint8_t> &bytes,
                            bool quantize, bool pad, OsdPicture *picture, std::string *error) {
    MessageBody request;
    request.PutText(path);
    request.PutBytes(bytes);
    request.PutInt(quantize ? 1 : 0);
    request.PutInt(pad ? 1 : 0);
    PutLimits(&request);
    MessageBody result;
    if (!worker->Run(WorkerMessage::Osd, request, nullptr, &result, error) || !TakeOutcome(&result, error)) {
        return false;
    }
    int64_t width = 0, height = 0;
    std::vector<uint8_t> palette;
    bool complete = result.TakeInt(&width) && result.TakeInt(&height) && result.TakeBytes(&picture->image.indices) &&
                    result.TakeBytes(&palette);
    for (int32_t &level : picture->levels) {
        int64_t value = 0;
        // After the first missing value nothing more is taken, and the remaining levels become 0.
        complete = complete && result.TakeInt(&value);
        level = static_cast<int32_t>(value);
    }
    complete = complete && result.TakeText(&picture->origin);
    // The indices must cover the picture, the palette be whole entries.
    if (!complete || width < 0 || height < 0 || palette.size() % sizeof(Rgba) != 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) != picture->image.indices.size()) {
        *error = "the decoder's answer is incomplete";
        return false;
    }
    // Set only once the reply has passed the check above: a picture of 64 x 32, say, must come
    // with 2048 indices, one byte each.
    picture->image.width = static_cast<int32_t>(width);
    picture->image.height = static_cast<int32_t>(height);
    picture->image.palette.resize(palette.size() / sizeof(Rgba));
    // An empty vector's data() may be null, which memcpy must not be given even for a length of 0.
    if (!palette.empty()) {
        std::memcpy(picture->image.palette.data(), palette.data(), palette.size());
    }
    return true;
}

// True means that a reply went out, even one saying that the picture failed, and the worker goes
// on to its next request. False ends the worker. An exception, such as a failed allocation,
// becomes a failed reply, so it costs one picture and not the process.
bool ServeDecodingRequest(int socket, WorkerMessage type, MessageBody *request) {
    try {
        switch (type) {
        case WorkerMessage::Still:
            return ServeStill(socket, request);
        case WorkerMessage::Osd:
            return ServeOsd(socket, request);
        default:
            return false;
        }
    } catch (const std::exception &e) {
        MessageBody nothing;
        return SendOutcome(socket, false, std::string("out of memory or internal failure: ") + e.what(), &nothing);
    }
}

int RunDecodeWorker(const char *programName) {
    // The decoder is started once, ahead of the first request, and serves all that follow.
    if (!StartPictureDecoder(programName)) {
        return 1;
    }
    for (;;) {
        WorkerMessage type;
        MessageBody request;
        if (!ReceiveMessage(kDecodeWorkerSocket, &type, &request)) {
            return 0;  // the tool is done
        }
        if (!ServeDecodingRequest(kDecodeWorkerSocket, type, &request)) {
            return 1;
        }
    }
}

}  // namespace tool
