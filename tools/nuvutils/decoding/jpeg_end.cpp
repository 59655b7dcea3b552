#include "decoding/jpeg_end.h"

#include <cstring>
#include <vector>

namespace tool {
namespace {

// The file's bytes one window at a time, as the walk asks for them.
class ByteWindow {
public:
    explicit ByteWindow(const ReadBytesAt &read) : read_(read), window_(kWindowBytes) {}

    // The byte at offset, or -1 past the end.
    int At(int64_t offset) {
        if (offset < start_ || offset >= start_ + held_) {
            start_ = offset;
            held_ = read_(offset, window_.data(), static_cast<int64_t>(window_.size()));
            if (held_ <= 0) {
                held_ = 0;
                return -1;
            }
        }
        return window_[static_cast<size_t>(offset - start_)];
    }

    // The offset of the first 0xFF byte at or after offset, or -1 when the
    // file has none.
    int64_t NextMarkerByte(int64_t offset) {
        for (;;) {
            if (At(offset) < 0) {
                return -1;
            }
            const size_t from = static_cast<size_t>(offset - start_);
            const void *found = std::memchr(window_.data() + from, 0xFF, static_cast<size_t>(held_) - from);
            if (found != nullptr) {
                return start_ + (static_cast<const uint8_t *>(found) - window_.data());
            }
            offset = start_ + held_;
        }
    }

private:
    static constexpr int64_t kWindowBytes = 64 * 1024;
    const ReadBytesAt &read_;
    std::vector<uint8_t> window_;
    int64_t start_ = 0;
    int64_t held_ = 0;
};

constexpr int kStuffed = 0x00;
constexpr int kTemporary = 0x01;
constexpr int kFirstRestart = 0xD0;
constexpr int kLastRestart = 0xD7;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;

// Markers that stand alone, without a length.
bool StandsAlone(int marker) {
    return marker == kStuffed || marker == kTemporary || marker == kStartOfImage ||
           (marker >= kFirstRestart && marker <= kLastRestart);
}

}  // namespace

bool JpegReachesItsEnd(const ReadBytesAt &read) {
    ByteWindow bytes(read);
    // After the start-of-image marker.
    int64_t offset = 2;
    for (;;) {
        // Past entropy-coded data, or stray bytes between segments.
        offset = bytes.NextMarkerByte(offset);
        if (offset < 0) {
            return false;
        }
        ++offset;
        int marker = 0;
        do {
            marker = bytes.At(offset++);
        } while (marker == 0xFF);
        if (marker < 0) {
            return false;
        }
        if (marker == kEndOfImage) {
            return true;
        }
        if (StandsAlone(marker)) {
            continue;
        }
        const int high = bytes.At(offset);
        const int low = bytes.At(offset + 1);
        if (high < 0 || low < 0) {
            return false;
        }
        const int length = high << 8 | low;
        if (length < 2) {
            return true;
        }
        offset += length;
    }
}

}  // namespace tool
