/*
 * The tests drive MetalBuffers through create, initialize, write and delete, and look at the
 * resulting region, label and map. The frame counters are global and decide whether a region
 * counts as still in use, so the fixture sets them before each test and puts them back afterwards.
 * Each test deletes its buffer before the fixture frees the retired chunks and the device.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
class BufferMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Frame 1 is submitted and frame 0 completed, so a region stamped now counts as in flight
        // until a test moves the counters.
        SetMetalFrameCountersForTests(1, 0);
        m_Device = new MTLDevice("Buffers GPU");
    }
    void TearDown() override
    {
        // Chunks retired by deleted buffers are freed while the device still exists.
        ReleaseRetiredScratchChunks(m_Retired, true);
        m_Device->release();
        SetMetalFrameCountersForTests(1, 0);
    }

    GfxBufferDesc Desc(uint32_t size, uint32_t usage, uint32_t mode)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.usage = usage;
        desc.mode = mode;
        return desc;
    }

    MTLDevice* m_Device = nullptr;
    MetalRetiredChunks m_Retired;
};
}

TEST_F(BufferMetalTest, AComputeBufferKeepsAZeroCounterBeforeItsDataAndIsFoundByID)
{
    MetalBuffers buffers(m_Device, &m_Retired);
    // Usage 0x10 is one of the compute bits, which brings the counter, the zeroing and the map
    // entry.
    BufferMetal* buffer = buffers.CreateBuffer(Desc(16, 0x10, 0), 42);
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    buffers.InitializeBuffer(buffer, data, false);
    const MetalBufferAllocation& region = buffer->GetRegion();
    ASSERT_NE(nullptr, region.contents);
    // 16 bytes of data plus the 4-byte counter.
    EXPECT_EQ(20u, region.size);
    EXPECT_EQ(4u, buffer->GetCounterPrefix());
    const uint8_t* bytes = region.contents + region.offset;
    EXPECT_EQ(0u, bytes[0] | bytes[1] | bytes[2] | bytes[3]);
    EXPECT_EQ(0, std::memcmp(data, bytes + 4, 16));
    EXPECT_EQ("Compute_42", region.buffer->label());
    EXPECT_EQ(buffer, buffers.FindBuffer(42));
    buffers.DeleteBuffer(buffer);
    EXPECT_EQ(nullptr, buffers.FindBuffer(42));
}

TEST_F(BufferMetalTest, ASecondWriteInAFrameTakesANewRegionWithACopyUnlessTheGPUFinished)
{
    MetalBuffers buffers(m_Device, &m_Retired);
    BufferMetal* buffer = buffers.CreateBuffer(Desc(8, kGfxBufferTargetVertex, kGfxBufferModeDynamic), 1);
    buffers.InitializeBuffer(buffer, nullptr, false);
    ASSERT_TRUE(buffer->IsMultiBuffered());
    // Length 0 asks for everything from the offset on, here all 8 bytes.
    uint8_t* first = static_cast<uint8_t*>(buffers.BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(nullptr, first);
    std::memset(first, 7, 8);
    buffers.EndBufferWrite(buffer, 8);

    // Frame 1 is still in flight: the second write goes elsewhere and starts from the first's bytes.
    uint8_t* second = static_cast<uint8_t*>(buffers.BeginBufferWrite(buffer, 4, 0));
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first + 4, second);
    // The write began at offset 4, so index -4 is byte 0 of the new region; it can only be 7 if
    // the first write was copied over.
    EXPECT_EQ(7, second[-4]);
    second[0] = 9;
    buffers.EndBufferWrite(buffer, 4);

    // Once the GPU completed the frame that used it, the region is written in place.
    const uint8_t* region = buffer->GetRegion().contents + buffer->GetRegion().offset;
    // The region was stamped with frame 1, and with frame 2 completed it is free again.
    SetMetalFrameCountersForTests(3, 2);
    EXPECT_EQ(region, buffers.BeginBufferWrite(buffer, 0, 0));
    buffers.EndBufferWrite(buffer, 8);
    buffers.DeleteBuffer(buffer);
}

TEST_F(BufferMetalTest, ZeroSizeIsReportedAndServedWithOneByte)
{
    MetalBuffers buffers(m_Device, &m_Retired);
    BufferMetal* buffer = buffers.CreateBuffer(Desc(0, kGfxBufferTargetIndex, 0), 2);
    // The capture has to exist before InitializeBuffer prints its message.
    TestConsoleCapture console;
    buffers.InitializeBuffer(buffer, nullptr, false);
    EXPECT_EQ("Metal: buffer with 0 size was requested\n", console.GetText());
    EXPECT_EQ(1u, buffer->GetRegion().size);
    buffers.DeleteBuffer(buffer);
}

TEST_F(BufferMetalTest, AnImmutableBufferWithDataKeepsItsOneRegion)
{
    MetalBuffers buffers(m_Device, &m_Retired);
    BufferMetal* buffer = buffers.CreateBuffer(Desc(4, kGfxBufferTargetVertex, kGfxBufferModeImmutable), 3);
    const uint8_t data[4] = {1, 2, 3, 4};
    buffers.InitializeBuffer(buffer, data, false);
    EXPECT_FALSE(buffer->IsMultiBuffered());
    // The pointer is taken before the update, to show that the write did not move to another Metal
    // buffer.
    const MTLBuffer* metal = buffer->GetRegion().buffer;
    const uint8_t more[4] = {5, 6, 7, 8};
    // Size 0 means the whole data area, so all 4 bytes are replaced.
    buffers.UpdateBuffer(buffer, more, 0);
    EXPECT_EQ(metal, buffer->GetRegion().buffer);
    EXPECT_EQ(5, buffer->GetRegion().contents[buffer->GetRegion().offset]);
    EXPECT_EQ(8, buffer->GetRegion().contents[buffer->GetRegion().offset + 3]);
    buffers.DeleteBuffer(buffer);
}
