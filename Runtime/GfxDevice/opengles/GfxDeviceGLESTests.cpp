/*
 * Tests the OpenGL ES device against a real GL context, from creation by the factory to shutdown.
 * The factory tests steer the shell's hooks and look at the chosen level, the log and the plug-in
 * events; the others get a started device from their fixture. Many checks count the calls that
 * reach a GL entry point, which shows both that a needed call is made and that a redundant one is
 * filtered. Capabilities are shared state, so tests that change one put it back before they end.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <utility>
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
GfxBufferDesc VertexDesc(uint32_t size, uint32_t mode)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = 16;
    desc.usage = kGfxBufferTargetVertex;
    desc.mode = mode;
    return desc;
}
}

TEST_F(GfxDeviceGLESFactoryTest, TheShellsAPIPicksTheLevelAndTheLevelTheRenderer)
{
    // The columns are the renderer asked for, the API the shell reports, then the level and
    // renderer expected. Asking for 11 with API 2 ends at level 1 and renderer 8, while asking for
    // 8 stays at level 1 even with API 3. API 0 leads to level 5.
    struct Row
    {
        int32_t renderer, api, level, type;
    };
    // Mesa gives 3.2 for every request; the level stays as asked.
    const Row rows[] = {{11, 3, 2, 11}, {11, 2, 1, 8}, {11, 4, 3, 11}, {11, 0, 5, 11}, {8, 3, 1, 8}};
    for (const Row& row : rows)
    {
        TestContextHooks::s_API = row.api;
        std::string console;
        GfxDeviceGLES* device = Create(row.renderer, &console);
        ASSERT_NE(nullptr, device) << row.renderer << " " << row.api;
        EXPECT_EQ(row.level, device->GetDeviceLevel()) << row.api;
        EXPECT_EQ(row.type, device->GetRenderer()) << row.api;
        // GLSL ES 1.00 programs at OpenGL ES 2.0, GLSL ES 3.00 ones on the OpenGL ES 3 levels.
        EXPECT_EQ(1u << (row.level == 1 ? kShaderGpuProgramGLES2 : kShaderGpuProgramGLES3), GetGraphicsCaps().supportedGlslProgramTypes) << row.api;
        // The message is checked for level 2 alone: it names 3.2 for the device and 3.0 for the
        // context level, so the two numbers need not agree.
        if (row.level == 2)
        {
            EXPECT_NE(std::string::npos,
                      console.find("\nOPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle "));
        }
        device->Destroy();
    }
}

TEST_F(GfxDeviceGLESFactoryTest, ADesktopLevelMakesTheOpenGLCoreRendererAndIsRefusedOnAnESContext)
{
    GfxDeviceGLES* device = VZ_NEW(GfxDeviceGLES, kMemGfxDevice)();
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(device->Init(kGfxLevelCore40));
        ASSERT_FALSE(capture.GetEntries().empty());
        EXPECT_EQ("OpenGL ES device: a desktop OpenGL level cannot run on an OpenGL ES context", capture.GetEntries().back().message);
    }
    // The refused device still knows its renderer and has left no GL error behind. It was made
    // here without the factory, so it is destroyed here too.
    EXPECT_EQ(kGfxRendererOpenGLCore, device->GetRenderer());
    EXPECT_TRUE(CheckGLError(device->GetApi(), "refused", __FILE__, __LINE__));
    device->Destroy();
    TestConsoleCapture console;
    EXPECT_EQ(nullptr, GfxDeviceCreateGLES(kGfxRendererOpenGLCore));
    EXPECT_TRUE(TestContextHooks::s_Events.empty());
}

TEST_F(GfxDeviceGLESFactoryTest, PlugInsHearInitialisationLastAndShutdownFirst)
{
    GfxDeviceGLES* device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    ASSERT_EQ(1u, TestContextHooks::s_Events.size());
    EXPECT_EQ(std::make_pair(11, 0), TestContextHooks::s_Events[0]);
    // The shutdown event comes while the pooled buffers still exist.
    GfxBuffer* buffer = device->CreateBuffer(VertexDesc(64, 0));
    device->InitializeBuffer(buffer, nullptr, 0);
    device->DeleteBuffer(buffer);
    EXPECT_EQ(1u, DataBuffersGLES::Get().GetPooledCount());
    // Static, so that the hook can reach it without a capture. It keeps the pool count as seen
    // during the event; after Destroy has returned it would be too late to ask.
    static size_t s_PooledAtShutdown = 0;
    GLESContextHooks hooks = GetGLESContextHooks();
    hooks.sendDeviceEventToPlugins = [](int32_t renderer, int32_t eventType) {
        TestContextHooks::s_Events.emplace_back(renderer, eventType);
        s_PooledAtShutdown = DataBuffersGLES::Get().GetPooledCount();
    };
    SetGLESContextHooks(&hooks);
    device->Destroy();
    ASSERT_EQ(2u, TestContextHooks::s_Events.size());
    EXPECT_EQ(std::make_pair(11, 1), TestContextHooks::s_Events[1]);
    EXPECT_EQ(1u, s_PooledAtShutdown);
}

TEST_F(GfxDeviceGLESFactoryTest, WithoutACurrentContextTheFactoryAnswersNull)
{
    // Both ways to a context are closed: the shell's creation fails and no context is current on
    // this thread. One message is expected and no initialisation event, because the device did not
    // start.
    TestContextHooks::s_CreateSucceeds = false;
    EAGLContext::SetCurrentContext(nullptr);
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, Create(kGfxRendererOpenGLES3x));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("OpenGL ES device: no GL context is current, the device cannot start", capture.GetEntries()[0].message);
    EXPECT_TRUE(TestContextHooks::s_Events.empty());
}

// A texture still alive when the device goes keeps no record: its GL name went with the context.
TEST_F(GfxDeviceGLESFactoryTest, TheLastDeviceToGoFreesTheTextureRecordsLeftInTheMap)
{
    GfxDeviceGLES* device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    const TextureID texture = device->CreateTextureID();
    const uint8_t texels[16] = {};
    device->UploadTexture2D(texture, 2, texels, sizeof(texels), 2, 2, kFormatRGBA8_UNorm, 1, 0);
    ASSERT_NE(nullptr, TextureIdMapGLES::Get(texture.m_ID));
    device->FreeTextureID(texture);
    device->Destroy();
    EXPECT_EQ(nullptr, TextureIdMapGLES::Get(texture.m_ID));
}

TEST_F(GfxDeviceGLESFactoryTest, TheFactoryIsRegisteredForTheThreeRenderers)
{
    RegisterGLESDeviceFactories();
    TestConsoleCapture console;
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES20);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererOpenGLES20, device->GetRenderer());
    device->Destroy();
    for (int32_t renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore})
        RegisterGfxDeviceFactory(renderer, nullptr);
}

TEST_F(GfxDeviceGLESTest, ReleasingOwnershipFlushesAndLetsAnotherThreadTakeTheContext)
{
    // GL commands may still be queued when the context changes threads; the flush hands them to
    // the driver before the context is let go.
    auto& flushes = CountGLCalls<struct OwnershipFlushTag>(Api().glFlush);
    m_Device->ReleaseThreadOwnership();
    EXPECT_EQ(1u, flushes.Count());
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());

    bool currentThere = false;
    bool refusedHere = true;
    // Results are gathered in locals and checked after the joins, which also order the writes
    // before the reads. The inner thread tries to take the context while the render thread holds
    // it, so it must finish before ownership is released.
    std::thread renderThread([&] {
        m_Device->AcquireThreadOwnership();
        currentThere = EAGLContext::CurrentContext() == GetTestGLContext();
        // EGL refuses one context current on two threads.
        std::thread other([&] { refusedHere = !EAGLContext::SetCurrentContext(GetTestGLContext()); });
        other.join();
        m_Device->ReleaseThreadOwnership();
    });
    renderThread.join();
    EXPECT_TRUE(currentThere);
    EXPECT_TRUE(refusedHere);
    m_Device->AcquireThreadOwnership();
    EXPECT_EQ(GetTestGLContext(), EAGLContext::CurrentContext());
}

TEST_F(GfxDeviceGLESTest, ASurfaceTextureGetsTheMipCountTheDeviceLayerCounted)
{
    bool& limitMips = GetGraphicsCaps().hasMipLevelLimit;
    const bool saved = limitMips;
    limitMips = true;
    // A 64 by 64 surface has a full chain of 7 levels: 64, 32, 16, 8, 4, 2, 1. A limit of -1
    // leaves it whole, 3 cuts it to 3, and 0 still leaves one level, since a texture needs its
    // base.
    const std::pair<int32_t, int32_t> rows[] = {{-1, 7}, {3, 3}, {0, 1}};
    for (auto [mipLimit, levels] : rows)
    {
        const TextureID id = m_Device->CreateTextureID();
        RenderSurfaceHandle surface = m_Device->CreateRenderColorSurface(id, 64, 64, 1, 1, mipLimit, 2, kFormatRGBA8_UNorm, kSurfaceFlagMipmaps);
        ASSERT_TRUE(surface.IsValid());
        ASSERT_NE(nullptr, TextureIdMapGLES::Get(id.m_ID));
        EXPECT_EQ(levels, TextureIdMapGLES::Get(id.m_ID)->mipCount) << "limit " << mipLimit;
        m_Device->DestroyRenderSurface(surface);
        m_Device->FreeTextureID(id);
    }
    limitMips = saved;
}

TEST_F(GfxDeviceGLESTest, ShaderPassesHandTheStartedDevicePackedParameters)
{
    EXPECT_TRUE(m_Device->TakesPreparedShaderParameters());
}

TEST_F(GfxDeviceGLESTest, TheDeviceHasAFrameTimingObjectThatRecordsNothing)
{
    FrameTimingManager* timing = m_Device->GetFrameTimingManager();
    ASSERT_NE(nullptr, timing);
    timing->Capture();
    EXPECT_EQ(0u, timing->GetCapturedCount());
    EXPECT_EQ(0.0f, timing->GetDisplayRefreshRate());
    EXPECT_EQ(0u, timing->GetGpuTimerRate());
    EXPECT_EQ(0u, timing->GetCpuTimerRate());
}

TEST_F(GfxDeviceGLESTest, AfterPluginRenderingEveryStateIsIssuedAgain)
{
    BlendStateDesc blendDesc;
    blendDesc.targets[0].srcColor = 5;
    blendDesc.targets[0].dstColor = 10;
    DepthStateDesc depthDesc;
    depthDesc.depthWrite = 1;
    depthDesc.depthFunc = 4;
    RasterStateDesc rasterDesc;
    rasterDesc.cullMode = 1;
    const DeviceBlendState* blend = m_Device->CreateBlendState(blendDesc);
    const DeviceDepthState* depth = m_Device->CreateDepthState(depthDesc);
    const DeviceRasterState* raster = m_Device->CreateRasterState(rasterDesc);
    const DeviceStencilState* stencil = m_Device->CreateStencilState(StencilStateDesc());
    // Sets the four states in one go. It runs three times: to fill the device's record, to show
    // that repeats are filtered, and to show that the states are issued again after the plug-in.
    const auto setAll = [&] {
        m_Device->SetBlendState(blend);
        m_Device->SetDepthState(depth);
        m_Device->SetRasterState(raster);
        m_Device->SetStencilState(stencil, 1);
    };
    setAll();
    m_Device->SetInvertCulling(true);

    auto& blendFuncs = CountGLCalls<struct PluginBlendFuncTag>(Api().glBlendFuncSeparate);
    auto& depthFuncs = CountGLCalls<struct PluginDepthFuncTag>(Api().glDepthFunc);
    auto& cullFaces = CountGLCalls<struct PluginCullFaceTag>(Api().glCullFace);
    auto& stencilFuncs = CountGLCalls<struct PluginStencilFuncTag>(Api().glStencilFuncSeparate);
    auto& frontFaces = CountGLCalls<struct PluginFrontFaceTag>(Api().glFrontFace);
    setAll();
    EXPECT_EQ(0u, blendFuncs.Count() + depthFuncs.Count() + cullFaces.Count() + stencilFuncs.Count());

    // Between Begin and End foreign code changes GL without the device knowing. The remembered
    // states need not describe GL afterwards, so filtering against them would drop calls that are
    // needed.
    m_Device->BeginPluginRendering();
    Api().glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    Api().glFrontFace(GL_CCW);
    m_Device->EndPluginRendering();
    // The invalidation cleared invert culling: the front face is set back to GL_CW at once.
    ASSERT_FALSE(frontFaces.s_Calls.empty());
    EXPECT_EQ(static_cast<GLenum>(GL_CW), std::get<0>(frontFaces.s_Calls.back()));
    blendFuncs.s_Calls.clear();
    depthFuncs.s_Calls.clear();
    cullFaces.s_Calls.clear();
    stencilFuncs.s_Calls.clear();
    setAll();
    EXPECT_EQ(1u, blendFuncs.Count());
    EXPECT_EQ(1u, depthFuncs.Count());
    EXPECT_EQ(1u, cullFaces.Count());
    // Two calls, as the stencil function is set for front and back faces separately.
    EXPECT_EQ(2u, stencilFuncs.Count());
}

TEST_F(GfxDeviceGLESTest, PluginErrorsAreDrainedUnderTheirLabel)
{
    ScopedLogCapture capture;
    // 0x1234 is no texture target, so GL records GL_INVALID_ENUM and holds it until someone asks.
    // BeginPluginRendering drains it, and with nothing new raised in between, EndPluginRendering
    // adds no entry.
    Api().glBindTexture(0x1234, 0);
    m_Device->BeginPluginRendering();
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range", capture.GetEntries()[0].message);
    m_Device->EndPluginRendering();
    EXPECT_EQ(1u, capture.GetEntries().size());
}

TEST_F(GfxDeviceGLESTest, BlendStatesAreSharedAndAMaskOfZeroOnTargetZeroWritesNoColour)
{
    BlendStateDesc desc;
    desc.targets[0].srcColor = 5;
    EXPECT_EQ(m_Device->CreateBlendState(desc), m_Device->CreateBlendState(desc));

    // Target 1 asks for every channel, yet the 0 on target 0 decides: the shared state without
    // colour writes becomes current, and a single glColorMask call is made.
    BlendStateDesc silent;
    silent.targets[0].writeMask = 0;
    silent.targets[1].writeMask = 15;
    auto& masks = CountGLCalls<struct SilentMaskTag>(Api().glColorMask);
    m_Device->SetBlendState(m_Device->CreateBlendState(silent));
    EXPECT_EQ(m_Device->GetNoColorWriteBlendState(), m_Device->GetDeviceState().currentBlendState);
    ASSERT_EQ(1u, masks.Count());
    EXPECT_EQ(std::make_tuple(GLboolean(GL_FALSE), GLboolean(GL_FALSE), GLboolean(GL_FALSE), GLboolean(GL_FALSE)), masks.s_Calls[0]);
}

TEST_F(GfxDeviceGLESTest, TheGlobalDepthBiasIsAddedAndTruncated)
{
    auto& offsets = CountGLCalls<struct BiasOffsetTag>(Api().glPolygonOffset);
    m_Device->SetGlobalDepthBias(1.5f, 0.25f);
    // glPolygonOffset takes the slope factor first: 1.0 + 0.25 gives 1.25, with its fraction kept.
    // The constant part is 2 + 1.5 = 3.5 and is truncated to 3.
    RasterStateDesc desc;
    desc.depthBias = 2;
    desc.slopeDepthBias = 1.0f;
    m_Device->SetRasterState(m_Device->CreateRasterState(desc));
    ASSERT_EQ(1u, offsets.Count());
    EXPECT_EQ(std::make_tuple(1.25f, 3.0f), offsets.s_Calls[0]);
    EXPECT_TRUE(Api().IsEnabled(kGLCapPolygonOffsetFill));
    m_Device->SetGlobalDepthBias(0.0f, 0.0f);
}

TEST_F(GfxDeviceGLESTest, AForcedCullModeHoldsUntilReset)
{
    RasterStateDesc back;
    back.cullMode = 2;
    RasterStateDesc front;
    front.cullMode = 1;
    m_Device->SetRasterState(m_Device->CreateRasterState(back));
    EXPECT_TRUE(Api().IsEnabled(kGLCapCullFace));
    // Mode 0 forces culling off. A raster state set meanwhile is remembered but does not switch it
    // on; -1 ends the override and applies the latest state, hence GL_FRONT from the state set
    // second.
    m_Device->SetForceCullMode(0);
    EXPECT_FALSE(Api().IsEnabled(kGLCapCullFace));
    m_Device->SetRasterState(m_Device->CreateRasterState(front));
    EXPECT_FALSE(Api().IsEnabled(kGLCapCullFace));
    auto& cullFaces = CountGLCalls<struct ForcedCullFaceTag>(Api().glCullFace);
    m_Device->SetForceCullMode(-1);
    EXPECT_TRUE(Api().IsEnabled(kGLCapCullFace));
    ASSERT_EQ(1u, cullFaces.Count());
    EXPECT_EQ(static_cast<GLenum>(GL_FRONT), std::get<0>(cullFaces.s_Calls[0]));
}

TEST_F(GfxDeviceGLESTest, TheFrontFaceFollowsMirroringAgainstInvertedCulling)
{
    auto& frontFaces = CountGLCalls<struct OrientationFrontFaceTag>(Api().glFrontFace);
    // The front face depends on whether mirroring and inversion differ. Mirroring alone gives
    // GL_CCW, both give GL_CW, the repeated request changes nothing, and inversion alone gives
    // GL_CCW again: four requests, three of them reaching GL.
    m_Device->SetOddNegativeScale(true);
    m_Device->SetInvertCulling(true);
    m_Device->SetInvertCulling(true);
    m_Device->SetOddNegativeScale(false);
    ASSERT_EQ(3u, frontFaces.Count());
    EXPECT_EQ(static_cast<GLenum>(GL_CCW), std::get<0>(frontFaces.s_Calls[0]));
    EXPECT_EQ(static_cast<GLenum>(GL_CW), std::get<0>(frontFaces.s_Calls[1]));
    EXPECT_EQ(static_cast<GLenum>(GL_CCW), std::get<0>(frontFaces.s_Calls[2]));
}

TEST_F(GfxDeviceGLESTest, AMarkedScissorIsNotEnabledAgainButIsDisabled)
{
    // Rectangles reach GL at once only inside a begun pass.
    m_Device->BeforeDrawCall();
    auto& enables = CountGLCalls<struct ScissorEnableTag>(Api().glEnable);
    auto& disables = CountGLCalls<struct ScissorDisableTag>(Api().glDisable);
    auto& scissors = CountGLCalls<struct ScissorRectTag>(Api().glScissor);
    // Marking changes the device's record alone, without a GL call. The rectangle that follows is
    // therefore sent without glEnable, and repeating it sends nothing.
    m_Device->MarkScissorEnabled();
    m_Device->SetScissorRect(RectInt{1, 2, 3, 4});
    EXPECT_EQ(0u, enables.Count());
    EXPECT_EQ(1u, scissors.Count());
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    m_Device->SetScissorRect(RectInt{1, 2, 3, 4});
    EXPECT_EQ(1u, scissors.Count());
    EXPECT_TRUE(m_Device->GetScissorRect() == (RectInt{1, 2, 3, 4}));
    // The mark is enough for DisableScissor to make its call; the second time the record says off
    // already. After that a new rectangle has to enable the test again.
    m_Device->DisableScissor();
    ASSERT_EQ(1u, disables.Count());
    EXPECT_EQ(static_cast<GLenum>(GL_SCISSOR_TEST), std::get<0>(disables.s_Calls[0]));
    m_Device->DisableScissor();
    EXPECT_EQ(1u, disables.Count());
    m_Device->SetScissorRect(RectInt{0, 0, 8, 8});
    ASSERT_EQ(1u, enables.Count());
    EXPECT_EQ(static_cast<GLenum>(GL_SCISSOR_TEST), std::get<0>(enables.s_Calls[0]));
}

TEST_F(GfxDeviceGLESTest, TheViewportReachesGLOnlyWhenItChanges)
{
    m_Device->BeforeDrawCall();
    auto& viewports = CountGLCalls<struct ViewportTag>(Api().glViewport);
    m_Device->SetViewport(RectInt{0, 0, 32, 16});
    m_Device->SetViewport(RectInt{0, 0, 32, 16});
    EXPECT_EQ(1u, viewports.Count());
    EXPECT_TRUE(m_Device->GetViewport() == (RectInt{0, 0, 32, 16}));
    // After invalidation the pass begins again and applies the request whatever GL had.
    m_Device->InvalidateState();
    // The same rectangle as before: the request is held until BeforeDrawCall, and then it is sent
    // even though its value did not change.
    m_Device->SetViewport(RectInt{0, 0, 32, 16});
    EXPECT_EQ(1u, viewports.Count());
    m_Device->BeforeDrawCall();
    EXPECT_EQ(2u, viewports.Count());
}

TEST_F(GfxDeviceGLESTest, FramesAdvanceThePoolAndFutureFramesCountAsCompleted)
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    const uint32_t frame = pool.GetCurrentFrame();
    m_Device->BeginFrame();
    EXPECT_TRUE(m_Device->IsInsideFrame());
    m_Device->EndFrame();
    EXPECT_FALSE(m_Device->IsInsideFrame());
    EXPECT_EQ(frame + 1, pool.GetCurrentFrame());
    // Three cases: a frame number ahead of the pool's current one is reported as completed, and so
    // is the pool's completed frame, but the current frame is not.
    EXPECT_TRUE(m_Device->HasGPUFrameCompleted(pool.GetCurrentFrame() + 1));
    EXPECT_TRUE(m_Device->HasGPUFrameCompleted(pool.GetCompletedFrame()));
    EXPECT_FALSE(m_Device->HasGPUFrameCompleted(pool.GetCurrentFrame()));
}

TEST_F(GfxDeviceGLESTest, PresentingHandsTheFrameStatisticsToTheShell)
{
    GfxBuffer* buffer = m_Device->CreateBuffer(VertexDesc(48, 0));
    const uint8_t bytes[48] = {};
    m_Device->InitializeBuffer(buffer, bytes, 0);
    m_Device->UpdateBuffer(buffer, bytes, 0);
    m_Device->PresentFrame();
    ASSERT_EQ(1u, TestContextHooks::s_Stats.size());
    // The initial upload and the update count alike: two uploads of 48 bytes make 96. Presenting
    // then starts the device's own counters from zero.
    EXPECT_EQ(2u, TestContextHooks::s_Stats[0].vertexUploads);
    EXPECT_EQ(96u, TestContextHooks::s_Stats[0].vertexUploadBytes);
    EXPECT_EQ(0u, TestContextHooks::s_Stats[0].indexUploads);
    EXPECT_EQ(0u, m_Device->GetUploadStats().vertexUploads);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(GfxDeviceGLESTest, AWrittenVertexBufferReadsItsBytesBack)
{
    GfxBuffer* buffer = m_Device->CreateBuffer(VertexDesc(64, kGfxBufferModeDynamic));
    m_Device->InitializeBuffer(buffer, nullptr, 0);
    // A size of 0 asks for the rest of the buffer: 64 - 16 = 48 bytes, the number written and
    // passed to EndBufferWrite.
    uint8_t* mapped = static_cast<uint8_t*>(m_Device->BeginBufferWrite(buffer, 16, 0));
    ASSERT_NE(nullptr, mapped);
    for (int32_t i = 0; i < 48; ++i)
        mapped[i] = static_cast<uint8_t>(i + 1);
    m_Device->EndBufferWrite(buffer, 48);
    ASSERT_TRUE(CheckGLError(Api(), "write", __FILE__, __LINE__));

    DataBufferGLES* data = static_cast<BufferGLES*>(buffer)->GetDataBuffer();
    const uint8_t* read = static_cast<const uint8_t*>(data->Map(16, 48, GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, read);
    for (int32_t i = 0; i < 48; ++i)
        ASSERT_EQ(i + 1, read[i]) << i;
    data->Unmap();
    // The native pointer is the GL buffer name in pointer form, not an address that can be read.
    EXPECT_EQ(reinterpret_cast<void*>(static_cast<uintptr_t>(data->GetName())), m_Device->GetNativeBufferPointer(buffer));
    EXPECT_EQ(nullptr, m_Device->GetNativeBufferPointer(nullptr));
    // An immutable buffer cannot be mapped for writing; a range past the end is refused.
    GfxBuffer* immutable = m_Device->CreateBuffer(VertexDesc(64, kGfxBufferModeImmutable));
    m_Device->InitializeBuffer(immutable, nullptr, 0);
    EXPECT_EQ(nullptr, m_Device->BeginBufferWrite(immutable, 0, 0));
    // 60 + 8 = 68 lies past the 64 bytes of the buffer.
    EXPECT_EQ(nullptr, m_Device->BeginBufferWrite(buffer, 60, 8));
    m_Device->DeleteBuffer(immutable);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(GfxDeviceGLESTest, AStreamWriteWhileInFlightTakesAFreshBuffer)
{
    GfxBuffer* buffer = m_Device->CreateBuffer(VertexDesc(64, kGLESBufferModeStream));
    m_Device->InitializeBuffer(buffer, nullptr, 0);
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    ASSERT_NE(nullptr, m_Device->BeginBufferWrite(buffer, 0, 0));
    m_Device->EndBufferWrite(buffer, 64);
    DataBufferGLES* first = gles.GetDataBuffer();
    // RecordUse puts the buffer in flight. Writing into it now could change data GL has yet to
    // read, so the next write gets another buffer and the first one waits among the pool's pending
    // buffers.
    first->RecordUse();
    ASSERT_TRUE(first->IsInFlight());
    ASSERT_NE(nullptr, m_Device->BeginBufferWrite(buffer, 0, 0));
    // Nothing written still unmaps.
    m_Device->EndBufferWrite(buffer, 0);
    // (A buffer still mapped cannot be mapped again.)
    EXPECT_NE(nullptr, gles.GetDataBuffer()->Map(0, 4, GL_MAP_READ_BIT));
    gles.GetDataBuffer()->Unmap();
    EXPECT_TRUE(CheckGLError(Api(), "map again", __FILE__, __LINE__));
    EXPECT_NE(first, gles.GetDataBuffer());
    EXPECT_EQ(1u, DataBuffersGLES::Get().GetPendingCount());
    m_Device->DeleteBuffer(buffer);
}

TEST_F(GfxDeviceGLESTest, WithoutMappingWritesGoThroughTheStagingCopy)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedMapping = caps.gles.hasBufferMapping;
    // With mapping off, the write goes to staging memory and reaches GL in EndBufferWrite as one
    // glBufferSubData call. An immutable buffer takes this path too, although it refuses to be
    // mapped for writing.
    caps.gles.hasBufferMapping = false;
    GfxBuffer* buffer = m_Device->CreateBuffer(VertexDesc(32, kGfxBufferModeImmutable));
    m_Device->InitializeBuffer(buffer, nullptr, 0);
    auto& subData = CountGLCalls<struct StagingSubDataTag>(Api().glBufferSubData);
    uint8_t* staging = static_cast<uint8_t*>(m_Device->BeginBufferWrite(buffer, 8, 8));
    ASSERT_NE(nullptr, staging);
    std::memset(staging, 7, 8);
    m_Device->EndBufferWrite(buffer, 8);
    ASSERT_EQ(1u, subData.Count());
    // Arguments 1 and 2 are the offset and the size, both 8 here. The staging memory is empty
    // again after the write.
    EXPECT_EQ(8, std::get<1>(subData.s_Calls[0]));
    EXPECT_EQ(8, std::get<2>(subData.s_Calls[0]));
    EXPECT_EQ(0u, static_cast<BufferGLES*>(buffer)->m_Staging.size());
    caps.gles.hasBufferMapping = savedMapping;
    m_Device->DeleteBuffer(buffer);
}

TEST_F(GfxDeviceGLESTest, RekeyingMovesTheBindingToTheNewKey)
{
    // The first part of the key is the size and the second tells buffers of one size apart, so
    // both keys stand for 16 bytes.
    const uint64_t oldKey = ConstantBufferSetGLES::MakeKey(16, 1);
    const uint64_t newKey = ConstantBufferSetGLES::MakeKey(16, 2);
    const float values[4] = {1, 2, 3, 4};
    const int32_t oldIndex = m_Device->CreateConstantBuffer(oldKey, values, 16);
    EXPECT_EQ(oldIndex, m_Device->CreateConstantBuffer(oldKey, nullptr, 0));
    m_Device->GetConstantBuffers().SetBinding(oldIndex, 2);
    // The binding of 2 goes to the new entry and the old one drops to -1, but the old entry and
    // its data stay in the set. The last argument, 5, becomes the binding value the device
    // reports.
    m_Device->RekeyConstantBuffers(&oldKey, &newKey, 1, 5);
    const int32_t newIndex = m_Device->GetConstantBuffers().FindIndex(newKey);
    ASSERT_GE(newIndex, 0);
    EXPECT_EQ(2, m_Device->GetConstantBuffers().GetBinding(newIndex));
    EXPECT_EQ(-1, m_Device->GetConstantBuffers().GetBinding(oldIndex));
    EXPECT_EQ(3.0f, reinterpret_cast<const float*>(m_Device->GetConstantBuffers().GetData(oldIndex).data())[2]);
    EXPECT_EQ(5, m_Device->GetConstantBufferBindingValue());

    m_Device->CreateStereoConstantBuffer(1, 9, 1088, nullptr);
    const int32_t stereo = m_Device->GetConstantBuffers().FindIndex(ConstantBufferSetGLES::MakeKey(1088, 9));
    // Uploading clears the dirty mark, so the mark seen after the update comes from the update.
    // Its 16 bytes go to offset 64, and the fourth float, 4.0, is found at byte 76.
    m_Device->UploadConstantBuffers(2, false);
    EXPECT_FALSE(m_Device->GetConstantBuffers().IsDirty(stereo));
    m_Device->UpdateStereoConstantBuffer(1, 64, values, 16);
    EXPECT_TRUE(m_Device->GetConstantBuffers().IsDirty(stereo));
    EXPECT_EQ(4.0f, reinterpret_cast<const float*>(m_Device->GetConstantBuffers().GetData(stereo).data() + 64)[3]);
}

TEST_F(GfxDeviceGLESTest, ATemporaryStateClearWritesEveryChannelOfTheBoundFramebuffer)
{
    ApiGLES& api = Api();
    GLuint renderbuffer = 0;
    api.glGenRenderbuffers(1, &renderbuffer);
    api.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    GLObjectPair framebuffer = api.CreateFramebuffer();
    // The framebuffer is bound in GL directly, not through SetRenderTargets, so the clear has to
    // act on what is bound. Attaching through GL_FRAMEBUFFER reaches the draw binding.
    api.BindFramebuffer(kGLFramebufferDraw, framebuffer);
    api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), api.glCheckFramebufferStatus(GL_FRAMEBUFFER));

    // The caller's state writes no colour; the clear's variant writes all four channels.
    BlendStateDesc silent;
    silent.targets[0].writeMask = 0;
    m_Device->SetBlendState(m_Device->CreateBlendState(silent));
    api.glViewport(0, 0, 4, 4);
    m_Device->ClearWithTemporaryStates(true, true, false, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, 1);
    uint8_t pixel[4] = {};
    // glReadPixels takes the read binding, so the framebuffer is bound there as well. Red with
    // full alpha comes back as 255, 0, 0, 255.
    api.BindFramebuffer(kGLFramebufferRead, framebuffer);
    api.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_EQ(255, pixel[3]);
    // The clear's states stay current afterwards: colour mask 15 and depth writes on. A caller
    // that needs its own states has to set them again.
    EXPECT_EQ(15, m_Device->GetDeviceState().currentBlendState->desc.targets[0].writeMask);
    EXPECT_EQ(1, m_Device->GetDeviceState().currentDepthState->desc.depthWrite);
    EXPECT_TRUE(CheckGLError(api, "clear", __FILE__, __LINE__));

    api.DeleteFramebuffer(framebuffer, GLObjectPair{0, api.GetCurrentContext()});
    api.DeleteRenderbuffer(renderbuffer);
}

TEST_F(GfxDeviceGLESTest, VertexDeclarationsKeepTheirOwnCopyOfTheLayout)
{
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* first = m_Device->GetVertexDeclaration(layout);
    EXPECT_EQ(first, m_Device->GetVertexDeclaration(layout));
    // The caller's layout is changed after the first declaration was made. The first one keeps
    // offset 0, and the new content leads to another declaration.
    layout.channels[0].offset = 4;
    VertexDeclaration* second = m_Device->GetVertexDeclaration(layout);
    EXPECT_NE(first, second);
    EXPECT_EQ(0, static_cast<VertexDeclarationGLES*>(first)->GetLayout().channels[0].offset);
    EXPECT_EQ(1u, first->GetStreamMask());
}

TEST_F(GfxDeviceGLESTest, SRGBWritesAreReportedOnlyWithWriteControl)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedControl = caps.gles.hasFramebufferSRGBEnable;
    m_Device->SetSRGBWrite(true);
    // The value set is reported when both capabilities are there. With the enable switch taken
    // away the answer is false, although no SetSRGBWrite(false) came in between.
    EXPECT_EQ(caps.hasSRGBReadWrite && savedControl, m_Device->GetSRGBWrite());
    caps.gles.hasFramebufferSRGBEnable = false;
    EXPECT_FALSE(m_Device->GetSRGBWrite());
    caps.gles.hasFramebufferSRGBEnable = savedControl;
    m_Device->SetSRGBWrite(false);
}

TEST_F(GfxDeviceGLESTest, AfterInvalidationTheScissorTestIsSwitchedOnAgain)
{
    m_Device->SetScissorRect(RectInt{0, 0, 4, 4});
    EXPECT_TRUE(Api().IsEnabled(kGLCapScissorTest));
    // The state reset switched the test off in GL.
    m_Device->InvalidateState();
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    // If the record still said enabled, the device would send the rectangle alone and GL would go
    // on drawing without the scissor test.
    auto& enables = CountGLCalls<struct RescissorEnableTag>(Api().glEnable);
    m_Device->SetScissorRect(RectInt{0, 0, 4, 4});
    ASSERT_EQ(1u, enables.Count());
    EXPECT_EQ(static_cast<GLenum>(GL_SCISSOR_TEST), std::get<0>(enables.s_Calls[0]));
}

TEST_F(GfxDeviceGLESTest, AResetContextLetsThePoolForgetItsBuffersWithoutDeletingThem)
{
    GfxBuffer* buffer = m_Device->CreateBuffer(VertexDesc(64, 0));
    const uint8_t bytes[64] = {};
    m_Device->InitializeBuffer(buffer, bytes, 0);
    m_Device->DeleteBuffer(buffer);
    ASSERT_EQ(1u, DataBuffersGLES::Get().GetPooledCount());
    GLESContextHooks hooks = GetGLESContextHooks();
    hooks.queryGraphicsStateReset = [](bool* reset) {
        *reset = true;
        return true;
    };
    SetGLESContextHooks(&hooks);
    // After a reset the old names mean nothing any more, and deleting them could hit objects made
    // since under the same numbers. The pool therefore empties its list without calling
    // glDeleteBuffers.
    auto& deletes = CountGLCalls<struct ResetDeleteTag>(Api().glDeleteBuffers);
    EXPECT_TRUE(m_Device->HandleInvalidState());
    EXPECT_EQ(0u, DataBuffersGLES::Get().GetPooledCount());
    EXPECT_EQ(0u, deletes.Count());
    // An invalid state is not handled.
    hooks.isGraphicsStateValid = [] { return false; };
    // The reset hook still answers true, so the invalid state is what makes the call fail.
    SetGLESContextHooks(&hooks);
    EXPECT_FALSE(m_Device->HandleInvalidState());
    EXPECT_FALSE(m_Device->IsValidState());
}

TEST_F(GfxDeviceGLESTest, TheElementArrayBindingAndItsDeletionMarkTheVertexInputDirty)
{
    DeviceStateGLES& state = m_Device->GetDeviceState();
    GLuint buffer = 0;
    Api().glGenBuffers(1, &buffer);
    // The flag is false before each step, so a true afterwards comes from that step alone. The
    // element array binding belongs to the vertex input, and deleting a bound buffer makes GL drop
    // the binding.
    state.vertexInputDirty = false;
    Api().BindElementArrayBuffer(buffer);
    EXPECT_TRUE(state.vertexInputDirty);
    // Deleting another buffer leaves the vertex input alone; deleting the bound one changes it.
    GLuint other = 0;
    Api().glGenBuffers(1, &other);
    state.vertexInputDirty = false;
    Api().DeleteBuffer(other);
    EXPECT_FALSE(state.vertexInputDirty);
    Api().DeleteBuffer(buffer);
    EXPECT_TRUE(state.vertexInputDirty);
}

TEST_F(GfxDeviceGLESTest, SettingAProgramMarksTheVertexInputDirty)
{
    DeviceStateGLES& state = m_Device->GetDeviceState();
    state.vertexInputDirty = false;
    auto& uses = CountGLCalls<struct SetProgramUseTag>(Api().glUseProgram);
    // The flag is set even though the program does not change, so the mark does not depend on a GL
    // call being made.
    state.SetProgram(0, false, 0, 0);
    EXPECT_TRUE(state.vertexInputDirty);
    // Program 0 is what the reset bound: the call layer skips it.
    EXPECT_EQ(0u, uses.Count());
}
