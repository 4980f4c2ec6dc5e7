/*
 * Checks the shared clear, blit and memoryless routines against recording devices, reading back
 * the calls and bytes they leave behind. The stereo tests run on a fixture that installs an
 * eight-pass clear shader and a dynamic buffer which notes the eyes' matrices at the moment each
 * quad is drawn. A clear thus shows up either as a recorded device call or as a noted quad, and
 * the tests tell the paths apart by counting both. The fixture changes global state, which it puts
 * back or clears after each test.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/FakeVRDeviceTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/DynamicVBOTestSupport.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Testing/TestConsoleCapture.h"

// One surface is memoryless and one is not, so the test also shows that an ordinary colour target
// keeps its default load and store.
TEST(RenderTargetActions, MemorylessSurfacesNeitherLoadNorStoreAndSayItOnce)
{
    RenderSurfaceBase memoryless, kept;
    memoryless.flags = 0x2000;
    TestConsoleCapture capture;
    // The setup is built anew each time, so the second pass has the same actions to correct, but
    // its messages must not be logged again.
    for (int pass = 0; pass < 2; ++pass)
    {
        GfxRenderTargetSetup setup;
        setup.colorCount = 2;
        setup.color[0] = &memoryless;
        setup.color[1] = &kept;
        setup.depth = &memoryless;
        ValidateMemorylessActions(setup);
        EXPECT_EQ(kGfxLoadActionDontCare, setup.colorLoadAction[0]);
        EXPECT_EQ(kGfxStoreActionDontCare, setup.colorStoreAction[0]);
        EXPECT_EQ(kGfxLoadActionLoad, setup.colorLoadAction[1]);
        EXPECT_EQ(kGfxStoreActionStore, setup.colorStoreAction[1]);
        EXPECT_EQ(kGfxLoadActionDontCare, setup.depthLoadAction);
        EXPECT_EQ(kGfxStoreActionDontCare, setup.depthStoreAction);
    }
    const std::string& text = capture.GetText();
    const std::string load = "Ignoring color surface load action as it is memoryless";
    const size_t first = text.find(load);
    ASSERT_NE(std::string::npos, first);
    // Searching on from just past the first hit finds a repeat from either pass.
    EXPECT_EQ(std::string::npos, text.find(load, first + 1));
    EXPECT_NE(std::string::npos, text.find("Ignoring depth surface store action as it is memoryless"));
}

TEST(RenderTargetActions, BlitQuadCoversTheUnitSquareWithTheTextureRectangle)
{
    GetGraphicsCaps() = GraphicsCaps();
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    // DrawBlitQuad returns without drawing while its static format has no resolved vertex format.
    ResolveStaticVertexFormats();
    {
        // The inner scope ends the device's life before the formats are cleared and the buffer
        // factory is removed.
        ObservingGfxDevice device;
        ASSERT_TRUE(FillBlitQuad(device, true, Rectf(0.25f, 0.5f, 0.5f, 0.25f)));
        const TransientDynamicVBO& vbo = *static_cast<TransientDynamicVBO*>(device.GetDynamicVBO());
        // Four corners are stored once each; the quad's two triangles account for the six indices.
        EXPECT_EQ(4u, vbo.GetChunkDesc().vertexCount);
        EXPECT_EQ(6u, vbo.GetChunkDesc().indexCount);
        GeometryBufferRef ringRef;
        ringRef.kind = kGeometryBufferVertex;
        const auto* ring = static_cast<const RecordingGfxBuffer*>(ResolveTransientBuffer(ringRef).buffer);
        ASSERT_NE(nullptr, ring);
        float vertices[4][5];
        // The chunk is the first one this device hands out, so its bytes are expected at the very
        // start of the ring buffer.
        std::memcpy(vertices, ring->m_Bytes.data(), sizeof(vertices));
        // Flipped, the rectangle's v runs from 0.75 at the bottom to 0.5 at the top, while u runs
        // from 0.25 to 0.75.
        const float expected[4][5] = {{0, 0, 0.1f, 0.25f, 0.75f}, {0, 1, 0.1f, 0.25f, 0.5f}, {1, 1, 0.1f, 0.75f, 0.5f}, {1, 0, 0.1f, 0.75f, 0.75f}};
        EXPECT_EQ(0, std::memcmp(expected, vertices, sizeof(expected)));

        // Drops what filling the chunk recorded, so the last call checked below comes from the
        // draw.
        device.m_Calls.clear();
        DrawBlitQuad(device, 0x11);
        ASSERT_FALSE(device.m_Declarations.empty());
        const VertexChannelsInfo& layout = device.m_Declarations.back()->m_Layout;
        EXPECT_EQ(3, layout.channels[kVertexAttrPosition].dimension);
        // The texture coordinate follows three position floats of four bytes each, hence 12.
        EXPECT_EQ(12, layout.channels[kVertexAttrTexCoord0].offset);
        ASSERT_FALSE(device.m_Calls.empty());
        // A find result of 0 means that the last call begins with this text, not merely that it
        // contains it.
        EXPECT_EQ(0u, device.m_Calls.back().find("DrawBuffersStereoAware(buffer"));
    }
    ClearStaticVertexFormats();
    SetDynamicVBOFactory(nullptr);
}

namespace
{
// The eyes' matrices (projection, view and kind 4) when a clear quad was drawn.
struct EyeMatrices
{
    Matrix4x4f projection[2];
    Matrix4x4f view[2];
    Matrix4x4f third[2];
};

// Copies the matrices out by value. They must be taken during the draw, because
// ClearViewportWithQuad restores the old ones before it returns.
EyeMatrices ReadEyeMatrices(const GfxDevice& device)
{
    EyeMatrices eyes;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        device.GetStereoMatrix(eye, kStereoMatrixProjection, eyes.projection[eye]);
        device.GetStereoMatrix(eye, kStereoMatrixView, eyes.view[eye]);
        device.GetStereoMatrix(eye, 4, eyes.third[eye]);
    }
    return eyes;
}

bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The comparison is exact, without tolerance: the expected values are either copies or built
    // with the same arguments.
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The recording device over a 16 x 16 colour target, its vertex stage active once a pass is
// applied, keeping the eyes' matrices of every clear quad drawn.
class ClearDevice : public renderloop_test::Device
{
public:
    ClearDevice()
    {
        // The viewport tests rely on this size: a 16 x 16 viewport at the origin covers the target
        // and anything smaller does not.
        m_Target.width = m_Target.height = 16;
        m_ActiveColor.object = &m_Target;
    }
    bool IsShaderActive(int32_t stage) const override { return stage == kShaderStageVertex; }
    int DeviceClears() const { return int(Calls("Clear(").size()); }

    RenderSurfaceBase m_Target;
    std::vector<EyeMatrices> m_Quads;
};

// The test dynamic buffer telling the device of each chunk drawn.
class QuadRecordingVBO : public TestDynamicVBO
{
public:
    explicit QuadRecordingVBO(GfxDevice& device)
        : TestDynamicVBO(device, false)
    {
    }
    void DrawChunk(const DynamicVBODrawParams& params) override
    {
        TestDynamicVBO::DrawChunk(params);
        // The cast holds only if the device is a ClearDevice, so this buffer's factory must be
        // used with that device alone.
        static_cast<ClearDevice&>(m_Device).m_Quads.push_back(ReadEyeMatrices(m_Device));
    }
};

DynamicVBO* CreateQuadRecordingVBO(GfxDevice& device, MemLabelId label)
{
    return VZ_NEW(QuadRecordingVBO, label)(device);
}

// The built-in clear shader: a shader of eight passes.
Shader* s_ClearShader = nullptr;
Shader* FindClearShader(const char* path)
{
    // Other paths get null, and so does the clear shader itself while no test has set one.
    return std::strcmp(path, "Internal-Clear.shader") == 0 ? s_ClearShader : nullptr;
}

// Clears on the recording device with the built-in clear shader in place and scissored device
// clears allowed; the fake XR device is installed only where a test installs it.
class ViewportClearStereoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The saved copy is taken before the two fields are changed, as TearDown writes the whole
        // structure back.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasScissoredClear = true;
        // With scissored clears on and quad clears off, a partial viewport does not lead to a
        // quad, which leaves the one-eye stereo rule as the only way there.
        GetGraphicsCaps().clearsWithQuad = false;
        m_Scope = std::make_unique<renderloop_test::DeviceScope>(m_Device);
        SetDynamicVBOFactory(&CreateQuadRecordingVBO);
        // Eight passes are required: with another count ClearViewportWithQuad returns before
        // drawing and no quad would be noted.
        m_Shader = std::make_unique<renderloop_test::TestShader>(std::vector<std::vector<const char*>>{{"", "", "", "", "", "", "", ""}});
        s_ClearShader = m_Shader->Get();
        // Unloading comes before the lookup is swapped, here and again in TearDown, so that a
        // clear shader found earlier is not carried over.
        Shader::UnloadDefaultResources();
        Shader::SetBuiltinShaderLookup(&FindClearShader);
        // A context that already existed belongs to someone else; only one created here is
        // destroyed in TearDown.
        m_OwnsPassContext = !HasGlobalPassContext();
        if (m_OwnsPassContext)
            CreateGlobalPassContext();
        m_Device.SetViewport(RectInt{0, 0, 16, 16});
    }
    void TearDown() override
    {
        // The fake XR device is a member of the fixture, so the global pointer must be cleared
        // before the fixture goes.
        SetIVRDevice(nullptr);
        m_Device.SetSinglePassStereo(0);
        if (m_OwnsPassContext)
            DestroyGlobalPassContext();
        Shader::SetBuiltinShaderLookup(nullptr);
        Shader::UnloadDefaultResources();
        // The lookup and its pointer are cleared before the shader they refer to is destroyed.
        s_ClearShader = nullptr;
        m_Shader.reset();
        SetDynamicVBOFactory(nullptr);
        m_Scope.reset();
        GetGraphicsCaps() = m_SavedCaps;
    }

    ClearDevice m_Device;
    FakeVRDevice m_XR;
    GraphicsCaps m_SavedCaps;
    std::unique_ptr<renderloop_test::DeviceScope> m_Scope;
    std::unique_ptr<renderloop_test::TestShader> m_Shader;
    bool m_OwnsPassContext = false;
};
} // namespace

// Runs each combination through ViewportCoversTarget and then through a real clear, so the answer
// and the path taken from it are checked together.
TEST_F(ViewportClearStereoTest, AnActiveXRDeviceThatDecidesWhetherTheViewportCoversTheTargetHasTheLastWord)
{
    struct Case
    {
        bool installed;
        bool active;
        bool decides;
        bool answer;
        RectInt viewport;
        bool covers;
    };
    const RectInt whole{0, 0, 16, 16}, part{4, 4, 8, 8};
    // Three groups: no device or one that leaves the matter open, where the viewport decides; an
    // active device that decides, whose answer overrides the viewport; and an inactive device,
    // whose answer is ignored.
    const Case cases[] = {
        {false, false, false, false, whole, true},
        {false, false, false, false, part, false},
        {true, true, false, false, whole, true},
        {true, true, false, true, part, false},
        {true, true, true, false, whole, false},
        {true, true, true, true, part, true},
        {true, false, true, false, whole, true},
        {true, false, true, true, part, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "installed " << c.installed << " active " << c.active << " decides " << c.decides << " answer " << c.answer
                                        << " viewport x " << c.viewport.x);
        m_XR.m_Active = c.active;
        m_XR.m_DecidesViewportCover = c.decides;
        m_XR.m_ViewportCovers = c.answer;
        SetIVRDevice(c.installed ? &m_XR : nullptr);
        m_Device.SetViewport(c.viewport);
        // With no scissor enabled beforehand, the clear sets the scissor once and then disables
        // it. An enabled one would be set a second time to restore it, and the count below would
        // be 2.
        m_Device.DisableScissor();
        EXPECT_EQ(c.covers, ViewportCoversTarget(m_Device));

        // A covered viewport is one device clear; else the clear goes through the viewport's scissor.
        m_Device.m_Calls.clear();
        ClearCurrentViewport(m_Device, kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, 0, 1.0f);
        EXPECT_EQ(1, m_Device.DeviceClears());
        EXPECT_EQ(c.covers ? 0u : 1u, m_Device.Calls("SetScissorRect(").size());
        // Stereo is off in this test, so neither path may fall back to the quad.
        EXPECT_TRUE(m_Device.m_Quads.empty());
    }
}

// The viewport stays at the whole target that SetUp chose, so the set of active eyes alone decides
// between device clear and quad.
TEST_F(ViewportClearStereoTest, SinglePassStereoDrawingOneEyeClearsWithTheQuad)
{
    struct Case
    {
        int32_t stereoMode;
        int32_t activeEyes;
        bool quad;
    };
    // Active eyes are a bit per eye, 3 being both. Mode 0 is not stereo, so a single eye there
    // still gets a device clear; in the other modes anything but 3 takes the quad, an empty set
    // included.
    const Case cases[] = {
        {0, 1, false},
        {1, 3, false},
        {3, 3, false},
        {1, 1, true},
        {1, 2, true},
        {2, 1, true},
        {3, 2, true},
        {1, 0, true},
    };
    ScopedFakeVRDevice xr(m_XR);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.stereoMode << " eyes " << c.activeEyes);
        m_Device.SetSinglePassStereo(c.stereoMode);
        m_Device.SetStereoActiveEyes(c.activeEyes);
        m_Device.m_Calls.clear();
        m_Device.m_Quads.clear();
        ClearCurrentViewport(m_Device, kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, 0, 1.0f);
        // The two counts are opposites: a case that did both, or neither, fails.
        EXPECT_EQ(c.quad ? 0 : 1, m_Device.DeviceClears());
        EXPECT_EQ(c.quad ? 1u : 0u, m_Device.m_Quads.size());
    }
}

// Compares the eyes' matrices at three moments: before the clear, while the quad is drawn, and
// after the return.
TEST_F(ViewportClearStereoTest, TheStereoClearQuadGivesBothEyesTheUnitSquareAndPutsTheirShaderMatricesBack)
{
    ScopedFakeVRDevice xr(m_XR);
    Matrix4x4f ortho;
    // The same arguments as ClearViewportWithQuad uses; the two must change together.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    for (int32_t stereoMode : {0, 1, 2, 3})
    {
        SCOPED_TRACE(testing::Message() << "mode " << stereoMode);
        m_Device.SetSinglePassStereo(stereoMode);
        // Both eyes are active, and the quad is reached by calling ClearViewportWithQuad directly,
        // as ClearCurrentViewport would choose a device clear here.
        m_Device.SetStereoActiveEyes(3);
        // Each eye starts with matrices of its own.
        for (int32_t eye = 0; eye < 2; ++eye)
            for (int32_t kind : {0, 1, 4})
            {
                Matrix4x4f matrix;
                // Every eye and kind gets a different translation, such as (2, 5, 0) for eye 1 and
                // kind 4, so a matrix restored to the wrong place would be noticed.
                matrix.SetTranslate(Vector3f(float(eye + 1), float(kind + 1), 0.0f));
                m_Device.SetStereoMatrix(eye, kind, matrix);
            }
        const EyeMatrices before = ReadEyeMatrices(m_Device);
        // A copy, not a pointer, because the clear writes to the live block. The size is in bytes,
        // so dividing by 4 gives the number of floats.
        std::vector<float> block(m_Device.GetStereoExtension().GetBlock(1),
                                 m_Device.GetStereoExtension().GetBlock(1) + StereoSupportExt::kBlockSize / 4);

        m_Device.m_Quads.clear();
        ClearViewportWithQuad(m_Device, kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, GetGlobalPassContext(), 1.0f);
        ASSERT_EQ(1u, m_Device.m_Quads.size());
        const EyeMatrices& drawn = m_Device.m_Quads[0];
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            SCOPED_TRACE(testing::Message() << "eye " << eye);
            const bool stereo = stereoMode != 0;
            // In mode 0 the clear must leave the eyes alone, so the quad sees the translations set
            // above; in the stereo modes it sees the unit square's projection with identity for
            // the other two.
            EXPECT_TRUE(Same(stereo ? ortho : before.projection[eye], drawn.projection[eye]));
            EXPECT_TRUE(Same(stereo ? kMatrix4x4Identity : before.view[eye], drawn.view[eye]));
            EXPECT_TRUE(Same(stereo ? kMatrix4x4Identity : before.third[eye], drawn.third[eye]));
        }
        // The eyes' block of shader matrices is as it was.
        EXPECT_EQ(0, std::memcmp(block.data(), m_Device.GetStereoExtension().GetBlock(1), StereoSupportExt::kBlockSize));
    }
}
