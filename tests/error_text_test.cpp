/*
 * Checks the last error text and the progress callback, both of which are state shared by the
 * whole process. Failures are stored through nuv::Fail or nuv::SetLastErrorText and read back
 * through LastError or the exported nuvUtilsPrintErr, whose copying rules at the edges of a buffer
 * are pinned byte by byte. The progress tests install a callback, report percentages and take the
 * callback out again, so that no later test calls into it. The last test runs writers and readers
 * side by side and counts texts that match no stored message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "reporting/error_text.h"
#include "reporting/progress.h"
#include "nuvUtils.h"
#include "support/last_error.h"

namespace {

// Goes through the failures one by one. Several share a status, such as -5 for a bad pointer and
// for a bad file name, so the text is what tells them apart. Two rows store nothing: kNone, which
// returns 0, and kFilterRefused, which returns -1 and keeps the earlier text.
TEST(ErrorText, EachFailureStoresItsMessageAndReturnsItsStatus) {
    using nuv::Failure;
    struct Case {
        Failure failure;
        UtilStatus status;
        const char *message;  // null: the text stays as it was
    };
    const Case cases[] = {
        {Failure::kNone, 0, nullptr},
        {Failure::kOsdBadTransparency, -10, "Invalid value in tranparency struct"},
        {Failure::kOsdTooManyColors, -11, "Maximum colors  - 16(4bpp)"},
        {Failure::kOsdBadFormat, -12, "Invalid Bitmap Format"},
        {Failure::kOsdBadWidth, -13, "Width must be a multiple of 16"},
        {Failure::kOsdBadHeight, -14, "Height must be a multiple of 2"},
        {Failure::kOsdBufferTooSmall, -15, "Osd buffer is too small to contain the converted osd image"},
        {Failure::kInvalidImagePointer, -5, "Invalid image pointer"},
        {Failure::kInvalidImageLength, -5, "Invalid image length"},
        {Failure::kInvalidOutputPointer, -5, "Invalid output pointer"},
        {Failure::kInvalidTgaFileName, -5, "Invalid TGA File Name"},
        {Failure::kInvalidYbrFileName, -5, "Invalid YBR File Name"},
        {Failure::kWrongVideoFormat, -5, "Wrong Video format"},
        {Failure::kCantReadFile, -1, "Can't Read file\n"},
        {Failure::kMemoryError, -1, "Memory error\n"},
        {Failure::kCantSaveFile, -1, "Can't save file\n"},
        {Failure::kBadImageHeader, -1, "Error reading image file header"},
        {Failure::kUnsupportedPixelSize, -2, "Error: BytesPerPixel < 2 or > 4 not supported"},
        {Failure::kNoBandBuffers, -1, "Error allocating buffer"},
        {Failure::kFilterRefused, -1, nullptr},
        {Failure::kNoScalingTables, -1, "ConvertTGA() failed\nUnable to allocate buffer"},
        {Failure::kImageEndsEarly, -1, "ConvertTGA() failed\nStill image error"},
        {Failure::kNoFrame, -1, "ConvertTGA() failed\nError writing Y file!"},
    };
    for (const Case &c : cases) {
        // Set anew for each row; otherwise the message of the row before would still be there and
        // a row that must leave the text alone could not be told from one that stores it.
        nuv::SetLastErrorText("before");
        EXPECT_EQ(nuv::Fail(c.failure), c.status) << static_cast<int>(c.failure);
        EXPECT_EQ(LastError(), c.message == nullptr ? "before" : c.message) << static_cast<int>(c.failure);
    }
}

// The copy behaves like strncpy: a length shorter than the text cuts it with no terminator, and a
// longer one is filled up with zeros. For the 30-character text, length 30 writes no zero, 31
// writes one and 34 writes four.
TEST(ErrorText, PrintErrIsABoundedStringCopy) {
    nuv::Fail(nuv::Failure::kOsdBadWidth);  // "Width must be a multiple of 16", 30 characters
    struct Case {
        int32_t length;
        std::string expected;  // the bytes written; the rest stays 0x7E
    };
    const Case cases[] = {
        {5, "Width"},
        {30, "Width must be a multiple of 16"},
        {31, std::string("Width must be a multiple of 16") + '\0'},
        {34, std::string("Width must be a multiple of 16") + std::string(4, '\0')},
    };
    for (const Case &c : cases) {
        char buffer[40];
        std::memset(buffer, 0x7E, sizeof buffer);
        EXPECT_EQ(nuvUtilsPrintErr(buffer, c.length), 0);
        EXPECT_EQ(std::string(buffer, c.expected.size()), c.expected) << c.length;
        // The first byte past the expected ones must still hold the fill value. The longest case
        // writes 34 bytes of the 40, so this index stays inside the buffer.
        EXPECT_EQ(buffer[c.expected.size()], 0x7E) << c.length;
    }
    // Reading does not clear the text.
    char again[100];
    nuvUtilsPrintErr(again, sizeof again);
    EXPECT_STREQ(again, "Width must be a multiple of 16");
}

// A null buffer and a length of zero or below are accepted with status 0, not reported as errors.
TEST(ErrorText, PrintErrWithNoRoomWritesNothing) {
    nuv::Fail(nuv::Failure::kOsdBadFormat);
    char buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(nuvUtilsPrintErr(nullptr, 10), 0);
    EXPECT_EQ(nuvUtilsPrintErr(buffer, 0), 0);
    EXPECT_EQ(nuvUtilsPrintErr(buffer, -1), 0);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[3], 4);
}

// The callback is a plain function that receives just the percentage, so what it records has to
// live in a global. The test that uses it clears it first.
std::vector<int> g_reported;
void NUVUTILS_CALL RecordProgress(int32_t percent) { g_reported.push_back(percent); }

char g_textSeenInCallback[64];
// Passes one byte less than the array holds. The array starts out zeroed, so its last byte remains
// a terminator even when a text fills the rest.
void NUVUTILS_CALL ReadErrorFromCallback(int32_t) {
    nuvUtilsPrintErr(g_textSeenInCallback, sizeof g_textSeenInCallback - 1);
}

// The 5 comes before the callback is installed and the 7 after it is removed, so neither is
// recorded. The repeated 99 must arrive twice: equal values in a row are passed on, not merged.
TEST(Progress, ReportsOnlyWhileACallbackIsInstalled) {
    g_reported.clear();
    SetProgressCallback(nullptr);
    nuv::ReportProgress(5);
    SetProgressCallback(RecordProgress);
    nuv::ReportProgress(0);
    nuv::ReportProgress(99);
    nuv::ReportProgress(99);
    nuv::ReportProgress(100);
    SetProgressCallback(nullptr);
    nuv::ReportProgress(7);
    EXPECT_EQ(g_reported, (std::vector<int>{0, 99, 99, 100}));
}

// The callback reads the error text while ReportProgress is still running, so reporting must not
// hold anything that the read would wait for.
TEST(Progress, CallbackMayCallTheLibrary) {
    nuv::SetLastErrorText("Still image error");
    SetProgressCallback(ReadErrorFromCallback);
    nuv::ReportProgress(50);
    SetProgressCallback(nullptr);
    EXPECT_STREQ(g_textSeenInCallback, "Still image error");
}

TEST(ErrorText, ConcurrentWritersAndReadersSeeWholeMessages) {
    const char *messages[] = {"Invalid Bitmap Format", "Height must be a multiple of 2",
                              "ConvertTGA() failed\nStill image error"};
    std::vector<std::thread> threads;
    std::atomic<int> torn{0};
    for (int t = 0; t < 6; ++t) {
        // Thread 0 stores the third message through Fail, threads 2 and 4 alternate between the
        // first two, and the odd threads read. With t even, (i + t) % 2 equals i % 2, so the index
        // never reaches the third message.
        threads.emplace_back([t, &messages, &torn] {
            for (int i = 0; i < 20000; ++i) {
                if (t % 2 == 0) {
                    if (t == 0) {
                        nuv::Fail(nuv::Failure::kImageEndsEarly);
                    } else {
                        nuv::SetLastErrorText(messages[(i + t) % 2]);
                    }
                } else {
                    char text[100];
                    nuvUtilsPrintErr(text, sizeof text - 1);
                    text[99] = '\0';
                    // An empty text counts as whole too, since a reader may get in before the
                    // first write.
                    bool whole = text[0] == '\0';
                    for (const char *m : messages) {
                        whole = whole || std::strcmp(text, m) == 0;
                    }
                    if (!whole) {
                        ++torn;
                    }
                }
            }
        });
    }
    // The threads hold references to messages and torn, so they must end before either goes out of
    // scope and before the count is read.
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
