// Realtime reflection-probe refreshes on the OpenGL ES device: the probe camera renders each face
// (its clear colour picked from the face's direction by the cube-map test hook), the mip chain is
// convolved, and the result lands in the probe's realtime texture or its target texture; a flat
// probe's one orthographic capture; the probe renders' settings.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraCubemapTestSupport.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ReflectionProbes/CubemapGPUUtility.h"
#include "Runtime/Camera/ReflectionProbes/RealtimeProbeRendering.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/opengles/GLESBlitTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESContentTestSupport.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
typedef std::vector<uint8_t> Texel;

std::string ContentProgram(const char* define, const char* program)
{
    return ReadContentShader("Version.glsl") + ReadContentShader(define) + ReadContentShader(program);
}

// The texture IDs of the culling records, read whenever a camera starts rendering.
std::vector<std::vector<TextureID>> s_RecordsAtCapture;
void NoteRecords(Camera*)
{
    std::vector<TextureID> textures;
    for (const ReflectionProbeCullRecord& record : GetReflectionProbes().GetCullData().records)
        textures.push_back(record.texture);
    s_RecordsAtCapture.push_back(textures);
}

CameraTestObjects* s_CameraOwner = nullptr;
Camera* MakeProbeCamera()
{
    return &s_CameraOwner->NewCamera("Reflection Probes Camera");
}

class RealtimeProbeGLESTest : public GLESSceneTest
{
protected:
    void SetUp() override
    {
        GLESSceneTest::SetUp();
        if (GetReflectionProbesPtr() == nullptr)
        {
            CreateReflectionProbes();
            m_MadeManager = true;
        }
        InstallRealtimeProbeRendering();
        ForgetCubemapGPUMaterials();
        AddShader("Hidden/BlitCopy", {{ContentProgram("Define-BLIT.glsl", "Program.glsl"), 0}});
        AddShader("Hidden/CubeBlend", {{ContentProgram("Define-CUBE_BLEND.glsl", "CubeUtility.glsl"), 0}}, {"_TexA", "_TexB"});
        AddShader("Hidden/CubeCopy", {{ContentProgram("Define-CUBE_COPY.glsl", "CubeUtility.glsl"), 0}});
        AddShader("Hidden/CubeBlur", {{ContentProgram("Define-CUBE_BLUR.glsl", "CubeUtility.glsl"), 0}});
        m_Settings = &Produce<RenderSettings>();
        m_Settings->m_ReflectionBounces = 2;
        SetManagerPtrInTable(kRenderSettingsSlot, m_Settings);
        s_CameraOwner = this;
        SetProbeCameraFactory(&MakeProbeCamera);
        cubemap_test::FaceViews().clear();
        GlobalCallbacks::Get().member47.Register(&cubemap_test::ClearAlongTheViewDirection);
    }
    void TearDownScene() override
    {
        GlobalCallbacks::Get().member47.Unregister(&cubemap_test::ClearAlongTheViewDirection);
        GetReflectionProbes().ReleaseUnusedRenderData(true);
        RemoveRealtimeProbeRendering();
        SetProbeCameraFactory(nullptr);
        s_CameraOwner = nullptr;
        SetManagerPtrInTable(kRenderSettingsSlot, nullptr);
        DestroySingleObject(m_Settings);
        ForgetCubemapGPUMaterials();
        if (m_MadeManager)
            DestroyReflectionProbes();
    }
    ReflectionProbe& NewProbe(const char* name, int32_t resolution = 16)
    {
        GameObject& gameObject = NewGameObject(name);
        ReflectionProbe& probe = AddComponent<ReflectionProbe>(gameObject);
        probe.Reset();
        probe.m_Mode = kReflectionProbeRealtime;
        probe.m_RefreshMode = kReflectionProbeRefreshViaScripting;
        probe.m_Resolution = resolution;
        probe.m_HDR = false;
        probe.m_ClearFlags = 2;
        gameObject.Activate();
        return probe;
    }
    static void Refresh(ReflectionProbe& probe)
    {
        RealtimeProbeRenderFaces(probe, kCubeAllFacesMask);
        RealtimeProbeConvolveFaces(probe, kCubeAllFacesMask);
        RealtimeProbeConvolveRemaining(probe);
        RealtimeProbeFinishRefresh(probe);
    }
    // A box of six built-in planes (each 4 units wide, 2 units from the origin, facing it) lit by a
    // red point light at the origin, under a quality level with a pixel light budget.
    void BuildRedBox()
    {
        ASSERT_TRUE(m_Content.Load());
        Shader* lit = m_Content.FindShader("Fixture/Lit");
        ASSERT_NE(nullptr, lit);
        Mesh& plane = *m_Content.BuiltinMesh(GLESTestContent::kPlaneMesh);
        // The plane faces +y; each wall's turn points that normal at the centre.
        const float h = 0.70710678f;
        const struct Wall
        {
            Vector3f position;
            Quaternionf rotation;
        } walls[6] = {{{2, 0, 0}, {0, 0, h, h}},
                      {{-2, 0, 0}, {0, 0, -h, h}},
                      {{0, 2, 0}, {1, 0, 0, 0}},
                      {{0, -2, 0}, {0, 0, 0, 1}},
                      {{0, 0, 2}, {-h, 0, 0, h}},
                      {{0, 0, -2}, {h, 0, 0, h}}};
        // Each wall has a lit material of its own (renderers sharing one lit material would batch).
        for (const Wall& wall : walls)
            AddTestMeshObject(*this, "Wall", plane, m_Content.NewMaterial(*lit), wall.position, wall.rotation, Vector3f(0.4f, 0.4f, 0.4f));
        AddTestLight(*this, "Red", kLightPoint, ColorRGBAf(1, 0, 0, 1), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
        // A pixel light budget, as the player's quality levels give it.
        UseQualityLevel(3);
    }
    // A cube render texture of the probes' kind: 16 pixels, no depth, no mipmaps.
    RenderTexture& NewCube()
    {
        RenderTexture& cube = NewTexture(16, 16);
        cube.SetDimension(4);
        cube.SetDepthFormat(0);
        cube.SetAutoGenerateMips(false);
        EXPECT_TRUE(cube.Create());
        return cube;
    }
    // Face -1 reads a 2D texture.
    Texel ReadTexel(RenderTexture* cube, int32_t face, int32_t x, int32_t y)
    {
        RenderTexture::SetActive(cube, 0, face, 0, 0);
        std::vector<uint8_t> texel(4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(x, y, 1, 1, texel.data(), kFormatRGBA8_UNorm));
        return texel;
    }

    RenderSettings* m_Settings = nullptr;
    bool m_MadeManager = false;
};
} // namespace

// A full refresh renders the six faces from the probe, convolves them and copies the result into
// the probe's new realtime texture, whose faces read their directions' colours; the render data
// goes back to the pool as free and the probe shades with its realtime texture.
TEST_F(RealtimeProbeGLESTest, ARefreshFillsTheProbesRealtimeTextureFaceByFace)
{
    ReflectionProbe& probe = NewProbe("Probe");
    Refresh(probe);
    ASSERT_NE(nullptr, probe.m_RealtimeTexture);
    EXPECT_EQ(16, probe.m_RealtimeTexture->GetGLWidth());
    EXPECT_EQ(4, probe.m_RealtimeTexture->GetDimension());
    EXPECT_EQ(1, probe.m_RealtimeTexture->GetUpdateCount());
    EXPECT_EQ(6u, cubemap_test::FaceViews().size());
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t texel : {0, 7, 15})
            EXPECT_EQ(cubemap_test::DirectionColour(face), ReadTexel(probe.m_RealtimeTexture, face, texel, 15 - texel)) << face;
    EXPECT_TRUE(probe.m_RealtimeTextureValid);
    EXPECT_FALSE(probe.m_RefreshNeeded);
    EXPECT_EQ(nullptr, probe.m_RenderData);
    ASSERT_EQ(1u, GetReflectionProbes().GetRenderDataPool().size());
    EXPECT_TRUE(GetReflectionProbes().GetRenderDataPool()[0]->free);
    EXPECT_EQ(probe.m_RealtimeTexture, probe.GetProbeTexture().Get());
}

// Two probes of one size and format refreshed one after the other share one pool entry; a probe
// of another size gets an entry of its own.
TEST_F(RealtimeProbeGLESTest, ProbesOfOneSizeAndFormatReuseOnePoolEntry)
{
    ReflectionProbe& first = NewProbe("First");
    ReflectionProbe& second = NewProbe("Second");
    RealtimeProbeRenderFaces(first, kCubeAllFacesMask);
    RealtimeProbeRenderData* used = first.m_RenderData;
    RealtimeProbeFinishRefresh(first);
    RealtimeProbeRenderFaces(second, kCubeAllFacesMask);
    EXPECT_EQ(used, second.m_RenderData);
    RealtimeProbeFinishRefresh(second);
    EXPECT_EQ(1u, GetReflectionProbes().GetRenderDataPool().size());
    ReflectionProbe& larger = NewProbe("Larger", 32);
    Refresh(larger);
    EXPECT_EQ(2u, GetReflectionProbes().GetRenderDataPool().size());
}

// A target of width 4096 gives 2048-wide textures and a warning naming the probe; too small a
// resolution gives 16 and the minimum's warning.
TEST_F(RealtimeProbeGLESTest, ProbeTexturesAreClampedToTheCubemapResolutionBounds)
{
    ReflectionProbe& probe = NewProbe("Wide");
    RenderTexture& target = NewTexture(4096, 4096);
    target.SetDimension(4);
    struct Case
    {
        RenderTexture* target;
        int32_t resolution;
        int32_t width;
        const char* bound;
    };
    for (const Case& c : {Case{&target, 128, 2048, "maximum cubemap resolution is 2048"}, Case{nullptr, 8, 16, "minimum cubemap resolution is 16"}})
    {
        probe.m_TargetTexture = c.target;
        probe.m_Resolution = c.resolution;
        ScopedLogCapture capture;
        RenderTexture* texture = CreateProbeRenderTexture(probe, false);
        EXPECT_EQ(c.width, texture->GetGLWidth());
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ(std::string("The ") + c.bound + ". The Reflection Probe 'Wide' will use this resolution instead when baking the cubemap.",
                  capture.GetEntries()[0].message);
        DestroySingleObject(texture);
    }
}

// A refresh into a target texture copies into the target, destroys the probe's own realtime
// texture, and the probe then answers the target.
TEST_F(RealtimeProbeGLESTest, ARefreshIntoATargetDestroysTheOwnRealtimeTexture)
{
    ReflectionProbe& probe = NewProbe("Probe");
    Refresh(probe);
    ASSERT_NE(nullptr, probe.m_RealtimeTexture);
    const InstanceID own = probe.m_RealtimeTexture->GetInstanceID();
    RenderTexture& target = NewTexture(16, 16);
    target.SetDimension(4);
    target.SetDepthFormat(0);
    target.SetAutoGenerateMips(false);
    target.SetMipMap(true);
    ASSERT_TRUE(target.Create());
    probe.m_TargetTexture = &target;
    Refresh(probe);
    EXPECT_EQ(nullptr, probe.m_RealtimeTexture);
    EXPECT_EQ(nullptr, FindRegisteredObject(own));
    EXPECT_EQ(&target, probe.GetProbeTexture().Get());
    EXPECT_EQ(1, target.GetUpdateCount());
    EXPECT_EQ(cubemap_test::DirectionColour(4), ReadTexel(&target, 4, 3, 3));
}

// With bounce count 1 every listed cube probe's record shows the black cube while the faces are
// captured; the records are rebuilt afterwards.
TEST_F(RealtimeProbeGLESTest, OneBounceCapturesWithBlackCubeRecordsAndRebuildsThem)
{
    m_Settings->m_ReflectionBounces = 1;
    ReflectionProbe& probe = NewProbe("Probe");
    ReflectionProbe& other = NewProbe("Other");
    Cubemap& baked = Produce<Cubemap>();
    CameraTestObjects::m_Objects.push_back(&baked);
    ASSERT_TRUE(baked.InitTexture(4, 4, kFormatRGBA8_UNorm, 0, 1));
    other.m_Mode = kReflectionProbeCustom;
    other.m_CustomBakedTexture = &baked;
    GetReflectionProbes().UpdateCullingData();
    ASSERT_EQ(2u, GetReflectionProbes().GetCullData().records.size());
    const TextureID black = BuiltinTextures::GetBlackCubeTextureID();
    GlobalCallbacks::Get().member47.Register(&NoteRecords);
    s_RecordsAtCapture.clear();
    RealtimeProbeRenderFaces(probe, kCubeAllFacesMask);
    GlobalCallbacks::Get().member47.Unregister(&NoteRecords);
    ASSERT_EQ(6u, s_RecordsAtCapture.size());
    for (const std::vector<TextureID>& records : s_RecordsAtCapture)
    {
        ASSERT_EQ(2u, records.size());
        for (TextureID texture : records)
            EXPECT_EQ(black, texture);
    }
    const ReflectionProbeCullRecord& rebuilt = GetReflectionProbes().GetCullData().records[size_t(other.m_CullingIndex)];
    EXPECT_EQ(baked.GetTextureID(), rebuilt.texture);
    RealtimeProbeFinishRefresh(probe);
}

// A probe at the centre of a box of six built-in planes (each 4 units wide, 2 units from the probe,
// facing it) lit by a red point light at the probe: the capture draws the walls through the probe
// camera's forward passes, and every face of the probe's realtime texture reads red, at its centre
// and near its corner. (No clear colour picked from the view direction here: the +x face's would
// be red too.)
TEST_F(RealtimeProbeGLESTest, AProbeInsideARedBoxRendersACubeWhoseSixFacesReadRed)
{
    GlobalCallbacks::Get().member47.Unregister(&cubemap_test::ClearAlongTheViewDirection);
    BuildRedBox();
    ReflectionProbe& probe = NewProbe("Probe");
    Refresh(probe);
    ASSERT_NE(nullptr, probe.m_RealtimeTexture);
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t texel : {8, 1})
        {
            const Texel read = ReadTexel(probe.m_RealtimeTexture, face, texel, texel);
            EXPECT_GT(read[0], 24) << "face " << face << " texel " << texel;
            EXPECT_EQ(0, read[1]) << "face " << face << " texel " << texel;
            EXPECT_EQ(0, read[2]) << "face " << face << " texel " << texel;
        }
}

// Without a probe only the skybox is drawn: inside the same red box every culled slice is
// emptied, so each face shows the clear of its own direction (no skybox material: the
// background colour), never the red walls; the camera clears by the skybox's flags, aspect 1.
TEST_F(RealtimeProbeGLESTest, WithoutAProbeTheCubeShowsOnlyTheSkybox)
{
    BuildRedBox();
    RenderTexture& cube = NewCube();
    ReflectionProbeRenderState state;
    state.targetTexture = &cube;
    ASSERT_TRUE(RenderReflectionProbe(state, nullptr, kCubeAllFacesMask, false));
    ASSERT_EQ(6u, cubemap_test::FaceViews().size());
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t texel : {8, 1})
            EXPECT_EQ(cubemap_test::DirectionColour(face), ReadTexel(&cube, face, texel, texel)) << face;
    Camera& camera = *GetProbeCamera();
    EXPECT_EQ(1u, camera.GetClearFlags());
    EXPECT_EQ(1.0f, camera.GetAspect());
}

namespace
{
// What the probe camera saw of the settings while it rendered.
struct CaptureSettings
{
    ColorRGBAf background;
    float shadowDistance;
    int32_t rendersInProgress;
    bool orthographic;
};
std::vector<CaptureSettings> s_CaptureSettings;
void NoteCaptureSettings(Camera* camera)
{
    s_CaptureSettings.push_back(
        {camera->GetBackgroundColor(), GetQualitySettings().GetShadowDistance(), GetReflectionProbeRendersInProgress(), camera->GetOrthographic()});
}
} // namespace

// During a flat or a cube capture the quality level's shadow distance is the probe's and the
// background is the probe's colour at 8 bits per channel with alpha 1; afterwards the level's
// distance is back. Only cube renders raise the count of probe renders in progress.
TEST_F(RealtimeProbeGLESTest, CapturesQuantiseTheBackgroundAndRestoreTheShadowDistance)
{
    GlobalCallbacks::Get().member47.Unregister(&cubemap_test::ClearAlongTheViewDirection);
    QualitySettings& quality = UseQualityLevel(3);
    const float levelDistance = quality.GetShadowDistance();
    const struct Case
    {
        int32_t type;
        size_t renders;
        int32_t inProgress;
    } cases[] = {{kReflectionProbeTypeFlat, 1, 0}, {kReflectionProbeTypeCube, 6, 1}};
    for (const Case& c : cases)
    {
        ReflectionProbe& probe = NewProbe("Probe");
        probe.m_Type = c.type;
        probe.m_ShadowDistance = 7.5f;
        // 0.3 * 255 = 76.5, 0.501 * 255 = 127.755 and 0.702 * 255 = 179.01 round to 77, 128 and 179.
        probe.m_BackGroundColor = ColorRGBAf(0.3f, 0.501f, 0.702f, 0.25f);
        GlobalCallbacks::Get().member47.Register(&NoteCaptureSettings);
        s_CaptureSettings.clear();
        RealtimeProbeRenderFaces(probe, kCubeAllFacesMask);
        GlobalCallbacks::Get().member47.Unregister(&NoteCaptureSettings);
        ASSERT_EQ(c.renders, s_CaptureSettings.size()) << c.type;
        for (const CaptureSettings& seen : s_CaptureSettings)
        {
            EXPECT_EQ(77.0f / 255.0f, seen.background.r);
            EXPECT_EQ(128.0f / 255.0f, seen.background.g);
            EXPECT_EQ(179.0f / 255.0f, seen.background.b);
            EXPECT_EQ(1.0f, seen.background.a);
            EXPECT_EQ(7.5f, seen.shadowDistance);
            EXPECT_EQ(c.inProgress, seen.rendersInProgress);
            EXPECT_EQ(c.type == kReflectionProbeTypeFlat, seen.orthographic);
        }
        EXPECT_EQ(levelDistance, quality.GetShadowDistance()) << c.type;
        EXPECT_EQ(0, GetReflectionProbeRendersInProgress());
        RealtimeProbeFinishRefresh(probe);
    }
}

// A probe of a kind other than cube (0) or flat (1) renders nothing: no camera render, and the
// target keeps its contents.
TEST_F(RealtimeProbeGLESTest, AProbeOfKindTwoRendersNothing)
{
    ReflectionProbe& probe = NewProbe("Probe");
    probe.m_Type = 2;
    RenderTexture& cube = NewCube();
    RenderTexture::SetActive(&cube, 0, 0, 0, 0);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    ReflectionProbeRenderState state;
    state.targetTexture = &cube;
    EXPECT_FALSE(RenderReflectionProbe(state, &probe, kCubeAllFacesMask, false));
    EXPECT_TRUE(cubemap_test::FaceViews().empty());
    EXPECT_EQ((Texel{0, 0, 255, 255}), ReadTexel(&cube, 0, 8, 8));
}

// A flat probe (scaled 2 by 1) takes one orthographic capture from its near plane back along its
// forward axis, 4 units wide and 2 high, and a refresh copies it into its 2D realtime texture.
// Two planes lit green lie behind it: one at x 1..2 is captured into columns 12..15 and rows
// 4..11; one above the capture's height (y 1.25..2.25) and one left of its width (x -3.25..-2.25)
// are not, so every other texel holds the probe's background.
TEST_F(RealtimeProbeGLESTest, AFlatProbeCapturesWhatLiesBehindItWithinItsExtent)
{
    GlobalCallbacks::Get().member47.Unregister(&cubemap_test::ClearAlongTheViewDirection);
    ASSERT_TRUE(m_Content.Load());
    Shader* lit = m_Content.FindShader("Fixture/Lit");
    ASSERT_NE(nullptr, lit);
    Mesh& plane = *m_Content.BuiltinMesh(GLESTestContent::kPlaneMesh);
    // The plane (10 units, facing +y) turned to face +z and scaled to a unit square.
    const Quaternionf facingTheProbe(0.70710678f, 0, 0, 0.70710678f);
    for (const Vector3f& position : {Vector3f(1.5f, 0, -3), Vector3f(0, 1.75f, -3), Vector3f(-2.75f, 0, -3)})
        AddTestMeshObject(*this, "Plane", plane, m_Content.NewMaterial(*lit), position, facingTheProbe, Vector3f(0.1f, 0.1f, 0.1f));
    // A green sun shining along -z lights the planes' fronts fully.
    AddTestLight(*this, "Green", kLightDirectional, ColorRGBAf(0, 1, 0, 1), Vector3f(0, 0, 0), Quaternionf(0, 1, 0, 0));
    UseQualityLevel(3);
    ReflectionProbe& probe = NewProbe("Flat");
    probe.m_Type = kReflectionProbeTypeFlat;
    probe.m_NearClip = 0.5f;
    probe.m_FarClip = 10.0f;
    probe.m_BackGroundColor = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    CameraTestObjects::TransformOf(*probe.GetGameObject()).SetLocalScale(Vector3f(2, 1, 1));
    Refresh(probe);
    RenderTexture* texture = probe.m_RealtimeTexture;
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(2, texture->GetDimension());
    EXPECT_EQ(16, texture->GetGLWidth());
    const Texel green{0, 255, 0, 255};
    const Texel background{51, 51, 51, 255};
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            const bool covered = x >= 12 && y >= 4 && y <= 11;
            EXPECT_EQ(covered ? green : background, ReadTexel(texture, -1, x, y)) << x << ", " << y;
        }
}
