/*
 * Checks that the device swaps in substitute depth and blend states when the current render
 * targets cannot use the ones asked for. Each test sets a state, changes the target, asks for a
 * state again and compares three views: the state object the device holds, the values read back
 * from GL, and the number of GL calls made. The state has to be set after the target, because the
 * expected substitution is seen on that set call. Both tests also return to the back buffer to
 * show that the substitute does not stick.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <gtest/gtest.h>
#include <array>
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"

namespace
{
constexpr int32_t kSize = TestContextHooks::kBackBufferSize;

// A device whose states are checked against what GL holds after a change of render target.
class GfxDeviceGLESTargetStatesTest : public GfxDeviceGLESTest
{
protected:
    FrameBufferGLES& FrameBuffer() { return *m_Device->GetFrameBuffer(); }
    RenderSurfaceGLES* ColorTexture()
    {
        const TextureID id = m_Device->CreateTextureID();
        return static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderColorSurface(id, kSize, kSize, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0).object);
    }
    void Destroy(RenderSurfaceGLES* surface)
    {
        RenderSurfaceHandle handle{surface};
        m_Device->DestroyRenderSurface(handle);
    }
    void Target(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        GfxRenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = color;
        setup.depth = depth;
        m_Device->SetRenderTargets(setup);
    }
    GLint Get(GLenum name)
    {
        // Room for four values, since some GL queries write that many. If the query fails, -1
        // stays and cannot be mistaken for GL_FALSE or an enum value.
        GLint values[4] = {-1, -1, -1, -1};
        Api().glGetIntegerv(name, values);
        return values[0];
    }
    std::array<GLint, 4> ColorMask()
    {
        std::array<GLint, 4> values = {-1, -1, -1, -1};
        Api().glGetIntegerv(GL_COLOR_WRITEMASK, values.data());
        return values;
    }
};
}

TEST_F(GfxDeviceGLESTargetStatesTest, ATargetWithoutDepthStorageUsesTheDefaultDepthState)
{
    // Function 4 shows up in GL as GL_LEQUAL and 5 as GL_GREATER, so the two states can be told
    // apart by a query of GL_DEPTH_FUNC.
    DepthStateDesc lessEqual;
    lessEqual.depthWrite = 1;
    lessEqual.depthFunc = 4;
    DepthStateDesc greater;
    greater.depthWrite = 1;
    greater.depthFunc = 5;
    const DeviceDepthState* lessEqualState = m_Device->CreateDepthState(lessEqual);
    const DeviceDepthState* greaterState = m_Device->CreateDepthState(greater);
    RenderSurfaceGLES* color = ColorTexture();
    RenderSurfaceGLES* placeholderDepth = CreatePlaceholderSurfaceGLES(*m_Device, false, kSize, kSize, false);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, placeholderDepth);

    struct Row
    {
        const char* name;
        RenderSurfaceBase* depth;
    };
    const Row rows[] = {{"no depth surface", nullptr}, {"placeholder depth", placeholderDepth}};
    for (const Row& row : rows)
    {
        m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
        m_Device->SetDepthState(lessEqualState);
        ASSERT_EQ(GLint(GL_LEQUAL), Get(GL_DEPTH_FUNC)) << row.name;

        Target(color, row.depth);
        // Counting starts after the target change, so just the calls made by the SetDepthState
        // below are seen. The counts of 1 in both rows also need the counters to start from zero
        // in each pass of the loop.
        auto& funcs = CountGLCalls<struct NoDepthFuncTag>(Api().glDepthFunc);
        auto& masks = CountGLCalls<struct NoDepthMaskTag>(Api().glDepthMask);
        m_Device->SetDepthState(greaterState);
        EXPECT_EQ(m_Device->GetDeviceState().defaultDepthState, m_Device->GetDeviceState().currentDepthState) << row.name;
        // GL_ALWAYS with writes off: no fragment is rejected and no depth is written, although the
        // state asked for compares with GL_GREATER and writes.
        EXPECT_EQ(GLint(GL_ALWAYS), Get(GL_DEPTH_FUNC)) << row.name;
        EXPECT_EQ(GLint(GL_FALSE), Get(GL_DEPTH_WRITEMASK)) << row.name;
        EXPECT_EQ(1u, funcs.Count()) << row.name;
        EXPECT_EQ(1u, masks.Count()) << row.name;
        // The default is current already: asking again reaches GL no more.
        m_Device->SetDepthState(lessEqualState);
        EXPECT_EQ(1u, funcs.Count()) << row.name;
        EXPECT_EQ(1u, masks.Count()) << row.name;

        // With depth storage again the state asked for is applied.
        m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
        m_Device->SetDepthState(greaterState);
        EXPECT_EQ(greaterState, m_Device->GetDeviceState().currentDepthState) << row.name;
        EXPECT_EQ(GLint(GL_GREATER), Get(GL_DEPTH_FUNC)) << row.name;
        EXPECT_EQ(GLint(GL_TRUE), Get(GL_DEPTH_WRITEMASK)) << row.name;
    }
    Destroy(placeholderDepth);
    Destroy(color);
}

TEST_F(GfxDeviceGLESTargetStatesTest, APlaceholderColourTargetMasksEveryChannelAndKeepsTheBlending)
{
    BlendStateDesc blending;
    blending.targets[0].srcColor = 5;
    blending.targets[0].dstColor = 10;
    const DeviceBlendState* state = m_Device->CreateBlendState(blending);
    m_Device->SetBlendState(state);
    ASSERT_EQ((std::array<GLint, 4>{1, 1, 1, 1}), ColorMask());

    RenderSurfaceGLES* placeholder = CreatePlaceholderSurfaceGLES(*m_Device, true, kSize, kSize, false);
    ASSERT_NE(nullptr, placeholder);
    Target(placeholder, FrameBuffer().GetBackBufferDepth());
    auto& masks = CountGLCalls<struct PlaceholderMaskTag>(Api().glColorMask);
    m_Device->SetBlendState(state);
    const DeviceBlendState* applied = m_Device->GetDeviceState().currentBlendState;
    // The applied state is a third object: neither the one asked for nor the shared state without
    // colour writes. The blend factors of the state asked for have to survive, as the checks below
    // show.
    ASSERT_NE(state, applied);
    EXPECT_NE(m_Device->GetNoColorWriteBlendState(), applied);
    for (const BlendStateDesc::Target& target : applied->desc.targets)
        EXPECT_EQ(0, target.writeMask);
    EXPECT_EQ(state->glTargets[0].srcColor, applied->glTargets[0].srcColor);
    EXPECT_EQ(state->glTargets[0].dstColor, applied->glTargets[0].dstColor);
    EXPECT_EQ(1u, masks.Count());
    EXPECT_EQ((std::array<GLint, 4>{0, 0, 0, 0}), ColorMask());
    // Blending stays on with source factor 5, GL_SRC_ALPHA; the colour is held back by the write
    // mask alone.
    EXPECT_EQ(GLint(GL_TRUE), Get(GL_BLEND));
    EXPECT_EQ(GLint(GL_SRC_ALPHA), Get(GL_BLEND_SRC_RGB));

    // The masked variant is cached: the same state again reaches GL no more.
    m_Device->SetBlendState(state);
    EXPECT_EQ(applied, m_Device->GetDeviceState().currentBlendState);
    EXPECT_EQ(1u, masks.Count());

    // Back on the back buffer the original object is current again and the mask returns to four
    // ones. The change also takes the placeholder out of the targets before it is destroyed below.
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    m_Device->SetBlendState(state);
    EXPECT_EQ(state, m_Device->GetDeviceState().currentBlendState);
    EXPECT_EQ((std::array<GLint, 4>{1, 1, 1, 1}), ColorMask());
    Destroy(placeholder);
}
