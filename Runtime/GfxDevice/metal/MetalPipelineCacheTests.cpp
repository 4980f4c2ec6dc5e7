/*
 * Checks the bytes of pipeline keys and the pipeline states that keys lead to, by reading back the
 * descriptor values kept on each state. The fixture registers one set of attachment formats at two
 * sample counts and lays three channels over streams 0 and 5; the tests then vary strides, blend
 * records and programs around that. States are requested through a vertex program's own cache, so
 * pointer equality and the entry count tell a hit from a new creation. Where a creation may print,
 * the console is captured first and its text compared.
 */
#include "Runtime/GfxDevice/metal/MetalPipelineCache.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/RenderTargetsMetal.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"

namespace
{
// One source holds all three entry points, so a test picks a function by name alone and can also
// pair a stage with an entry that does not belong to it.
const char kPipelineSource[] = "vertex float4 vs_main(uint id [[vertex_id]]) { return float4(0); }\n"
                               "fragment half4 fs_main() { return half4(1); }\n"
                               "[[patch(quad, 4)]] vertex float4 ds_main(uint id [[patch_id]]) { return float4(0); }\n";

class MetalPipelineCacheTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        Create();
        // A copy of the current services with only the format table replaced, so the indices
        // registered below belong to the table that the services name.
        m_Services = GetMetalProgramServices();
        m_Services.formats = &m_Formats;
        SetMetalProgramServices(&m_Services);
        m_Vertex.reset(Program(1, "vs_main"));
        m_Fragment.reset(Program(2, "fs_main"));
        // Channel 0: float3 at 0, channel 1: float2 at 12, both in stream 0; channel 2 in stream 5.
        VertexChannelsInfo layout;
        // The values are stream, offset, format and component count. Stream 0 therefore ends at 12
        // + 2 * 4 = 20 bytes, which the stride 0 case relies on.
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[1] = {0, 12, 0, 2};
        layout.channels[2] = {5, 0, 2, 4};
        m_Declaration.reset(new VertexDeclarationMetal(layout));
        // Bits 0 to 2 enable the three channels, and each is bound to the attribute of its own
        // number, so attributes[1] in a descriptor is channel 1.
        m_Vertex->m_VertexChannelMask = 0x7;
        m_Vertex->m_BindingIntegers[0] = 0;
        m_Vertex->m_BindingIntegers[1] = 1;
        m_Vertex->m_BindingIntegers[2] = 2;
        MetalRenderPassFormatKey formats;
        formats.colorFormats[0] = 70; // RGBA8Unorm
        formats.colorFormats[1] = 0;
        formats.colorFormats[2] = 123; // RGBA32Uint: no blending
        // The count includes the empty slot 1, so the attachment after the gap keeps index 2.
        formats.colorCount = 3;
        formats.sampleCount = 1;
        formats.depthFormat = 260; // Depth32Float_Stencil8
        m_OneSample = m_Formats.Register(formats);
        formats.sampleCount = 4;
        m_FourSamples = m_Formats.Register(formats);
    }
    void TearDown() override
    {
        // The programs and the declaration go while the services and the base class's device are
        // still in place. The services are withdrawn before the fixture, and m_Services with it,
        // is destroyed.
        m_Vertex.reset();
        m_Fragment.reset();
        m_Declaration.reset();
        SetMetalProgramServices(nullptr);
        MetalDeviceTest::TearDown();
    }
    // The caller owns the result. A failed creation is recorded as a test failure but the program
    // is still returned, so SetUp carries on.
    static GpuProgramMetal* Program(int32_t stage, const char* entry)
    {
        GpuProgramMetal* program = new GpuProgramMetal();
        EXPECT_TRUE(program->CreateFromSource(stage, kPipelineSource, sizeof(kPipelineSource) - 1, entry));
        return program;
    }
    // Stream n lands at buffer index 2 + n because of the fixed buffer base of 2. The value 0xFFFF
    // stands for m_OneSample, since a default argument cannot name a non-static member.
    metal::PipeKey Key(std::vector<uint32_t> strides, const BlendStateDesc* blend = nullptr, uint16_t formats = 0xFFFF)
    {
        return metal::MakePipeKey(m_Vertex.get(),
                                  m_Fragment.get(),
                                  m_Declaration.get(),
                                  blend,
                                  strides.data(),
                                  int32_t(strides.size()),
                                  formats == 0xFFFF ? m_OneSample : formats,
                                  2,
                                  kMetalNoAttachmentRemap,
                                  false);
    }

    MetalProgramServices m_Services;
    MetalRenderPassFormats m_Formats;
    // Two format sets that differ only in sample count, so switching between them changes nothing
    // else in a key.
    uint16_t m_OneSample = 0, m_FourSamples = 0;
    std::unique_ptr<GpuProgramMetal> m_Vertex, m_Fragment;
    std::unique_ptr<VertexDeclarationMetal> m_Declaration;
};
}

TEST_F(MetalPipelineCacheTest, KeysAreZeroFilledRecords)
{
    const uint32_t strides[2] = {0x120, 24};
    const metal::PipeKey key = metal::MakePipeKey(nullptr, nullptr, nullptr, nullptr, strides, 2, 5, 3, 7, true);
    // 0x120 is 288, and only its low byte 0x20 (32) is stored.
    EXPECT_EQ(0x20, key.strides[0]);
    EXPECT_EQ(24, key.strides[1]);
    for (int stream = 2; stream < 8; ++stream)
        EXPECT_EQ(0xFF, key.strides[stream]);
    EXPECT_EQ(1, key.flags);
    // Keys are compared and hashed as raw bytes, so leftover values in the tail would make equal
    // draws miss each other's entry.
    EXPECT_EQ(0, key.tail[0] | key.tail[1] | key.tail[2]);
    const metal::PipeKey deleted = MetalPipeKeyMarkers::GetDeletedKey<metal::PipeKey>();
    // Four pointers and the remap take 40 bytes, the two 16-bit fields reach 44, flags is byte 44
    // and the strides are 45 to 52. Byte 52 is thus the last field byte and 53 the first of the
    // tail.
    EXPECT_EQ(0xFF, reinterpret_cast<const uint8_t*>(&deleted)[52]);
    EXPECT_EQ(0xFE, reinterpret_cast<const uint8_t*>(&deleted)[53]);
}

TEST_F(MetalPipelineCacheTest, StreamStridesSeparatePipelinesAndShapeTheLayout)
{
    // Stream 3 feeds no channel, yet its stride is part of the key, so 20 and 24 give two states.
    // Passing 0xFF marks streams 1 and 2 as having no buffer.
    MTLRenderPipelineState* at20 = m_Vertex->GetPipelineState(Key({32, 0xFF, 0xFF, 20}));
    MTLRenderPipelineState* at24 = m_Vertex->GetPipelineState(Key({32, 0xFF, 0xFF, 24}));
    ASSERT_NE(nullptr, at20);
    ASSERT_NE(nullptr, at24);
    EXPECT_NE(at20, at24);
    EXPECT_EQ(at20, m_Vertex->GetPipelineState(Key({32, 0xFF, 0xFF, 20})));
    // Three requests, two entries: the repeated key was a hit.
    EXPECT_EQ(2u, m_Vertex->GetPipelineCache().GetCount());
    EXPECT_EQ(32u, at20->vertexDescriptor->layouts[2]->stride) << "stream 0 after the buffer base of 2";
    EXPECT_EQ("vs_main", at20->vertexFunctionName);
    EXPECT_EQ("fs_main", at20->fragmentFunctionName);
    EXPECT_EQ(260u, at20->stencilPixelFormat);

    // Stride 0: a constant step and the stride from the stream's channels (12 + 2 * 4); stream 5
    // has no buffer (0xFF) and gets no layout though channel 2 names it.
    MTLRenderPipelineState* constant = m_Vertex->GetPipelineState(Key({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_NE(nullptr, constant);
    const MTLVertexDescriptor* vd = constant->vertexDescriptor;
    EXPECT_EQ(20u, vd->layouts[2]->stride);
    EXPECT_EQ(0u, vd->layouts[2]->stepFunction);
    EXPECT_EQ(0u, vd->layouts[2]->stepRate);
    // Stream 5 maps to buffer 2 + 5 = 7. Its layout stays empty while the attribute of channel 2
    // still points at that index.
    EXPECT_EQ(0u, vd->layouts[7]->stride);
    EXPECT_EQ(7u, vd->attributes[2]->bufferIndex);
    EXPECT_EQ(12u, vd->attributes[1]->offset);
}

TEST_F(MetalPipelineCacheTest, BlendRecordsAndFormatsDecideBlending)
{
    // A key holds the address of a blend record, not its contents, so these three objects give
    // three keys and must outlive the requests made with them.
    BlendStateDesc plain;
    BlendStateDesc masked;
    masked.targets[0].writeMask = 7;
    BlendStateDesc alpha;
    alpha.targets[0] = {15, 5, 10, 1, 0, 5, 35, 0};
    alpha.alphaToCoverage = 1;
    TestConsoleCapture console;

    MTLRenderPipelineState* off = m_Vertex->GetPipelineState(Key({32}, &plain));
    ASSERT_NE(nullptr, off);
    EXPECT_FALSE(off->colorAttachments[0]->blendingEnabled);
    // The unblendable third attachment causes no message here, because this record asks for no
    // blending.
    EXPECT_EQ("", console.GetText());

    MTLRenderPipelineState* mask = m_Vertex->GetPipelineState(Key({32}, &masked));
    ASSERT_NE(nullptr, mask);
    // A partial write mask alone turns blending on; the factors one and zero leave the source
    // colour unchanged. The mask is set on target 0 only, yet attachment 2 is affected too, as the
    // message below shows.
    EXPECT_TRUE(mask->colorAttachments[0]->blendingEnabled);
    EXPECT_EQ(7u, mask->colorAttachments[0]->writeMask);
    EXPECT_EQ(1u, mask->colorAttachments[0]->sourceRGBBlendFactor);
    EXPECT_EQ(0u, mask->colorAttachments[0]->destinationRGBBlendFactor);
    // Format 0 gets no blending; the unblendable format is reported and written plainly.
    EXPECT_FALSE(mask->colorAttachments[1]->blendingEnabled);
    EXPECT_FALSE(mask->colorAttachments[2]->blendingEnabled);
    EXPECT_EQ(15u, mask->colorAttachments[2]->writeMask);
    EXPECT_EQ("Metal: Blending not supported for format 123\n", console.GetText());

    // Factors through the table, operations 5 and above add; alpha to coverage needs 2 samples.
    MTLRenderPipelineState* blended = m_Vertex->GetPipelineState(Key({32}, &alpha));
    ASSERT_NE(nullptr, blended);
    const MTLRenderPipelineColorAttachmentDescriptor& a = *blended->colorAttachments[0];
    // Factor 5 of the record becomes Metal's 4 (source alpha), and 10 becomes 5 (one minus source
    // alpha).
    EXPECT_EQ(4u, a.sourceRGBBlendFactor);
    EXPECT_EQ(5u, a.destinationRGBBlendFactor);
    EXPECT_EQ(1u, a.sourceAlphaBlendFactor);
    EXPECT_EQ(0u, a.rgbBlendOperation);
    EXPECT_EQ(0u, a.alphaBlendOperation);
    EXPECT_FALSE(blended->alphaToCoverageEnabled);
    // The same blend record with another format set index is a different key, so this creates a
    // new state instead of returning the one without coverage.
    MTLRenderPipelineState* multisampled = m_Vertex->GetPipelineState(Key({32}, &alpha, m_FourSamples));
    ASSERT_NE(nullptr, multisampled);
    EXPECT_TRUE(multisampled->alphaToCoverageEnabled);
}

TEST_F(MetalPipelineCacheTest, RefusedPipelinesAreReportedOnceAndCachedAsNil)
{
    // A fragment function where the vertex function belongs: the device refuses.
    std::unique_ptr<GpuProgramMetal> wrong(Program(1, "fs_main"));
    wrong->SetLabel("Hidden/Test");
    const uint32_t stride = 32;
    const metal::PipeKey key =
        metal::MakePipeKey(wrong.get(), m_Fragment.get(), m_Declaration.get(), nullptr, &stride, 1, m_OneSample, 0, kMetalNoAttachmentRemap, false);
    TestConsoleCapture console;
    EXPECT_EQ(nullptr, wrong->GetPipelineState(key));
    EXPECT_EQ("Metal: Error creating pipeline state (Hidden/Test): Render pipeline creation failed\nno vertex function", console.GetText());
    // The nil result is itself a cache entry: the second request finds it, so the device is not
    // asked again and the write count stays at one.
    EXPECT_EQ(nullptr, wrong->GetPipelineState(key));
    EXPECT_EQ(1u, console.GetWrites().size());
    EXPECT_EQ(1u, wrong->GetPipelineCache().GetCount());
    // A null program in the key: nil, nothing logged, nothing cached.
    metal::PipeKey noFragment = key;
    noFragment.fragmentProgram = nullptr;
    // Called directly, past the cache, to see the null program check on its own.
    EXPECT_EQ(nullptr, CreateMetalPipelineState(noFragment, m_Device, &m_Formats));
    EXPECT_EQ(1u, console.GetWrites().size());
}

TEST_F(MetalPipelineCacheTest, TessellatedPipelinesCapTheFactorAt16)
{
    m_Services.supportsTessellation = true;
    SetMetalProgramServices(&m_Services);
    std::unique_ptr<GpuProgramMetal> domain(Program(1, "ds_main"));
    ASSERT_EQ(64, domain->GetHeader().maxTessellationFactor);
    // With a stream count of 0 the strides may be null, and all eight stride bytes become 0xFF.
    const metal::PipeKey key =
        metal::MakePipeKey(domain.get(), m_Fragment.get(), nullptr, nullptr, nullptr, 0, m_OneSample, 0, kMetalNoAttachmentRemap, true);
    MTLRenderPipelineState* state = domain->GetPipelineState(key);
    ASSERT_NE(nullptr, state);
    // The program itself reports 64, so the limit of 16 is applied when the state is created.
    EXPECT_EQ(16u, state->maxTessellationFactor);
    EXPECT_EQ(0u, state->tessellationFactorStepFunction) << "no patch kernel in the library";
}
