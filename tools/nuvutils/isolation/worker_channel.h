// The messages between the tool and a decoding worker over a socket: a type
// and a body of integers, texts and byte strings, each length-prefixed, and
// at most one open descriptor passed along (an input the tool opened).
#ifndef NUVUTILS_TOOL_WORKER_CHANNEL_H
#define NUVUTILS_TOOL_WORKER_CHANNEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "io/input_file.h"

namespace tool {

enum class WorkerMessage : uint32_t {
    Still = 1,     // tool to worker: make a picture's still source
    Osd = 2,       // tool to worker: prepare a picture for the OSD conversion
    Estimate = 3,  // worker to tool: the memory the decoding will take; the tool answers Go
    Go = 4,
    Result = 5,    // worker to tool: done, or why not
    Info = 6,      // tool to worker: describe a file as info does
    Sandbox = 7,   // tool to a worker started anew: its scratch folder
    Declared = 8,  // worker to tool: the pixels a picture declares, which its time limit grows with
};

class MessageBody {
public:
    MessageBody() = default;
    explicit MessageBody(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    void PutInt(int64_t value);
    void PutText(const std::string &text);
    void PutBytes(const uint8_t *data, size_t length);
    void PutBytes(const std::vector<uint8_t> &bytes) { PutBytes(bytes.data(), bytes.size()); }
    // bytes as the body's last field, sent from where they are rather than
    // copied (a frame's Targa image): they must outlive the body's sending.
    void PutLastBytes(const std::vector<uint8_t> &bytes);
    // The other body's fields after this one's, its last bytes still its own.
    void Append(const MessageBody &other);
    // fd passed with the body, a copy of it arriving on the other side.
    void PutDescriptor(Descriptor fd) { descriptor_ = std::move(fd); }

    // False once the body has ended early; every later read fails too.
    bool TakeInt(int64_t *value);
    bool TakeText(std::string *text);
    // The body's last field takes the body's storage, not a copy of it.
    bool TakeBytes(std::vector<uint8_t> *bytes);
    // The descriptor that came with the body; false when none did.
    bool TakeDescriptor(Descriptor *fd);

private:
    friend bool SendMessage(int socket, WorkerMessage type, const MessageBody &body);
    friend bool ReceiveMessage(int socket, WorkerMessage *type, MessageBody *body);

    std::vector<uint8_t> bytes_;
    const std::vector<uint8_t> *lastBytes_ = nullptr;
    size_t read_ = 0;
    Descriptor descriptor_;
};

// Whole messages; false when the other side has gone or the channel fails.
bool SendMessage(int socket, WorkerMessage type, const MessageBody &body);
bool ReceiveMessage(int socket, WorkerMessage *type, MessageBody *body);

}  // namespace tool

#endif
