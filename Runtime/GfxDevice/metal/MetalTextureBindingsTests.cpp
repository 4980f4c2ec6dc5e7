/*
 * Checks which textures and samplers land in the slots and which calls then reach the encoder, by
 * reading the slots back and by comparing logged calls with an exact list. The fixture opens a
 * render encoder of its own for tests that apply bindings directly; the packed-binding and frame
 * tests go through m_Gfx instead. Textures are made under new IDs and deleted in TearDown, so a
 * test that deletes one itself must also take it off the list.
 */
#include "Runtime/GfxDevice/metal/MetalTextureBindings.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

namespace
{
class MetalTextureBindingsTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        // The base goes first because m_Device is used below; the pass descriptor already exists
        // from its member initialiser.
        MetalDeviceTest::SetUp();
        Create();
        m_Queue2 = m_Device->newCommandQueue();
        m_CommandBuffer = m_Queue2->commandBuffer();
        m_Encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(m_PassDescriptor);
    }
    void TearDown() override
    {
        for (uint32_t id : m_IDs)
            DeleteTextureMetal(id);
        // Metal requires an encoder to be ended before it is released, and the encoder goes before
        // the buffer and queue it came from.
        m_Encoder->endEncoding();
        m_Encoder->release();
        m_PassDescriptor->release();
        m_CommandBuffer->release();
        m_Queue2->release();
        MetalDeviceTest::TearDown();
    }
    MetalTextureBindings& bindings() { return m_Gfx->GetTextureBindings(); }
    // A 4 x 4 RGBA8 texture under a new ID, with the usage given.
    uint32_t Texture(uint32_t usage = MTLTextureUsageShaderRead, uint32_t mips = 1)
    {
        const uint32_t id = m_Gfx->CreateTextureID().m_ID;
        // The base level is 16 x 16, so level 2 is 4 x 4, the width the view test reads.
        MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 16, 16, mips > 1);
        descriptor->usage = usage;
        descriptor->mipmapLevelCount = mips;
        MTLTexture* texture = m_Device->newTextureWithDescriptor(descriptor);
        descriptor->release();
        StoreTextureEntry(id, texture);
        texture->release();
        m_IDs.push_back(id);
        return id;
    }
    void Params(uint32_t id, int32_t anisotropy, bool mips)
    {
        GfxTextureParams params;
        // Wrap V and W keep the defaults of GfxTextureParams, which the label wrap100 below shows
        // to be repeat.
        params.filter = 1;
        params.wrapU = 1;
        params.anisotropy = anisotropy;
        params.hasMipmaps = mips;
        m_Gfx->SetTextureParams(TextureID(id), params);
    }

    MTLCommandQueue* m_Queue2 = nullptr;
    MTLCommandBuffer* m_CommandBuffer = nullptr;
    MTLRenderPassDescriptor* m_PassDescriptor = new MTLRenderPassDescriptor();
    MTLRenderCommandEncoder* m_Encoder = nullptr;
    std::vector<uint32_t> m_IDs;
};
}

TEST_F(MetalTextureBindingsTest, SamplerStatesAreSharedPerKey)
{
    const uint32_t a = Texture(), b = Texture(), c = Texture();
    Params(a, 1, false);
    Params(b, 1, false);
    Params(c, 1, true);
    bindings().BindTexture(2, 0, 0, -1, a);
    bindings().BindTexture(2, 1, 1, -1, b);
    bindings().BindTexture(2, 2, 2, -1, c);
    // The first two textures share the key 1, 1, 0, 0, 1, 0 and the third ends in 1 instead, so
    // three binds make two states.
    EXPECT_EQ(bindings().GetBoundSampler(2, 0), bindings().GetBoundSampler(2, 1));
    EXPECT_NE(bindings().GetBoundSampler(2, 0), bindings().GetBoundSampler(2, 2)) << "only the has-mipmaps flag differs";
    EXPECT_EQ(2u, bindings().GetSamplerCount());
    const MTLSamplerState* state = bindings().GetBoundSampler(2, 2);
    EXPECT_EQ("Sampler_flt1_wrap100", state->label());
    EXPECT_EQ(1u, state->minFilter);
    EXPECT_EQ(1u, state->mipFilter);
    EXPECT_EQ(0u, state->sAddressMode) << "clamp";
    EXPECT_EQ(2u, state->tAddressMode) << "repeat";
}

TEST_F(MetalTextureBindingsTest, AnisotropyIsOffAtZeroAndCappedAt16)
{
    // At 0 the descriptor is not touched, so the 1 expected there is its default; 32 is above the
    // cap and comes back as 16.
    const struct
    {
        uint8_t anisotropy;
        uint32_t expected;
    } kCases[] = {{0, 1}, {1, 1}, {8, 8}, {32, 16}};
    for (const auto& c : kCases)
    {
        SamplerKeyMetal key;
        key.bytes[4] = c.anisotropy;
        EXPECT_EQ(c.expected, bindings().GetSamplerState(key)->maxAnisotropy) << int(c.anisotropy);
    }
}

TEST_F(MetalTextureBindingsTest, ChangedSlotsAreSentAsOneRangePerStage)
{
    const uint32_t a = Texture(), b = Texture();
    // The first send of a new encoder: everything so far, as ranges.
    bindings().BindTexture(2, 2, 2, -1, a);
    // Slots 2 and 5 make one range of four, which also carries the empty slots 3 and 4.
    bindings().BindTexture(2, 5, 5, -1, b);
    bindings().ApplyGraphicsTextureBindings(m_Encoder, false);
    // A later draw sends only what changed; unchanged bindings send nothing.
    bindings().BindTexture(2, 5, 5, -1, b);
    bindings().ApplyGraphicsTextureBindings(m_Encoder, false);
    // Only one vertex texture changed, so the single-slot call is used; a sampler slot of -1
    // leaves the samplers out.
    bindings().BindTexture(1, 0, -1, -1, a);
    bindings().ApplyGraphicsTextureBindings(m_Encoder, false);
    // Sending per slot for samplers when the GPU wants it.
    bindings().BindTexture(2, 3, 3, -1, a);
    // The earlier fragment sends emptied the incremental range, so this one covers 3 to 4 even
    // though the full range is still 2 to 5.
    bindings().BindTexture(2, 4, 4, -1, a);
    bindings().ApplyTextureBindings(2, MetalTextureBindings::kEncoderFragment, m_Encoder, false, true);
    // The exact list also proves that binding the same texture to slot 5 again sent nothing.
    // Numbers after a range call are the first slot and the count; after a single call, the slot.
    const std::vector<std::string> expected = {"render setFragmentTextures 2 4",
                                               "render setFragmentSamplerStates 2 4",
                                               "render setVertexTexture object 0",
                                               "render setFragmentTextures 3 2",
                                               "render setFragmentSamplerState Sampler_flt0_wrap000 3",
                                               "render setFragmentSamplerState Sampler_flt0_wrap000 4"};
    std::vector<std::string> sent;
    for (const std::string& line : m_CommandBuffer->log())
        if (line.find("Texture") != std::string::npos || line.find("Sampler") != std::string::npos)
            sent.push_back(line);
    EXPECT_EQ(expected, sent);
}

TEST_F(MetalTextureBindingsTest, UnknownIDsSampleTransparentBlackAndIDZeroBindsNothing)
{
    const uint32_t id = Texture();
    bindings().BindTexture(2, 0, 0, -1, id);
    MTLTexture* bound = bindings().GetBoundTexture(2, 0);
    bindings().BindTexture(2, 0, 0, -1, 0);
    EXPECT_EQ(bound, bindings().GetBoundTexture(2, 0)) << "ID 0 leaves the slot";

    DeleteTextureMetal(id);
    // Already deleted, so TearDown must not delete it again.
    m_IDs.clear();
    bindings().BindTexture(2, 0, 0, -1, id);
    MTLTexture* fallback = bindings().GetFallbackTexture();
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(fallback, bindings().GetBoundTexture(2, 0));
    EXPECT_EQ(std::vector<uint8_t>(64, 0), Contents(fallback));
    EXPECT_EQ(4u, fallback->width());
    const MTLSamplerState* sampler = bindings().GetBoundSampler(2, 0);
    EXPECT_EQ(0u, sampler->minFilter);
    // 0 is clamp; the sampler left by the first bind would give 2, repeat.
    EXPECT_EQ(0u, sampler->rAddressMode);
}

TEST_F(MetalTextureBindingsTest, WritableTexturesBoundAtALevelGetAOneLevelView)
{
    const uint32_t writable = Texture(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite, 4);
    bindings().BindTexture(0, 1, -1, 2, writable);
    MTLTexture* view = bindings().GetBoundTexture(0, 1);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(GetTextureEntryMetal(writable)->texture, view->parentTexture());
    EXPECT_EQ(2u, view->parentRelativeLevel());
    EXPECT_EQ(1u, view->mipmapLevelCount());
    // 16 halved twice is 4, and the view's own level 0 is the parent's level 2.
    EXPECT_EQ(4u, view->width());
    // A read-only texture binds whole.
    const uint32_t readOnly = Texture(MTLTextureUsageShaderRead, 4);
    bindings().BindTexture(0, 2, -1, 2, readOnly);
    // Without shader-write usage the level of 2 is ignored and the slot holds the entry's texture
    // itself, not a view.
    EXPECT_EQ(GetTextureEntryMetal(readOnly)->texture, bindings().GetBoundTexture(0, 2));
}

TEST_F(MetalTextureBindingsTest, PackedTextureBindingsReachTheSlots)
{
    const uint32_t id = Texture();
    const GfxTextureBinding packed[] = {{3, 1, 0, TextureID(id)}, {4, -1, 0, TextureID(0)}};
    // Stage 1 with two bindings: the first fills texture slot 3 and sampler slot 1; the second has
    // ID 0, so slot 4 stays empty.
    m_Gfx->SetTextures(1, 2, packed);
    EXPECT_EQ(GetTextureEntryMetal(id)->texture, bindings().GetBoundTexture(1, 3));
    EXPECT_NE(nullptr, bindings().GetBoundSampler(1, 1));
    EXPECT_EQ(nullptr, bindings().GetBoundTexture(1, 4));
}

// A scripted frame: textures bound before the pass opens reach the new encoder in full; later
// draws send only what changed.
TEST_F(MetalTextureBindingsTest, DrawsSendTheBoundTexturesToTheRenderEncoder)
{
    const uint32_t a = Texture(), b = Texture();
    const GfxTextureBinding first[] = {{0, 0, 0, TextureID(a)}};
    m_Gfx->SetTextures(2, 1, first);
    m_Gfx->BeginFrame();
    m_Gfx->BeforeDrawCall();
    m_Gfx->BeforeDrawCall();
    const GfxTextureBinding second[] = {{1, -1, 0, TextureID(b)}};
    m_Gfx->SetTextures(2, 1, second);
    m_Gfx->BeforeDrawCall();
    std::vector<std::string> sent;
    for (const std::string& line : CurrentLog())
        if (line.find("Texture") != std::string::npos || line.find("Sampler") != std::string::npos)
            sent.push_back(line);
    // Three draws give three lines: texture and sampler 0 from the first, none from the second,
    // and texture 1 alone from the third, whose sampler slot is -1.
    const std::vector<std::string> expected = {
        "render setFragmentTexture object 0", "render setFragmentSamplerState Sampler_flt0_wrap000 0", "render setFragmentTexture object 1"};
    EXPECT_EQ(expected, sent);
}
