// What every request to a decoding worker shares: the decoding limits it
// carries, the outcome its result starts with, and the worker's side of the
// exchange (its estimate of the memory it needs, the tool's go-ahead).
#ifndef NUVUTILS_TOOL_WORKER_REQUESTS_H
#define NUVUTILS_TOOL_WORKER_REQUESTS_H

#include <cstdint>
#include <string>
#include <vector>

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

// The input at path into a request: a regular file by its path alone, which
// the worker reads itself; a stream (standard input, a pipe, a device) with
// its bytes, read here, where it is open, up to the limit for streams. False
// with *error set when the stream cannot be read.
bool PutInput(const std::string &path, MessageBody *request, std::string *error);
// The input out of a request: its path and, for a stream, *read set and its bytes.
bool TakeInput(MessageBody *request, std::string *path, bool *read, std::vector<uint8_t> *bytes);

}  // namespace tool

#endif
