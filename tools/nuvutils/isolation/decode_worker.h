// A decoding worker: a process of the tool's own, started once per job slot,
// in which the third-party decoders run. A crash, an abort, a hang or a
// memory blow-up inside one of them ends the worker, not the tool: the
// picture being decoded fails with a message that says what happened, and
// the next picture gets a fresh worker. Each decoding is watched for the
// limits its request carries (decode_limits.h); the worker's scratch files live in its own part
// of the private folder, emptied when it fails.
#ifndef NUVUTILS_TOOL_DECODE_WORKER_H
#define NUVUTILS_TOOL_DECODE_WORKER_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/memory_budget.h"
#include "decoding/decode_limits.h"
#include "isolation/worker_channel.h"

namespace tool {

// The argument that makes the tool a worker; no user gives it.
constexpr const char *kDecodeWorkerArgument = "--decoding-worker";
// The descriptor on which a worker finds its socket.
constexpr int kDecodeWorkerSocket = 3;

// The worker's side: the pixels a picture declares, as soon as they are
// known, so that the time it may take grows with them (no --decode-time).
bool DeclarePictureSize(int socket, int64_t width, int64_t height);

// The worker's side: serves requests on the socket it was given until the
// tool closes it. Returns the process's exit status.
int RunDecodeWorker();

// What a decoding stopped at its memory limit of bytes is told, by the tool's
// watch and by the worker that the kernel's cap stopped alike.
std::string MemoryLimitText(int64_t bytes);

class DecodeWorker {
public:
    DecodeWorker() = default;
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker &) = delete;
    DecodeWorker &operator=(const DecodeWorker &) = delete;

    // Starts the worker ahead of its first picture. While the tool runs one
    // thread, the worker is forked, libvips already started, and so starts
    // in a fraction of the time of a new program.
    void Prestart();

    // Sends the request and returns the worker's Result body, the worker
    // watched for the request's limits meanwhile. The worker's Estimate is
    // held in budget (when given) until the result is in. False with *error
    // set when the worker failed or went past a limit.
    bool Run(WorkerMessage type, const MessageBody &request, const DecodeLimits &limits, MemoryBudget *budget,
             MessageBody *result, std::string *error);

private:
    bool Start(std::string *error);
    // The forked worker's side; never returns.
    [[noreturn]] void BecomeWorker(int socket, pid_t tool);
    // Ends the worker, at once when kill is set, and empties its folder.
    void Stop(bool kill);
    // Why the worker ended, once it has.
    std::string EndText();

    pid_t pid_ = -1;
    int socket_ = -1;
    int status_ = 0;
    std::string folder_;
};

}  // namespace tool

#endif
