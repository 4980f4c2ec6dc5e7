// The Metal plug-in table over the real device: render-buffer textures by surface kind, the back
// buffer's drawable taken once, and an ended encoder that the next draw replaces on the back
// buffer.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

namespace
{
// Fixture that puts the plug-in table over a device and counts requests for the back buffer's
// drawable. The counter and the saved provider are static because a lambda without captures, which
// converts to a plain function pointer, can reach them without an object.
class MetalPluginInterfaceTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        RegisterMetalPluginInterface(nullptr);
        m_Table = &GetMetalPluginInterface(0);
        // Counts the device's requests for the frame's drawable.
        s_Drawable = m_Services.drawableTexture;
        // The wrapper forwards to the provider saved just above. The save has to come first, or
        // s_Drawable would hold the wrapper and call itself without end.
        m_Services.drawableTexture = []() -> MTLTexture* {
            ++s_DrawablesTaken;
            return s_Drawable();
        };
        // A static outlives the fixture object, so the count left by an earlier test is cleared
        // here.
        s_DrawablesTaken = 0;
    }
    void TearDown() override
    {
        ReleaseMetalPluginInterfaceObjects();
        SetRealGfxDevice(nullptr);
        MetalDeviceTest::TearDown();
    }
    // Creates the device and registers it as the real one; TearDown takes the registration back
    // before the base fixture cleans up.
    GfxDeviceMetal& CreateReal()
    {
        GfxDeviceMetal& gfx = Create();
        SetRealGfxDevice(&gfx);
        return gfx;
    }

    const IVuzadGraphicsMetal* m_Table = nullptr;
    static inline int s_DrawablesTaken = 0;
    static inline MTLTexture* (*s_Drawable)() = nullptr;
};
}

TEST_F(MetalPluginInterfaceTest, SurfaceTexturesFollowTheSurfaceKind)
{
    GfxDeviceMetal& gfx = CreateReal();
    EXPECT_EQ(m_Device, m_Table->MetalDevice());
    RenderSurfaceMetal* single = Color(4, 4);
    RenderSurfaceMetal* multisampled = Color(4, 4, kRGBA8, 4);
    RenderSurfaceMetal* depth = Depth(4, 4, 2);
    struct Case
    {
        RenderSurfaceMetal* surface;
        MTLTexture *texture, *resolved, *stencil;
    };
    // Expected results by kind: only the 4-sample color surface has a resolve texture, and only
    // the depth surface has a stencil texture.
    const Case cases[] = {
        {single, single->texture, nullptr, nullptr},
        {multisampled, multisampled->texture, multisampled->resolveTexture, nullptr},
        {depth, depth->texture, nullptr, depth->stencilTexture},
    };
    // Without these two checks a surface lacking its extra texture would make the matching case
    // compare null with null and pass.
    ASSERT_NE(nullptr, multisampled->resolveTexture);
    ASSERT_NE(nullptr, depth->stencilTexture);
    for (const Case& c : cases)
    {
        RenderSurfaceBase* surface = m_Table->RenderBufferFromHandle(c.surface);
        EXPECT_EQ(c.surface, surface);
        EXPECT_EQ(c.texture, m_Table->TextureFromRenderBuffer(surface));
        EXPECT_EQ(c.resolved, m_Table->AAResolvedTextureFromRenderBuffer(surface));
        EXPECT_EQ(c.stencil, m_Table->StencilTextureFromRenderBuffer(surface));
    }
    EXPECT_EQ(nullptr, m_Table->CurrentRenderPassDescriptor()) << "no pass open";
    Destroy(single);
    Destroy(multisampled);
    Destroy(depth);
    (void)gfx;
}

TEST_F(MetalPluginInterfaceTest, TheBackBufferTakesTheNextDrawableOnceAndAnEndedPassReopensAtTheNextDraw)
{
    GfxDeviceMetal& gfx = CreateReal();
    gfx.BeginFrame();
    ASSERT_EQ(nullptr, gfx.GetBackBufferColor().texture) << "no draw yet, no drawable";
    // Asking for the texture is what fetches the drawable here, before any draw; the second
    // request below returns the same texture and leaves the count at 1.
    MTLTexture* texture = m_Table->TextureFromRenderBuffer(&gfx.GetBackBufferColor());
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(m_Drawable->texture(), texture);
    EXPECT_EQ(texture, m_Table->TextureFromRenderBuffer(&gfx.GetBackBufferColor()));
    EXPECT_EQ(1, s_DrawablesTaken);

    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.BeforeDrawCall();
    ASSERT_NE(nullptr, m_Table->CurrentCommandEncoder());
    const MTLRenderPassDescriptor* pass = m_Table->CurrentRenderPassDescriptor();
    ASSERT_NE(nullptr, pass);
    EXPECT_NE(gfx.GetCommandContext().GetRenderPassDescriptor(), pass) << "a copy";
    EXPECT_EQ(target->texture, pass->colorAttachments[0]->texture());
    EXPECT_EQ(gfx.GetCommandContext().GetCurrentCommandBuffer(), m_Table->CurrentCommandBuffer());

    // Ends the encoder of the pass on target. The next BeforeDrawCall finds none open and begins a
    // new pass, whose color attachment is the back buffer's texture and not target's.
    m_Table->EndCurrentCommandEncoder();
    EXPECT_EQ(nullptr, m_Table->CurrentCommandEncoder());
    gfx.BeforeDrawCall();
    ASSERT_NE(nullptr, gfx.GetCommandContext().GetRenderPassDescriptor());
    EXPECT_EQ(texture, gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->texture()) << "on the back buffer";
    // One begin for the pass on target and one for the pass on the back buffer. The second uses
    // the drawable taken earlier, so the count stays at 1.
    EXPECT_EQ(2u, Count(CurrentLog(), "render begin"));
    EXPECT_EQ(1, s_DrawablesTaken);
    gfx.EndRenderPass(true);
    Destroy(target);
}
