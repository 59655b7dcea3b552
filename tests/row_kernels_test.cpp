#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cpu/cpu_features.h"
#include "format/colour.h"
#include "still/band_conversion.h"
#include "still/column_maps.h"
#include "still/column_widening.h"
#include "still/pixel_decoding.h"
#include "still/row_kernels.h"
#include "support/simd_levels.h"

namespace {

using nuv::RowKernels;
using nuv::SimdLevel;

nuvformat::YCbCr Expected(uint32_t colour) {
    return nuvformat::RgbToYCbCr(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour),
                                 nuvformat::ColorVariant::Still);
}

nuvformat::YCbCr ExpectedWord(unsigned word) {
    return nuvformat::RgbToYCbCr(uint8_t(((word >> 10) & 0x1F) << 3), uint8_t(((word >> 5) & 0x1F) << 3),
                                 uint8_t((word & 0x1F) << 3), nuvformat::ColorVariant::Still);
}

class RowKernelLevel : public testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        std::string why;
        kernels_ = simd_test::OwnKernels<RowKernels>(nuv::RowKernelsFor, GetParam(), &why);
        if (kernels_ == nullptr) {
            GTEST_SKIP() << why;
        }
    }
    const RowKernels *kernels_ = nullptr;
};

// Every colour sits once at an even pixel of rows of the given width, where
// it yields luma and chroma; the odd pixels between carry other colours,
// whose luma is checked as well, and whose chroma where every pixel has it.
void ExpectEveryColourRight(const RowKernels &kernels, int width) {
    const int pairs = width / 2;
    for (int bytesPerPixel : {3, 4}) {
        std::vector<uint8_t> row(size_t(width) * bytesPerPixel);
        std::vector<uint8_t> y(width), lumaOnly(width), cb(pairs), cr(pairs), fullY(width), fullCb(width),
            fullCr(width);
        long mismatches = 0;
        for (uint32_t first = 0; first < (1u << 24); first += uint32_t(pairs)) {
            for (int x = 0; x < width; ++x) {
                uint32_t colour = x % 2 == 0 ? first + x / 2 : (first + x / 2) ^ 0xA5C3F0u;
                uint8_t *pixel = &row[size_t(x) * bytesPerPixel];
                pixel[0] = uint8_t(colour);
                pixel[1] = uint8_t(colour >> 8);
                pixel[2] = uint8_t(colour >> 16);
                if (bytesPerPixel == 4) {
                    pixel[3] = uint8_t(x * 37);
                }
            }
            kernels.chromaRow[bytesPerPixel - 2](row.data(), width, y.data(), cb.data(), cr.data());
            kernels.lumaRow[bytesPerPixel - 2](row.data(), width, lumaOnly.data());
            kernels.fullChromaRow[bytesPerPixel - 2](row.data(), width, fullY.data(), fullCb.data(), fullCr.data());
            for (int x = 0; x < width; ++x) {
                uint32_t colour = x % 2 == 0 ? first + x / 2 : (first + x / 2) ^ 0xA5C3F0u;
                nuvformat::YCbCr want = Expected(colour);
                bool wrong = y[x] != want.y || lumaOnly[x] != want.y || fullY[x] != want.y || fullCb[x] != want.cb ||
                             fullCr[x] != want.cr;
                if (x % 2 == 0) {
                    wrong = wrong || cb[x / 2] != want.cb || cr[x / 2] != want.cr;
                }
                if (wrong && ++mismatches < 5) {
                    ADD_FAILURE() << bytesPerPixel << " bytes, width " << width << ", colour " << std::hex << colour;
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << bytesPerPixel << " bytes per pixel, width " << width;
    }
}

// Rows of whole 32-pixel blocks.
TEST_P(RowKernelLevel, EveryColourAt3And4BytesPerPixel) { ExpectEveryColourRight(*kernels_, 4096); }

// A width of 16 modulo 32, as 720 is: on 256-bit registers the last 16
// pixels of such a row take the 128-bit step.
TEST_P(RowKernelLevel, EveryColourInTheLast16PixelsOfARow) { ExpectEveryColourRight(*kernels_, 16); }

// Every 1-5-5-5 word at an even pixel; its neighbour differs in the unused top bit.
TEST_P(RowKernelLevel, EveryWordAt2BytesPerPixel) {
    constexpr int kWidth = 2 * 65536;
    std::vector<uint8_t> row(kWidth * 2);
    for (int x = 0; x < kWidth; ++x) {
        unsigned word = x % 2 == 0 ? unsigned(x / 2) : unsigned(x / 2) ^ 0x8000u;
        row[2 * size_t(x)] = uint8_t(word);
        row[2 * size_t(x) + 1] = uint8_t(word >> 8);
    }
    std::vector<uint8_t> y(kWidth), lumaOnly(kWidth), cb(kWidth / 2), cr(kWidth / 2), fullY(kWidth), fullCb(kWidth),
        fullCr(kWidth);
    kernels_->chromaRow[0](row.data(), kWidth, y.data(), cb.data(), cr.data());
    kernels_->lumaRow[0](row.data(), kWidth, lumaOnly.data());
    kernels_->fullChromaRow[0](row.data(), kWidth, fullY.data(), fullCb.data(), fullCr.data());
    long mismatches = 0;
    for (int x = 0; x < kWidth; ++x) {
        nuvformat::YCbCr want = ExpectedWord(unsigned(x / 2));
        bool wrong = y[x] != want.y || lumaOnly[x] != want.y || fullY[x] != want.y || fullCb[x] != want.cb ||
                     fullCr[x] != want.cr;
        if (x % 2 == 0) {
            wrong = wrong || cb[x / 2] != want.cb || cr[x / 2] != want.cr;
        }
        if (wrong && ++mismatches < 5) {
            ADD_FAILURE() << "pixel " << x;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Any width, any alignment: the same bytes as the scalar reference, and not
// one byte written beyond the row's outputs. The input buffer ends exactly at
// the row, so a read past it shows under AddressSanitizer.
TEST_P(RowKernelLevel, OddWidthsAndUnalignedRowsMatchTheReference) {
    const RowKernels &reference = nuv::RowKernelsFor(SimdLevel::Scalar);
    std::mt19937 random(7);
    std::vector<int> widths;
    for (int width = 0; width <= 80; ++width) {
        widths.push_back(width);
    }
    for (int width : {95, 96, 97, 719, 720, 721}) {
        widths.push_back(width);
    }
    constexpr int kGuard = 40;
    for (int bytesPerPixel : {2, 3, 4}) {
        for (int width : widths) {
            for (int offset = 0; offset < 4; ++offset) {
                std::vector<uint8_t> input(size_t(offset) + size_t(width) * bytesPerPixel);
                for (uint8_t &byte : input) {
                    byte = uint8_t(random());
                }
                const uint8_t *pixels = input.data() + offset;
                int chroma = (width + 1) / 2;
                std::vector<uint8_t> y(offset + width + kGuard, 0xAA), cb(offset + chroma + kGuard, 0xAA),
                    cr(offset + chroma + kGuard, 0xAA), lumaOnly(offset + width + kGuard, 0xAA);
                std::vector<uint8_t> wantY(width + kGuard, 0x55), wantCb(chroma + kGuard, 0x55),
                    wantCr(chroma + kGuard, 0x55);
                kernels_->chromaRow[bytesPerPixel - 2](pixels, width, y.data() + offset, cb.data() + offset,
                                                       cr.data() + offset);
                kernels_->lumaRow[bytesPerPixel - 2](pixels, width, lumaOnly.data() + offset);
                reference.chromaRow[bytesPerPixel - 2](pixels, width, wantY.data(), wantCb.data(), wantCr.data());
                SCOPED_TRACE(testing::Message() << bytesPerPixel << " bytes, width " << width << ", offset " << offset);
                for (int i = 0; i < offset; ++i) {
                    ASSERT_EQ(y[i], 0xAA);
                    ASSERT_EQ(cb[i], 0xAA);
                    ASSERT_EQ(cr[i], 0xAA);
                }
                for (int i = 0; i < width + kGuard; ++i) {
                    uint8_t expected = i < width ? wantY[i] : 0xAA;
                    ASSERT_EQ(y[offset + i], expected) << "luma " << i;
                    ASSERT_EQ(lumaOnly[offset + i], expected) << "luma only " << i;
                }
                for (int i = 0; i < chroma + kGuard; ++i) {
                    ASSERT_EQ(cb[offset + i], i < chroma ? wantCb[i] : 0xAA) << "cb " << i;
                    ASSERT_EQ(cr[offset + i], i < chroma ? wantCr[i] : 0xAA) << "cr " << i;
                }
                // Chroma of every pixel: the same luma, and its own chroma at each pixel.
                std::vector<uint8_t> fullY(width + kGuard, 0xAA), fullCb(width + kGuard, 0xAA),
                    fullCr(width + kGuard, 0xAA), wantFullY(width + kGuard, 0x55), wantFullCb(width + kGuard, 0x55),
                    wantFullCr(width + kGuard, 0x55);
                kernels_->fullChromaRow[bytesPerPixel - 2](pixels, width, fullY.data(), fullCb.data(), fullCr.data());
                reference.fullChromaRow[bytesPerPixel - 2](pixels, width, wantFullY.data(), wantFullCb.data(),
                                                           wantFullCr.data());
                for (int i = 0; i < width + kGuard; ++i) {
                    ASSERT_EQ(fullY[i], i < width ? wantY[i] : 0xAA) << "full luma " << i;
                    ASSERT_EQ(fullCb[i], i < width ? wantFullCb[i] : 0xAA) << "full cb " << i;
                    ASSERT_EQ(fullCr[i], i < width ? wantFullCr[i] : 0xAA) << "full cr " << i;
                    if (i < width && i % 2 == 0) {
                        ASSERT_EQ(wantFullCb[i], wantCb[i / 2]) << "reference cb " << i;
                    }
                }
            }
        }
    }
}

std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t &byte : bytes) {
        byte = uint8_t(random());
    }
    return bytes;
}

// The decoder's tile addresses: luma (x / 4) * 64 + line * 4 + x % 4; chroma
// of frame line y of the pair at (x / 4) * 64 + (y / 2) * 4 + (x / 2) % 2,
// Cr two bytes behind Cb.
TEST_P(RowKernelLevel, TilesLandAtTheDecodersAddresses) {
    std::vector<uint8_t> band = RandomBytes(nuv::kBandBytes, 1);
    constexpr int kPlane = nuv::kChromaWidth * nuv::kChromaLines;
    std::vector<std::vector<uint8_t>> planes;
    for (unsigned seed = 2; seed < 6; ++seed) {
        planes.push_back(RandomBytes(kPlane, seed));
    }
    // The frame is the caller's, at any address: 32-byte aligned, 16 bytes
    // off (as a large allocation often is), and not even 4-byte aligned.
    std::vector<uint8_t> buffer(nuv::kBandBytes + 3 * 64, 0xAA);
    uint8_t *aligned = buffer.data() + (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64);
    for (int offset : {0, 16, 32, 3}) {
        SCOPED_TRACE(testing::Message() << "tiles " << offset << " bytes past a 64-byte boundary");
        uint8_t *tiles = aligned + offset;
        auto expectUntouchedAround = [&] {
            for (uint8_t *at = buffer.data(); at < tiles; ++at) {
                ASSERT_EQ(*at, 0xAA);
            }
            for (uint8_t *at = tiles + nuv::kBandBytes; at < buffer.data() + buffer.size(); ++at) {
                ASSERT_EQ(*at, 0xAA);
            }
        };
        std::fill(buffer.begin(), buffer.end(), 0xAA);
        kernels_->tileLuma(band.data(), tiles);
        for (int line = 0; line < nuv::kBandLines; ++line) {
            for (int x = 0; x < nuv::kFrameWidth; ++x) {
                ASSERT_EQ(tiles[(x / 4) * 64 + line * 4 + x % 4], band[line * nuv::kFrameWidth + x])
                    << "x " << x << " line " << line;
            }
        }
        expectUntouchedAround();

        std::fill(buffer.begin(), buffer.end(), 0xAA);
        kernels_->tileChroma(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), tiles);
        for (int y = 0; y < 2 * nuv::kBandLines; y += 2) {
            const std::vector<uint8_t> &cb = planes[y < nuv::kBandLines ? 0 : 2];
            const std::vector<uint8_t> &cr = planes[y < nuv::kBandLines ? 1 : 3];
            int row = (y % nuv::kBandLines) / 2;
            for (int x = 0; x < nuv::kFrameWidth; x += 2) {
                size_t at = size_t(x / 4) * 64 + (y / 2) * 4 + (x / 2) % 2;
                ASSERT_EQ(tiles[at], cb[row * nuv::kChromaWidth + x / 2]) << "x " << x << " y " << y;
                ASSERT_EQ(tiles[at + 2], cr[row * nuv::kChromaWidth + x / 2]) << "x " << x << " y " << y;
            }
        }
        expectUntouchedAround();
    }
}

// The gather of a stored source row into a frame line, for sources
// narrower, as wide and wider than the frame (far wider too, where chunks
// run out of windows and the rest goes byte by byte), in either column
// order: every byte the one its pixel's stored column holds, and nothing
// written past the line. The row ends where its spare bytes end, so a window
// read past them shows under AddressSanitizer.
TEST_P(RowKernelLevel, LineGatherTakesEachColumnsStoredPixel) {
    for (int bytesPerPixel : {2, 3, 4}) {
        for (int width :
             {3, 5, 17, 100, 359, 360, 361, 500, 700, 719, 720, 721, 800, 1000, 1440, 1920, 2160, 2880, 3000, 6000}) {
            std::vector<uint16_t> repeat(width);
            nuv::BuildRepeatTable(repeat.data(), width, nuv::kFrameWidth);
            const int64_t rowBytes = int64_t(width) * bytesPerPixel;
            const std::vector<uint8_t> row = RandomBytes(size_t(rowBytes) + nuv::kRowSpareBytes, unsigned(rowBytes));
            for (bool rightToLeft : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << bytesPerPixel << " bytes, width " << width << (rightToLeft ? ", right to left" : ""));
                std::vector<uint16_t> sources(nuv::kFrameWidth);
                nuv::BuildColumnSources(repeat.data(), width, rightToLeft, sources.data());
                auto gather = std::make_unique<nuv::ByteGather>();
                const int32_t lineBytes = nuv::kFrameWidth * bytesPerPixel;
                nuv::BuildByteGather(sources.data(), bytesPerPixel, lineBytes, kernels_->gatherChunkBytes,
                                     rowBytes + nuv::kRowSpareBytes, *gather);
                if (width <= 2 * nuv::kFrameWidth && rowBytes >= kernels_->gatherChunkBytes) {
                    EXPECT_EQ(gather->covered, lineBytes) << "shuffles cover the line";
                }
                std::vector<uint8_t> line(size_t(lineBytes) + 64, 0xAA);
                kernels_->gatherBytes(row.data(), *gather, line.data());
                for (int x = 0; x < nuv::kFrameWidth; ++x) {
                    ASSERT_EQ(std::memcmp(&line[size_t(x) * bytesPerPixel], &row[size_t(sources[x]) * bytesPerPixel],
                                          bytesPerPixel),
                              0)
                        << "column " << x;
                }
                for (size_t i = size_t(lineBytes); i < line.size(); ++i) {
                    ASSERT_EQ(line[i], 0xAA) << "byte " << i;
                }
            }
        }
    }
}

// Converted rows gathered byte by byte: luma lines of 720 and chroma rows of
// 360 from source rows narrower than the frame, in either column order, and a
// table whose later chunks span more source bytes than a chunk's windows.
TEST_P(RowKernelLevel, ByteGatherCopiesEachOutputsSource) {
    for (int width : {1, 3, 17, 100, 359, 360, 361, 500, 700, 719, 720}) {
        std::vector<uint16_t> repeat(width);
        nuv::BuildRepeatTable(repeat.data(), width, nuv::kFrameWidth);
        std::vector<uint16_t> sources(nuv::kFrameWidth);
        nuv::BuildColumnSources(repeat.data(), width, false, sources.data());
        std::vector<uint16_t> chromaSources(nuv::kChromaWidth);
        for (int j = 0; j < nuv::kChromaWidth; ++j) {
            chromaSources[j] = sources[2 * j];
        }
        std::vector<uint16_t> spread(nuv::kFrameWidth);
        for (int x = 0; x < nuv::kFrameWidth; ++x) {
            spread[x] = uint16_t(x < 64 ? x / 2 : 32 + (x - 64) * 7);
        }
        // A row stored right to left shows its stored columns in falling order.
        std::vector<uint16_t> falling(nuv::kFrameWidth);
        nuv::BuildColumnSources(repeat.data(), width, true, falling.data());
        const std::vector<uint16_t> *tables[] = {&sources, &chromaSources, &spread, &falling};
        for (const std::vector<uint16_t> *table : tables) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", outputs " << table->size());
            auto gather = std::make_unique<nuv::ByteGather>();
            const int64_t readable = int64_t(*std::max_element(table->begin(), table->end())) + 1 + nuv::kRowSpareBytes;
            nuv::BuildByteGather(table->data(), 1, int32_t(table->size()), kernels_->gatherChunkBytes, readable,
                                 *gather);
            std::vector<uint8_t> source = RandomBytes(size_t(readable), unsigned(width));
            std::vector<uint8_t> out(table->size() + 64, 0xAA);
            kernels_->gatherBytes(source.data(), *gather, out.data());
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i], i < table->size() ? source[(*table)[i]] : 0xAA) << "byte " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RowKernelLevel, testing::ValuesIn(simd_test::kAllLevels),
                         [](const testing::TestParamInfo<SimdLevel> &info) { return simd_test::TestName(info.param); });

TEST(CpuFeatures, ForcedLevelsAreClampedAndCleared) {
    SimdLevel detected = nuv::DetectedSimdLevel();
    nuv::ForceSimdLevel(SimdLevel::Scalar);
    EXPECT_EQ(nuv::ActiveSimdLevel(), SimdLevel::Scalar);
    EXPECT_EQ(nuv::ActiveRowKernels().level, SimdLevel::Scalar);
    nuv::ForceSimdLevel(static_cast<SimdLevel>(nuv::kSimdLevelCount - 1));
    EXPECT_EQ(nuv::ActiveSimdLevel(), detected);
    // A level forced where the machine lacks it gives the highest one below
    // that it has.
    for (SimdLevel level : simd_test::kAllLevels) {
        nuv::ForceSimdLevel(level);
        SimdLevel active = nuv::ActiveSimdLevel();
        EXPECT_TRUE(nuv::SimdLevelSupported(active)) << nuv::SimdLevelName(level);
        EXPECT_LE(static_cast<int>(active), static_cast<int>(level));
        for (int between = static_cast<int>(active) + 1; between <= static_cast<int>(level); ++between) {
            EXPECT_FALSE(nuv::SimdLevelSupported(static_cast<SimdLevel>(between))) << nuv::SimdLevelName(level);
        }
    }
    nuv::ClearForcedSimdLevel();
    EXPECT_LE(static_cast<int>(nuv::ActiveSimdLevel()), static_cast<int>(detected));
}

// Run by the suite's forced-scalar pass, which sets the variable.
TEST(CpuFeatures, EnvironmentForcesTheScalarPath) {
    const char *value = std::getenv("NUVUTILS_FORCE_SCALAR");
    if (value == nullptr || std::strcmp(value, "1") != 0) {
        GTEST_SKIP() << "NUVUTILS_FORCE_SCALAR is not set";
    }
    nuv::ClearForcedSimdLevel();
    EXPECT_EQ(nuv::ActiveSimdLevel(), SimdLevel::Scalar);
    EXPECT_EQ(nuv::ActiveRowKernels().level, SimdLevel::Scalar);
}

}  // namespace
