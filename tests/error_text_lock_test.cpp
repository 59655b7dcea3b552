// nuvUtilsPrintErr into a large destination holds up no other thread while
// it pads the destination with NULs.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "support/last_error.h"

namespace {

// A fresh anonymous mapping: its pages become resident only when written. The
// padding's progress is watched through the kernel's page tables (mincore),
// never by reading the bytes being written, so the watching thread shares no
// memory with the padding one.
class WatchedDestination {
public:
    explicit WatchedDestination(std::size_t size) : size_(size) {
        void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
    }
    ~WatchedDestination() {
        if (data_ != nullptr) {
            munmap(data_, size_);
        }
    }
    WatchedDestination(const WatchedDestination &) = delete;
    WatchedDestination &operator=(const WatchedDestination &) = delete;

    char *data() const { return data_; }
    std::size_t size() const { return size_; }

    // Whether the page holding byte offset has been written.
    bool Written(std::size_t offset) const {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        unsigned char resident = 0;
        return mincore(data_ + offset / page * page, page, &resident) == 0 && (resident & 1) != 0;
    }

    // Every page back to unwritten (and zero).
    void Forget() { madvise(data_, size_, MADV_DONTNEED); }

private:
    std::size_t size_;
    char *data_;
};

// Whether another thread stored a text while nuvUtilsPrintErr was still
// padding destination. A thread that is not scheduled in time gives false
// too, so the test tries a few times; a lock held while padding never lets
// the other thread in.
bool StoredWhilePadding(WatchedDestination &destination) {
    destination.Forget();
    nuv::SetLastErrorText("the text to copy");
    const std::size_t size = destination.size();
    bool stored = false;
    std::thread other([&] {
        // Once the padding has begun (the text was copied before it), store a
        // text, then see whether the padding is still under way.
        while (!destination.Written(std::size_t(1) << 20)) {
        }
        nuv::SetLastErrorText("another text");
        stored = !destination.Written(size - 1);
    });
    EXPECT_EQ(nuvUtilsPrintErr(destination.data(), int32_t(size)), 0);
    other.join();
    EXPECT_STREQ(destination.data(), "the text to copy");
    EXPECT_EQ(destination.data()[size - 1], '\0');
    EXPECT_EQ(LastError(), "another text");
    return stored;
}

TEST(ErrorText, PrintErrLetsOtherThreadsStoreTextsWhileItPads) {
    // Large enough that padding it takes milliseconds.
    WatchedDestination destination(std::size_t(128) << 20);
    ASSERT_NE(destination.data(), nullptr);
    bool stored = false;
    for (int attempt = 0; attempt < 5 && !stored; ++attempt) {
        stored = StoredWhilePadding(destination);
    }
    EXPECT_TRUE(stored);
}

}  // namespace
#endif
