// What every request to a decoding worker shares. Each request is a struct
// of its own (still_apart's StillDecoding, osd_apart's OsdDecoding,
// info_apart's InfoDecoding), with the message it goes as (kMessage), one
// Encode into that message and one Decode out of it; so is its answer. The
// worker's side of a request is Serve(socket, request), found by the
// request's type: worker_service.cpp decodes each message into its request
// and serves it. Shared besides: the decoding's settings every request
// carries, the outcome each answer starts with, the input, and the worker's
// side of the exchange (its estimate of the memory it needs, the tool's
// go-ahead).
#ifndef NUVUTILS_TOOL_WORKER_REQUESTS_H
#define NUVUTILS_TOOL_WORKER_REQUESTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "batch/memory_budget.h"
#include "decoding/decode_limits.h"
#include "decoding/picture_decoder.h"
#include "isolation/decode_worker.h"
#include "isolation/worker_channel.h"

namespace tool {

// What every request carries: the settings its decoding keeps to (limits,
// --verbose), which the worker hands down with the request, never keeping
// them beyond it.
void PutSettings(const DecodeSettings &settings, MessageBody *body);
bool TakeSettings(MessageBody *body, DecodeSettings *settings);

// In the worker, for the request being served: the kernel caps the worker's
// memory and processor time by the request's limits.
void CapWorkerFor(const DecodeLimits &limits);

// The worker's side of every request: the message decoded into the request
// of its type and served by that type's Serve (worker_service.cpp). False
// when the exchange failed.
bool ServeRequest(int socket, WorkerMessage type, MessageBody *body);

// The worker's answer: whether it succeeded, its message, then the answer's
// fields.
bool SendOutcome(int socket, bool ok, const std::string &message, const MessageBody &result);
// The result's status and message; false with *error set when it failed.
bool TakeOutcome(MessageBody *result, std::string *error);

template <typename Answer>
bool SendAnswer(int socket, bool ok, const std::string &message, const Answer &answer) {
    MessageBody fields;
    if (ok) {
        answer.Encode(&fields);
    }
    return SendOutcome(socket, ok, message, fields);
}

// A request's encoded body sent to the worker, watched for the limits it
// carries, and the answer taken back; false with *error set when the worker
// failed or went past a limit, or the decoding failed. The worker's estimate
// of the memory it needs is held in budget (when given) until the answer is in.
template <typename Request, typename Answer>
bool AnswerOf(DecodeWorker *worker, const MessageBody &body, const DecodeLimits &limits, MemoryBudget *budget,
              Answer *answer, std::string *error) {
    MessageBody result;
    if (!worker->Run(Request::kMessage, body, limits, budget, &result, error) || !TakeOutcome(&result, error)) {
        return false;
    }
    if (!answer->Decode(&result)) {
        *error = "the decoder's answer is incomplete";
        return false;
    }
    return true;
}

// The request encoded (its input opened), sent, and its answer taken back.
template <typename Request, typename Answer>
bool AskWorker(DecodeWorker *worker, const Request &request, MemoryBudget *budget, Answer *answer, std::string *error) {
    MessageBody body;
    return request.Encode(&body, error) &&
           AnswerOf<Request>(worker, body, request.settings.limits, budget, answer, error);
}

// The worker tells the memory its decoding needs and waits for the tool's go.
bool AwaitGo(int socket, int64_t estimate);

// A decoder that misbehaves on request, for the tests of the isolation; only
// a test build has it. NUVUTILS_TEST_DECODER_FAULT=KIND:NAME makes the
// decoding of a file named NAME abort, crash, hang, take memory without end
// (memory: touched; reserve: asked for only), take 3 s before its header and
// 3 s again after the go-ahead (slow, PauseWhenAsked being the second), or
// try what the sandbox forbids: read the file "outside" beside it, start a
// program, open a socket; the picture then fails with what the system said.
#ifdef NUVUTILS_TEST_HOOKS
void MisbehaveWhenAsked(const std::string &path);
void PauseWhenAsked(const std::string &path);
#else
inline void MisbehaveWhenAsked(const std::string &) {}
inline void PauseWhenAsked(const std::string &) {}
#endif

// The input at path into a request: its name, for messages, and the file
// as the tool opened it (io/input_file), which the worker reads. False with
// *error set when it cannot be opened.
bool PutInput(const std::string &path, MessageBody *request, std::string *error);
// The input out of a request, for ReadRequestInput.
bool TakeInput(MessageBody *request, InputPicture *input);

// The request's input read in the worker, within its limits. A stream's
// bytes are held in the batch's memory budget (as much as a stream may hold)
// before they are read, so that the streams of a batch read at once fit in
// it. False with *error set when it cannot be read.
bool ReadRequestInput(int socket, InputPicture *input, const DecodeLimits &limits, std::string *error);

}  // namespace tool

#endif
