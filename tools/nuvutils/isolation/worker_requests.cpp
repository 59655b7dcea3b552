#include "isolation/worker_requests.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "decoding/decode_limits.h"
#include "io/file_io.h"

namespace tool {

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

bool TakeOutcome(MessageBody *result, std::string *error) {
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

bool SendOutcome(int socket, bool ok, const std::string &message, const MessageBody &result) {
    MessageBody reply;
    reply.PutInt(ok ? 1 : 0);
    reply.PutText(message);
    reply.Append(result);
    return SendMessage(socket, WorkerMessage::Result, reply);
}

void MisbehaveWhenAsked(const std::string &path) {
    const char *fault = std::getenv("NUVUTILS_TEST_DECODER_FAULT");
    const char *colon = fault == nullptr ? nullptr : std::strchr(fault, ':');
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
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    } else if (kind == "memory") {
        for (std::vector<std::vector<uint8_t>> held;;) {
            held.emplace_back(size_t{16} << 20, uint8_t{1});
        }
    }
}

bool PutInput(const std::string &path, MessageBody *request, std::string *error) {
    struct stat status;
    bool regular = !IsStandardStream(path) && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    std::vector<uint8_t> bytes;
    if (!regular && !ReadWholeFile(path, &bytes, error, CurrentDecodeLimits().streamBytes)) {
        return false;
    }
    request->PutText(path);
    request->PutInt(regular ? 0 : 1);
    request->PutBytes(bytes);
    return true;
}

bool TakeInput(MessageBody *request, std::string *path, bool *read, std::vector<uint8_t> *bytes) {
    int64_t stream = 0;
    bool taken = request->TakeText(path) && request->TakeInt(&stream) && request->TakeBytes(bytes);
    *read = stream != 0;
    return taken;
}

bool AwaitGo(int socket, int64_t estimate) {
    MessageBody body;
    body.PutInt(estimate);
    WorkerMessage go;
    MessageBody nothing;
    return SendMessage(socket, WorkerMessage::Estimate, body) && ReceiveMessage(socket, &go, &nothing) &&
           go == WorkerMessage::Go;
}

}  // namespace tool
