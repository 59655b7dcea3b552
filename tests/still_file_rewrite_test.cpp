// A Targa file rewritten by another thread while the file entry point converts
// it: every conversion either fails or gives the frame of a picture the file
// held, never one with bytes that were not in the file. The thread sanitizer
// stage runs this test too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "nuvUtils.h"
#include "support/last_error.h"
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
    std::vector<Bytes> frames;
    for (const Bytes &picture : pictures) {
        Bytes image = picture;
        Bytes frame(NUVUTILS_STILL_PAL_SIZE);
        ASSERT_EQ(nuvUtilsTga2YbrBuff(image.data(), int32_t(image.size()), frame.data(), int32_t(frame.size()), 0), 0);
        for (const Bytes &other : frames) {
            ASSERT_FALSE(frame == other);
        }
        frames.push_back(frame);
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
                // The failures of a short image.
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

}  // namespace
