/*
 * Frames each message as a 12-byte header, 4 bytes of type and 8 of body length, followed by the
 * body. A body is filled by Put calls and read back by Take calls in the same order, since its
 * fields carry no tags; read_ marks how far the reading has come. Numbers travel in native byte
 * order, so both ends must share it. A transfer that fails midway leaves the channel inside a
 * message, with no mark to find the next one by.
 */
#include "isolation/worker_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tool {

namespace {

// A reply holds at most a Targa image of a picture's size, below 2 GiB.
constexpr uint64_t kMaxMessageBytes = uint64_t{1} << 31;

// A send may take only part of the data, so the loop goes on from where it stopped; with length 0
// it succeeds without touching the socket.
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

// The header's first byte carries the descriptor, when one is sent.
bool SendHeader(int socket, const uint8_t *header, size_t length, int fd) {
    if (fd < 0) {
        return SendAll(socket, header, length);
    }
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // One byte only, so that sendmsg either sends it together with the descriptor or fails, with
    // no partial send to continue. The other 11 bytes follow by plain send.
    iovec first{const_cast<uint8_t *>(header), 1};
    msghdr message{};
    message.msg_iov = &first;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    ssize_t sent;
    do {
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == 1 && SendAll(socket, header + 1, length - 1);
}

// The header, and the descriptor that came with it into *fd.
bool ReceiveHeader(int socket, uint8_t *data, size_t length, Descriptor *fd) {
    while (length > 0) {
        // Set up anew for each pass, since recvmsg overwrites the control length. The header may
        // come in pieces, such as 1 byte with the descriptor and then 11 without.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        iovec part{data, length};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        for (cmsghdr *rights = CMSG_FIRSTHDR(&message); rights != nullptr; rights = CMSG_NXTHDR(&message, rights)) {
            if (rights->cmsg_level == SOL_SOCKET && rights->cmsg_type == SCM_RIGHTS &&
                rights->cmsg_len == CMSG_LEN(sizeof(int))) {
                int received = -1;
                std::memcpy(&received, CMSG_DATA(rights), sizeof received);
                *fd = Descriptor(received);
            }
        }
        data += got;
        length -= static_cast<size_t>(got);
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

// The text "abc" becomes 11 bytes: the length 3 as 8 bytes, then the 3 characters.
void MessageBody::PutBytes(const uint8_t *data, size_t length) {
    PutInt(static_cast<int64_t>(length));
    bytes_.insert(bytes_.end(), data, data + length);
}

// Only the length enters bytes_; SendMessage sends the content after all of bytes_. A field put
// later would land between the two and be read as part of the content.
void MessageBody::PutLastBytes(const std::vector<uint8_t> &bytes) {
    PutInt(static_cast<int64_t>(bytes.size()));
    lastBytes_ = &bytes;
}

void MessageBody::Append(const MessageBody &other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    // Taken over even when null, so last bytes set on this body before are dropped. A descriptor
    // of the other body is not carried over.
    lastBytes_ = other.lastBytes_;
}

bool MessageBody::TakeInt(int64_t *value) {
    // read_ never passes the size, so the subtraction cannot wrap.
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
    // The length came from the other side: a negative one is refused before the cast, and it is
    // compared with what is left rather than added to read_, which could overflow.
    if (!TakeInt(&length) || length < 0 || static_cast<uint64_t>(length) > bytes_.size() - read_) {
        read_ = bytes_.size();
        return false;
    }
    const auto start = bytes_.begin() + static_cast<std::ptrdiff_t>(read_);
    // After one integer, a last field of 100 bytes starts at 16 of 116: the first 16 bytes are
    // erased and the storage is handed over. The body is then empty, so further reads fail.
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

bool MessageBody::TakeDescriptor(Descriptor *fd) {
    if (descriptor_.get() < 0) {
        return false;
    }
    *fd = std::move(descriptor_);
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
    // Counts both parts, so the receiver gets one body and cannot tell last bytes from copied
    // ones.
    uint64_t length = body.bytes_.size() + (last != nullptr ? last->size() : 0);
    std::memcpy(header, &kind, 4);
    std::memcpy(header + 4, &length, 8);
    return SendHeader(socket, header, sizeof header, body.descriptor_.get()) &&
           SendAll(socket, body.bytes_.data(), body.bytes_.size()) &&
           (last == nullptr || SendAll(socket, last->data(), last->size()));
}

bool ReceiveMessage(int socket, WorkerMessage *type, MessageBody *body) {
    uint8_t header[12];
    Descriptor fd;
    if (!ReceiveHeader(socket, header, sizeof header, &fd)) {
        return false;
    }
    uint32_t kind = 0;
    uint64_t length = 0;
    std::memcpy(&kind, header, 4);
    std::memcpy(&length, header + 4, 8);
    // Checked before the allocation, so that a bad length cannot ask for a huge buffer.
    if (length > kMaxMessageBytes) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!ReceiveAll(socket, bytes.data(), bytes.size())) {
        return false;
    }
    *type = static_cast<WorkerMessage>(kind);
    *body = MessageBody(std::move(bytes));
    body->descriptor_ = std::move(fd);
    return true;
}

}  // namespace tool
