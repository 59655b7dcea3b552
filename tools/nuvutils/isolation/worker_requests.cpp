/*
 * Turns the parts that requests and answers share into message fields and back, and carries the
 * worker's half of the exchange. The fields are untagged, so each Take function has to read in the
 * order its Put or Send counterpart wrote. For a stream, ReadRequestInput first goes through
 * AwaitGo, which blocks until the tool answers; a regular file is read at once. TakeOutcome
 * consumes the status and message that SendOutcome wrote and leaves the result at the answer's own
 * fields.
 */
#include "isolation/worker_requests.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "decoding/decode_limits.h"
#include "io/input_file.h"
#include "isolation/worker_sandbox.h"

namespace tool {

void PutSettings(const DecodeSettings &settings, MessageBody *body) {
    body->PutInt(settings.limits.memoryBytes);
    body->PutInt(settings.limits.seconds);
    body->PutInt(settings.limits.streamBytes);
    body->PutInt(settings.verbose ? 1 : 0);
}

bool TakeSettings(MessageBody *body, DecodeSettings *settings) {
    DecodeLimits &limits = settings->limits;
    int64_t verbose = 0;
    // On a short body the limits read so far are already stored, so the settings are usable only
    // after true.
    if (!body->TakeInt(&limits.memoryBytes) || !body->TakeInt(&limits.seconds) || !body->TakeInt(&limits.streamBytes) ||
        !body->TakeInt(&verbose)) {
        return false;
    }
    settings->verbose = verbose != 0;
    return true;
}

void CapWorkerFor(const DecodeLimits &limits) {
    // The processor time of every thread the decoders may run, for as long
    // as the tool's clock may let them.
    const int64_t seconds = limits.seconds != 0 ? limits.seconds : kSuitedMostSeconds;
    // hardware_concurrency may return 0, hence the floor of 1. A limit of 60 s with 8 hardware
    // threads gives 480 s of processor time.
    CapWorkerResources(limits.memoryBytes, seconds * std::max<int64_t>(1, std::thread::hardware_concurrency()));
}

bool TakeOutcome(MessageBody *result, std::string *error) {
    int64_t ok = 0;
    std::string message;
    if (!result->TakeInt(&ok) || !result->TakeText(&message)) {
        *error = "the decoder's answer is incomplete";
        return false;
    }
    // A message sent with a success is dropped, and *error stays as it was.
    if (ok == 0) {
        *error = message;
    }
    return ok != 0;
}

bool SendOutcome(int socket, bool ok, const std::string &message, const MessageBody &result) {
    MessageBody reply;
    reply.PutInt(ok ? 1 : 0);
    reply.PutText(message);
    // Last bytes are still only pointed to, so the vector behind them must live until SendMessage
    // returns.
    reply.Append(result);
    return SendMessage(socket, WorkerMessage::Result, reply);
}

#ifdef NUVUTILS_TEST_HOOKS
namespace {

// What the system said to one of the sandbox's forbidden steps.
std::string Outcome(const char *step, bool done) {
    // Reads errno, so it must be called right after the step. A socket refused with EPERM gives
    // "test hook: socket: Operation not permitted".
    return std::string("test hook: ") + step + (done ? ": it succeeded" : std::string(": ") + std::strerror(errno));
}

}  // namespace

void PauseWhenAsked(const std::string &path) {
    const char *fault = std::getenv("NUVUTILS_TEST_DECODER_FAULT");
    if (fault != nullptr && std::string(fault) == "slow:" + std::filesystem::path(path).filename().string()) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
}

void MisbehaveWhenAsked(const std::string &path) {
    const char *fault = std::getenv("NUVUTILS_TEST_DECODER_FAULT");
    const char *colon = fault == nullptr ? nullptr : std::strchr(fault, ':');
    // "hang:a.png" splits at its first colon into the kind hang and the name a.png, which must
    // equal the path's last part.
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
            // Filled with ones, so that each 16 MiB block is touched and becomes resident.
            held.emplace_back(size_t{16} << 20, uint8_t{1});
        }
    } else if (kind == "reserve") {
        // Memory asked for and never touched, which the resident size never shows.
        for (std::vector<std::unique_ptr<uint8_t[]>> held;;) {
            held.emplace_back(new uint8_t[size_t{64} << 20]);
        }
    } else if (kind == "slow") {
        PauseWhenAsked(path);
    } else if (kind == "read") {
        // A file beside the input, which the run did not name.
        const std::string outside = (std::filesystem::path(path).parent_path() / "outside").string();
        int fd = open(outside.c_str(), O_RDONLY | O_CLOEXEC);
        throw std::runtime_error(Outcome("read a file outside", fd >= 0));
    } else if (kind == "exec") {
        char program[] = "/bin/true";
        char *argv[] = {program, nullptr};
        execv(program, argv);
        // Reached only when execv failed, as a success replaces the process.
        throw std::runtime_error(Outcome("execve", false));
    } else if (kind == "socket") {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        throw std::runtime_error(Outcome("socket", fd >= 0));
    }
}
#endif

bool PutInput(const std::string &path, MessageBody *request, std::string *error) {
    Descriptor input;
    // Opened before anything is put, so a failure leaves the request unchanged.
    if (!OpenInput(path, &input, error)) {
        return false;
    }
    request->PutText(path);
    request->PutDescriptor(std::move(input));
    return true;
}

bool TakeInput(MessageBody *request, InputPicture *input) {
    return request->TakeText(&input->name) && request->TakeDescriptor(&input->descriptor);
}

bool ReadRequestInput(int socket, InputPicture *input, const DecodeLimits &limits, std::string *error) {
    int64_t length = 0;
    if (!IsRegularFile(input->descriptor.get(), &length)) {
        // A stream's length is not known beforehand, so the most it may hold is asked for: with
        // 256 MiB for streams and 1 GiB of memory, 256 MiB.
        if (!AwaitGo(socket, std::min(limits.streamBytes, limits.memoryBytes))) {
            *error = "the tool's channel to its decoder failed";
            return false;
        }
    }
    return ReadInputPicture(input, limits, error);
}

bool AwaitGo(int socket, int64_t estimate) {
    MessageBody body;
    body.PutInt(estimate);
    WorkerMessage go;
    MessageBody nothing;
    // go is compared only after a successful receive has set it; an answer of another type counts
    // as a failure.
    return SendMessage(socket, WorkerMessage::Estimate, body) && ReceiveMessage(socket, &go, &nothing) &&
           go == WorkerMessage::Go;
}

}  // namespace tool
