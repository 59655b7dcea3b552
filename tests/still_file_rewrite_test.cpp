// A Targa file rewritten by another thread while the file entry point converts
// it, or the file services read it: every call either fails or gives the
// frame of a picture the file held (or the bytes of a state it held), never
// one with bytes that were not in the file. The thread sanitizer stage runs
// these tests too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_access.h"
#include "nuvUtils.h"
#include "support/last_error.h"
#include "support/platform_skips.h"
#include "support/still_reference.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 720 pixels wide at 24 bits, of the given height, its bytes a pattern of
// their own.
Bytes PictureOfHeight(int height) {
    Bytes image = still_test::TgaHeaderBytes(720, height, 24, 0x20);
    const std::size_t length = image.size() + std::size_t(720) * 3 * height;
    for (std::size_t offset = image.size(); offset < length; ++offset) {
        image.push_back(static_cast<uint8_t>(((offset + std::size_t(height)) * 2654435761u) >> 13));
    }
    return image;
}

Bytes ReadWhole(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const std::string &name, const Bytes &bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// The PAL frame of each picture, converted in memory.
std::vector<Bytes> FramesOf(const std::vector<Bytes> &pictures) {
    std::vector<Bytes> frames;
    for (const Bytes &picture : pictures) {
        Bytes image = picture;
        Bytes frame(NUVUTILS_STILL_PAL_SIZE);
        EXPECT_EQ(nuvUtilsTga2YbrBuff(image.data(), int32_t(image.size()), frame.data(), int32_t(frame.size()), 0), 0);
        frames.push_back(frame);
    }
    return frames;
}

// Replaces the file over and over, as uploads do: with the first half of a
// picture (an upload that has not finished), then the whole picture, and so
// on with the next picture. Each version is written beside the file and
// renamed over it, so a read goes on with the version it opened; a file cut or
// extended in place can hand a read pages that are still zero, which no file
// service can tell from the file's own bytes.
class Rewriter {
public:
    Rewriter(std::string name, const std::vector<Bytes> &pictures)
        : name_(std::move(name)), pictures_(pictures), thread_([this] { Run(); }) {}
    ~Rewriter() {
        stop_ = true;
        thread_.join();
    }
    Rewriter(const Rewriter &) = delete;
    Rewriter &operator=(const Rewriter &) = delete;

private:
    void Run() {
        for (std::size_t upload = 0; !stop_; ++upload) {
            const Bytes &picture = pictures_[upload % pictures_.size()];
            Replace(picture, picture.size() / 2);
            Replace(picture, picture.size());
        }
    }

    void Replace(const Bytes &picture, std::size_t length) {
        std::ofstream(name_ + ".new", std::ios::binary)
            .write(reinterpret_cast<const char *>(picture.data()), std::streamsize(length));
        std::filesystem::rename(name_ + ".new", name_);
    }

    const std::string name_;
    const std::vector<Bytes> &pictures_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(StillFileEntry, ConcurrentRewritesGiveAFailureOrAPictureTheFileHeld) {
    TempDir dir;
    const std::string tga = dir.File("upload.tga");
    const std::string ybr = dir.File("out.ybr");
    // Small pictures, so that the file changes often. Each is a row shorter
    // than the one before, so the file shrinks, and grows from the last to
    // the first.
    const std::vector<Bytes> pictures = {PictureOfHeight(9), PictureOfHeight(8), PictureOfHeight(7)};
    const std::vector<Bytes> frames = FramesOf(pictures);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (std::size_t at = 0; at < frames.size(); ++at) {
        for (std::size_t other = 0; other < at; ++other) {
            ASSERT_FALSE(frames[at] == frames[other]);
        }
    }
    WriteWhole(tga, pictures[0]);

    std::vector<int> converted(frames.size(), 0);
    int failed = 0;
    {
        Rewriter rewriter(tga, pictures);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int call = 0; call < 2000 && std::chrono::steady_clock::now() < end; ++call) {
            std::filesystem::remove(ybr);
            const UtilStatus status = nuvUtilsTga2Ybr(tga.c_str(), ybr.c_str(), NUVUTILS_VIDEO_PAL, 0);
            if (status != 0) {
                // The failures of a short image only: a file replaced under
                // its name is read as the one that was opened, however many
                // replacements a slow reader overlaps.
                EXPECT_EQ(status, -1);
                const std::string message = LastError();
                EXPECT_TRUE(message == "Error reading image file header" ||
                            message == "ConvertTGA() failed\nStill image error")
                    << message;
                EXPECT_FALSE(std::filesystem::exists(ybr));
                ++failed;
                continue;
            }
            const Bytes frame = ReadWhole(ybr);
            std::size_t which = 0;
            while (which < frames.size() && frame != frames[which]) {
                ++which;
            }
            ASSERT_LT(which, frames.size()) << "call " << call << " gave a frame of no picture the file held";
            ++converted[which];
        }
    }
    std::cout << "[          ] " << failed << " failed; converted as 9, 8, 7 lines: " << converted[0] << ", "
              << converted[1] << ", " << converted[2] << "\n";
}

// What may happen to a file between its read and the check of it, and
// whether the bytes read are still taken as the file's: a change only to the
// inode (a file renamed over its name, a chmod) leaves them so; a change to
// its bytes does not, even one whose times are then set back.
TEST(FileReader, OnlyAChangeOfTheBytesReadTellsThemStale) {
    const Bytes picture = PictureOfHeight(4);
    const Bytes other = PictureOfHeight(3);
    const struct {
        const char *what;
        void (*happen)(const std::string &name, const Bytes &picture, const Bytes &other);
        bool unchanged;
        const char *missingWhere = nullptr;  // a platform that cannot show it, as WhyMissing takes it
    } cases[] = {
        {"nothing", [](const std::string &, const Bytes &, const Bytes &) {}, true},
        {"another file renamed over its name",
         [](const std::string &name, const Bytes &, const Bytes &other) {
             WriteWhole(name + ".new", other);
             std::filesystem::rename(name + ".new", name);
         },
         true,
         // Its file system looks at an open file by the name it was opened by.
         "WebAssembly under Node sees the file now at the name"},
        {"its mode changed", [](const std::string &name, const Bytes &, const Bytes &) { chmod(name.c_str(), 0600); },
         true},
        {"cut short",
         [](const std::string &name, const Bytes &picture, const Bytes &) {
             ASSERT_EQ(truncate(name.c_str(), off_t(picture.size() / 2)), 0);
         },
         false},
        {"its bytes rewritten, then its times set back",
         [](const std::string &name, const Bytes &picture, const Bytes &) {
             struct stat before {};
             ASSERT_EQ(stat(name.c_str(), &before), 0);
             Bytes changed = picture;
             changed[changed.size() / 2] ^= 0xFF;
             const int file = open(name.c_str(), O_WRONLY);
             ASSERT_GE(file, 0);
             ASSERT_EQ(pwrite(file, changed.data(), changed.size(), 0), ssize_t(changed.size()));
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(futimens(file, times), 0);
             close(file);
         },
         false},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        if (const char *why = test.missingWhere != nullptr ? platform_test::WhyMissing(test.missingWhere) : nullptr) {
            std::printf("skipped: %s: %s\n", test.what, why);
            continue;
        }
        TempDir dir;
        const std::string name = dir.File("picture.tga");
        WriteWhole(name, picture);
        nuv::FileReader reader(name.c_str());
        ASSERT_EQ(reader.length(), int32_t(picture.size()));
        Bytes read(picture.size());
        ASSERT_EQ(reader.Read(read.data(), reader.length()), reader.length());
        test.happen(name, picture, other);
        EXPECT_EQ(reader.UnchangedSinceOpened(read.data(), reader.length()), test.unchanged);
    }
}

// Rewrites the file in place over and over, as a program that saves over its
// own file does: cut to half its length, then written whole with the next
// picture. A read that overlaps a rewrite can get bytes of both states, or
// the zeros of pages that the cut is clearing.
class InPlaceRewriter {
public:
    InPlaceRewriter(std::string name, const std::vector<Bytes> &pictures)
        : name_(std::move(name)), pictures_(pictures), thread_([this] { Run(); }) {}
    ~InPlaceRewriter() {
        stop_ = true;
        thread_.join();
    }
    InPlaceRewriter(const InPlaceRewriter &) = delete;
    InPlaceRewriter &operator=(const InPlaceRewriter &) = delete;

private:
    void Run() {
        // One call cuts, one call writes: between them the file holds only
        // whole pictures and their halves.
        const int file = open(name_.c_str(), O_RDWR);
        ASSERT_GE(file, 0);
        std::size_t length = pictures_[0].size();
        for (std::size_t next = 1; !stop_; ++next) {
            ASSERT_EQ(ftruncate(file, off_t(length / 2)), 0);
            const Bytes &picture = pictures_[next % pictures_.size()];
            ASSERT_EQ(pwrite(file, picture.data(), picture.size(), 0), ssize_t(picture.size()));
            length = picture.size();
            // A moment's pause, as between a program's saves, in which the
            // file holds the whole picture.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        close(file);
    }

    const std::string name_;
    const std::vector<Bytes> &pictures_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(FileEntries, InPlaceRewritesGiveAFailureOrWhatTheFileHeld) {
    TempDir dir;
    const std::string tga = dir.File("saved.tga");
    const std::string ybr = dir.File("out.ybr");
    // Each picture is more than half as long as the one before, so a rewrite
    // after a cut gives the picture's own length.
    const std::vector<Bytes> pictures = {PictureOfHeight(9), PictureOfHeight(8), PictureOfHeight(7)};
    const std::vector<Bytes> frames = FramesOf(pictures);
    ASSERT_FALSE(::testing::Test::HasFailure());
    WriteWhole(tga, pictures[0]);

    int reads = 0, conversions = 0, refused = 0;
    {
        InPlaceRewriter rewriter(tga, pictures);
        // The file services: tens of thousands of reads. One that overlaps a
        // rewrite may end with the new picture's first bytes over the cut
        // file, so every byte that arrived must be a byte of some picture at
        // its offset, and the buffer beyond what arrived as it was; zeros of
        // pages being cut are neither.
        constexpr uint8_t kUnwritten = 0xA5;
        Bytes buffer(pictures[0].size());
        const auto readsEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int call = 0; call < 40000 && std::chrono::steady_clock::now() < readsEnd; ++call) {
            std::fill(buffer.begin(), buffer.end(), kUnwritten);
            if (nuvUtilsFileToBuff(tga.c_str(), buffer.data(), int32_t(buffer.size())) != 0) {
                ++refused;
                continue;
            }
            std::size_t end = buffer.size();
            while (end > 0 && buffer[end - 1] == kUnwritten) {
                --end;
            }
            bool held = true;
            for (std::size_t offset = 0; offset < end && held; ++offset) {
                held = std::any_of(pictures.begin(), pictures.end(), [&](const Bytes &picture) {
                    return offset < picture.size() && picture[offset] == buffer[offset];
                });
            }
            ASSERT_TRUE(held) << "read " << call << " gave bytes the file never held";
            ++reads;
        }
        // The conversion from file to file, which the same reading serves: a
        // picture is converted only once all of its rows arrived.
        const auto conversionsEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int call = 0; call < 4000 && std::chrono::steady_clock::now() < conversionsEnd; ++call) {
            if (nuvUtilsTga2Ybr(tga.c_str(), ybr.c_str(), NUVUTILS_VIDEO_PAL, 0) != 0) {
                // A half picture, or a file that kept changing: a file that cannot be read.
                const std::string message = LastError();
                EXPECT_TRUE(message == "Can't Read file\n" || message == "ConvertTGA() failed\nStill image error" ||
                            message == "Error reading image file header")
                    << message;
                ++refused;
                continue;
            }
            const Bytes frame = ReadWhole(ybr);
            ASSERT_TRUE(frame == frames[0] || frame == frames[1] || frame == frames[2])
                << "conversion " << call << " gave a frame of no picture the file held";
            ++conversions;
        }
    }
    std::cout << "[          ] " << reads << " reads and " << conversions << " conversions, " << refused
              << " refused\n";
    EXPECT_GT(reads, 0);
    EXPECT_GT(conversions, 0);
}

}  // namespace
