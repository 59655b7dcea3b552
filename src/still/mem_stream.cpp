/*
 * Keeps one block of bytes and a single Position that Read, Write and Seek share. A Write that
 * runs past Capacity goes through SetCapacity, which swaps in a new block, so a pointer taken
 * earlier from At or Data is stale afterwards. NotOwned decides both whether the block may be
 * replaced and whether the destructor releases it.
 */
#include "still/mem_stream.h"

#include <cstring>
#include <limits>

#include "frame/allocation.h"

namespace nuv {

MemStream::MemStream(uint8_t *buffer, int32_t size)
    : Capacity(size), DataLength(size), Data(buffer), Position(0), NotOwned(1) {}

MemStream::MemStream() : Capacity(0), DataLength(0), Data(nullptr), Position(0), NotOwned(0) {}

MemStream::MemStream(const MemStream &source)
    : Capacity(0), DataLength(0), Data(nullptr), Position(0), NotOwned(0) {
    auto *block = static_cast<uint8_t *>(AllocateBytes(static_cast<std::size_t>(source.Capacity)));
    if (block == nullptr) {
        return;
    }
    if (source.Data != nullptr && source.Capacity > 0) {
        std::memcpy(block, source.Data, static_cast<std::size_t>(source.Capacity));
    }
    Data = block;
    Capacity = DataLength = source.Capacity;
}

MemStream::~MemStream() {
    if (NotOwned == 0 && Data != nullptr) {
        ReleaseBytes(Data);
    }
}

void MemStream::ZeroRange(int32_t offset, int32_t count) {
    if (count > 0) {
        std::memset(Data + offset, 0, static_cast<std::size_t>(count));
    }
}

int32_t MemStream::Read(void *destination, int32_t count) {
    int64_t n = count;
    // Summed in 64 bits so that a large count cannot wrap; with DataLength 100 and Position 90, a
    // count of 20 leaves n = 10.
    if (static_cast<int64_t>(Position) + count > DataLength) {
        n = static_cast<int64_t>(DataLength) - Position;
    }
    // Nothing is left to read when Position stands at or past the data's end.
    if (n <= 0) {
        return 0;
    }
    std::memcpy(destination, Data + Position, static_cast<std::size_t>(n));
    Position += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

int32_t MemStream::Write(const void *source, int32_t count) {
    if (count < 0) {
        return -1;
    }
    int64_t end = static_cast<int64_t>(Position) + count;
    if (end > Capacity) {
        // A first write of 100 bytes to an empty stream asks for 10100, so later appends up to
        // there need no allocation.
        int64_t wanted = end + kMemStreamGrowthSlack;
        if (wanted > std::numeric_limits<int32_t>::max() || SetCapacity(static_cast<int32_t>(wanted)) != 0) {
            return -1;
        }
    }
    if (count > 0) {
        std::memcpy(Data + Position, source, static_cast<std::size_t>(count));
    }
    Position = static_cast<int32_t>(end);
    // The data ends where the latest write ended: after seeking back to 0, writing 4 bytes over
    // 100 leaves DataLength 4.
    DataLength = Position;
    return count;
}

int32_t MemStream::Seek(int32_t offset, int32_t origin) {
    int64_t target;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = static_cast<int64_t>(Position) + offset;
            break;
        case 2:
            target = static_cast<int64_t>(Capacity) - offset;
            break;
        default:
            return 0;
    }
    // Position may land past DataLength, up to Capacity; Read then returns 0.
    if (target < 0 || target > Capacity) {
        return -1;
    }
    Position = static_cast<int32_t>(target);
    return 0;
}

int32_t MemStream::SetCapacity(int32_t newCapacity) {
    if (NotOwned != 0 || newCapacity < DataLength) {
        return -1;
    }
    auto *block = static_cast<uint8_t *>(AllocateBytes(static_cast<std::size_t>(newCapacity)));
    // The old block is still in place here, so a failed allocation leaves the stream as it was.
    if (block == nullptr) {
        return -1;
    }
    if (Data != nullptr) {
        // newCapacity may be below Capacity, though not below DataLength, so the smaller size
        // bounds the copy.
        int32_t kept = Capacity < newCapacity ? Capacity : newCapacity;
        if (kept > 0) {
            std::memcpy(block, Data, static_cast<std::size_t>(kept));
        }
        ReleaseBytes(Data);
    }
    Data = block;
    Capacity = newCapacity;
    return 0;
}

}  // namespace nuv
