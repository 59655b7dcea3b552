#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/error_text.h"
#include "nuvUtils.h"
#include "support/temp_dir.h"
#include "support/last_error.h"

namespace {

void WriteBytes(const std::string &name, const std::string &bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

TEST(FileServices, LengthAboveTheSigned32BitRangeIsRefused) {
    TempDir dir;
    std::string name = dir.File("sparse");
    {
        std::ofstream out(name, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(INT32_MAX));
        out.put('x');  // 2^31 bytes, sparse on disk
    }
    EXPECT_EQ(nuvUtilsFileLen(name.c_str()), -1);
    char buffer[4];
    EXPECT_EQ(nuvUtilsFileToBuff(name.c_str(), buffer, sizeof buffer), -1);
}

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

TEST(FileServices, ReadRefusesMissingFilesAndNullBuffers) {
    TempDir dir;
    char buffer[8] = {};
    WriteBytes(dir.File("empty"), "");
    EXPECT_EQ(nuvUtilsFileToBuff(dir.File("empty").c_str(), buffer, 0), 0);
    EXPECT_EQ(nuvUtilsFileToBuff(dir.File("missing").c_str(), buffer, 8), -1);
    EXPECT_EQ(nuvUtilsFileToBuff(dir.File("empty").c_str(), nullptr, 8), -1);
    EXPECT_EQ(nuvUtilsFileToBuff(dir.path().string().c_str(), buffer, 8), -1);
}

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

TEST(FileServices, FailuresLeaveTheErrorTextAlone) {
    TempDir dir;
    nuv::SetLastErrorText("earlier text");
    char buffer[4];
    nuvUtilsFileLen(dir.File("missing").c_str());
    nuvUtilsFileToBuff(dir.File("missing").c_str(), buffer, 4);
    nuvUtilsBuffToFile(dir.File("no/such/folder").c_str(), "x", 1);
    EXPECT_EQ(LastError(), "earlier text");
}

#if defined(__linux__)
TEST(FileServices, AFullDeviceIsAFailedWrite) {
    std::vector<char> block(1 << 16, 'x');
    EXPECT_EQ(nuvUtilsBuffToFile("/dev/full", block.data(), static_cast<uint32_t>(block.size())), -1);
}
#endif

}  // namespace
