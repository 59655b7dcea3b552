// A byte stream over memory: the still path reads the Targa image through one
// laid over the caller's bytes, and collects the luma and chroma areas in two
// that start empty and grow as the tiling appends to them.
#ifndef NUVUTILS_STILL_MEM_STREAM_H
#define NUVUTILS_STILL_MEM_STREAM_H

#include <cstdint>

namespace nuv {

class MemStream {
public:
    // Storage is the caller's: never reallocated or released by the stream.
    MemStream(uint8_t *buffer, int32_t size);
    // No storage until the first Write, which allocates it; owned from then on.
    MemStream();
    // A private copy of the source's whole storage (Capacity bytes, not only
    // the data), owned by the copy. When memory runs out the copy is left
    // without storage: HasStorage() tells.
    MemStream(const MemStream &source);
    MemStream &operator=(const MemStream &) = delete;
    ~MemStream();

    bool HasStorage() const { return Data != nullptr; }

    // Direct access to the storage, without bound checks: callers keep the
    // offsets inside it.
    uint8_t *At(int32_t offset) { return Data + offset; }
    void ZeroRange(int32_t offset, int32_t count);

    // Copies up to count bytes from Position, never past DataLength; returns
    // the number copied.
    int32_t Read(void *destination, int32_t count);
    // Writes count bytes at Position, growing owned storage to the end of the
    // write plus a fixed slack; count, or -1 with nothing changed.
    int32_t Write(const void *source, int32_t count);
    // origin 0: from the start, 1: from Position, 2: back from the end
    // (Capacity - offset). A target outside 0..Capacity is refused with -1; an
    // unknown origin changes nothing and gives 0.
    int32_t Seek(int32_t offset, int32_t origin);
    // Replaces owned storage by a block of newCapacity bytes keeping the data;
    // -1 for storage that is not owned, a size below DataLength, or no memory.
    int32_t SetCapacity(int32_t newCapacity);

    int32_t Capacity;
    int32_t DataLength;
    uint8_t *Data;
    int32_t Position;
    int32_t NotOwned;
};

// Growth beyond what a Write needs: fixed, so appends of a few bytes
// reallocate only once every so many bytes.
constexpr int32_t kMemStreamGrowthSlack = 10000;

}  // namespace nuv

#endif
