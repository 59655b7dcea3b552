// nuvUtilsPrintErr into a large destination holds up no other thread while
// it pads the destination with NULs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "frame/error_text.h"
#include "nuvUtils.h"
#include "support/last_error.h"

namespace {

// Whether another thread stored a text while nuvUtilsPrintErr was still
// padding destination. A thread that is not scheduled in time gives false
// too, so the test tries a few times; a lock held while padding never lets
// the other thread in.
bool StoredWhilePadding(std::vector<char> &destination) {
    std::fill(destination.begin(), destination.end(), '\x7F');
    nuv::SetLastErrorText("the text to copy");
    const volatile char *watched = destination.data();
    const std::size_t size = destination.size();
    bool stored = false;
    std::thread other([&] {
        // Once the padding has begun, store a text, then see whether the
        // padding is still under way.
        while (watched[std::size_t(1) << 20] != '\0') {
        }
        nuv::SetLastErrorText("another text");
        stored = watched[size - 1] != '\0';
    });
    EXPECT_EQ(nuvUtilsPrintErr(destination.data(), int32_t(size)), 0);
    other.join();
    EXPECT_STREQ(destination.data(), "the text to copy");
    EXPECT_EQ(destination[size - 1], '\0');
    EXPECT_EQ(LastError(), "another text");
    return stored;
}

TEST(ErrorText, PrintErrLetsOtherThreadsStoreTextsWhileItPads) {
    // Large enough that padding it takes milliseconds.
    std::vector<char> destination(std::size_t(128) << 20);
    bool stored = false;
    for (int attempt = 0; attempt < 5 && !stored; ++attempt) {
        stored = StoredWhilePadding(destination);
    }
    EXPECT_TRUE(stored);
}

}  // namespace
