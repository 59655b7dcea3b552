// The table and vector kernels of the field split against a per-pixel walk
// over the stored bytes, on random bitmaps and transparency tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "osd/bitmap_info.h"
#include "osd/osd_fields.h"
#include "osd/osd_rows.h"
#include "support/osd_bitmaps.h"
#include "cpu/cpu_features.h"
#include "support/simd_levels.h"

namespace {

using osdtest::Bytes;

// Two neighbouring pixels become one index, which halves the width. The left one wins unless it is
// fully transparent (level 4) and the right one is not: levels 4 and 2 give the right index, while
// 4 and 4 give the left.
uint8_t ChooseOne(const TransparencyTable &levels, uint8_t left, uint8_t right) {
    return levels.levels[left] == 4 && levels.levels[right] != 4 ? right : left;
}

// One pixel at a time into the field that the rows left (counting this one)
// select, odd field 1, even field 2, high nibble first.
struct PixelWriter {
    uint8_t *field1;
    uint8_t *field2;
    // Each field has its own position, so it resumes where its previous row ended while the rows
    // alternate between the two.
    std::size_t position1 = 0;
    std::size_t position2 = 0;
    // One flag can serve both fields because widths are multiples of 16: a row gives at least 8
    // indexes, and always an even number, so the field changes only at a byte boundary.
    bool high = true;

    void Put(uint8_t index, uint32_t rowsLeft) {
        uint8_t *field = rowsLeft % 2 != 0 ? field1 : field2;
        std::size_t &position = rowsLeft % 2 != 0 ? position1 : position2;
        if (high) {
            // The plain assignment replaces the whole byte, so whatever the buffer was filled with
            // cannot leak into the low nibble that is merged in next.
            field[position] = static_cast<uint8_t>(index << 4);
        } else {
            field[position] = static_cast<uint8_t>(field[position] | index);
            ++position;
        }
        high = !high;
    }
};

void ReferenceSplit(const nuv::OsdBitmap &bitmap, uint8_t *field1, uint8_t *field2, const TransparencyTable &levels) {
    PixelWriter writer{field1, field2};
    // Counts the bytes that hold pixels and leaves out row padding: 48 pixels at 1 bit take 6
    // bytes of an 8-byte stride.
    const std::size_t pixelBytes = static_cast<std::size_t>(bitmap.width) * bitmap.bitsPerPixel / 8;
    // Counting down makes the first stored row, the bottom one, an even number because heights are
    // even, so it goes to field 2; the top row is number 1 and goes to field 1.
    for (uint32_t rowsLeft = static_cast<uint32_t>(bitmap.height); rowsLeft != 0; --rowsLeft) {
        const uint8_t *row = bitmap.pixelRows + (bitmap.height - rowsLeft) * bitmap.rowStride;
        for (std::size_t k = 0; k < pixelBytes; ++k) {
            const uint8_t byte = row[k];
            if (bitmap.bitsPerPixel == 4) {
                writer.Put(ChooseOne(levels, byte >> 4, byte & 15), rowsLeft);
            } else {
                // Shifts 7, 5, 3 and 1 pick the left bit of each pair, so one byte yields four
                // indexes, or two output bytes.
                for (int shift = 7; shift > 0; shift -= 2) {
                    writer.Put(ChooseOne(levels, (byte >> shift) & 1, (byte >> (shift - 1)) & 1), rowsLeft);
                }
            }
        }
    }
}

// The walk fills each field bottom row first; the split puts every row at
// its place counted from the top.
Bytes TopRowFirst(const Bytes &field, const nuv::OsdBitmap &bitmap) {
    Bytes rows(field);
    for (std::size_t row = 0; row < bitmap.fieldRows; ++row) {
        // With three rows, row 0 is copied from block 2, row 1 from block 1 and row 2 from block
        // 0. The source stays unchanged, since the result is a separate copy.
        std::copy_n(field.begin() + static_cast<std::ptrdiff_t>((bitmap.fieldRows - 1 - row) * bitmap.fieldRowBytes),
                    bitmap.fieldRowBytes, rows.begin() + static_cast<std::ptrdiff_t>(row * bitmap.fieldRowBytes));
    }
    return rows;
}

TransparencyTable RandomLevels(std::mt19937 &random) {
    TransparencyTable levels;
    // From none to all indexes fully transparent, the rest at random levels.
    const int hiddenShare = static_cast<int>(random() % 5);
    for (int32_t &level : levels.levels) {
        // A share of 0 never hides an index, 4 hides them all, and 2 hides about half. The indexes
        // that stay visible get a level from 0 to 3.
        level = static_cast<int>(random() % 4) < hiddenShare ? 4 : static_cast<int32_t>(random() % 4);
    }
    return levels;
}

Bytes RandomBytes(std::mt19937 &random, std::size_t count) {
    Bytes bytes(count);
    for (uint8_t &byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

TEST(OsdRows, SplitMatchesThePerPixelWalkOnRandomBitmaps) {
    // The fixed seed repeats the same bitmaps on every run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    const int32_t widths[] = {16, 32, 48, 80, 112, 720, 1008, 4080};
    for (int round = 0; round < 300; ++round) {
        const uint16_t bits = round % 2 == 0 ? 4 : 1;
        const int32_t width = widths[random() % (sizeof widths / sizeof widths[0])];
        // Gives even heights from 2 to 24; together with widths that are multiples of 16, this
        // keeps every bitmap acceptable to ValidateOsdBitmap.
        const int32_t height = 2 * static_cast<int32_t>(1 + random() % 12);
        const std::size_t stride = osdtest::StoredRowBytes(width, bits);
        const Bytes file = osdtest::MakeBitmap(width, height, bits, osdtest::GreyTable(1 << bits),
                                               RandomBytes(random, stride * height));
        nuv::OsdBitmap bitmap{};
        ASSERT_EQ(nuv::ValidateOsdBitmap(file.data(), static_cast<int32_t>(file.size()), &bitmap), 0);
        const TransparencyTable levels = RandomLevels(random);

        // The expected fields start as 0xA5 and the tested ones as 0x5A, so a byte that neither
        // side writes shows up as a difference instead of passing by chance.
        Bytes expected1(bitmap.fieldBytes, 0xA5), expected2(bitmap.fieldBytes, 0xA5);
        ReferenceSplit(bitmap, expected1.data(), expected2.data(), levels);
        expected1 = TopRowFirst(expected1, bitmap);
        expected2 = TopRowFirst(expected2, bitmap);
        // Fields of exactly their size, so a sanitizer build sees any write past one.
        Bytes field1(bitmap.fieldBytes, 0x5A), field2(bitmap.fieldBytes, 0x5A);
        nuv::SplitOsdFields(bitmap, field1.data(), field2.data(), levels);
        ASSERT_TRUE(field1 == expected1) << width << " x " << height << " at " << bits;
        ASSERT_TRUE(field2 == expected2) << width << " x " << height << " at " << bits;

        // Through the export, against the pixels as a bitmap reader sees them.
        osdtest::IndexImage image;
        Bytes colors;
        ASSERT_TRUE(osdtest::DecodeBitmap(file, &image, &colors));
        const Bytes fields = osdtest::ModelFields(image, levels);
        // The buffer is exactly as large as the output: 84 bytes come before the fields, and the
        // comparison below covers everything after them.
        const osdtest::OsdRun run = osdtest::RunOsd(file, static_cast<int32_t>(84 + fields.size()), &levels);
        ASSERT_EQ(run.status, 0);
        ASSERT_TRUE(Bytes(run.buffer.begin() + 84, run.buffer.end()) == fields) << width << " x " << height;
    }
}

TEST(OsdRows, EveryFourBitKernelGivesTheSameBytesAndStaysInItsRows) {
    // Each level this machine and build have, the scalar reference first.
    std::vector<const nuv::OsdRowKernels *> kernels;
    for (nuv::SimdLevel level : simd_test::kAllLevels) {
        std::string why;
        const nuv::OsdRowKernels *set = simd_test::OwnKernels<nuv::OsdRowKernels>(nuv::OsdRowKernelsFor, level, &why);
        if (set != nullptr) {
            kernels.push_back(set);
        } else {
            std::printf("skipped: %s\n", why.c_str());
        }
    }
    // The list must begin with the scalar set, so there is a baseline even where no vector level
    // is available.
    ASSERT_EQ(kernels.front()->level, nuv::SimdLevel::Scalar);
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const TransparencyTable levels = RandomLevels(random);
        nuv::OsdRowTables tables;
        nuv::BuildOsdRowTables(levels, 4, &tables);
        // Row lengths are multiples of 4, from 4 to 400 bytes, as real fields have: 16 pixels
        // become 8 indexes, which is 4 bytes.
        const std::size_t outBytes = 4 * (1 + random() % 100);
        // Up to five rows with gaps between them, going to two outputs in turn:
        // two separate fields or one field's rows from two addresses, written
        // upward (as the fields are) or downward.
        const std::size_t count = 1 + random() % 5, pairs = (count + 1) / 2;
        const std::size_t inStride = 2 * outBytes + random() % 5;
        const std::size_t space = outBytes + random() % 5;
        const bool separate = random() % 2 == 0, upward = random() % 2 == 0;
        // Start offsets of 0 to 3 bytes make the kernels work on unaligned input and output
        // addresses.
        const std::size_t inOffset = random() % 4, outOffset = random() % 4;
        // Even rows go to the first output and odd rows to the second. With separate outputs, five
        // rows make three pairs; going upward, row 3 is in pair 1 and lands one space into the
        // second output, which starts 3 bytes after the first one's three spaces.
        const auto slot = [&](std::size_t row) {  // where row lands, counted from outOffset
            if (separate) {
                const std::size_t pair = row / 2;
                return (row % 2) * (pairs * space + 3) + (upward ? pairs - 1 - pair : pair) * space;
            }
            return (upward ? count - 1 - row : row) * space;
        };
        const Bytes input = RandomBytes(random, inOffset + (count - 1) * inStride + 2 * outBytes);
        const std::size_t outSize = outOffset + (separate ? pairs * space + 3 : 0) + count * space;
        // The fill also covers the gaps between rows and four bytes after the end, so comparing
        // whole buffers catches a write outside the rows.
        Bytes expected(outSize + 4, 0xA5);
        for (std::size_t row = 0; row < count; ++row) {
            const uint8_t *in = input.data() + inOffset + row * inStride;
            for (std::size_t k = 0; k < outBytes; ++k) {
                expected[outOffset + slot(row) + k] =
                    static_cast<uint8_t>(ChooseOne(levels, in[2 * k] >> 4, in[2 * k] & 15) << 4 |
                                         ChooseOne(levels, in[2 * k + 1] >> 4, in[2 * k + 1] & 15));
            }
        }
        // The step leads from one row to the next in the same output. When both outputs share one
        // field, the other output's row lies between them, so the step is two spaces.
        const std::ptrdiff_t pairStep = static_cast<std::ptrdiff_t>(separate ? space : 2 * space);
        for (const nuv::OsdRowKernels *kernel : kernels) {
            const char *name = nuv::SimdLevelName(kernel->level);
            // Only the rows are handed over, so a sanitizer build sees any access past them.
            Bytes in(input.begin(), input.end());
            Bytes out(outSize + 4, 0xA5);
            uint8_t *first = out.data() + outOffset + slot(0);
            // A single row has no slot 1: going upward in one field, count - 1 - row would wrap
            // below zero.
            uint8_t *second = count > 1 ? out.data() + outOffset + slot(1) : first;
            kernel->fourBitRows(tables, {in.data() + inOffset,
                                         static_cast<std::ptrdiff_t>(inStride),
                                         {first, second},
                                         upward ? -pairStep : pairStep,
                                         outBytes,
                                         count});
            ASSERT_TRUE(out == expected) << name << ", " << count << " rows of " << outBytes << " bytes";
        }
    }
}

TEST(OsdRows, OneBitRowTakesFourPairsPerByte) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        const TransparencyTable levels = RandomLevels(random);
        nuv::OsdRowTables tables;
        nuv::BuildOsdRowTables(levels, 1, &tables);
        // Input lengths are even because a width that is a multiple of 16 gives an even number of
        // pixel bytes at 1 bit.
        const std::size_t inBytes = 2 * (1 + random() % 40);
        const Bytes in = RandomBytes(random, inBytes);
        // The four extra bytes carry the value that UntouchedFrom looks for at the end, so the two
        // must agree.
        Bytes out(2 * inBytes + 4, 0xA5);
        nuv::SplitOneBitRows(tables, {in.data(), 0, {out.data(), out.data()}, 0, 2 * inBytes, 1});
        for (std::size_t k = 0; k < inBytes; ++k) {
            uint8_t pixels[4];
            for (int pair = 0; pair < 4; ++pair) {
                const int shift = 7 - 2 * pair;
                pixels[pair] = ChooseOne(levels, (in[k] >> shift) & 1, (in[k] >> (shift - 1)) & 1);
            }
            // With all levels alike, 0x1B holds the pairs 00, 01, 10, 11 and gives 0, 0, 1, 1, so
            // the bytes are 0x00 and 0x11. If only index 0 is hidden, the second pair gives 1 and
            // the first byte becomes 0x01.
            ASSERT_EQ(out[2 * k], pixels[0] << 4 | pixels[1]);
            ASSERT_EQ(out[2 * k + 1], pixels[2] << 4 | pixels[3]);
        }
        ASSERT_TRUE(osdtest::UntouchedFrom(out, 2 * inBytes));
    }
}

}  // namespace
