// The Metal device's bookkeeping operations: random-write targets by index, texture resources
// replaced under an ID, and the constant answers.
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
class MetalDeviceForwardersTest : public MetalDeviceTest
{
};
}

TEST_F(MetalDeviceForwardersTest, RandomWriteTargetsTakeIndices0To7AndOneKindPerIndex)
{
    GfxDeviceMetal& gfx = Create();
    const MetalRandomWriteTargets& targets = gfx.GetRandomWriteTargets();
    EXPECT_FALSE(gfx.HasActiveRandomWriteTargets());
    // The indices just outside both ends of 0 to 7. Two entries for two calls show that a bad
    // index is reported even when the buffer passed with it is null.
    for (int32_t index : {8, -1})
    {
        ScopedLogCapture log;
        gfx.SetRandomWriteTargetTexture(index, TextureID{5});
        gfx.SetRandomWriteTargetBuffer(index, nullptr);
        // An ASSERT, because the next line reads the first entry and needs it to exist.
        ASSERT_EQ(2u, log.GetEntries().size()) << index;
        EXPECT_EQ("Random write target index out of bounds", log.GetEntries()[0].message);
    }
    EXPECT_FALSE(gfx.HasActiveRandomWriteTargets());

    gfx.SetRandomWriteTargetTexture(7, TextureID{5});
    EXPECT_TRUE(gfx.HasActiveRandomWriteTargets());
    EXPECT_EQ(7, targets.highest);
    GfxBufferDesc desc;
    desc.size = 16;
    desc.stride = 4;
    desc.usage = 0x20;
    GfxBuffer* buffer = gfx.CreateBuffer(desc);
    gfx.InitializeBuffer(buffer, nullptr, 0);
    // A buffer where the texture was takes the index; the highest index stays.
    gfx.SetRandomWriteTargetBuffer(7, buffer);
    EXPECT_EQ(0u, targets.textures[7]);
    EXPECT_EQ(uint32_t(buffer->GetBufferID()), targets.buffers[7]);
    // Index 2 lies below the 7 already in use, so highest must not drop to it:
    // ClearRandomWriteTargets walks up to highest and would otherwise miss index 7.
    gfx.SetRandomWriteTargetTexture(2, TextureID{9});
    EXPECT_EQ(7, targets.highest);
    // The exchange in the other direction: a texture set where the buffer was must zero the
    // buffer's ID.
    gfx.SetRandomWriteTargetTexture(7, TextureID{6});
    EXPECT_EQ(0u, targets.buffers[7]);
    EXPECT_EQ(6u, targets.textures[7]);

    gfx.ClearRandomWriteTargets();
    EXPECT_FALSE(gfx.HasActiveRandomWriteTargets());
    EXPECT_EQ(0u, targets.textures[2]);
    EXPECT_EQ(0u, targets.textures[7]);
    gfx.DeleteBuffer(buffer);
}

TEST_F(MetalDeviceForwardersTest, ReplacingATextureResourceMovesBsTextureUnderAAndFreesB)
{
    GfxDeviceMetal& gfx = Create();
    const std::vector<uint8_t> texels(4 * 4 * 4, 7);
    const TextureID a = gfx.CreateTextureID(), b = gfx.CreateTextureID();
    gfx.UploadTexture2D(a, 2, texels.data(), texels.size(), 4, 4, kRGBA8, 1, 0);
    // The sizes differ, 4 x 4 against 2 x 2, so a width of 2 under a later proves that b's texture
    // moved. Both uploads share one array of 64 bytes, of which 2 x 2 texels of four bytes need
    // 16.
    gfx.UploadTexture2D(b, 2, texels.data(), texels.size(), 2, 2, kRGBA8, 1, 0);
    ASSERT_NE(nullptr, GetTextureEntryMetal(b.m_ID));
    // Kept before the replacement, since b has no entry to read it from afterwards.
    MTLTexture* former = GetTextureEntryMetal(b.m_ID)->texture;
    gfx.ReplaceTextureResource(a, b);
    ASSERT_NE(nullptr, GetTextureEntryMetal(a.m_ID));
    EXPECT_EQ(former, GetTextureEntryMetal(a.m_ID)->texture);
    EXPECT_EQ(2u, GetTextureEntryMetal(a.m_ID)->texture->width());
    EXPECT_EQ(nullptr, GetTextureEntryMetal(b.m_ID)) << "a's former texture went with b";

    EXPECT_TRUE(gfx.PresentsAfterDraw());
    EXPECT_EQ(0u, gfx.ReservedQueryB());
    EXPECT_FALSE(gfx.SetActiveDisplay(1));
    gfx.DeleteTexture(a);
    gfx.FreeTextureID(a);
}
