#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
class MetalConstantBuffersTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        Create();
        m_Buffer = m_Device->newCommandQueue();
        m_CommandBuffer = m_Buffer->commandBuffer();
        m_Encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(m_PassDescriptor);
        constants().SetEncoders(m_Encoder, nullptr);
    }
    void TearDown() override
    {
        constants().SetEncoders(nullptr, nullptr);
        m_Encoder->endEncoding();
        m_Encoder->release();
        m_PassDescriptor->release();
        m_CommandBuffer->release();
        m_Buffer->release();
        MetalDeviceTest::TearDown();
    }
    MetalConstantBuffers& constants() { return m_Gfx->GetConstantBuffers(); }
    std::vector<std::string> Log() const { return m_CommandBuffer->log(); }
    size_t Binds() const
    {
        size_t n = 0;
        for (const std::string& line : Log())
            n += line.find("setFragmentBuffer") != std::string::npos || line.find("setVertexBuffer") != std::string::npos ? 1 : 0;
        return n;
    }

    MTLCommandQueue* m_Buffer = nullptr;
    MTLCommandBuffer* m_CommandBuffer = nullptr;
    MTLRenderPassDescriptor* m_PassDescriptor = new MTLRenderPassDescriptor();
    MTLRenderCommandEncoder* m_Encoder = nullptr;
};
}

TEST_F(MetalConstantBuffersTest, BuffersAreLaidOutIn64ByteSteps)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("_MetalTestA").index, 100, 0, 1, 0);
    constants().Register(FastPropertyName("_MetalTestB").index, 20, 0, 1, 1);
    const uint32_t one = 1;
    EXPECT_TRUE(constants().Write(0, 0, &one, 4));
    EXPECT_EQ(0u, constants().GetEntries()[0].offset);
    EXPECT_EQ(128u, constants().GetEntries()[1].offset);
    EXPECT_EQ(192u, constants().GetBlock(0).sliceSize);
    EXPECT_EQ(MetalConstantBuffers::kBlockWritten, constants().GetBlock(0).state);
}

TEST_F(MetalConstantBuffersTest, BoundBuffersCopyTheirSliceOnlyForRealChanges)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("_MetalTestA").index, 128, 0, 2, 4);
    uint8_t bytes[80];
    std::memset(bytes, 7, sizeof(bytes));
    ASSERT_TRUE(constants().Write(0, 0, bytes, 80));
    constants().BindAll();
    constants().Flush(0, 2);
    const uint32_t used = constants().GetBlock(0).used;
    const size_t binds = Binds();
    EXPECT_EQ(1u, binds);

    // The same 16 bytes again: no new slice, no new binding.
    EXPECT_FALSE(constants().Write(0, 0, bytes, 16));
    constants().BindAll();
    constants().Flush(0, 2);
    EXPECT_EQ(used, constants().GetBlock(0).used);
    EXPECT_EQ(binds, Binds());

    // 80 identical bytes: only 64 are compared, so a new slice holds them and is bound again.
    EXPECT_TRUE(constants().Write(0, 0, bytes, 80));
    EXPECT_EQ(used + 128, constants().GetBlock(0).used);
    constants().BindAll();
    constants().Flush(0, 2);
    EXPECT_GT(Binds(), binds);
    // The new slice kept the old contents.
    const MetalConstantBuffers::Block& block = constants().GetBlock(0);
    EXPECT_EQ(7, block.allocation.contents[block.allocation.offset + block.used + 79]);
}

TEST_F(MetalConstantBuffersTest, EyeIndexForBothEyesIsZero)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("VuzadStereoEyeIndex").index, 4, 0, 1, 6);
    const struct
    {
        int32_t eye;
        int32_t written;
    } kCases[] = {{1, 1}, {2, 0}, {0, 0}};
    for (const auto& c : kCases)
    {
        m_Gfx->UpdateEyeConstants(c.eye, true);
        const MetalConstantBuffers::Block& block = constants().GetBlock(4);
        int32_t value = -5;
        std::memcpy(&value, block.allocation.contents + block.allocation.offset + block.used + constants().GetEntries()[0].offset, 4);
        EXPECT_EQ(c.written, value) << "eye " << c.eye;
    }
}

TEST_F(MetalConstantBuffersTest, TableFlushesMergeSlotsPerStage)
{
    MTLBuffer* a = m_Device->newBufferWithLength(1024, 0);
    MTLBuffer* b = m_Device->newBufferWithLength(1024, 0);
    // Bound while no encoder is open: nothing is sent yet.
    constants().SetEncoders(nullptr, nullptr);
    constants().SetBinding(1, 3, a, 0, false);
    constants().SetBinding(1, 4, b, 0, false);
    constants().SetBinding(1, 5, a, 0, false);
    constants().SetEncoders(m_Encoder, nullptr);
    constants().Flush(0, 2);
    // Offsets of slots 3 and 5 change: one ranged call for 3 to 5.
    constants().SetEncoders(nullptr, nullptr);
    constants().SetBinding(1, 3, a, 256, false);
    constants().SetBinding(1, 5, a, 512, false);
    constants().SetEncoders(m_Encoder, nullptr);
    constants().Flush(0, 2);
    // One offset with no buffer change pending is sent at once; one buffer change singly.
    constants().SetBinding(2, 7, a, 64, false);
    constants().Flush(0, 2);
    constants().SetBinding(2, 7, a, 128, false);
    const std::vector<std::string> expected = {
        "render setVertexBuffers 3 3", "render setVertexBuffers 3 3", "render setFragmentBuffer object 64 7", "render setFragmentBufferOffset 128 7"};
    std::vector<std::string> log;
    for (const std::string& line : Log())
        if (line.find("Buffer") != std::string::npos)
            log.push_back(line);
    EXPECT_EQ(expected, log);
    a->release();
    b->release();
}
