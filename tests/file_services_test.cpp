/*
 * Tests the exported services that ask for a file's length, read a file into a buffer and write a
 * buffer to a file, along with the conversion where it meets a FIFO. Each test works in a
 * temporary folder of its own, apart from those on Linux devices. Ordinary files come first, with
 * the edges of size and null arguments, then names that hold a folder, a FIFO or a device. Calls
 * that might wait on a FIFO go through ReturnsAtOnce, which turns a hang into a failed
 * expectation.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "support/pictures.h"
#include "support/platform_skips.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/last_error.h"

namespace {

// An empty file has length 0, so failure needs a value of its own: -1 for a missing file, a folder
// and a null name alike.
TEST(FileServices, LengthOfFilesAndOfWhatIsNoFile) {
    TempDir dir;
    WriteBytes(dir.File("empty"), "");
    WriteBytes(dir.File("seven"), "1234567");
    EXPECT_EQ(nuvUtilsFileLen(dir.File("empty").c_str()), 0);
    EXPECT_EQ(nuvUtilsFileLen(dir.File("seven").c_str()), 7);
    EXPECT_EQ(nuvUtilsFileLen(dir.File("missing").c_str()), -1);
    EXPECT_EQ(nuvUtilsFileLen(dir.path().string().c_str()), -1);
    EXPECT_EQ(nuvUtilsFileLen(nullptr), -1);
}

// The length is returned as a signed 32-bit value, so 2147483647 is the largest it can express.
// Seeking to that offset and writing one byte makes the file 2147483648 bytes long, one too many.
TEST(FileServices, LengthAboveTheSigned32BitRangeIsRefused) {
    TempDir dir;
    std::string name = dir.File("sparse");
    {
        // The inner block closes the stream, so the byte is in the file before its length is asked
        // for.
        std::ofstream out(name, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(INT32_MAX));
        out.put('x');  // 2^31 bytes, sparse on disk
    }
    EXPECT_EQ(nuvUtilsFileLen(name.c_str()), -1);
    char buffer[4];
    EXPECT_EQ(nuvUtilsFileToBuff(name.c_str(), buffer, sizeof buffer), -1);
}

// The buffer really holds 100 bytes whatever size is claimed, so a write beyond the claimed size
// would land on the marks and show. The seventh byte must remain a mark on success, as no
// terminator is added; a size of 5 for 6 bytes must fail without copying a part.
TEST(FileServices, ReadsAWholeFileIntoABufferThatHoldsIt) {
    TempDir dir;
    std::string name = dir.File("data");
    WriteBytes(name, "abcdef");
    struct Case {
        int32_t bufferSize;
        UtilStatus expected;
    };
    for (Case c : {Case{6, 0}, Case{100, 0}, Case{5, -1}, Case{0, -1}, Case{-1, -1}}) {
        std::vector<char> buffer(100, '#');
        EXPECT_EQ(nuvUtilsFileToBuff(name.c_str(), buffer.data(), c.bufferSize), c.expected) << c.bufferSize;
        std::string seen(buffer.begin(), buffer.begin() + 7);
        EXPECT_EQ(seen, c.expected == 0 ? "abcdef#" : "#######") << c.bufferSize;
    }
}

// An empty file fits into a buffer of size 0, yet a null buffer is refused even though there would
// be nothing to copy.
TEST(FileServices, ReadRefusesMissingFilesAndNullBuffers) {
    TempDir dir;
    char buffer[8] = {};
    WriteBytes(dir.File("empty"), "");
    EXPECT_EQ(nuvUtilsFileToBuff(dir.File("empty").c_str(), buffer, 0), 0);
    EXPECT_EQ(nuvUtilsFileToBuff(dir.File("missing").c_str(), buffer, 8), -1);
    EXPECT_EQ(nuvUtilsFileToBuff(dir.File("empty").c_str(), nullptr, 8), -1);
    EXPECT_EQ(nuvUtilsFileToBuff(dir.path().string().c_str(), buffer, 8), -1);
}

// The second write is shorter than the first, so old digits would remain after "xyz" if the file
// were not cut. A length of 0 empties the file and makes a null pointer acceptable; with length 1
// the same pointer is refused.
TEST(FileServices, WriteCreatesTruncatesAndEmptiesFiles) {
    TempDir dir;
    std::string name = dir.File("out");
    EXPECT_EQ(nuvUtilsBuffToFile(name.c_str(), "0123456789", 10), 0);
    EXPECT_EQ(ReadBytes(name), "0123456789");
    EXPECT_EQ(nuvUtilsBuffToFile(name.c_str(), "xyz", 3), 0);
    EXPECT_EQ(ReadBytes(name), "xyz");
    EXPECT_EQ(nuvUtilsBuffToFile(name.c_str(), "ignored", 0), 0);
    EXPECT_EQ(nuvUtilsFileLen(name.c_str()), 0);
    EXPECT_EQ(nuvUtilsBuffToFile(name.c_str(), nullptr, 0), 0);
    EXPECT_EQ(nuvUtilsBuffToFile(name.c_str(), nullptr, 1), -1);
    EXPECT_EQ(nuvUtilsBuffToFile(dir.File("no/such/folder").c_str(), "x", 1), -1);
}

// These three services report failure through the return value alone; the error text still belongs
// to whichever call stored it earlier.
TEST(FileServices, FailuresLeaveTheErrorTextAlone) {
    TempDir dir;
    nuv::SetLastErrorText("earlier text");
    char buffer[4];
    nuvUtilsFileLen(dir.File("missing").c_str());
    nuvUtilsFileToBuff(dir.File("missing").c_str(), buffer, 4);
    nuvUtilsBuffToFile(dir.File("no/such/folder").c_str(), "x", 1);
    EXPECT_EQ(LastError(), "earlier text");
}

#if !defined(_WIN32)
// Runs call on a thread of its own. A call still running after a few seconds
// fails the test instead of hanging the suite: the FIFO is then opened from
// this side for reading and writing and drained, which lets it return.
int ReturnsAtOnce(const std::string &fifo, const std::function<int()> &call, bool *returned) {
    std::packaged_task<int()> task(call);
    // The future has to be taken before the task is moved into the thread.
    std::future<int> result = task.get_future();
    std::thread thread(std::move(task));
    *returned = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!*returned) {
        // Opened for both directions, the FIFO has a reader and a writer at once, which releases a
        // call waiting in open for either end. O_NONBLOCK makes the read return when the FIFO is
        // empty, so the loop can look at the future again.
        const int unblock = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        char sink[4096];
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            while (read(unblock, sink, sizeof sink) > 0) {
            }
        }
        close(unblock);
    }
    thread.join();
    return result.get();
}

// Nobody holds the other end, so a plain blocking open would wait for good. Each service must
// return -1 instead, and the conversion is tried with the FIFO as its input and as its output,
// which give different messages.
TEST(FileServices, AFifoWithNoOtherEndIsRefusedAtOnceByEveryService) {
    if (const char *why = platform_test::WhyMissing("WebAssembly under Node makes no FIFOs")) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string picture = dir.File("picture.ybr");
    const std::string tga = dir.File("small.tga");
    const std::vector<uint8_t> image =
        pictures::MakeTga(32, 8, 24, 0x20, [](int x, int y) { return pictures::PatternPixel(x, y, 3); });
    WriteBytes(tga, std::string(image.begin(), image.end()));
    char buffer[16];
    struct Case {
        const char *service;
        std::function<int()> call;
        const char *message;  // the error text afterwards, or null when it is left alone
    };
    const Case cases[] = {
        {"nuvUtilsFileLen", [&] { return int(nuvUtilsFileLen(fifo.c_str())); }, nullptr},
        {"nuvUtilsFileToBuff", [&] { return int(nuvUtilsFileToBuff(fifo.c_str(), buffer, sizeof buffer)); }, nullptr},
        {"nuvUtilsBuffToFile", [&] { return int(nuvUtilsBuffToFile(fifo.c_str(), "bytes", 5)); }, nullptr},
        {"nuvUtilsTga2Ybr reading",
         [&] { return int(nuvUtilsTga2Ybr(fifo.c_str(), picture.c_str(), NUVUTILS_VIDEO_PAL, 0)); },
         "Can't Read file\n"},
        {"nuvUtilsTga2Ybr writing",
         [&] { return int(nuvUtilsTga2Ybr(tga.c_str(), fifo.c_str(), NUVUTILS_VIDEO_PAL, 0)); }, "Can't save file\n"},
    };
    for (const Case &c : cases) {
        nuv::SetLastErrorText("earlier text");
        bool returned = false;
        EXPECT_EQ(ReturnsAtOnce(fifo, c.call, &returned), -1) << c.service;
        EXPECT_TRUE(returned) << c.service << " waited for the other end of the FIFO";
        EXPECT_EQ(LastError(), c.message != nullptr ? c.message : "earlier text") << c.service;
    }
    // The conversion that could not read its input must not have created its output.
    EXPECT_FALSE(std::filesystem::exists(picture));
}

TEST(FileServices, AFifoWithAReaderIsWrittenWhole) {
    if (const char *why = platform_test::WhyMissing("WebAssembly under Node makes no FIFOs")) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Open for both, the reader never sees the end of the data before it has
    // it all. Far more than a pipe holds, so the writer must wait for it.
    const int reader = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(reader, 0);
    std::vector<char> sent(300000);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The term i * 7 alone repeats after 256 bytes; i / 251 shifts the pattern, so a lost or
        // doubled block does not go unnoticed. Byte 0 is 0, while byte 256 is 1792 + 1, which
        // leaves 1.
        sent[i] = static_cast<char>(i * 7 + i / 251);
    }
    std::vector<char> received(sent.size());
    std::thread drain([&] {
        std::size_t got = 0;
        // Ends by count, not at end of file: the reader's own descriptor also keeps the writing
        // side open, so an end of file would not come.
        while (got < received.size()) {
            const ssize_t n = read(reader, received.data() + got, received.size() - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    });
    bool returned = false;
    // The drain thread is already running at this point. Without it the pipe would fill up and the
    // write could not finish.
    const int status = ReturnsAtOnce(
        fifo, [&] { return int(nuvUtilsBuffToFile(fifo.c_str(), sent.data(), uint32_t(sent.size()))); }, &returned);
    drain.join();
    close(reader);
    EXPECT_TRUE(returned);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(received == sent);
}
#endif

#if defined(__linux__)
// Reading is limited to regular files: /dev/zero would fill the buffer without trouble and is
// still refused. Writing to a device goes through to it and succeeds.
TEST(FileServices, DevicesAreNoFilesToReadAndTakeWritesAsBefore) {
    char buffer[16];
    EXPECT_EQ(nuvUtilsFileLen("/dev/null"), -1);
    EXPECT_EQ(nuvUtilsFileToBuff("/dev/zero", buffer, sizeof buffer), -1);
    EXPECT_EQ(nuvUtilsBuffToFile("/dev/null", "bytes", 5), 0);
}

// /dev/full answers writes with a "no space" error, so this shows that such an error reaches the
// caller as -1.
TEST(FileServices, AFullDeviceIsAFailedWrite) {
    std::vector<char> block(1 << 16, 'x');
    EXPECT_EQ(nuvUtilsBuffToFile("/dev/full", block.data(), static_cast<uint32_t>(block.size())), -1);
}
#endif

}  // namespace
