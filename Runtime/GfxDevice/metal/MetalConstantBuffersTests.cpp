/*
 * The tests drive the device's constant-buffer state directly and check it in three ways: block
 * and entry fields, the bytes in the slice, and the text log of encoder calls. The fixture opens a
 * render encoder and hands it to the state, and some tests take it away or swap in a compute
 * encoder to control when a flush can send. Entries are written by position, which is the order of
 * the Register calls after BeginRegistration.
 */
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
    // The state drops its encoder pointers before the encoder is released, so it never holds a
    // dead one. Encoding has to end before the encoder's last release, and the command buffer goes
    // before its queue.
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
    // The search strings are prefixes, so the plural calls and the offset-only calls count as
    // well; a ranged call counts once however many slots it sets.
    size_t Binds() const
    {
        size_t n = 0;
        for (const std::string& line : Log())
            n += line.find("setFragmentBuffer") != std::string::npos || line.find("setVertexBuffer") != std::string::npos ? 1 : 0;
        return n;
    }

    // Holds the command queue that m_CommandBuffer comes from.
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
    // The first write triggers the layout. Entry 0 takes 100 bytes rounded up to 128, and entry 1
    // ends at 148, rounded up to 192.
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
    // One entry with an index for the fragment stage only gives one call.
    EXPECT_EQ(1u, binds);

    // The same 16 bytes again: no new slice, no new binding.
    EXPECT_FALSE(constants().Write(0, 0, bytes, 16));
    constants().BindAll();
    constants().Flush(0, 2);
    EXPECT_EQ(used, constants().GetBlock(0).used);
    EXPECT_EQ(binds, Binds());

    // 80 identical bytes: only 64 are compared, so a new slice holds them and is bound again.
    EXPECT_TRUE(constants().Write(0, 0, bytes, 80));
    // The slice is 128 bytes, so the copy starts 128 further in the same region. Only the offset
    // differs then, and BindAll's SetBinding sends it at once without waiting for Flush.
    EXPECT_EQ(used + 128, constants().GetBlock(0).used);
    constants().BindAll();
    constants().Flush(0, 2);
    EXPECT_GT(Binds(), binds);
    // The new slice kept the old contents.
    const MetalConstantBuffers::Block& block = constants().GetBlock(0);
    // Index 79 is the last of the 80 bytes written.
    EXPECT_EQ(7, block.allocation.contents[block.allocation.offset + block.used + 79]);
}

// After a commit the next change of a bound buffer takes a new region and carries the old bytes.
TEST_F(MetalConstantBuffersTest, ACommitMovesTheNextChangedSliceToANewRegion)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("_MetalTestA").index, 32, 0, 2, 4);
    const uint32_t values[2] = {11, 22};
    ASSERT_TRUE(constants().Write(0, 0, values, 8));
    constants().BindAll();
    const MetalConstantBuffers::Block& block = constants().GetBlock(0);
    const MTLBuffer* before = block.allocation.buffer;
    const uint32_t beforeOffset = block.allocation.offset;
    m_Gfx->FlushCommands();
    EXPECT_EQ(0u, block.capacity);
    const uint32_t changed = 33;
    // The slice is already bound, so the write needs a copy, and capacity 0 forces that copy into
    // a new region where used restarts at 0. The 11 arrives with the copied bytes, then 33
    // replaces 22.
    ASSERT_TRUE(constants().Write(0, 4, &changed, 4));
    EXPECT_EQ(0u, block.used);
    // The new region may lie in the same scratch buffer, so a different offset is enough.
    EXPECT_TRUE(block.allocation.buffer != before || block.allocation.offset != beforeOffset);
    uint32_t now[2];
    std::memcpy(now, block.allocation.contents + block.allocation.offset, 8);
    EXPECT_EQ(11u, now[0]);
    EXPECT_EQ(33u, now[1]);
}

TEST_F(MetalConstantBuffersTest, EyeIndexForBothEyesIsZero)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("VuzadStereoEyeIndex").index, 4, 0, 1, 6);
    // Eye 1 comes first so that the 0 expected for eye 2 has to be written over a 1 and cannot be
    // left over from fresh memory. The last case writes the 0 already there, which leaves the
    // slice as it is.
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

TEST_F(MetalConstantBuffersTest, StereoGlobalsTakeBothEyesMatricesAndVectors)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("VuzadStereoGlobals").index, 1088, 0, 1, 7);
    std::vector<uint8_t> block(1088);
    // The values run from 1 to 251 and repeat every 251 bytes, out of step with the 64-byte and
    // 16-byte pieces. A piece copied to the wrong place therefore shows: byte 0 holds 1, byte 64
    // holds 65 and byte 1024 holds 21.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(1 + i % 251);
    constants().UpdateEyeConstants(2, false, block.data());
    const MetalConstantBuffers::Block& b = constants().GetBlock(0);
    EXPECT_EQ(MetalConstantBuffers::kBlockBound, b.state);
    const uint8_t* slice = b.allocation.contents + b.allocation.offset + b.used + constants().GetEntries()[0].offset;
    // Both eyes' matrices and vectors interleave to fill the whole block.
    EXPECT_EQ(0, std::memcmp(slice, block.data(), 1088));
    // The same block again changes nothing: no new slice.
    const uint32_t used = b.used;
    // The block is bound by now, so each of the 20 partial writes is compared first and finds
    // equal bytes.
    constants().UpdateEyeConstants(2, false, block.data());
    EXPECT_EQ(used, b.used);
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
    // With an encoder set, each of these offset changes would go out on its own at once. Without
    // one the range is kept and grows from 3..3 to 3..5, so slot 4 is sent again unchanged.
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

TEST_F(MetalConstantBuffersTest, ComputeEncodersTakeTheLaidOutBuffersOfAStage)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("_MetalTestA").index, 16, 0, 1, 2);
    // Flag bit 0 puts this entry into block 1, apart from the first entry in block 0.
    constants().Register(FastPropertyName("_MetalTestB").index, 16, 1, 1, 4);
    const uint32_t value = 5;
    ASSERT_TRUE(constants().Write(0, 0, &value, 4));
    MTLComputeCommandEncoder* compute = m_CommandBuffer->computeCommandEncoder();
    constants().SetEncoders(nullptr, compute);
    // Only block 0 was laid out: block 1's entry still waits for its layout.
    constants().BindForCompute(1);
    constants().Flush(0, 0);
    compute->endEncoding();
    compute->release();
    constants().SetEncoders(m_Encoder, nullptr);
    std::vector<std::string> sent;
    for (const std::string& line : Log())
        if (line.find("compute setBuffer") != std::string::npos)
            sent.push_back(line);
    const MetalConstantBuffers::Block& block = constants().GetBlock(0);
    EXPECT_EQ(
        std::vector<std::string>{"compute setBuffer " + block.allocation.buffer->label() + " " + std::to_string(block.allocation.offset) + " 2"},
        sent);
}

TEST_F(MetalConstantBuffersTest, DirectBatchBindingsReuseTheirEntryWithinTheBlock)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("_MetalTestA").index, 16, 0, 1, 3);
    MetalBufferAllocation region;
    ASSERT_NE(nullptr, m_Gfx->GetUploadScratch().Allocate(256, &region, 64));
    // The registered entry holds vertex index 3 but lies in block 0, so it loses the index and a
    // second entry is added for block 2.
    constants().BindDirect(1, 3, 2, 64, region, 128);
    ASSERT_EQ(2u, constants().GetEntries().size());
    EXPECT_EQ(-1, constants().GetEntries()[0].bindings[1]) << "the index moved to the batch entry";
    EXPECT_EQ(int64_t(64) << 32, constants().GetEntries()[1].nameID);
    EXPECT_EQ(128u, constants().GetEntries()[1].offset);
    EXPECT_EQ(MetalConstantBuffers::kBlockWritten, constants().GetBlock(2).state);
    EXPECT_EQ(region.buffer, constants().GetBlock(2).allocation.buffer);
    // Entry 1 already lies in block 2 and holds the index, so only its offset changes, from 128 to
    // 192.
    constants().BindDirect(1, 3, 2, 64, region, 192);
    ASSERT_EQ(2u, constants().GetEntries().size());
    EXPECT_EQ(192u, constants().GetEntries()[1].offset);
    // Another block at the same index makes a new entry.
    constants().BindDirect(1, 3, 3, 32, region, 0);
    ASSERT_EQ(3u, constants().GetEntries().size());
    EXPECT_EQ(-1, constants().GetEntries()[1].bindings[1]);
}

TEST_F(MetalConstantBuffersTest, SlicesKeptAcrossADrawnClearComeBack)
{
    constants().BeginRegistration();
    constants().Register(FastPropertyName("_MetalTestA").index, 16, 0, 1, 3);
    const uint32_t kept = 77;
    ASSERT_TRUE(constants().Write(0, 0, &kept, 4));
    constants().BindAll();
    const MetalConstantBuffers::SavedSlices saved = constants().SaveSlices();
    // The clear's own constants: a new registration of the same layout overwrites the slice.
    constants().BeginRegistration();
    constants().Register(FastPropertyName("_MetalTestClear").index, 16, 0, 1, 3);
    const uint32_t clearValue = 1;
    // BeginRegistration left the old slice in place, so this layout opens the next one and the 1
    // lands there. Both slices are 64 bytes, which lets RestoreSlices copy the 77 from the saved
    // address over the 1.
    ASSERT_TRUE(constants().Write(0, 0, &clearValue, 4));
    constants().RestoreSlices(saved);
    const MetalConstantBuffers::Block& block = constants().GetBlock(0);
    uint32_t now = 0;
    std::memcpy(&now, block.allocation.contents + block.allocation.offset + block.used, 4);
    EXPECT_EQ(77u, now);
}
