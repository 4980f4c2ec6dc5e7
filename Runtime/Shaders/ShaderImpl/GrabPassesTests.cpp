/*
 * Runs grab passes against a recording device and checks the textures taken from the pool, the
 * copies made and what the property sheets hold afterwards. The fixture supplies a camera query, a
 * 64 by 32 back buffer and a new pool for each test. Copies are counted from the device's call
 * log, while the pool's counters show whether textures were reused or returned. The grab textures
 * are held in statics that outlive the fixture, so TearDown has to release them before the pool
 * goes.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Hands out texture IDs of its own and logs every grab.
class GrabDevice : public RecordingGfxDevice
{
public:
    // Counting up from 7001 keeps 0 free to mean that no texture was found.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    uint32_t m_LastID = 7000;
};

bool s_CameraRendering = true;
// The size rounds to 64 by 32. The rectangle is filled in even when the answer is that no camera
// renders.
bool TestCamera(CurrentCameraState& state)
{
    state.pixelRect = Rectf(0.0f, 0.0f, 63.6f, 32.2f);
    return s_CameraRendering;
}

class GrabPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global, so the changes below would leak into other tests without
        // this copy, which TearDown puts back.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 2048;
        caps.npotLevel = 2;
        caps.defaultFormats[kDefaultFormatLDR] = 8;
        caps.formatCaps[8] |= (1u << 4) | 1u;
        RenderSurfaceBase color, depth;
        color.width = 64;
        color.height = 32;
        m_Device.SetBackBufferColorDepthSurface(&color, &depth);
        SetGfxDevice(&m_Device);
        RenderBufferManager::Create();
        // No render texture is active after this, so grabs take their size from the camera.
        m_Device.SetRenderTargets(RenderTexture::BuildBinding(nullptr, 0, -1, 0, 0));
        s_CameraRendering = true;
        SetCurrentCameraQuery(&TestCamera);
    }
    void TearDown() override
    {
        // This comes first, while the pool still exists: the statics would otherwise carry
        // textures into the next test that its pool did not make.
        ReleaseGrabTextures();
        SetCurrentCameraQuery(nullptr);
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Applies a grab pass of the name (-1: none) and answers the texture it left under the name.
    int32_t Grab(int32_t name)
    {
        ShaderPass pass(kShaderPassGrab);
        pass.m_GrabTextureName = name;
        ShaderSubProgram* chosen[ShaderPass::kStageSlots];
        // The slots start with a made-up non-null pointer that is compared but not followed, so
        // the check below proves that the grab pass cleared each one.
        std::fill(chosen, chosen + ShaderPass::kStageSlots, reinterpret_cast<ShaderSubProgram*>(1));
        // A grab pass returns -1 before the shader is looked at, so null will do for it.
        EXPECT_EQ(-1, pass.ApplyPass(0, m_Material, m_Context, nullptr, nullptr, chosen, nullptr));
        EXPECT_TRUE(std::all_of(chosen, chosen + ShaderPass::kStageSlots, [](ShaderSubProgram* p) { return p == nullptr; }));
        return TextureUnder(name == -1 ? FastPropertyName("_GrabTexture").index : name);
    }
    int32_t TextureUnder(int32_t name) const
    {
        const int32_t entry = m_Context.properties.FindPropertyIndex(name, kShaderPropertyTexture);
        return entry < 0 ? 0 : m_Context.properties.GetTextureByIndex(entry).textureID;
    }
    size_t GrabCount() const
    {
        return size_t(std::count_if(
            m_Device.m_Calls.begin(), m_Device.m_Calls.end(), [](const std::string& c) { return c.rfind("GrabIntoRenderTexture", 0) == 0; }));
    }
    // The description grabs of the camera take: its rounded pixel size, no depth, the default format.
    static RenderTextureDesc CameraGrabDesc()
    {
        // Has to agree with what GrabDescription builds for the test camera, as the pool is asked
        // for free textures by description.
        RenderTextureDesc desc;
        desc.width = 64;
        desc.height = 32;
        desc.depthFormat = 0;
        return desc;
    }
    RenderBufferManager::Textures& Pool() { return GetRenderBufferManager().GetTextures(); }

    GraphicsCaps m_SavedCaps;
    GrabDevice m_Device;
    ShaderPropertySheet m_Material;
    ShaderPassContext m_Context;
};
}

TEST_F(GrabPassTest, GrabsOfOneNameShareOneTextureAndCopyOnce)
{
    const int32_t name = FastPropertyName("_BehindTexture").index;
    const int32_t first = Grab(name);
    EXPECT_NE(0, first);
    EXPECT_EQ(1u, GrabCount());
    EXPECT_EQ(first, Grab(name));
    EXPECT_EQ(1u, GrabCount());
    EXPECT_EQ(1, Pool().GetCreatedCount());
    // The camera's rounded pixel rectangle is what was copied.
    EXPECT_NE(m_Device.m_Calls.end(), std::find(m_Device.m_Calls.begin(), m_Device.m_Calls.end(), "GrabIntoRenderTexture(0, 0, 64, 32)"));
}

TEST_F(GrabPassTest, UnnamedGrabsCopyEachTimeIntoATemporaryTakenAgain)
{
    const int32_t first = Grab(-1);
    EXPECT_NE(0, first);
    // The first default grab texture went back to the pool and came out again for the second.
    EXPECT_EQ(first, Grab(-1));
    EXPECT_EQ(2u, GrabCount());
    EXPECT_EQ(1, Pool().GetCreatedCount());
    // The texture is still held as the current unnamed grab, so none is free before the release.
    EXPECT_EQ(0, Pool().CountFree(CameraGrabDesc()));
}

TEST_F(GrabPassTest, WithoutARenderingCameraTheContextIsLeftAsItWas)
{
    s_CameraRendering = false;
    // 0 means the sheet got no entry; the pass itself still returns -1 and clears its slots, which
    // the helper checks.
    EXPECT_EQ(0, Grab(-1));
    EXPECT_EQ(0u, GrabCount());
    EXPECT_EQ(0, Pool().GetCreatedCount());
}

TEST_F(GrabPassTest, GrabTexturesAreBackInThePoolAfterTheCamerasLoop)
{
    Grab(-1);
    Grab(FastPropertyName("_BehindTexture").index);
    Grab(FastPropertyName("_OtherTexture").index);
    EXPECT_EQ(0, Pool().CountFree(CameraGrabDesc()));
    ReleaseGrabTextures();
    // One unnamed grab and two named ones make three.
    EXPECT_EQ(3, Pool().CountFree(CameraGrabDesc()));
    // Released once only: a second release hands nothing back twice.
    ReleaseGrabTextures();
    EXPECT_EQ(3, Pool().CountFree(CameraGrabDesc()));
}

TEST_F(GrabPassTest, APreparedSetCopiesANamedGrabOnceAndTheUnnamedOneAtEveryPass)
{
    // The global context may exist already; only one made here is destroyed at the end.
    const bool ownContext = !HasGlobalPassContext();
    if (ownContext)
        CreateGlobalPassContext();
    const int32_t name = FastPropertyName("_BehindTexture").index;
    ShaderPass named(kShaderPassGrab), unnamed(kShaderPassGrab);
    named.m_GrabTextureName = name;
    CurrentCameraState camera;
    TestCamera(camera);
    {
        GrabPasses set;
        EXPECT_TRUE(set.Add(named, camera));
        // The repeat finds the record of the first call, which is why three calls create only two
        // textures.
        EXPECT_TRUE(set.Add(named, camera));
        EXPECT_TRUE(set.Add(unnamed, camera));
        EXPECT_EQ(0u, GrabCount());
        // Prepared, the textures are visible to every shader before any copy.
        const ShaderPropertySheet& global = GetGlobalPassContext().properties;
        const int32_t entry = global.FindPropertyIndex(name, kShaderPropertyTexture);
        ASSERT_GE(entry, 0);
        const int32_t texture = global.GetTextureByIndex(entry).textureID;
        EXPECT_NE(0, texture);

        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(-1, named.ApplyPass(0, m_Material, m_Context, nullptr, &set, nullptr, nullptr));
            EXPECT_EQ(-1, unnamed.ApplyPass(0, m_Material, m_Context, nullptr, &set, nullptr, nullptr));
        }
        // The named grab copied in the first round only, the unnamed one in both: 1 + 2.
        EXPECT_EQ(3u, GrabCount());
        EXPECT_EQ(texture, TextureUnder(name));
        EXPECT_NE(0, TextureUnder(FastPropertyName("_GrabTexture").index));
        EXPECT_EQ(2, Pool().GetCreatedCount());
        // A name the set does not hold leaves the context as it was.
        const int32_t other = FastPropertyName("_NotPrepared").index;
        set.Apply(other, m_Context);
        EXPECT_EQ(0, TextureUnder(other));
        EXPECT_EQ(3u, GrabCount());
    }
    if (ownContext)
        DestroyGlobalPassContext();
}

// Without an active render texture a grab follows the camera: its pixel rectangle in whole pixels
// from the rounded far edges, the device's default format for the camera's HDR setting, dynamic
// scaling when both the camera and the device allow it. Through the XR device a prepared grab
// copies the eye texture's size.
TEST_F(GrabPassTest, GrabTexturesFollowTheCamerasPixelsHDRDynamicResolutionAndXREye)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.defaultFormats[kDefaultFormatHDR] = 48;
    caps.formatCaps[48] |= (1u << 4) | 1u;
    // The third row has a camera that allows scaling on a device that cannot, the last row has
    // both: the camera's setting alone is not enough.
    const struct
    {
        bool hdr;
        bool cameraDynamic;
        bool deviceDynamic;
        uint32_t format;
        bool scaled;
    } cases[] = {
        {false, false, false, 8, false},
        {true, false, false, 48, false},
        {false, true, false, 8, false},
        {false, true, true, 8, true},
    };
    const int32_t grabName = FastPropertyName("_GrabTexture").index;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hdr << c.cameraDynamic << c.deviceDynamic);
        caps.hasDynamicResolution = c.deviceDynamic;
        CurrentCameraState camera;
        // The far edges lie at 0.4 + 10.2 = 10.6 and 0.4 + 20.2 = 20.6 and round to 11 and 21, the
        // near ones to 0. Rounding the size itself would give 10 by 20.
        camera.pixelRect = Rectf(0.4f, 0.4f, 10.2f, 20.2f);
        camera.hdr = c.hdr;
        camera.allowDynamicResolution = c.cameraDynamic;
        // Starts true so that the check below shows the call resetting it.
        bool reused = true;
        // Asking for no copy also keeps the log free of grabs until the eye texture's copy is
        // looked for below.
        RenderTexture* texture = GetGrabTexture(camera, grabName, true, false, reused);
        ASSERT_NE(nullptr, texture);
        EXPECT_FALSE(reused);
        const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
        EXPECT_EQ(11, desc.width);
        EXPECT_EQ(21, desc.height);
        EXPECT_EQ(c.format, uint32_t(desc.colorFormat));
        EXPECT_EQ(c.scaled, (desc.flags & kRTFlagUseDynamicScale) != 0);
    }
    caps.hasDynamicResolution = false;

    const bool ownContext = !HasGlobalPassContext();
    if (ownContext)
        CreateGlobalPassContext();
    {
        CurrentCameraState eye;
        TestCamera(eye);
        // The eye size fits inside the 64 by 32 texture that the camera's rectangle asks for, so
        // it reaches the log unclamped.
        eye.xrEyeTextureWidth = 40;
        eye.xrEyeTextureHeight = 20;
        ShaderPass pass(kShaderPassGrab);
        GrabPasses set;
        ASSERT_TRUE(set.Add(pass, eye));
        set.Apply(-1, m_Context);
        // Compares everything from the first grab to the end of the log, so a second grab or
        // another logged call after it would fail the test as well.
        EXPECT_EQ((std::vector<std::string>{"GrabIntoRenderTexture(0, 0, 40, 20)"}),
                  std::vector<std::string>(std::find_if(m_Device.m_Calls.begin(),
                                                        m_Device.m_Calls.end(),
                                                        [](const std::string& call) { return call.rfind("GrabIntoRenderTexture", 0) == 0; }),
                                           m_Device.m_Calls.end()));
    }
    if (ownContext)
        DestroyGlobalPassContext();
}
