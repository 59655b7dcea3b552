/*
 * Exercises a byte stream that either lies over a caller's buffer of fixed size or owns storage
 * that grows as it is written. The tests look at the stream's public fields as well as the
 * results, since a refused call has to leave position, length and storage as they were. Planned
 * allocation failures reach the out-of-memory paths, and the count of live allocations shows that
 * owned storage is released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/allocation.h"
#include "still/mem_stream.h"

namespace {

using nuv::MemStream;

struct SeekCase {
    int32_t position;
    int32_t offset;
    int32_t origin;
    int32_t result;
    int32_t positionAfter;
};

// Origin 0 counts from the start, 1 from the position and 2 backwards from the end, so 100 from
// origin 2 lands on 0, and -1 would land on 101. The origins 3 and -1 succeed without moving. The
// INT32 extremes would overflow a 32-bit sum and have to be refused, not wrapped into range.
TEST(StillMemStream, SeekKeepsEveryTargetWithinTheStorage) {
    // Capacity 100 throughout; a refused target leaves the position alone.
    const SeekCase cases[] = {
        {10, 100, 0, 0, 100},  {10, 101, 0, -1, 10},  {10, -1, 0, -1, 10},   {10, 0, 0, 0, 0},
        {10, 90, 1, 0, 100},   {10, 91, 1, -1, 10},   {10, -10, 1, 0, 0},    {10, -11, 1, -1, 10},
        {10, 0, 2, 0, 100},    {10, 100, 2, 0, 0},    {10, 101, 2, -1, 10},  {10, -1, 2, -1, 10},
        {10, 5, 3, 0, 10},     {10, 5, -1, 0, 10},    {90, INT32_MAX, 1, -1, 90},
        {90, INT32_MIN, 1, -1, 90}, {90, INT32_MIN, 2, -1, 90},
    };
    std::vector<uint8_t> bytes(100);
    for (const SeekCase &c : cases) {
        MemStream stream(bytes.data(), 100);
        stream.Position = c.position;
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.result) << c.offset << " from origin " << c.origin;
        EXPECT_EQ(stream.Position, c.positionAfter) << c.offset << " from origin " << c.origin;
    }
}

TEST(StillMemStream, ReadStopsAtTheEndOfTheData) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    MemStream stream(bytes.data(), 6);
    uint8_t out[10] = {};
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(stream.Read(out, 4), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(stream.Position, 6);
    EXPECT_EQ(stream.Read(out, 4), 0);
    EXPECT_EQ(stream.Position, 6);
}

TEST(StillMemStream, ReadNeverReturnsBytesBeyondTheData) {
    MemStream stream;
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(stream.Write(eight, 8), 8);
    ASSERT_EQ(stream.Seek(2, 0), 0);
    ASSERT_EQ(stream.Write(eight, 2), 2);
    // A write ends the data where it stops, even inside earlier data: 2 + 2 = 4, so the last four
    // of the eight bytes written first can no longer be read.
    EXPECT_EQ(stream.DataLength, 4);
    ASSERT_EQ(stream.Seek(0, 0), 0);
    uint8_t out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 4);
    EXPECT_EQ(std::memcmp(out, "\1\2\1\2", 4), 0);
    // A position between the data's end and the capacity reads nothing.
    ASSERT_EQ(stream.Seek(100, 0), 0);
    EXPECT_EQ(stream.Read(out, 8), 0);
    EXPECT_EQ(stream.Position, 100);
}

TEST(StillMemStream, WriteGrowsByTheWriteAndAFixedSlack) {
    long live = nuv::LiveAllocationCount();
    {
        MemStream stream;
        const uint8_t four[4] = {9, 8, 7, 6};
        ASSERT_EQ(stream.Write(four, 4), 4);
        EXPECT_EQ(stream.Capacity, 4 + 10000);
        EXPECT_EQ(stream.DataLength, 4);
        EXPECT_EQ(stream.Position, 4);
        // Writes of 4 fill the 10004 bytes exactly, so none of these grows the storage; the one
        // after the loop needs 10008 and gets 10000 more on top.
        while (stream.Position + 4 <= 10004) {
            ASSERT_EQ(stream.Write(four, 4), 4);
        }
        EXPECT_EQ(stream.Capacity, 10004);
        ASSERT_EQ(stream.Write(four, 4), 4);
        EXPECT_EQ(stream.Capacity, 10004 + 4 + 10000);
        EXPECT_EQ(stream.DataLength, 10008);
        // The data survives the reallocation.
        EXPECT_EQ(std::memcmp(stream.Data + 10000, four, 4), 0);
        EXPECT_EQ(nuv::LiveAllocationCount(), live + 1);
    }
    EXPECT_EQ(nuv::LiveAllocationCount(), live);
}

TEST(StillMemStream, WriteOverTheCallersBufferStaysWithinIt) {
    std::vector<uint8_t> bytes(100, 0xEE);
    MemStream stream(bytes.data(), 100);
    const std::vector<uint8_t> source(11, 0x11);
    ASSERT_EQ(stream.Seek(90, 0), 0);
    // 90 + 11 passes the end by one byte, so nothing is written, not even the ten bytes that would
    // fit.
    EXPECT_EQ(stream.Write(source.data(), 11), -1);
    EXPECT_EQ(stream.Position, 90);
    EXPECT_EQ(bytes, std::vector<uint8_t>(100, 0xEE));
    EXPECT_EQ(stream.Write(source.data(), 10), 10);
    EXPECT_EQ(bytes[89], 0xEE);
    EXPECT_EQ(bytes[90], 0x11);
    EXPECT_EQ(bytes[99], 0x11);
    EXPECT_EQ(stream.Data, bytes.data());
}

TEST(StillMemStream, FailedGrowthChangesNothing) {
    MemStream stream;
    const uint8_t four[4] = {1, 2, 3, 4};
    // Makes the next allocation fail, and that one alone: the same write succeeds further down.
    nuv::PlanAllocationFailure(0);
    EXPECT_EQ(stream.Write(four, 4), -1);
    EXPECT_EQ(stream.Data, nullptr);
    EXPECT_EQ(stream.Capacity, 0);
    EXPECT_EQ(stream.Position, 0);
    EXPECT_EQ(stream.DataLength, 0);
    ASSERT_EQ(stream.Write(four, 4), 4);
    // With the position at the end of the storage, the next four bytes cannot fit without growth.
    stream.Position = stream.Capacity;
    uint8_t *before = stream.Data;
    nuv::PlanAllocationFailure(0);
    EXPECT_EQ(stream.Write(four, 4), -1);
    EXPECT_EQ(stream.Data, before);
    EXPECT_EQ(stream.Capacity, 10004);
    EXPECT_EQ(stream.DataLength, 4);
    // A write that would take the stream past the 32-bit range is refused.
    EXPECT_EQ(stream.Write(four, INT32_MAX - 5), -1);
    // The source holds only 4 bytes, so the refusal of that huge count has to come before any
    // copying.
    EXPECT_EQ(stream.Capacity, 10004);
}

TEST(StillMemStream, SetCapacityKeepsTheData) {
    MemStream stream;
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(stream.Write(eight, 8), 8);
    // Seven bytes could not hold the eight of data; a capacity of eight can, and gives up the
    // slack.
    EXPECT_EQ(stream.SetCapacity(7), -1);
    EXPECT_EQ(stream.Capacity, 10008);
    EXPECT_EQ(stream.SetCapacity(8), 0);
    EXPECT_EQ(stream.Capacity, 8);
    EXPECT_EQ(std::memcmp(stream.Data, eight, 8), 0);
    EXPECT_EQ(stream.Position, 8);

    std::vector<uint8_t> bytes(10);
    MemStream over(bytes.data(), 10);
    EXPECT_EQ(over.SetCapacity(20), -1);
    EXPECT_EQ(over.Data, bytes.data());
}

TEST(StillMemStream, ACopyIsIndependentOfItsSource) {
    long live = nuv::LiveAllocationCount();
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    {
        MemStream over(bytes.data(), 5);
        over.Position = 3;
        {
            MemStream copy(over);
            ASSERT_TRUE(copy.HasStorage());
            EXPECT_NE(copy.Data, bytes.data());
            EXPECT_EQ(copy.Capacity, 5);
            EXPECT_EQ(copy.DataLength, 5);
            // The copy starts at 0, not at the source's position 3, and owns its bytes.
            EXPECT_EQ(copy.Position, 0);
            EXPECT_EQ(copy.NotOwned, 0);
            *copy.At(0) = 99;
            *over.At(1) = 77;
            EXPECT_EQ(*copy.At(1), 2);
            EXPECT_EQ(bytes[0], 1);
            // The arguments are offset and length: bytes 2, 3 and 4 are cleared.
            copy.ZeroRange(2, 3);
            EXPECT_EQ(*copy.At(4), 0);
            EXPECT_EQ(bytes[4], 5);
        }
        // The copy's block is gone, and the stream over the caller's buffer added none to the
        // count.
        EXPECT_EQ(nuv::LiveAllocationCount(), live);
    }
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 77, 3, 4, 5}));

    // The copy takes the whole storage, also what lies beyond the data.
    MemStream grown;
    ASSERT_EQ(grown.Write("abc", 3), 3);
    MemStream copy(grown);
    EXPECT_EQ(copy.Capacity, 10003);
    // The slack counts as data in the copy: 3 + 10000, where the source held 3.
    EXPECT_EQ(copy.DataLength, 10003);
    EXPECT_EQ(std::memcmp(copy.Data, "abc", 3), 0);
}

// A constructor has no status to return, so HasStorage is how a failed copy shows. Such a copy is
// empty and can still be destroyed without upsetting the allocation count.
TEST(StillMemStream, ACopyWithoutMemoryHasNoStorage) {
    long live = nuv::LiveAllocationCount();
    std::vector<uint8_t> bytes(64, 3);
    MemStream over(bytes.data(), 64);
    nuv::PlanAllocationFailure(0);
    {
        MemStream copy(over);
        EXPECT_FALSE(copy.HasStorage());
        EXPECT_EQ(copy.Capacity, 0);
        EXPECT_EQ(copy.DataLength, 0);
    }
    EXPECT_EQ(nuv::LiveAllocationCount(), live);
}

}  // namespace
