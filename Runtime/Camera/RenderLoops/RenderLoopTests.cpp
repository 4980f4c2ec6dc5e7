// One camera render through the loop on the recording device: which nodes reach the opaque and
// transparent lists with which keys, the stages' debug groups balanced on every exit, the clears
// of the clear flags, the sRGB-write state kept, pass application only on state change, the
// vertex-lit path and an orthographic deferred camera drawing forward, and the camera's culling parameters, the eyes
// combined through the XR device; the depth, replacement and motion-vector passes' own rules.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <list>
#include <set>
#include <string>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/FakeVRDeviceTestSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/CameraCullingParameters.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace renderloop_test;

namespace
{
// What the image filters of one render saw: source and destination per call, and whether the
// transparent node had been drawn by then.
struct FilterCall
{
    Object* source;
    Object* destination;
    bool afterTransparent;
};
std::vector<FilterCall> s_FilterCalls;
bool s_TransparentDrawn = false;
void RecordFilter(Object*, Object* source, Object* destination)
{
    s_FilterCalls.push_back({source, destination, s_TransparentDrawn});
}
void RecordFinalFilter(Object* behaviour, Object* source, Object* destination)
{
    RecordFilter(behaviour, source, destination);
}
void MarkTransparentDrawn(const RenderNode*, uint32_t, uint32_t, int32_t)
{
    s_TransparentDrawn = true;
}

void FlipSRGBAndRecord(const RenderNode* nodes, uint32_t node, uint32_t channels, int32_t subset)
{
    GetGfxDevice()->SetSRGBWrite(!GetGfxDevice()->GetSRGBWrite());
    RecordDraw(nodes, node, channels, subset);
}

class RenderLoopTest : public CameraTestBase
{
protected:
    void SetUp() override
    {
        CameraTestBase::SetUp();
        if (!JobSystemExists())
            InitializeJobSystem();
        Received().clear();
        m_Data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        m_Camera = &NewCamera();
    }
    void TearDown() override
    {
        m_Data->nodes.Clear(false);
        m_Data->Release();
        CameraTestBase::TearDown();
    }
    // A node at z 5 in front of the camera (which looks down +z from the origin) with a copy of
    // the slots, each holding a reference as a prepared node does.
    RenderNode& AddNode(const std::vector<RenderNodeMaterial>& slots, float z = 5.0f)
    {
        return AppendNodeWithSlots(m_Data->nodes, m_Slots, slots, z);
    }
    void Render(int32_t path = 1)
    {
        RenderLoop& loop = m_Camera->GetRenderLoop();
        CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
        DoRenderLoop(loop, path);
        ReleaseRenderLoopContext(loop);
    }

    Device m_Device;
    DeviceScope m_Scope{m_Device};
    ShaderPassContext m_Context;
    SharedRenderData* m_Data = nullptr;
    Camera* m_Camera = nullptr;
    std::list<std::vector<RenderNodeMaterial>> m_Slots;
};
}

TEST_F(RenderLoopTest, NodesReachTheOpaqueOrTransparentListWithTheirSubMeshesAndKeys)
{
    TestShader shader({{""}});
    auto material = MakeMaterial(shader.Get(), 0x1ABC);
    std::vector<RenderNodeMaterial> opaque = {{material.get(), 2500}};
    std::vector<RenderNodeMaterial> transparent = {{material.get(), 2501}};
    std::vector<RenderNodeMaterial> three = {{material.get(), -1}, {material.get(), -1}, {material.get(), -1}};
    std::vector<RenderNodeMaterial> shadowsOnly = {{material.get(), -1}};
    AddNode(opaque).customPropsInfo = 0x7u << 1;
    AddNode(transparent);
    RenderNode& batched = AddNode(three);
    batched.staticBatchFirstSubMesh = 4;
    batched.staticBatchSubMeshCount = 2;
    AddNode(shadowsOnly).flags = 3u << 6;

    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    ASSERT_EQ(4u, context.opaqueObjects.size()) << "queue 2500 and the three slots; the shadows-only node is in neither list";
    ASSERT_EQ(1u, context.transparentObjects.size());
    EXPECT_EQ(1u, context.transparentObjects[0].nodeIndex);
    EXPECT_EQ(2501, context.transparentObjects[0].renderQueue);
    EXPECT_EQ(2500, context.opaqueObjects[0].renderQueue);
    // The material's low 12 instance-ID bits above the node's sheet word bits 1-20.
    EXPECT_EQ((0xABCu << 20) | 0x7u, context.opaqueObjects[0].materialKey);
    std::vector<uint32_t> subMeshes;
    for (size_t i = 1; i < 4; ++i)
        subMeshes.push_back(context.opaqueObjects[i].subMeshIndex);
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 5}), subMeshes);
    EXPECT_EQ(2u << 1, context.opaqueObjects[3].materialSlot);
    // Perspective: the negated squared distance; the view depth is the distance along the view.
    EXPECT_FLOAT_EQ(-25.0f, context.opaqueObjects[0].sortDistance);
    ReleaseRenderLoopContext(loop);
}

TEST_F(RenderLoopTest, AnOrthographicCameraSortsByViewDepthMinusFudge)
{
    m_Camera->SetOrthographic(true);
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    SetupSortData(context, false);
    EXPECT_EQ(kTransparencySortOrthographic, context.sortMode);
    float depth = 0.0f;
    const float distance = CalculateSortDistance(context, Vector3f(3, 0, 5), 0.5f, depth);
    EXPECT_FLOAT_EQ(depth - 0.5f, distance);
    ReleaseRenderLoopContext(loop);
}

TEST_F(RenderLoopTest, StagesOpenAndCloseTheirDebugGroupsAndKeepTheSRGBWriteState)
{
    TestShader shader({{""}});
    auto material = MakeMaterial(shader.Get(), 3);
    std::vector<RenderNodeMaterial> opaque = {{material.get(), -1}};
    std::vector<RenderNodeMaterial> transparent = {{material.get(), 3000}};
    AddNode(opaque).executeCallback = &FlipSRGBAndRecord;
    AddNode(transparent);
    m_Device.SetSRGBWrite(true);
    m_Device.m_Calls.clear();
    Render();
    EXPECT_TRUE(m_Device.GetSRGBWrite());
    EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9", "draw 1 sub 0 ch 9"}), Received());
    std::vector<std::string> groups;
    int32_t depth = 0;
    for (const std::string& call : m_Device.m_Calls)
    {
        if (call.rfind("PushDebugGroup", 0) == 0)
        {
            groups.push_back(call);
            ++depth;
        }
        else if (call == "PopDebugGroup()")
        {
            ASSERT_GT(depth, 0);
            --depth;
        }
    }
    EXPECT_EQ(0, depth);
    EXPECT_EQ((std::vector<std::string>{"PushDebugGroup(Render.OpaqueGeometry)",
                                        "PushDebugGroup(RenderForwardOpaque.Render)",
                                        "PushDebugGroup(Clear)",
                                        "PushDebugGroup(RenderForward.RenderLoopJob)",
                                        "PushDebugGroup(Render.MotionVectors)",
                                        "PushDebugGroup(Camera.ImageEffects)",
                                        "PushDebugGroup(Render.TransparentGeometry)",
                                        "PushDebugGroup(RenderForwardAlpha.Render)",
                                        "PushDebugGroup(RenderForward.RenderLoopJob)"}),
              groups);
}

namespace
{
// Whether the device's debug groups open and close in pairs, never closing one that is not open;
// the groups opened are listed by name.
testing::AssertionResult GroupsBalance(const std::vector<std::string>& calls, std::vector<std::string>& opened)
{
    int32_t depth = 0;
    opened.clear();
    for (const std::string& call : calls)
    {
        if (call.rfind("PushDebugGroup(", 0) == 0)
        {
            ++depth;
            opened.push_back(call.substr(15, call.size() - 16));
        }
        else if (call == "PopDebugGroup()" && --depth < 0)
            return testing::AssertionFailure() << "a group closed that was not open";
    }
    if (depth != 0)
        return testing::AssertionFailure() << depth << " groups left open";
    return testing::AssertionSuccess();
}

// What a camera that starts rendering in a test's frame does.
std::function<void(Camera&)> s_OnCameraStart;
void OnCameraStart(Camera* camera)
{
    if (s_OnCameraStart)
        s_OnCameraStart(*camera);
}
} // namespace

// Every exit of a camera's render leaves the device's debug groups balanced: in the loop, empty
// lists, objects without a forward pass and a camera that clears nothing; in the frame's walk, a
// camera with nothing to draw, one that cannot render, one that stops being valid as it starts
// rendering, and a stereo camera the XR device holds back.
TEST_F(RenderLoopTest, DebugGroupsBalanceOnEveryEarlyExit)
{
    const bool madeContext = !HasGlobalPassContext();
    if (madeContext)
        CreateGlobalPassContext();
    const bool madeBuffers = GetRenderBufferManagerPtr() == nullptr;
    if (madeBuffers)
        RenderBufferManager::Create();
    GlobalCallbacks::Get().member47.Register(&OnCameraStart);
    TestShader forward({{""}});
    TestShader deferredOnly({{"DEFERRED"}});
    auto forwardMaterial = MakeMaterial(forward.Get(), 1);
    auto deferredMaterial = MakeMaterial(deferredOnly.Get(), 2);
    FakeVRDevice xr;
    xr.m_ShouldRender = false;
    typedef std::vector<std::string> Groups;
    // The groups of a render loop's stages, with and without the clear.
    const Groups loop = {"Render.OpaqueGeometry",
                         "RenderForwardOpaque.Render",
                         "Clear",
                         "Render.MotionVectors",
                         "Camera.ImageEffects",
                         "Render.TransparentGeometry",
                         "RenderForwardAlpha.Render"};
    const Groups noClear = {"Render.OpaqueGeometry",
                            "RenderForwardOpaque.Render",
                            "Render.MotionVectors",
                            "Camera.ImageEffects",
                            "Render.TransparentGeometry",
                            "RenderForwardAlpha.Render"};
    Groups camera = {"Camera.Render"};
    camera.insert(camera.end(), loop.begin(), loop.end());
    camera.push_back("Camera.ImageEffects");
    Groups clearsNothing = noClear;
    clearsNothing.insert(clearsNothing.begin() + 2, "RenderForward.RenderLoopJob");
    struct Case
    {
        const char* name;
        std::function<void()> run;
        Groups opened;
    };
    const auto frame = [] { GetRenderManager().RenderCameras(0); };
    const Case cases[] = {
        {"empty lists", [this] { Render(); }, loop},
        {"no forward pass",
         [&] {
             AddNode({{deferredMaterial.get(), -1}});
             AddNode({{deferredMaterial.get(), 3000}});
             Render();
         },
         loop},
        {"clears nothing",
         [&] {
             AddNode({{forwardMaterial.get(), -1}});
             m_Camera->SetClearFlags(4);
             Render();
         },
         clearsNothing},
        {"frame: nothing to draw", frame, camera},
        {"frame: cannot render",
         [&] {
             m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
             frame();
         },
         {"Camera.Render"}},
        {"frame: invalid once rendering",
         [&] {
             s_OnCameraStart = [](Camera& started) { started.SetNormalizedViewportRect(Rectf(0, 0, 0, 0)); };
             TestConsoleCapture capture;
             frame();
             EXPECT_NE(std::string::npos, capture.GetText().find("is no longer valid to use for rendering."));
         },
         {"Camera.Render"}},
        {"frame: stereo held back",
         [&] {
             ScopedFakeVRDevice installed(xr);
             frame();
         },
         {"Camera.Render"}},
    };
    for (const Case& c : cases)
    {
        m_Data->nodes.Clear(false);
        m_Camera->SetClearFlags(2);
        m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        s_OnCameraStart = nullptr;
        m_Device.m_Calls.clear();
        c.run();
        Groups opened;
        EXPECT_TRUE(GroupsBalance(m_Device.m_Calls, opened)) << c.name;
        EXPECT_EQ(c.opened, opened) << c.name;
    }
    s_OnCameraStart = nullptr;
    GlobalCallbacks::Get().member47.Unregister(&OnCameraStart);
    m_Data->nodes.Clear(false);
    if (madeBuffers)
        RenderBufferManager::Destroy();
    if (madeContext)
        DestroyGlobalPassContext();
}

// Clear flags 1 without a skybox material clear colour, depth and stencil (mask 7) with the
// background colour, as a colour clear (2) does, and draw no skybox; with a skybox material in the
// render settings only depth and stencil (6), and the colour is cleared to nothing. Depth only (3)
// clears depth and stencil, 4 nothing.
TEST_F(RenderLoopTest, SkyboxClearFlagsWithoutASkyboxMaterialClearColourDepthAndStencil)
{
    TestShader shader({{""}});
    auto material = MakeMaterial(shader.Get(), 1);
    AddNode({{material.get(), -1}});
    m_Camera->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    struct Case
    {
        int32_t clearFlags;
        std::vector<std::string> clears;
    };
    const Case cases[] = {
        {1, {"Clear(7, 1, 0, 0, 1, 1, 0)"}},
        {2, {"Clear(7, 1, 0, 0, 1, 1, 0)"}},
        {3, {"Clear(6, 1, 0, 0, 1, 1, 0)"}},
        {4, {}},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetClearFlags(c.clearFlags);
        m_Device.m_Calls.clear();
        Render();
        EXPECT_EQ(c.clears, m_Device.Calls("Clear(")) << c.clearFlags;
        EXPECT_TRUE(m_Device.Calls("PushDebugGroup(Camera.RenderSkybox)").empty()) << c.clearFlags;
    }

    Object* previous = GetManagerPtrFromTable(kRenderSettingsSlot);
    RenderSettings& settings = Produce<RenderSettings>();
    m_Objects.push_back(&settings);
    Material* sky = Material::CreateMaterial(shader.Get(), 0);
    settings.m_SkyboxMaterial = PPtr<Material>(sky->GetInstanceID());
    SetManagerPtrInTable(kRenderSettingsSlot, &settings);
    m_Camera->SetClearFlags(1);
    m_Device.m_Calls.clear();
    m_Camera->Clear(false);
    SetManagerPtrInTable(kRenderSettingsSlot, previous);
    DestroySingleObject(sky);
    EXPECT_EQ(std::vector<std::string>{"Clear(6, 0, 0, 0, 0, 1, 0)"}, m_Device.Calls("Clear("));
}

TEST_F(RenderLoopTest, APassIsAppliedAgainOnlyWhenTheStateKeyChanges)
{
    TestShader shader({{""}});
    auto first = MakeMaterial(shader.Get(), 1);
    auto second = MakeMaterial(shader.Get(), 2);
    std::vector<RenderNodeMaterial> a = {{first.get(), -1}};
    std::vector<RenderNodeMaterial> b = {{second.get(), -1}};
    for (float z : {3.0f, 4.0f, 5.0f})
        AddNode(a, z);
    AddNode(b, 6.0f);
    m_Device.m_Calls.clear();
    Render();
    EXPECT_EQ(2u, m_Device.Calls("SetShaders").size());
    EXPECT_EQ((std::vector<std::string>{"batch 0,1,2", "draw 3 sub 0 ch 9"}), Received());
}

TEST_F(RenderLoopTest, VertexLitAndDeferredPathsDrawForward)
{
    // Subshader 0 draws forward, subshader 1 vertex lit; a shader with only a deferred pass draws
    // in no forward path.
    TestShader shader({{"FORWARDBASE"}, {"VERTEX"}});
    TestShader deferred({{"DEFERRED"}});
    auto material = MakeMaterial(shader.Get(), 1);
    auto deferredMaterial = MakeMaterial(deferred.Get(), 2);
    std::vector<RenderNodeMaterial> slots = {{material.get(), -1}};
    std::vector<RenderNodeMaterial> deferredSlots = {{deferredMaterial.get(), -1}};
    AddNode(slots);
    AddNode(deferredSlots);
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    for (bool vertexLit : {false, true})
    {
        dynamic_array<RenderObjectData> objects(context.opaqueObjects, kMemTempAlloc);
        dynamic_array<ForwardDrawItem> items(kMemTempAlloc);
        dynamic_array<ObjectLightData> lights(kMemTempAlloc);
        bool grab = false;
        BuildForwardDrawItems(context, objects, vertexLit, items, lights, grab);
        ASSERT_EQ(1u, items.size()) << vertexLit;
        EXPECT_EQ(&shader.Pass(0, vertexLit ? 1 : 0), items[0].pass) << vertexLit;
        EXPECT_EQ(vertexLit ? 1 : 0, objects[0].subShaderIndex);
    }
    ReleaseRenderLoopContext(loop);

    // The path the camera resolves to: an orthographic camera set to deferred draws forward.
    m_Camera->SetOrthographic(true);
    for (int32_t path : {0, 3})
    {
        Received().clear();
        m_Camera->SetRenderingPath(path);
        Render(m_Camera->CalculateRenderingPath());
        EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9"}), Received()) << path;
    }
}

TEST_F(RenderLoopTest, CullingParametersCarryTheCamerasViewLayersAndShadowFlags)
{
    float distances[32] = {};
    distances[3] = 20.0f;
    m_Camera->SetLayerCullDistances(distances);
    m_Camera->SetLayerCullSpherical(true);
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, parameters));
    EXPECT_EQ(-1.0f, parameters.occlusionThreshold);
    EXPECT_EQ(6, parameters.occlusionMaxDepth);
    EXPECT_EQ(ScriptableCullingParameters::kFlagAlways, parameters.flags) << "no quality settings: shadows are not culled";
    EXPECT_EQ(20.0f, parameters.layerCullDistances[3]);
    EXPECT_EQ(1, parameters.layerCullSpherical);
    EXPECT_EQ(Vector3f(0, 0, 1), parameters.viewDirection);
    EXPECT_NEAR(m_Camera->GetNear(), parameters.projectionNear, 1e-3f);
    EXPECT_NEAR(m_Camera->GetFar(), parameters.projectionFar, 1e-1f);
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(parameters.viewProjection, parameters.cullingViewProjection, 1e-6f));
    EXPECT_EQ(m_Camera->GetFar(), parameters.shadowDistance);

    // An oblique near plane: the culling view-projection is rebuilt from the camera's settings.
    Matrix4x4f oblique = m_Camera->GetProjectionMatrix();
    oblique.Get(2, 0) = 0.3f;
    m_Camera->SetProjectionMatrix(oblique);
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, parameters));
    EXPECT_TRUE(parameters.obliqueProjection);
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(parameters.viewProjection, parameters.cullingViewProjection, 1e-4f));
    m_Camera->ResetProjectionMatrix();

    // A view squashed to nothing along its depth: no view direction.
    Matrix4x4f squashed = m_Camera->GetWorldToCameraMatrix();
    squashed.Scale(Vector3f(1, 1, 0));
    m_Camera->SetWorldToCameraMatrix(squashed);
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, parameters));
    EXPECT_EQ(Vector3f(0, 0, 0), parameters.viewDirection);
    m_Camera->ResetWorldToCameraMatrix();

    // A camera that cannot render writes only the first field.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    ScriptableCullingParameters untouched;
    untouched.occlusionMaxDepth = 99;
    EXPECT_FALSE(GetCameraCullingParameters(*m_Camera, false, untouched));
    EXPECT_EQ(-1.0f, untouched.occlusionThreshold);
    EXPECT_EQ(99, untouched.occlusionMaxDepth);
}

namespace
{
Matrix4x4f Product(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f result = lhs;
    result.MultiplyInPlace(rhs);
    return result;
}

bool Near(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f)
{
    return Matrix4x4f::ApproximatelyEqual(a, b, tolerance);
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    return SqrMagnitude(a - b) < 1e-8f;
}

// Both sides of a product of a matrix and its inverse.
bool Inverses(const Matrix4x4f& matrix, const Matrix4x4f& inverse)
{
    return Near(kMatrix4x4Identity, Product(inverse, matrix), 1e-4f) && Near(kMatrix4x4Identity, Product(matrix, inverse), 1e-4f);
}

// The four side planes (left, right, bottom, top) of a view-projection.
bool SidePlanesOf(const Matrix4x4f& viewProjection, const Plane planes[6])
{
    Plane expected[6];
    ExtractProjectionPlanes(viewProjection, expected);
    for (int32_t i = 0; i < 4; ++i)
        if (!Near(expected[i].m_Normal, planes[i].m_Normal) || std::fabs(expected[i].m_Distance - planes[i].m_Distance) > 1e-4f)
            return false;
    return true;
}

// Quality and graphics settings installed for one test; the previous ones are put back.
class ScopedShadowSettings
{
public:
    explicit ScopedShadowSettings(CameraTestObjects& objects)
        : m_PreviousQuality(GetManagerPtrFromTable(kQualitySettingsSlot))
        , m_PreviousGraphics(GetManagerPtrFromTable(kGraphicsSettingsSlot))
    {
        quality = &objects.Produce<QualitySettings>();
        objects.m_Objects.push_back(quality);
        quality->m_QualitySettings.clear();
        quality->m_QualitySettings.push_back(GetDefaultQualityLevel(0));
        quality->m_CurrentQuality = 0;
        graphics = &objects.Produce<GraphicsSettings>();
        objects.m_Objects.push_back(graphics);
        graphics->Reset();
        SetManagerPtrInTable(kQualitySettingsSlot, quality);
        SetManagerPtrInTable(kGraphicsSettingsSlot, graphics);
    }
    ~ScopedShadowSettings()
    {
        SetManagerPtrInTable(kQualitySettingsSlot, m_PreviousQuality);
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_PreviousGraphics);
    }
    QualitySettings* quality;
    GraphicsSettings* graphics;

private:
    Object* m_PreviousQuality;
    Object* m_PreviousGraphics;
};
} // namespace

// The rest of what the record carries of the camera: its pixel viewport, each matrix with its
// inverse (the rebuilt culling view-projection of an oblique projection too), the LOD data from
// its transform, the eyes' culling matrices and the camera type.
TEST_F(RenderLoopTest, CullingParametersCarryTheViewportInversesLODDataEyeMatricesAndCameraType)
{
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.3f, 0.5f, 0.2f));
    TransformOf(*m_Camera->GetGameObject()).SetPositionAndRotation(Vector3f(1, 2, 3), rotation);
    // On the 100 x 50 screen.
    m_Camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    m_Camera->SetCameraType(4);
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, parameters));
    EXPECT_EQ(Rectf(25, 0, 50, 50), parameters.pixelViewport);
    EXPECT_EQ(4, parameters.cameraType);
    EXPECT_TRUE(Near(m_Camera->GetWorldToCameraMatrix(), parameters.worldToCamera));
    EXPECT_TRUE(Inverses(parameters.worldToCamera, parameters.cameraToWorld));
    EXPECT_TRUE(Near(m_Camera->GetWorldToClipMatrix(), parameters.viewProjection));
    EXPECT_TRUE(Inverses(parameters.viewProjection, parameters.inverseViewProjection));
    EXPECT_TRUE(Inverses(parameters.cullingViewProjection, parameters.inverseCullingViewProjection));

    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    EXPECT_TRUE(Near(up, parameters.up));
    EXPECT_TRUE(Near(forward, parameters.forward));
    const Vector3f right = Cross(up, forward);
    EXPECT_TRUE(Near(right / Magnitude(right), parameters.right));
    const Quaternionf fromEuler = EulerToQuaternion(parameters.eulerAngles);
    EXPECT_NEAR(1.0f, std::fabs(Dot(fromEuler, rotation)), 1e-5f) << "the Euler angles give the rotation back";
    EXPECT_NEAR(2.0f * std::tan(m_Camera->GetFieldOfView() * 0.5f * 3.14159265f / 180.0f), parameters.lodReferenceSize, 1e-5f);
    // Without an XR device each eye culls with the camera's own view-projection.
    for (const Matrix4x4f& eye : parameters.eyeCullingMatrices)
        EXPECT_TRUE(Near(parameters.viewProjection, eye));

    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(4.0f);
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, parameters));
    EXPECT_FLOAT_EQ(8.0f, parameters.lodReferenceSize);
    m_Camera->SetOrthographic(false);

    Matrix4x4f oblique = m_Camera->GetProjectionMatrix();
    oblique.Get(2, 1) = 0.2f;
    m_Camera->SetProjectionMatrix(oblique);
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, parameters));
    ASSERT_FALSE(Near(parameters.viewProjection, parameters.cullingViewProjection, 1e-4f));
    EXPECT_TRUE(Near(Product(parameters.settingsProjection, parameters.worldToCamera), parameters.cullingViewProjection));
    EXPECT_TRUE(Inverses(parameters.cullingViewProjection, parameters.inverseCullingViewProjection));
    EXPECT_TRUE(Inverses(parameters.viewProjection, parameters.inverseViewProjection));
    m_Camera->ResetProjectionMatrix();
}

// Shadow casters are culled (bit 6) when the quality level has shadows on, out to the smaller of
// the far plane and the level's shadow distance; with a render pipeline asset always, out to the
// far plane.
TEST_F(RenderLoopTest, CullingParametersCullShadowsByTheQualityLevelOrForARenderPipeline)
{
    ScopedShadowSettings settings(*this);
    settings.quality->m_QualitySettings[0].shadowDistance = 40.0f;
    struct Case
    {
        int32_t shadows;
        bool pipeline;
        float far;
        bool culled;
        float distance;
    };
    const Case cases[] = {
        {0, false, 1000.0f, false, 40.0f},
        {1, false, 1000.0f, true, 40.0f},
        {2, false, 30.0f, true, 30.0f},
        {0, true, 1000.0f, true, 1000.0f},
        {1, true, 30.0f, true, 30.0f},
    };
    for (const Case& c : cases)
    {
        settings.quality->m_QualitySettings[0].shadows = c.shadows;
        settings.graphics->m_CustomRenderPipeline = PPtr<MonoBehaviour>(c.pipeline ? m_Camera->GetInstanceID() : kInstanceIDNone);
        m_Camera->SetFar(c.far);
        ScriptableCullingParameters parameters;
        ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, parameters));
        EXPECT_EQ(c.culled, (parameters.flags & ScriptableCullingParameters::kFlagCullShadowCasters) != 0) << c.shadows << " " << c.pipeline;
        EXPECT_EQ(ScriptableCullingParameters::kFlagAlways, parameters.flags & ~ScriptableCullingParameters::kFlagCullShadowCasters);
        EXPECT_EQ(c.distance, parameters.shadowDistance) << c.shadows << " " << c.pipeline;
    }
}

// With combineStereo a camera rendering in stereo culls both eyes at once from the XR device's
// combined view and projection: flag bit 4, the device's eye distance, the combined matrices, the
// view-projection and the frustum's side planes they make. While the combined frustum starts at
// the camera the culling view-projection is that view-projection; a combined view apart from the
// camera gets one rebuilt from the camera's settings. The camera's own matrices stay as they are.
TEST_F(RenderLoopTest, CullingParametersCombineTheEyesThroughTheXRDevice)
{
    TransformOf(*m_Camera->GetGameObject()).SetPosition(Vector3f(1, 2, 3));
    ScriptableCullingParameters mono;
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, true, mono));
    EXPECT_EQ(ScriptableCullingParameters::kFlagAlways, mono.flags) << "no XR device: nothing to combine";
    const Matrix4x4f ownCulling = m_Camera->GetCullingMatrix();

    FakeVRDevice xr;
    ScopedFakeVRDevice installed(xr);
    ASSERT_TRUE(m_Camera->GetStereoEnabled());
    ScriptableCullingParameters separate;
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, false, separate));
    EXPECT_EQ(ScriptableCullingParameters::kFlagAlways, separate.flags) << "not asked to combine";
    EXPECT_TRUE(Near(m_Camera->GetWorldToClipMatrix(), separate.viewProjection));
    // Each eye culls with the device's view-projection of that eye.
    for (int32_t eye = 0; eye < 2; ++eye)
        EXPECT_TRUE(Near(Product(m_Camera->GetStereoProjectionMatrix(eye), m_Camera->GetStereoViewMatrix(eye)), separate.eyeCullingMatrices[eye]))
            << eye;
    EXPECT_FALSE(Near(separate.eyeCullingMatrices[0], separate.eyeCullingMatrices[1]));

    ScriptableCullingParameters combined;
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, true, combined));
    EXPECT_EQ(ScriptableCullingParameters::kFlagAlways | ScriptableCullingParameters::kFlagStereoCombined, combined.flags);
    EXPECT_EQ(xr.m_Separation, combined.stereoSeparation);
    Matrix4x4f view, projection;
    xr.GetCullingMatrices(m_Camera->GetWorldToCameraMatrix(), m_Camera->GetNear(), m_Camera->GetFar(), view, projection);
    EXPECT_TRUE(Near(view, combined.stereoView));
    EXPECT_TRUE(Near(projection, combined.stereoProjection));
    EXPECT_TRUE(Near(Product(projection, view), combined.viewProjection));
    EXPECT_TRUE(Inverses(combined.viewProjection, combined.inverseViewProjection));
    EXPECT_TRUE(Near(combined.viewProjection, combined.cullingViewProjection));
    EXPECT_TRUE(SidePlanesOf(combined.viewProjection, combined.cullingPlanes));
    EXPECT_FALSE(SidePlanesOf(separate.viewProjection, combined.cullingPlanes)) << "the combined frustum is the wider one";
    EXPECT_TRUE(Near(m_Camera->GetWorldToCameraMatrix(), combined.worldToCamera));
    EXPECT_TRUE(Near(ownCulling, m_Camera->GetCullingMatrix()));

    xr.m_CullingOffset = Vector3f(0.0f, 0.0f, 0.5f);
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, true, combined));
    xr.GetCullingMatrices(m_Camera->GetWorldToCameraMatrix(), m_Camera->GetNear(), m_Camera->GetFar(), view, projection);
    EXPECT_TRUE(Near(view, combined.stereoView));
    EXPECT_TRUE(Near(Product(projection, view), combined.viewProjection));
    EXPECT_TRUE(Near(Product(combined.settingsProjection, combined.worldToCamera), combined.cullingViewProjection));
    EXPECT_TRUE(Inverses(combined.cullingViewProjection, combined.inverseCullingViewProjection));
    EXPECT_TRUE(SidePlanesOf(combined.viewProjection, combined.cullingPlanes));

    // A camera that renders no eye is not stereo: nothing is combined.
    m_Camera->SetTargetEye(0);
    ASSERT_TRUE(GetCameraCullingParameters(*m_Camera, true, combined));
    EXPECT_EQ(ScriptableCullingParameters::kFlagAlways, combined.flags);
    EXPECT_TRUE(Near(m_Camera->GetWorldToClipMatrix(), combined.viewProjection));
}

// A camera rendering into a texture: each stage works on that texture in place. The opaque-stage
// filter reads it before the transparent geometry and writes a temporary of the chain, the final
// filter likewise after it, each temporary then copied back; the camera's texture is its target
// afterwards.
TEST_F(RenderLoopTest, ImageFiltersRunAroundTheTransparentStageFromTheCamerasTextureBackToIt)
{
    RenderBufferManager::Create();
    const uint32_t savedCaps = GetGraphicsCaps().formatCaps[kFormatRGBA8_UNorm];
    GetGraphicsCaps().formatCaps[kFormatRGBA8_UNorm] = ~0u;
    // The chain's temporaries take the device's default colour format.
    const int32_t savedDefault = GetGraphicsCaps().defaultFormats[kDefaultFormatLDR];
    GetGraphicsCaps().defaultFormats[kDefaultFormatLDR] = int32_t(kFormatRGBA8_UNorm);
    RenderTexture& target = NewTexture(16, 16);
    m_Camera->SetTargetTexture(&target);
    m_Camera->SetCurrentTargetTexture(&target);
    ImageFilter opaque;
    opaque.behaviour = m_Camera;
    opaque.render = &RecordFilter;
    opaque.stage = ImageFilter::kStageOpaque;
    ImageFilter final = opaque;
    final.render = &RecordFinalFilter;
    final.stage = ImageFilter::kStageDefault;
    m_Camera->GetImageFilters().AddImageFilter(opaque);
    m_Camera->GetImageFilters().AddImageFilter(final);
    TestShader shader({{""}}, 3000);
    auto material = MakeMaterial(shader.Get(), 1);
    AddNode({{material.get(), -1}}).executeCallback = &MarkTransparentDrawn;
    s_FilterCalls.clear();
    s_TransparentDrawn = false;

    CullResults cull;
    {
        // Each stage copies its temporary back into the camera's texture: here, without the copy
        // shader, each copy is refused.
        ScopedLogCapture log;
        RenderCameraWithRenderLoop(*m_Camera, cull, *m_Data, m_Context, 0);
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : log.GetEntries())
            messages.push_back(entry.message);
        EXPECT_EQ(std::vector<std::string>(2, "Unable to blit. Shader is not yet initialized!"), messages);
    }
    ASSERT_EQ(2u, s_FilterCalls.size());
    for (const FilterCall& call : s_FilterCalls)
    {
        EXPECT_EQ(&target, call.source);
        ASSERT_NE(nullptr, call.destination);
        EXPECT_NE(&target, call.destination);
        EXPECT_STREQ("ImageEffects Temp", call.destination->GetName());
    }
    EXPECT_FALSE(s_FilterCalls[0].afterTransparent);
    EXPECT_TRUE(s_FilterCalls[1].afterTransparent);
    EXPECT_EQ(&target, m_Camera->GetCurrentTargetTexture());

    m_Camera->GetImageFilters().RemoveImageFilter(m_Camera, &RecordFilter);
    m_Camera->GetImageFilters().RemoveImageFilter(m_Camera, &RecordFinalFilter);
    m_Camera->SetTargetTexture(nullptr);
    GetRenderBufferManager().ReleaseAll();
    RenderBufferManager::Destroy();
    GetGraphicsCaps().formatCaps[kFormatRGBA8_UNorm] = savedCaps;
    GetGraphicsCaps().defaultFormats[kDefaultFormatLDR] = savedDefault;
}

// Projector nodes interleave by queue across two render jobs: 150 objects of queue 1000 and 150 of
// queue 2000 split into chunks of 151 items, so the second chunk starts inside queue 2000. The
// projector of queue 1500 draws once, before the first object of queue 2000; that of 2200 after
// the last opaque object; that of 3000 in the transparent pass, which has no objects. Each
// projects onto node 7 only (the one node on layer 1), so its draws read "draw 7".
TEST_F(RenderLoopTest, ProjectorNodesInterleaveByQueueAcrossRenderJobs)
{
    TestShader early({{""}}, 1000);
    TestShader late({{""}}, 2000);
    auto earlyMaterial = MakeMaterial(early.Get(), 1);
    auto lateMaterial = MakeMaterial(late.Get(), 2);
    for (int32_t i = 0; i < 300; ++i)
    {
        RenderNode& node = AddNode({{(i < 150 ? earlyMaterial : lateMaterial).get(), -1}}, 2.0f + float(i) * 0.01f);
        node.layer = i == 7 ? 1 : 0;
    }
    Material* projected = Material::CreateMaterial(early.Get(), 0);
    std::vector<Projector> projectors(3);
    const uint32_t queues[3] = {1500, 2200, 3000};
    for (int32_t i = 0; i < 3; ++i)
    {
        projectors[size_t(i)].SetMaterial(projected->GetInstanceID());
        projectors[size_t(i)].SetIgnoreLayers(~2u);
        GetRenderManager().AddProjector(queues[i], projectors[size_t(i)]);
    }
    PageBumpAllocator allocator;
    allocator.Initialize(m_Data->nodes.GetPageAllocator());
    AddProjectorNodes(m_Data->nodes, allocator);
    for (Projector& projector : projectors)
        GetRenderManager().RemoveProjector(projector);
    EXPECT_EQ(3, m_Data->nodes.GetExtraCount());
    m_Device.m_RenderJobs = 2;
    Render();
    m_Device.m_RenderJobs = 1;
    DestroySingleObject(projected);

    // Each call as A (objects of queue 1000), B (of queue 2000) or P (a projector's draw), runs
    // of one letter kept once.
    std::string sequence;
    for (const std::string& call : Received())
    {
        char kind = 'P';
        if (call.rfind("batch", 0) == 0 || call.rfind("draw 7 ", 0) != 0)
        {
            const size_t digits = call.find_first_of("0123456789");
            kind = std::stoi(call.substr(digits)) < 150 ? 'A' : 'B';
        }
        if (sequence.empty() || sequence.back() != kind || kind == 'P')
            sequence += kind;
    }
    EXPECT_EQ("APBPP", sequence);
}

// ------------------------------------------------------------------------------------------
// The depth, replacement and motion-vector passes' own rules: their job splits, the depth and
// replacement sort key and orders, the replacement subshader match, which objects draw motion
// vectors, and the passes over many nodes and over lists.

namespace
{
RenderNode ZeroNode()
{
    RenderNode node;
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.worldMatrix = node.prevWorldMatrix = kMatrix4x4Identity;
    return node;
}
}

// Jobs: the smaller of the device's count and items / 256 + 1, each of items / count, the last
// taking the rest.
TEST(DepthAndReplacementPasses, JobsFollowTheDeviceAndOnePerTwoHundredFiftySixItems)
{
    struct Case
    {
        int32_t items, deviceJobs, jobs, perJob;
    };
    for (const Case& c :
         {Case{100, 4, 1, 100}, Case{255, 4, 1, 255}, Case{256, 4, 2, 128}, Case{1000, 2, 2, 500}, Case{1001, 8, 4, 250}, Case{5000, 1, 1, 5000}})
    {
        const PassJobSplit split = SplitPassJobs(c.items, c.deviceJobs);
        EXPECT_EQ(c.jobs, split.jobCount) << c.items << " items, " << c.deviceJobs << " device jobs";
        EXPECT_EQ(c.perJob, split.itemsPerJob) << c.items << " items, " << c.deviceJobs << " device jobs";
    }
}

// Motion-vector jobs hold at least 128 items: 127 items with 4 workers make one job, 1000 make
// jobs of 251 (four of them).
TEST(MotionVectorPass, JobsHoldAtLeastOneHundredTwentyEightItems)
{
    const MotionVectorJobSplit small = SplitMotionVectorJobs(127, 4);
    EXPECT_EQ(1, small.jobCount);
    const MotionVectorJobSplit large = SplitMotionVectorJobs(1000, 4);
    EXPECT_EQ(251, large.itemsPerJob);
    EXPECT_EQ(4, large.jobCount);
    EXPECT_EQ(1, SplitMotionVectorJobs(10, 0).jobCount) << "no workers count as one";
}

// The key from high to low bits: subshader, static-batch geometry (all ones unbatched), the depth's
// top ten bits, material instance-ID bits 1-8, first static sub-mesh, geometry key.
TEST(DepthAndReplacementPasses, TheSortKeyPacksItsFieldsFromHighToLowBits)
{
    RenderNode node = ZeroNode();
    node.geometryBatchID = 0x12345;
    EXPECT_EQ((uint64_t(3) << 56) | (uint64_t(0x3FFF) << 42) | (uint64_t(0xFE) << 32) | (uint64_t(0x55) << 24) | 0x2345u,
              MakeReplacementSortKey(node, 3, 1.0f, 0xAA));
    node.staticBatchSubMeshCount = 2;
    node.staticBatchFirstSubMesh = 0x107;
    const uint64_t key = MakeReplacementSortKey(node, 0x101, -2.0f, 0x201);
    EXPECT_EQ(uint64_t(1), key >> 56) << "the subshader's low 8 bits";
    EXPECT_EQ(uint64_t(0x2345 & 0x3FFF), (key >> 42) & 0x3FFF);
    EXPECT_EQ(uint64_t(0xC0000000u >> 22), (key >> 32) & 0x3FF) << "the sign and exponent of -2";
    EXPECT_EQ(uint64_t(0x00), (key >> 24) & 0xFF);
    EXPECT_EQ(uint64_t(0x07), (key >> 16) & 0xFF);
}

TEST(DepthAndReplacementPasses, DepthItemsSortByKeyThenSlotAndReplacementItemsBySortingValueFirst)
{
    ReplacementPassItem a{}, b{};
    a.sortKey = b.sortKey = 5;
    a.materialSlot = 1;
    b.materialSlot = 0;
    EXPECT_TRUE(DepthPassItemLess()(b, a));
    a.sortKey = 4;
    EXPECT_TRUE(DepthPassItemLess()(a, b));
    // Replacement: the sorting value before the key, the larger canvas batch order first.
    a.sortingValue = 2;
    b.sortingValue = 1;
    EXPECT_TRUE(ReplacementPassItemLess()(b, a));
    a.sortingValue = b.sortingValue;
    a.sortKey = b.sortKey;
    a.canvasBatchOrder = 7;
    b.canvasBatchOrder = 3;
    EXPECT_TRUE(ReplacementPassItemLess()(a, b));
}

TEST_F(RenderLoopTest, TheReplacementSubshaderIsMatchedByTheMaterialsTagThenTheShaders)
{
    TestShader object({{""}, {""}});
    TestShader replacement({{""}, {""}, {""}});
    const int32_t renderType = GetShaderTagIDs().renderType;
    const int32_t opaque = GetShaderTagID("Opaque"), cutout = GetShaderTagID("TransparentCutout");
    object.Get()->GetShaderImpl()->subShaders[0]->m_Tags = {{renderType, opaque}};
    replacement.Get()->GetShaderImpl()->subShaders[1]->m_Tags = {{renderType, cutout}};
    replacement.Get()->GetShaderImpl()->subShaders[2]->m_Tags = {{renderType, opaque}};
    auto material = MakeMaterial(object.Get(), 2);
    EXPECT_EQ(object.Get()->GetActiveSubShaderIndex(), FindReplacementSubshader(*object.Get(), {nullptr, renderType}, *material));
    EXPECT_EQ(0, FindReplacementSubshader(*object.Get(), {replacement.Get(), 0}, *material)) << "no tag: the first subshader";
    EXPECT_EQ(2, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "the shader's value";
    material->tags = {{renderType, cutout}};
    EXPECT_EQ(1, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "the material's override";
    material->tags = {{renderType, GetShaderTagID("Background")}};
    EXPECT_EQ(-1, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "no subshader of that value";
    material->tags.clear();
    object.Get()->GetShaderImpl()->subShaders[0]->m_Tags.clear();
    EXPECT_EQ(-1, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "no value at all";
}

// Mode 0 never; the renderer's own last positions always; a move of this frame by more than
// 1e-5 in an element; else only with an own motion pass or mode 2.
TEST(MotionVectorPass, ObjectsDrawWhenTheyMovedThisFrameOrCannotBeLeftOut)
{
    const uint32_t frame = 7;
    struct Case
    {
        const char* name;
        uint32_t mode;
        uint32_t stamp;
        float move;
        bool ownLastPositions;
        bool ownPass;
        bool draws;
    };
    const Case cases[] = {
        {"mode 0, moved", 0, frame, 1.0f, false, true, false},
        {"mode 1, still", 1, frame, 0.0f, false, false, false},
        {"mode 1, moved this frame", 1, frame, 1.0f, false, false, true},
        {"mode 1, moved below 1e-5", 1, frame, 5e-6f, false, false, false},
        {"mode 1, moved in an older frame", 1, frame - 1, 1.0f, false, false, false},
        {"mode 1, its own last positions", 1, frame - 1, 0.0f, true, false, true},
        {"mode 1, still, its own motion pass", 1, frame, 0.0f, false, true, true},
        {"mode 2, still", 2, frame, 0.0f, false, false, true},
    };
    for (const Case& c : cases)
    {
        RenderNode node = ZeroNode();
        node.flags = (c.mode << kRendererMotionVectorsShift) | (c.ownLastPositions ? 1u << 9 : 0u);
        node.lastMovedFrame = c.stamp;
        node.worldMatrix.Get(0, 3) = c.move;
        EXPECT_EQ(c.draws, ObjectWantsMotionVectors(node, frame, c.ownPass)) << c.name;
    }
}

// A depth pass over 1000 nodes on a device that asks for 8 jobs draws in 4 render jobs; shadows-
// only nodes, queues above 2500 and shaders without a shadow caster are left out.
TEST_F(RenderLoopTest, ADepthPassDrawsItsItemsInTheJobsItSplitsInto)
{
    TestShader caster(std::vector<std::vector<const char*>>{{"", "SHADOWCASTER"}});
    TestShader none({{""}});
    auto casting = MakeMaterial(caster.Get(), 2);
    auto plain = MakeMaterial(none.Get(), 4);
    std::vector<RenderNodeMaterial> opaque = {{casting.get(), -1}}, transparent = {{casting.get(), 2501}}, noCaster = {{plain.get(), -1}};
    for (int32_t i = 0; i < 1000; ++i)
        AddNode(opaque, 2.0f + 0.01f * float(i));
    AddNode(transparent);
    AddNode(noCaster);
    AddNode(opaque).flags |= 3u << 6;
    m_Device.m_RenderJobs = 8;
    m_Device.m_Calls.clear();
    RenderDepthPass(*m_Camera, *m_Data, ReplacementShaderInfo(), 0, m_Context);
    EXPECT_EQ(4u, m_Device.Calls("PushDebugGroup(DepthPass.Job)").size());
    // The node indices of the draws ("draw n sub ..." alone, "batch a,b,..." together).
    std::set<int32_t> drawn;
    for (const std::string& entry : Received())
    {
        const size_t space = entry.find(' ');
        const std::string nodes =
            entry.substr(space + 1, entry.rfind(" sub") == std::string::npos ? std::string::npos : entry.find(" sub") - space - 1);
        size_t start = 0;
        while (start < nodes.size())
        {
            const size_t comma = nodes.find(',', start);
            drawn.insert(std::stoi(nodes.substr(start, comma - start)));
            start = comma == std::string::npos ? nodes.size() : comma + 1;
        }
    }
    EXPECT_EQ(1000u, drawn.size());
    EXPECT_EQ(0, *drawn.begin());
    EXPECT_EQ(999, *drawn.rbegin());
    EXPECT_EQ(1, m_Data->GetRefCount()) << "the pass let the render data go";
}

// Over a list the passes draw the listed objects only: the depth pass of the camera's
// transparent list draws none of it (queues above 2500), the replacement pass all of it.
TEST_F(RenderLoopTest, TheListFormsDrawTheListedObjectsOnly)
{
    TestShader caster(std::vector<std::vector<const char*>>{{"", "SHADOWCASTER"}});
    auto material = MakeMaterial(caster.Get(), 2);
    std::vector<RenderNodeMaterial> opaque = {{material.get(), -1}}, transparent = {{material.get(), 3000}};
    AddNode(opaque, 2.0f);
    AddNode(transparent, 3.0f);
    AddNode(transparent, 4.0f);
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    ASSERT_EQ(2u, context.transparentObjects.size());
    RenderDepthPassForList(*m_Camera, context.transparentObjects, *m_Data, ReplacementShaderInfo(), 0, m_Context);
    EXPECT_TRUE(Received().empty());
    RenderDepthPassForList(*m_Camera, context.opaqueObjects, *m_Data, ReplacementShaderInfo(), kDepthPassNoDynamicBatching, m_Context);
    EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9"}), Received());
    Received().clear();
    RenderReplacementPassForList(*m_Camera, context.transparentObjects, *m_Data, caster.Get(), "", m_Context);
    // Both passes of the first subshader (no tag) for each listed object.
    EXPECT_EQ(4u, Received().size());
    for (const std::string& entry : Received())
        EXPECT_EQ(std::string::npos, entry.find("draw 0 ")) << entry;
    ReleaseRenderLoopContext(loop);
}
