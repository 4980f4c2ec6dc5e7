// Render-surface textures on the Metal device: linear multisampled main textures with labelled
// resolve textures, sample-count clamping, dynamic-resolution scaling and shared depth-stencil
// textures.
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class RenderSurfaceMetalTest : public MetalDeviceTest
{
};
}

TEST_F(RenderSurfaceMetalTest, AMultisampledSRGBSurfaceGetsALinearMainTextureAndALabelledResolveTexture)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = gfx.CreateTextureID();
    // Four samples and no creation flags: the sRGB request must come out linear, and the count of
    // at least two brings the resolve texture.
    RenderSurfaceMetal* surface = Color(4, 4, kRGBA8SRGB, 4, 0, 2, 1, id);
    ASSERT_NE(nullptr, surface->texture);
    ASSERT_NE(nullptr, surface->resolveTexture);
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm, surface->texture->pixelFormat());
    EXPECT_EQ(uint32_t(MTLTextureType2DMultisample), surface->texture->textureType());
    EXPECT_EQ(4u, surface->texture->sampleCount());
    EXPECT_EQ(1u, surface->resolveTexture->sampleCount());
    EXPECT_EQ(uint32_t(MTLTextureType2D), surface->resolveTexture->textureType());
    // The ID samples the resolved texels.
    const TextureEntryMetal* entry = GetTextureEntryMetal(id.m_ID);
    ASSERT_NE(nullptr, entry);
    // The table and the surface must name the same two textures, so that sampling by ID reads what
    // was rendered through the surface.
    EXPECT_EQ(surface->texture, entry->texture);
    EXPECT_EQ(surface->resolveTexture, entry->resolveTexture);
    gfx.SetRenderSurfaceName(surface, "Page");
    EXPECT_EQ("Page MSAA", surface->texture->label());
    EXPECT_EQ("Page MSAA resolved", surface->resolveTexture->label());
    Destroy(surface);
    // Destroying the surface empties the table entry but does not give the ID back, which is why
    // FreeTextureID follows as a separate step.
    EXPECT_EQ(nullptr, GetTextureEntryMetal(id.m_ID));
    gfx.FreeTextureID(id);

    // With the keep-sRGB flag the format stays.
    RenderSurfaceMetal* kept = Color(4, 4, kRGBA8SRGB, 1, kMetalSurfaceKeepSRGB);
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm_sRGB, kept->texture->pixelFormat());
    // A single-sampled surface renders straight into its main texture, so no resolve texture is
    // made.
    EXPECT_EQ(nullptr, kept->resolveTexture);
    Destroy(kept);
}

TEST_F(RenderSurfaceMetalTest, SampleCountsAreClampedToWhatTheDeviceTakes)
{
    Create();
    // 8 is cut to the upper bound and 0 raised to the lower one. 3 lies within 1 to 4 but the
    // device refuses it, so it becomes 4 rather than 2.
    const struct
    {
        uint16_t asked, kept;
    } kCases[] = {{8, 4}, {3, 4}, {0, 1}, {2, 2}, {1, 1}};
    for (const auto& c : kCases)
    {
        RenderSurfaceMetal surface;
        surface.samples = c.asked;
        ValidateSurfaceSampleCount(m_Device, surface);
        EXPECT_EQ(c.kept, surface.samples) << c.asked;
    }
}

// The second case is the one that tells a ceiling from truncation: 999 * 0.5 = 499.5 gives 500 and
// 333 * 0.5 = 166.5 gives 167, while 1000 * 0.75 and 500 * 0.75 come out whole.
TEST_F(RenderSurfaceMetalTest, ScalingSetsTheCeilingOfTheScaledSizeAndRemakesTheTexturesOnce)
{
    GfxDeviceMetal& gfx = Create();
    const struct
    {
        int32_t width, height;
        float scale;
        uint32_t scaledWidth, scaledHeight;
    } kCases[] = {{1000, 500, 0.75f, 750, 375}, {999, 333, 0.5f, 500, 167}};
    for (const auto& c : kCases)
    {
        RenderSurfaceMetal* surface = Color(c.width, c.height);
        gfx.SetRenderSurfaceName(surface, "Scaled");
        // Held, so that a new texture cannot take an old one's address.
        MTLTexture* before = MTLRetain(surface->texture);
        gfx.SetRenderSurfaceScale(surface, c.scale, c.scale);
        EXPECT_EQ(c.scaledWidth, surface->currentWidth) << c.width;
        EXPECT_EQ(c.scaledHeight, surface->currentHeight) << c.height;
        ASSERT_NE(nullptr, surface->texture);
        EXPECT_NE(before, surface->texture);
        // The recorded size and the texture's real size are checked apart, since a surface could
        // note the new size and still keep its old texture.
        EXPECT_EQ(c.scaledWidth, surface->texture->width());
        EXPECT_EQ(c.scaledHeight, surface->texture->height());
        EXPECT_EQ("Scaled", surface->texture->label()) << "labels survive";
        // New textures hold none of the earlier content, so the next pass has to clear instead of
        // load.
        EXPECT_EQ(kGfxLoadActionClear, surface->loadAction);
        // Retained for the same reason as the first texture: pointer equality proves something
        // only while the old object is alive.
        MTLTexture* remade = MTLRetain(surface->texture);
        gfx.SetRenderSurfaceScale(surface, c.scale, c.scale);
        EXPECT_EQ(remade, surface->texture) << "the same factors again remake nothing";
        // These two releases balance the test's own retains; the surface's reference goes with
        // Destroy.
        MTLRelease(before);
        MTLRelease(remade);
        Destroy(surface);
    }
}

TEST_F(RenderSurfaceMetalTest, ADepthStencilSurfaceUsesOneTextureForDepthAndStencil)
{
    Create();
    // The third argument is the depth format: 2 asks for depth and stencil, 1 for depth alone.
    RenderSurfaceMetal* both = Depth(4, 4, 2);
    ASSERT_NE(nullptr, both->texture);
    EXPECT_TRUE(IsStencilMetalFormat(both->texture->pixelFormat()));
    // Equal pointers, but two references: the surface releases each field on its own.
    EXPECT_EQ(both->texture, both->stencilTexture);
    RenderSurfaceMetal* depthOnly = Depth(4, 4, 1);
    ASSERT_NE(nullptr, depthOnly->texture);
    // The depth-only pixel format has no stencil part, so the field is never assigned.
    EXPECT_EQ(nullptr, depthOnly->stencilTexture);
    Destroy(both);
    Destroy(depthOnly);
}

TEST_F(RenderSurfaceMetalTest, ASurfaceWithoutTexturesOfItsOwnGetsNone)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* surface = Color(4, 4, kRGBA8, 1, kMetalSurfaceNoOwnTextures);
    EXPECT_EQ(nullptr, surface->texture);
    // The format is recorded before creation stops for such a surface, so it is known although no
    // texture exists.
    EXPECT_EQ(kRGBA8, surface->surfaceFormat);
    // 0 here comes from the flag, which is tested before the texture pointer is looked at.
    EXPECT_EQ(0u, GetSurfacePixelFormat(surface));
    // A pass on it has nothing to render into and opens no encoder.
    gfx.SetRenderTargets(Targets(surface));
    gfx.BeforeDrawCall();
    EXPECT_EQ(nullptr, gfx.GetCommandContext().GetRenderEncoder());
    Destroy(surface);
}

TEST_F(RenderSurfaceMetalTest, TheShellsDisplaySurfacesBecomeRenderSurfaces)
{
    GfxDeviceMetal& gfx = Create();
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatBGRA8Unorm, 4, 4, false);
    // The test owns this reference and releases it at the very end, so the drawable outlives both
    // the surface and the table entry.
    MTLTexture* drawable = m_Device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    // Without a surface a texture gets a new ID holding it.
    const TextureID id = RegisterSurfaceTexture(gfx, nullptr, drawable);
    ASSERT_NE(0u, id.m_ID);
    ASSERT_NE(nullptr, GetTextureEntryMetal(id.m_ID));
    EXPECT_EQ(drawable, GetTextureEntryMetal(id.m_ID)->texture);

    DisplaySurfaceDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.samples = 8;
    desc.backBuffer = true;
    // The memoryless creation flag is what sets both actions to "don't care": there is no content
    // to load before a pass or to store after it. The 8 samples asked for are clamped to 4.
    RenderSurfaceMetal* surface = SetupDisplaySurface(gfx, nullptr, true, 2, id, kMetalSurfaceMemoryless, desc);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(id.m_ID, surface->textureID.m_ID);
    EXPECT_EQ(4, surface->currentWidth);
    EXPECT_EQ(4, surface->samples) << "clamped";
    EXPECT_TRUE(surface->backBuffer);
    EXPECT_EQ(kGfxLoadActionDontCare, surface->loadAction);
    EXPECT_EQ(kGfxStoreActionDontCare, surface->storeAction);
    // The surface's ID is kept when a texture is registered for it again.
    EXPECT_EQ(id.m_ID, RegisterSurfaceTexture(gfx, surface, drawable).m_ID);
    // A surface without textures of its own keeps only its size and that flag.
    desc.width = 8;
    // Refreshing returns the same object and replaces its flags outright, so the memoryless flag
    // from the first call is gone.
    EXPECT_EQ(surface, SetupDisplaySurface(gfx, surface, true, 2, id, kMetalSurfaceNoOwnTextures, desc));
    EXPECT_EQ(8, surface->width);
    EXPECT_EQ(kMetalSurfaceNoOwnTextures, surface->flags);
    // The surface goes first, then the table entry, then the ID, so the number is not free for
    // reuse while something is still registered under it.
    gfx.DeallocRenderSurface(surface);
    gfx.DeleteTexture(id);
    gfx.FreeTextureID(id);
    drawable->release();
}

TEST_F(RenderSurfaceMetalTest, AnAliasRendersIntoTheSourcesTextureUnderItsOwnID)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID sourceID = gfx.CreateTextureID(), aliasID = gfx.CreateTextureID();
    RenderSurfaceMetal* source = Color(4, 4, kRGBA8, 1, 0, 2, 1, sourceID);
    RenderSurfaceMetal* alias = static_cast<RenderSurfaceMetal*>(gfx.AliasRenderSurface(aliasID, RenderSurfaceHandle{source}).object);
    ASSERT_NE(nullptr, alias);
    // The alias makes no texture: both surfaces and both IDs lead to the same object.
    EXPECT_EQ(source->texture, alias->texture);
    ASSERT_NE(nullptr, GetTextureEntryMetal(aliasID.m_ID));
    EXPECT_EQ(source->texture, GetTextureEntryMetal(aliasID.m_ID)->texture);
    // Each record holds its own reference: the source goes, the alias keeps rendering.
    MTLTexture* shared = source->texture;
    Destroy(source);
    EXPECT_EQ(shared, alias->texture);
    // Reading the texels shows that the texture still exists: 4 * 4 pixels of 4 bytes are 64
    // bytes, all still zero.
    EXPECT_EQ(std::vector<uint8_t>(64, 0), Contents(alias->texture));
    Destroy(alias);
    EXPECT_EQ(nullptr, GetTextureEntryMetal(aliasID.m_ID));
    gfx.FreeTextureID(sourceID);
    gfx.FreeTextureID(aliasID);
}

TEST_F(RenderSurfaceMetalTest, WithoutFeatureSet7ATargetInUseStaysInMemory)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* current = Color(4, 4);
    RenderSurfaceMetal* other = Color(4, 4);
    gfx.SetRenderTargets(Targets(current));
    // The value asked for is 4 | 1 = 5. The bound target loses only the memoryless bit and ends
    // with 1, while the unbound one keeps 5.
    gfx.SetRenderSurfaceFlags(current, kMetalSurfaceFlagMemoryless | 0x1);
    gfx.SetRenderSurfaceFlags(other, kMetalSurfaceFlagMemoryless | 0x1);
    EXPECT_EQ(0x1u, current->metalFlags);
    EXPECT_EQ(kMetalSurfaceFlagMemoryless | 0x1, other->metalFlags);
    // Binding the back buffer first means that current is no longer a render target when it is
    // destroyed.
    gfx.SetRenderTargets(Targets(&gfx.GetBackBufferColor()));
    Destroy(current);
    Destroy(other);
}

TEST_F(RenderSurfaceMetalTest, ADiscardedTargetIsNotStored)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    RenderSurfaceHandle handle{target};
    // The order counts: the discard comes after binding and before the encoder opens, because the
    // store action is read from the descriptor that BeforeDrawCall brings about.
    gfx.DiscardContents(handle);
    gfx.BeforeDrawCall();
    EXPECT_EQ(uint32_t(MTLStoreActionDontCare), gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->storeAction);
    gfx.CommitAndWait();
    Destroy(target);
}
