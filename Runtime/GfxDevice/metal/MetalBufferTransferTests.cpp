// Compute-buffer transfer on the Metal device: reads clipped to the data, counters only on counter
// buffers, count copies past the counter word, reads that wait for the GPU write encoded before
// them, and names that label the Metal buffer whenever it is made.
#include <cstring>
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"

namespace
{
constexpr uint32_t kComputeUsage = 0x20, kCounterUsage = 0x40;

class MetalBufferTransferTest : public MetalDeviceTest
{
protected:
    BufferMetal* Buffer(uint32_t size, uint32_t usage, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = 4;
        desc.usage = usage;
        GfxBuffer* buffer = m_Gfx->CreateBuffer(desc);
        m_Gfx->InitializeBuffer(buffer, data, 0);
        return static_cast<BufferMetal*>(buffer);
    }
    // The counter word in front of the data.
    static uint32_t Counter(const BufferMetal* buffer)
    {
        uint32_t value = 0;
        std::memcpy(&value, buffer->GetRegion().contents + buffer->GetRegion().offset, sizeof(value));
        return value;
    }
};
}

TEST_F(MetalBufferTransferTest, ReadsAndWritesStayWithinTheDataAfterTheCounterWord)
{
    GfxDeviceMetal& gfx = Create();
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    BufferMetal* buffer = Buffer(64, kComputeUsage, bytes.data());
    ASSERT_EQ(4u, buffer->GetCounterPrefix());

    // 100 bytes asked at offset 8 of 64: the 56 there are.
    std::vector<uint8_t> read(100, 0xEE);
    gfx.GetComputeBufferData(buffer, read.data(), uint32_t(read.size()), 8);
    std::vector<uint8_t> expected(bytes.begin() + 8, bytes.end());
    expected.resize(100, 0xEE);
    EXPECT_EQ(expected, read);

    const uint8_t written[3] = {200, 201, 202};
    gfx.SetComputeBufferData(buffer, written, 3, 10);
    std::vector<uint8_t> back(4, 0);
    gfx.GetComputeBufferData(buffer, back.data(), 4, 9);
    EXPECT_EQ((std::vector<uint8_t>{9, 200, 201, 202}), back);
    EXPECT_EQ(0u, Counter(buffer)) << "data writes leave the counter";

    // Null buffers are ignored.
    gfx.GetComputeBufferData(nullptr, back.data(), 4, 0);
    gfx.SetComputeBufferData(nullptr, written, 3, 0);
    gfx.SetComputeBufferCounterValue(nullptr, 1);
    gfx.CopyComputeBufferCount(nullptr, buffer, 0);
    EXPECT_EQ(nullptr, gfx.GetNativeBufferPointer(nullptr));
    gfx.DeleteBuffer(buffer);
}

TEST_F(MetalBufferTransferTest, ACountCopiedByTheGPUIsReadAfterItsCommandBufferCompleted)
{
    GfxDeviceMetal& gfx = Create();
    m_Device->setExecutesAtCommit(false);
    BufferMetal* plain = Buffer(16, kComputeUsage);
    BufferMetal* counted = Buffer(16, kComputeUsage | kCounterUsage);
    BufferMetal* destination = Buffer(32, kComputeUsage);

    gfx.SetComputeBufferCounterValue(plain, 7);
    EXPECT_EQ(0u, Counter(plain)) << "no counter, nothing set";
    gfx.SetComputeBufferCounterValue(counted, 7);
    EXPECT_EQ(7u, Counter(counted));

    gfx.CopyComputeBufferCount(counted, destination, 12);
    MTLCommandBuffer* commandBuffer = MTLRetain(gfx.GetCommandContext().GetCurrentCommandBuffer());
    ASSERT_NE(nullptr, commandBuffer);
    EXPECT_EQ(commandBuffer, destination->GetLastWrite());
    EXPECT_EQ(uint32_t(MTLCommandBufferStatusNotEnqueued), commandBuffer->status());
    // The blit sits in the open command buffer: the read commits it and waits for the GPU.
    uint32_t count = 0;
    gfx.GetComputeBufferData(destination, &count, sizeof(count), 12);
    EXPECT_EQ(uint32_t(MTLCommandBufferStatusCompleted), commandBuffer->status());
    EXPECT_EQ(7u, count);
    EXPECT_EQ(nullptr, destination->GetLastWrite());
    EXPECT_FALSE(destination->HasPendingGPUWrite());
    // At offset 12 of the data, after the destination's counter word.
    const std::vector<std::string> lines = commandBuffer->log();
    EXPECT_NE(lines.end(),
              std::find(lines.begin(),
                        lines.end(),
                        "blit copyFromBuffer " + std::to_string(counted->GetRegion().offset) + " " +
                            std::to_string(destination->GetRegion().offset + 4 + 12) + " 4"));
    commandBuffer->release();

    for (BufferMetal* buffer : {plain, counted, destination})
        gfx.DeleteBuffer(buffer);
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(MetalBufferTransferTest, ANameGivenBeforeTheStorageLabelsTheMetalBufferWhenItIsMade)
{
    GfxDeviceMetal& gfx = Create();
    for (uint32_t usage : {kComputeUsage, uint32_t(kGfxBufferTargetVertex)})
    {
        SCOPED_TRACE(usage);
        GfxBufferDesc desc;
        desc.size = 16;
        desc.stride = 4;
        desc.usage = usage;
        GfxBuffer* buffer = gfx.CreateBuffer(desc);
        gfx.SetBufferName(buffer, "Particles");
        EXPECT_EQ(nullptr, gfx.GetNativeBufferPointer(buffer));
        gfx.InitializeBuffer(buffer, nullptr, 0);
        MTLBuffer* native = static_cast<MTLBuffer*>(gfx.GetNativeBufferPointer(buffer));
        ASSERT_NE(nullptr, native);
        EXPECT_EQ("Particles", native->label());
        // A null name keeps the one given.
        gfx.SetBufferName(buffer, nullptr);
        EXPECT_EQ("Particles", native->label());
        gfx.DeleteBuffer(buffer);
    }
}
