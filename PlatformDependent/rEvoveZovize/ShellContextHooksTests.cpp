/*
 * Runs the OpenGL ES device on the shell's context through the installed hooks and checks what
 * comes back: who holds the context, the frame statistics and the pixels read back. The comparison
 * tests run one script in direct mode, stop graphics, run it again threaded and require every byte
 * to match. Spot checks on the direct frames come first, so two equally blank runs cannot pass.
 * The main context and the selected API are shared by the whole process, and the fixture sets them
 * up and drops them for each test.
 */
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include <gtest/gtest.h>
#include "Platform/EAGL/EAGL.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooksTestSupport.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/GfxDevice/opengles/GLESTestPrograms.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include <algorithm>
#include <vector>

namespace
{
// TearDown releases the main context, so every test begins without one; the first test relies on
// that.
class ShellContextHooksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallShellContextHooks();
        // The selectedRenderingAPI hook answers with this value when the device asks for it.
        SetVuzadSelectedRenderingAPI(3);
    }
    void TearDown() override
    {
        ReleaseMainGraphicsContext();
        SetVuzadSelectedRenderingAPI(0);
    }
};
}

TEST_F(ShellContextHooksTest, TheShellKeepsOneMainContextAndMakesItCurrentOnRequest)
{
    // False because no context is kept yet; the call does not create one.
    EXPECT_FALSE(MakeMainContextCurrent());
    ASSERT_TRUE(CreateMasterGraphicsContext(3));
    EAGLContext* context = GetMainGraphicsContext();
    EXPECT_EQ(context, EAGLContext::CurrentContext());
    EXPECT_EQ(kEAGLRenderingAPIOpenGLES3, context->GetAPI());
    // Succeeds although version 2 is asked for: a kept context is reused, and the version matters
    // only when a new one is made.
    ASSERT_TRUE(CreateMasterGraphicsContext(2));
    EXPECT_EQ(context, GetMainGraphicsContext());
    // Only the thread's current context is cleared. The shell still keeps the context, so it can
    // be made current again below.
    ReleaseCurrentContext();
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
    EXPECT_TRUE(MakeMainContextCurrent());
    EXPECT_EQ(context, EAGLContext::CurrentContext());
}

TEST_F(ShellContextHooksTest, TheOpenGLES3DeviceStartsOnTheShellsContextAndReportsToIt)
{
    TestConsoleCapture console;
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    EXPECT_EQ(2, device->GetDeviceLevel());
    EXPECT_EQ(kGfxRendererOpenGLES3x, GetPluginRendererType());
    // The test never makes a context itself; it came through the createMasterGraphicsContext hook
    // while the device was created.
    ASSERT_NE(nullptr, GetMainGraphicsContext());
    EXPECT_EQ(GetMainGraphicsContext(), EAGLContext::CurrentContext());

    GfxBufferDesc desc;
    desc.size = 24;
    desc.usage = kGfxBufferTargetIndex;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    const uint8_t bytes[24] = {};
    device->InitializeBuffer(buffer, bytes, 0);
    // The present hands the statistics to the shell, which copies them. Until then
    // GetLastShellFrameStats still holds the values of an earlier present.
    device->PresentFrame();
    // One InitializeBuffer of the 24-byte index buffer: one upload, 24 bytes.
    EXPECT_EQ(1u, GetLastShellFrameStats().indexUploads);
    EXPECT_EQ(24u, GetLastShellFrameStats().indexUploadBytes);
    device->DeleteBuffer(buffer);

    // Ownership of the device goes with the context: releasing leaves this thread with none, and
    // acquiring brings the same main context back.
    device->ReleaseThreadOwnership();
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
    device->AcquireThreadOwnership();
    EXPECT_EQ(GetMainGraphicsContext(), EAGLContext::CurrentContext());
    // The shell's hooks answer "valid" and "no reset", so there is nothing to recover from.
    EXPECT_TRUE(device->HandleInvalidState());
    // The device goes while its context still exists; TearDown releases the context afterwards.
    device->Destroy();
}

TEST_F(ShellContextHooksTest, GraphicsStartsHeadlessOnTheShellsBackBufferInEveryThreadingMode)
{
    struct Row
    {
        const char* argument;
        int32_t mode;
    };
    for (const Row& row : {Row{"-force-gfx-direct", kGfxThreadingModeDirect},
                           Row{"-force-gfx-st", kGfxThreadingModeNonThreaded},
                           Row{"-force-gfx-mt", kGfxThreadingModeThreaded}})
    {
        GfxDevice* device = StartGraphics(row.argument);
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(row.mode, GetActiveGfxThreadingMode());
        // llvmpipe is Mesa's software rasterizer, so this test passes only where that renderer is
        // the one in use.
        EXPECT_NE(std::string::npos, std::string(GetGraphicsCaps().rendererString.c_str()).find("llvmpipe"));
        // Threaded, only the render thread holds the context.
        EXPECT_EQ(row.mode == kGfxThreadingModeThreaded, EAGLContext::CurrentContext() == nullptr) << row.argument;

        // The back buffer is the screen-sized renderbuffer pair: a red clear reads red everywhere.
        const RenderSurfaceBase* color = GetRealGfxDevice()->GetBackBufferColorSurface().object;
        ASSERT_GT(color->width, 0);
        // The size comes from the surface itself, as the back buffer follows the screen and may be
        // as small as 1 x 1.
        const int32_t width = color->width, height = color->height;
        device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{1, 0, 0, 1}, 1.0f, 0);
        // Widened to size_t before multiplying, so a large back buffer does not overflow int32_t.
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        ASSERT_TRUE(device->ReadPixels(0, 0, width, height, pixels.data(), kFormatRGBA8_UNorm));
        for (size_t i = 0; i < pixels.size(); i += 4)
            ASSERT_TRUE(pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 0 && pixels[i + 3] == 255) << row.argument << " pixel " << i / 4;
        // Each row needs a full stop, because the threading mode is picked while graphics starts.
        StopGraphics();
    }
}

namespace
{
// Three frames of target switches, full and scissored clears and a grab, each frame read back
// from both render textures and the back buffer.
std::vector<uint8_t> RunScriptedTargetFrames(GfxDevice& device)
{
    // One read-back is 16 * 16 * 4 = 1024 bytes. Three read-backs in each of three frames make
    // 9216 bytes.
    constexpr int32_t kSide = 16;
    RenderSurfaceHandle target = device.CreateRenderColorSurface(device.CreateTextureID(), kSide, kSide, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0);
    RenderSurfaceHandle grabbed = device.CreateRenderColorSurface(device.CreateTextureID(), kSide, kSide, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0);
    std::vector<uint8_t> frames;
    // Pixels outside a target read undefined: the back buffer is read at its own size.
    const RenderSurfaceBase* back = GetRealGfxDevice()->GetBackBufferColorSurface().object;
    const int32_t backWidth = std::min<int32_t>(kSide, back->width), backHeight = std::min<int32_t>(kSide, back->height);
    // Appends a full 1024 bytes even when the read area is smaller. The 0xCD fill gives the bytes
    // that ReadPixels leaves alone the same value in both runs, so they compare equal. It also
    // leaves the given setup bound as the render target.
    const auto readInto = [&](GfxRenderTargetSetup setup, int32_t width, int32_t height) {
        device.SetRenderTargets(setup);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0xCD);
        EXPECT_TRUE(device.ReadPixels(0, 0, width, height, pixels.data(), kFormatRGBA8_UNorm));
        frames.insert(frames.end(), pixels.begin(), pixels.end());
    };
    GfxRenderTargetSetup toTarget;
    toTarget.colorCount = 1;
    toTarget.color[0] = target.object;
    GfxRenderTargetSetup toGrabbed = toTarget;
    toGrabbed.color[0] = grabbed.object;
    GfxRenderTargetSetup toBackBuffer;
    toBackBuffer.colorCount = 1;
    toBackBuffer.color[0] = device.GetBackBufferColorSurface().object;
    // The back buffer clear below includes depth, so the depth surface is bound along with the
    // colour.
    toBackBuffer.depth = device.GetBackBufferDepthSurface().object;
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        device.BeginFrame();
        device.SetRenderTargets(toTarget);
        // Red goes 0, 0.25, 0.5 over the frames, so a frame that is stale or out of order does not
        // match.
        device.Clear(kGfxClearColor, ColorRGBAf{0.25f * float(frame), 0, 1, 1}, 1.0f, 0);
        // Covers x from frame to frame + 7 and y from 2 to 6, moving one pixel to the right each
        // frame.
        device.SetScissorRect(RectInt{frame, 2, 8, 5});
        device.Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
        // The scissor limits clears as well. Left on, it would cut the back buffer clear down to
        // the same rectangle.
        device.DisableScissor();
        // Taken after both clears, so the copy must hold the green rectangle too. A threaded run
        // that reordered the commands would show here.
        device.GrabIntoRenderTexture(target, grabbed, 0, 0, kSide, kSide);
        device.SetRenderTargets(toBackBuffer);
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf{1, 0, 0.5f * float(frame), 1}, 1.0f, 0);
        // The order of the read-backs is fixed: target, grabbed, back buffer. The checks and
        // failure messages count on it.
        readInto(toTarget, kSide, kSide);
        readInto(toGrabbed, kSide, kSide);
        readInto(toBackBuffer, backWidth, backHeight);
        device.EndFrame();
        device.PresentFrame();
    }
    device.DestroyRenderSurface(target);
    device.DestroyRenderSurface(grabbed);
    return frames;
}
}

TEST_F(ShellContextHooksTest, ScriptedFramesReadBackBitIdenticalDirectAndThreaded)
{
    GfxDevice* direct = StartGraphics("-force-gfx-direct");
    ASSERT_NE(nullptr, direct);
    // The pixels are copied into plain memory, so they outlive the device that StopGraphics
    // destroys.
    const std::vector<uint8_t> expected = RunScriptedTargetFrames(*direct);
    StopGraphics();
    // The direct frames hold what was drawn: the texture's scissored green over its blue clear.
    ASSERT_EQ(size_t(3 * 3 * 16 * 16 * 4), expected.size());
    // Looks into the first read-back only, the target in frame 0. Pixel (3, 4) starts at byte (4 *
    // 16 + 3) * 4 = 268.
    const auto pixel = [&](int32_t x, int32_t y) {
        return std::vector<uint8_t>(expected.begin() + (y * 16 + x) * 4, expected.begin() + (y * 16 + x) * 4 + 4);
    };
    // In frame 0 the green covers x 0 to 7 and y 2 to 6: (3, 4) lies inside it, while (0, 0) and
    // (15, 15) keep the blue.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), pixel(0, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), pixel(3, 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), pixel(15, 15));

    GfxDevice* threaded = StartGraphics("-force-gfx-mt");
    ASSERT_NE(nullptr, threaded);
    ASSERT_EQ(kGfxThreadingModeThreaded, GetActiveGfxThreadingMode());
    const std::vector<uint8_t> actual = RunScriptedTargetFrames(*threaded);
    StopGraphics();
    ASSERT_EQ(expected.size(), actual.size());
    // The message turns a byte into a place: byte 1030 is read-back 1 (the grabbed texture of
    // frame 0), pixel 257 % 256 = 1.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], actual[i]) << "byte " << i << " (pixel " << i / 4 % 256 << " of read-back " << i / 1024 << ")";
}

namespace
{
// Two frames of a program created through the device, a vertex-coloured triangle moved by the
// world matrix and tinted by _Color, read back from a 16 x 16 render texture.
std::vector<uint8_t> RunTriangleFrames(GfxDevice& device)
{
    constexpr int32_t kSide = 16;
    dynamic_array<uint8_t> source;
    // sizeof has to see the array itself; with a pointer it would give the pointer's size and cut
    // the program short.
    source.assign(reinterpret_cast<const uint8_t*>(kTestTriangleProgram),
                  reinterpret_cast<const uint8_t*>(kTestTriangleProgram) + sizeof(kTestTriangleProgram));
    GpuProgramCreateOutput output;
    GpuProgram* program = device.CreateGpuProgram(kShaderGpuProgramGLES3, source, output);
    EXPECT_NE(nullptr, program);
    // EXPECT does not stop the function. The empty result then fails the caller's size check.
    if (program == nullptr)
        return {};
    // The program, its parameters and its packed values all sit at index 1 of their arrays and
    // have to stay in step.
    GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
    // Three position floats and four colour floats per vertex: 7 * 4 = 28 bytes, the stride used
    // below.
    const float vertices[3][7] = {{-1, -1, 0, 1, 0, 0, 1}, {-1, 1, 0, 0, 1, 0, 1}, {1, -1, 0, 0, 0, 1, 1}};
    GfxBufferDesc desc;
    desc.size = sizeof(vertices);
    desc.stride = 28;
    desc.usage = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    device.InitializeBuffer(buffer, vertices, 0);
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 3};
    // The colour starts after the three position floats, at byte 12, and has four components.
    layout.channels[3] = {0, 12, 0, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    RasterStateDesc noCulling;
    // With culling off, the winding of the three vertices does not matter.
    noCulling.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCulling));
    device.SetDepthState(device.CreateDepthState(DepthStateDesc{0, 8}));
    RenderSurfaceHandle target = device.CreateRenderColorSurface(device.CreateTextureID(), kSide, kSide, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0);
    GfxRenderTargetSetup toTarget;
    toTarget.colorCount = 1;
    toTarget.color[0] = target.object;
    std::vector<uint8_t> frames;
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        device.BeginFrame();
        device.SetRenderTargets(toTarget);
        device.SetViewport(RectInt{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
        device.SetViewMatrix(kMatrix4x4Identity);
        device.SetProjectionMatrix(kMatrix4x4Identity);
        Matrix4x4f world;
        // View and projection are the identity, so the shift is in clip space: 0.25 of a range 2
        // wide is 2 of the 16 pixels in frame 1.
        world.SetTranslate(Vector3f(0.25f * float(frame), 0.0f, 0.0f));
        device.SetWorldMatrix(world);
        ShaderPropertySheet sheet;
        // Frame 1 halves the blue, so the second frame depends on the new value reaching the
        // program.
        sheet.SetVector(FastPropertyName("_Color").index, Vector4f(1.0f, 1.0f, frame == 0 ? 1.0f : 0.5f, 1.0f), 0);
        device.SetShaderPropertiesCopied(sheet);
        // Both branches start from the same sheet. Otherwise the device gets only programs and
        // parameters and works from the properties set just above.
        if (GetActiveGfxThreadingMode() == kGfxThreadingModeDirect)
        {
            // The direct device takes the values packed as a material pass packs them.
            dynamic_array<uint8_t> packed;
            output.GetParameters()->PrepareValues(sheet, packed);
            // Taken after PrepareValues has filled the array, since growing it can move the data.
            // The array has to live until the call below returns.
            const uint8_t* buffers[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
            // The cast holds only for the direct device, which is why the threading mode is tested
            // first.
            static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, buffers);
        }
        else
            device.SetShadersMainThread(programs, parameters);
        const uint32_t stride = 28;
        DrawBuffersRange range;
        range.vertexCount = 3;
        device.DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, &range, 1, declaration);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0xCD);
        EXPECT_TRUE(device.ReadPixels(0, 0, kSide, kSide, pixels.data(), kFormatRGBA8_UNorm));
        frames.insert(frames.end(), pixels.begin(), pixels.end());
        device.EndFrame();
        device.PresentFrame();
    }
    // The resources are destroyed through the device that made them, before the caller stops
    // graphics.
    device.DestroyRenderSurface(target);
    device.DeleteBuffer(buffer);
    device.DestroyGpuProgram(program);
    return frames;
}
}

TEST_F(ShellContextHooksTest, DrawnFramesReadBackBitIdenticalDirectAndThreaded)
{
    GfxDevice* direct = StartGraphics("-force-gfx-direct");
    ASSERT_NE(nullptr, direct);
    const std::vector<uint8_t> expected = RunTriangleFrames(*direct);
    StopGraphics();
    // Two frames of 1024 bytes each.
    ASSERT_EQ(size_t(2 * 16 * 16 * 4), expected.size());
    // The direct frames hold the triangle over the black clear, and the two frames differ.
    size_t covered = 0, background = 0;
    // Counts the first frame only. Alpha is left out because the black clear sets it to 1. The
    // triangle fills about half the texture, near 128 of 256 pixels, so both limits of 50 leave
    // plenty of room.
    for (size_t i = 0; i < 1024; i += 4)
        (expected[i] == 0 && expected[i + 1] == 0 && expected[i + 2] == 0 ? background : covered) += 1;
    EXPECT_GT(covered, 50u);
    EXPECT_GT(background, 50u);
    // The 2-pixel shift and the weaker blue must show. Equal frames would mean that the second
    // frame's matrix and colour had no effect.
    EXPECT_NE(std::vector<uint8_t>(expected.begin(), expected.begin() + 1024), std::vector<uint8_t>(expected.begin() + 1024, expected.end()));

    GfxDevice* threaded = StartGraphics("-force-gfx-mt");
    ASSERT_NE(nullptr, threaded);
    ASSERT_EQ(kGfxThreadingModeThreaded, GetActiveGfxThreadingMode());
    const std::vector<uint8_t> actual = RunTriangleFrames(*threaded);
    StopGraphics();
    ASSERT_EQ(expected.size(), actual.size());
    // Byte 1500, for example, is reported as frame 1, pixel 375 % 256 = 119.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], actual[i]) << "byte " << i << " (pixel " << i / 4 % 256 << " of frame " << i / 1024 << ")";
}
