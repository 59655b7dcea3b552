// What every request to a decoding worker shares: the decoding limits it
// carries, the outcome its result starts with, and the worker's side of the
// exchange (its estimate of the memory it needs, the tool's go-ahead).
#ifndef NUVUTILS_TOOL_WORKER_REQUESTS_H
#define NUVUTILS_TOOL_WORKER_REQUESTS_H

#include <cstdint>
#include <string>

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

// A decoder that misbehaves on request, for the tests of the isolation:
// NUVUTILS_TEST_DECODER_FAULT=KIND:NAME makes the decoding of a file named
// NAME abort, crash, hang or take memory without end.
void MisbehaveWhenAsked(const std::string &path);

// Whether path names a regular file, which the worker reads itself; the tool
// reads any stream, where it is open.
bool IsRegularFile(const std::string &path);

}  // namespace tool

#endif
