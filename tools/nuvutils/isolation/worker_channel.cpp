#include "isolation/worker_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tool {

namespace {

// A reply holds at most a Targa image of a picture's size, below 2 GiB.
constexpr uint64_t kMaxMessageBytes = uint64_t{1} << 31;

bool SendAll(int socket, const uint8_t *data, size_t length) {
    while (length > 0) {
        // A worker that has gone must not stop the tool by SIGPIPE.
        ssize_t sent = send(socket, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int socket, uint8_t *data, size_t length) {
    while (length > 0) {
        ssize_t got = recv(socket, data, length, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

void MessageBody::PutInt(int64_t value) {
    uint8_t raw[8];
    std::memcpy(raw, &value, sizeof raw);
    bytes_.insert(bytes_.end(), raw, raw + sizeof raw);
}

void MessageBody::PutText(const std::string &text) {
    PutBytes(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

void MessageBody::PutBytes(const uint8_t *data, size_t length) {
    PutInt(static_cast<int64_t>(length));
    bytes_.insert(bytes_.end(), data, data + length);
}

void MessageBody::PutLastBytes(const std::vector<uint8_t> &bytes) {
    PutInt(static_cast<int64_t>(bytes.size()));
    lastBytes_ = &bytes;
}

void MessageBody::Append(const MessageBody &other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    lastBytes_ = other.lastBytes_;
}

bool MessageBody::TakeInt(int64_t *value) {
    if (bytes_.size() - read_ < sizeof *value) {
        read_ = bytes_.size();
        return false;
    }
    std::memcpy(value, bytes_.data() + read_, sizeof *value);
    read_ += sizeof *value;
    return true;
}

bool MessageBody::TakeBytes(std::vector<uint8_t> *bytes) {
    int64_t length = 0;
    if (!TakeInt(&length) || length < 0 || static_cast<uint64_t>(length) > bytes_.size() - read_) {
        read_ = bytes_.size();
        return false;
    }
    const auto start = bytes_.begin() + static_cast<std::ptrdiff_t>(read_);
    if (read_ + static_cast<size_t>(length) == bytes_.size()) {
        // Moved down in place: no new buffer to allocate and fault in.
        bytes_.erase(bytes_.begin(), start);
        *bytes = std::move(bytes_);
        bytes_.clear();
        read_ = 0;
        return true;
    }
    bytes->assign(start, start + static_cast<std::ptrdiff_t>(length));
    read_ += static_cast<size_t>(length);
    return true;
}

bool MessageBody::TakeText(std::string *text) {
    std::vector<uint8_t> bytes;
    if (!TakeBytes(&bytes)) {
        return false;
    }
    text->assign(bytes.begin(), bytes.end());
    return true;
}

bool SendMessage(int socket, WorkerMessage type, const MessageBody &body) {
    uint8_t header[12];
    auto kind = static_cast<uint32_t>(type);
    const std::vector<uint8_t> *last = body.lastBytes_;
    uint64_t length = body.bytes_.size() + (last != nullptr ? last->size() : 0);
    std::memcpy(header, &kind, 4);
    std::memcpy(header + 4, &length, 8);
    return SendAll(socket, header, sizeof header) && SendAll(socket, body.bytes_.data(), body.bytes_.size()) &&
           (last == nullptr || SendAll(socket, last->data(), last->size()));
}

bool ReceiveMessage(int socket, WorkerMessage *type, MessageBody *body) {
    uint8_t header[12];
    if (!ReceiveAll(socket, header, sizeof header)) {
        return false;
    }
    uint32_t kind = 0;
    uint64_t length = 0;
    std::memcpy(&kind, header, 4);
    std::memcpy(&length, header + 4, 8);
    if (length > kMaxMessageBytes) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!ReceiveAll(socket, bytes.data(), bytes.size())) {
        return false;
    }
    *type = static_cast<WorkerMessage>(kind);
    *body = MessageBody(std::move(bytes));
    return true;
}

}  // namespace tool
