// The cooked-mesh byte stream: growth steps, reads bounded by what was written, caller memory.
#include "Modules/Physics/MemoryStream.h"
#include <gtest/gtest.h>
#include <vector>

TEST(MemoryStream, WritesGrowByAPageOrTwiceTheirLengthAndReadsStopAtTheWrittenBytes)
{
    struct Case
    {
        uint32_t capacity, write, grownTo;
    };
    for (const Case& c : {Case{0, 5000, 10000}, Case{0, 10, 4096}, Case{100, 100, 100}, Case{100, 101, 4196}, Case{0, 4096, 4096}})
    {
        MemoryStream stream(c.capacity, kMemPhysics);
        std::vector<uint8_t> bytes(c.write, 7);
        EXPECT_EQ(stream.write(bytes.data(), c.write), c.write) << c.write;
        EXPECT_EQ(stream.GetCapacity(), c.grownTo) << c.capacity << " " << c.write;
        EXPECT_EQ(stream.GetWrittenBytes(), c.write);
    }
    // written 3 of a 64-byte buffer: a read of 64 gives the 3, never the unwritten rest
    MemoryStream stream(64, kMemPhysics);
    const uint8_t written[3] = {1, 2, 3};
    stream.write(written, 3);
    uint8_t out[64] = {};
    EXPECT_EQ(stream.read(out, 64), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(stream.read(out, 64), 0u);
}

TEST(MemoryStream, CallerMemoryIsReadToItsLengthAndNotWritten)
{
    const uint8_t data[5] = {9, 8, 7, 6, 5};
    MemoryStream stream(data, 5);
    uint8_t out[8] = {};
    EXPECT_EQ(stream.read(out, 2), 2u);
    EXPECT_EQ(stream.read(out, 8), 3u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(stream.write(data, 1), 0u);
}
