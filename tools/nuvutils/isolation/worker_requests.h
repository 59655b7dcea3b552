// What every request to a decoding worker shares: the decoding limits it
// carries, the outcome its result starts with, and the worker's side of the
// exchange (its estimate of the memory it needs, the tool's go-ahead).
#ifndef NUVUTILS_TOOL_WORKER_REQUESTS_H
#define NUVUTILS_TOOL_WORKER_REQUESTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "decoding/picture_decoder.h"
#include "isolation/worker_channel.h"

namespace tool {

// The process's decoding limits into a request, and out of it into the
// worker's process.
void PutLimits(MessageBody *body);
bool TakeLimits(MessageBody *body);

// The worker's result: whether it succeeded, its message, then result's fields.
bool SendOutcome(int socket, bool ok, const std::string &message, const MessageBody &result);
// The result's status and message; false with *error set when it failed.
bool TakeOutcome(MessageBody *result, std::string *error);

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

// The request's input read in the worker. A stream's bytes are held in the
// batch's memory budget (as much as a stream may hold) before they are read,
// so that the streams of a batch read at once fit in it. False with *error
// set when it cannot be read.
bool ReadRequestInput(int socket, InputPicture *input, std::string *error);

}  // namespace tool

#endif
