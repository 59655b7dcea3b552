// One block of the library's heap, owned: released when it goes, or when
// another takes its place.
#ifndef NUVUTILS_MEMORY_HEAP_BLOCK_H
#define NUVUTILS_MEMORY_HEAP_BLOCK_H

#include <cstddef>
#include <cstdint>

#include "memory/allocation.h"

namespace nuv {

class HeapBlock {
public:
    HeapBlock() = default;
    explicit HeapBlock(int32_t size) { Reset(size); }
    ~HeapBlock() { ReleaseBytes(block_); }
    HeapBlock(const HeapBlock &) = delete;
    HeapBlock &operator=(const HeapBlock &) = delete;

    unsigned char *get() const { return block_; }

    // A block of size bytes in place of the one held; null when memory runs out.
    unsigned char *Reset(int32_t size) {
        ReleaseBytes(block_);
        block_ = static_cast<unsigned char *>(AllocateBytes(static_cast<std::size_t>(size)));
        return block_;
    }

private:
    unsigned char *block_ = nullptr;
};

}  // namespace nuv

#endif
