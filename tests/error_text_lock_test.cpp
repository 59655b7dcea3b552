// nuvUtilsPrintErr into a large destination holds up no other thread while
// it pads the destination with NULs.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "frame/error_text.h"
#include "nuvUtils.h"
#include "support/last_error.h"

namespace {

TEST(ErrorText, PrintErrLetsOtherThreadsStoreTextsWhileItPads) {
    nuv::SetLastErrorText("the text to copy");
    // Large enough that padding it takes milliseconds.
    const std::size_t size = std::size_t(128) << 20;
    std::vector<char> destination(size, '\x7F');
    const volatile char *watched = destination.data();
    bool storedWhilePadding = false;
    std::thread other([&] {
        // Once the padding has begun, store a text; the padding must still
        // be under way when that has returned.
        while (watched[std::size_t(1) << 20] != '\0') {
        }
        nuv::SetLastErrorText("another text");
        storedWhilePadding = watched[size - 1] != '\0';
    });
    EXPECT_EQ(nuvUtilsPrintErr(destination.data(), int32_t(size)), 0);
    other.join();
    EXPECT_TRUE(storedWhilePadding);
    EXPECT_STREQ(destination.data(), "the text to copy");
    EXPECT_EQ(destination[size - 1], '\0');
    EXPECT_EQ(LastError(), "another text");
}

}  // namespace
