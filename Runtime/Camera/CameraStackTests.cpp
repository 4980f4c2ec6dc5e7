// Camera stacks, the depth-texture mode and the target-texture release check, without a device.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Groups small sets of cameras into stacks and checks the split, the target type each stack gets
// and the texture its cameras draw into. Build turns the cameras into a list of instance IDs in
// the order given and runs BuildCameraStacks on it; TypeOf feeds the single resulting stack to a
// fresh CameraStackState. Tests that need more than the type keep the stack and the state
// themselves. The rest cover the render manager's current camera, the depth-texture mode, the
// release of a target texture and the skybox's draw plan.
class CameraStackTest : public CameraTestBase
{
protected:
    dynamic_array<CameraStack> Build(std::initializer_list<Camera*> cameras)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        dynamic_array<CameraStack> stacks(kMemTempAlloc);
        BuildCameraStacks(ids, stacks);
        return stacks;
    }
    // The target type of a one-stack list.
    int32_t TypeOf(Camera& camera)
    {
        const dynamic_array<CameraStack> stacks = Build({&camera});
        // ASSERT_EQ works only in functions that return void, so the count is checked with
        // EXPECT_EQ here.
        EXPECT_EQ(1u, stacks.size());
        CameraStackState state;
        state.SetupFromStack(stacks[0], true);
        return state.GetTargetType();
    }
};
} // namespace

TEST_F(CameraStackTest, CamerasOfOneTargetAndViewportShareAStackAndAnotherViewportSplitsIt)
{
    Camera& first = NewCamera("First");
    Camera& second = NewCamera("Second");
    Camera& third = NewCamera("Third");
    dynamic_array<CameraStack> stacks = Build({&first, &second, &third});
    ASSERT_EQ(1u, stacks.size());
    EXPECT_EQ(3u, stacks[0].cameras.size());

    second.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    stacks = Build({&first, &second, &third});
    // Only neighbours are joined: the first and third cameras still have equal targets, but the
    // second one stands between them, so the list gives three stacks and not two.
    ASSERT_EQ(3u, stacks.size());
    EXPECT_EQ(second.GetInstanceID(), stacks[1].cameras[0]);
    // 0 and -0 compare equal; a NaN component equals nothing, not even itself.
    second.SetNormalizedViewportRect(Rectf(-0.0f, 0.0f, 1.0f, 1.0f));
    // A bytewise comparison of the viewports would tell -0 from 0 and give three stacks here; the
    // float comparison gives one.
    EXPECT_EQ(1u, Build({&first, &second, &third}).size());
    second.SetNormalizedViewportRect(Rectf(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(3u, Build({&first, &second, &third}).size());
}

TEST_F(CameraStackTest, InactiveCamerasBuildNoStack)
{
    Camera& first = NewCamera("First");
    Camera& second = NewCamera("Second");
    // One camera drops out through its own enabled flag, the other through its inactive game
    // object; either is enough to keep a camera out of the stacks.
    first.SetEnabled(false);
    second.GetGameObject()->Deactivate(0);
    EXPECT_EQ(0u, Build({&first, &second}).size());
    EXPECT_EQ(0u, Build({}).size());
}

TEST_F(CameraStackTest, APlainCameraDrawsIntoTheBackBufferAndHDROrAnIntermediateDoNot)
{
    GraphicsSettings& settings = Produce<GraphicsSettings>();
    m_Objects.push_back(&settings);
    settings.Reset();
    // The tier's HDR switch is read from the settings in this slot, so the test installs its own
    // and takes them out again at the end.
    SetManagerPtrInTable(kGraphicsSettingsSlot, &settings);
    Camera& camera = NewCamera();
    camera.SetHDR(false);
    EXPECT_EQ(CameraStackState::kTargetBackBuffer, TypeOf(camera));
    // The tier's HDR switch gates the camera's.
    camera.SetHDR(true);
    EXPECT_EQ(CameraStackState::kTargetBackBuffer, TypeOf(camera));
    // Only the active tier's entry is changed. With both switches on, the same camera moves from
    // the back buffer to an intermediate texture.
    settings.m_TierSettings[GetGraphicsCaps().activeTier].useHDR = true;
    EXPECT_EQ(CameraStackState::kTargetIntermediate, TypeOf(camera));
    // HDR goes off again so that the forced render texture is the only reason left for an
    // intermediate.
    camera.SetHDR(false);
    camera.SetForceIntoRT(true);
    const dynamic_array<CameraStack> stacks = Build({&camera});
    CameraStackState state;
    state.SetupFromStack(stacks[0], true);
    EXPECT_EQ(CameraStackState::kTargetIntermediate, state.GetTargetType());
    // The last camera of an intermediate stack is asked for its own target.
    state.SetCurrentCamera(&camera);
    EXPECT_TRUE(state.IsLastCamera());
    // Null stands for the back buffer: the camera has no target texture, and as the last of its
    // stack it leaves the intermediate for its own target.
    EXPECT_EQ(nullptr, state.GetTarget(false));
    SetManagerPtrInTable(kGraphicsSettingsSlot, nullptr);
}

TEST_F(CameraStackTest, ATargetTextureCameraDrawsIntoItsTextureAndBuiltinIndexOneIsTheActiveTexture)
{
    Camera& camera = NewCamera();
    RenderTexture& texture = NewTexture(16, 16);
    camera.SetTargetTexture(&texture);
    const dynamic_array<CameraStack> stacks = Build({&camera});
    ASSERT_EQ(1u, stacks.size());
    EXPECT_EQ(&texture, stacks[0].target.targetTexture);
    CameraStackState state;
    state.SetupFromStack(stacks[0], true);
    EXPECT_EQ(CameraStackState::kTargetCamera, state.GetTargetType());
    // The camera's own texture comes back, with no intermediate in between; for the same reason
    // the first camera has nothing to load in the next check.
    EXPECT_EQ(&texture, state.PrepareTarget());
    EXPECT_FALSE(state.FirstCameraLoadsTarget());
    // Slot 1 stands for the texture that is active now, so the size and formats passed here have
    // no effect on the result.
    EXPECT_EQ(RenderTexture::GetActive(0), state.GetOrCreateBuiltinTexture(1, 8, 8, 0, 8, 0, 1));
    EXPECT_EQ(RenderTexture::GetActive(0), state.GetBuiltinTexture(1));
}

TEST_F(CameraStackTest, AScopedStackMakesTheCameraCurrentAndRestoresTheOuterOne)
{
    Camera& outer = NewCamera("Outer");
    Camera& inner = NewCamera("Inner");
    RenderManager& manager = GetRenderManager();
    // The outer state is never set up, because only its address is compared.
    CameraStackState outerState;
    manager.SetCurrentCamera(&outer, &outerState);
    {
        ScopedCameraStack scoped(inner);
        EXPECT_EQ(&inner, manager.GetCurrentCamera());
        EXPECT_EQ(&scoped.GetState(), manager.GetCurrentStack());
        EXPECT_EQ(&inner, scoped.GetState().GetCurrentCamera());
    }
    EXPECT_EQ(&outer, manager.GetCurrentCamera());
    EXPECT_EQ(&outerState, manager.GetCurrentStack());
    // The outer state is a local of this test, so the manager must let go of it before the test
    // returns.
    manager.SetCurrentCamera(nullptr, nullptr);
}

TEST_F(CameraStackTest, MotionVectorsWithoutDepthAddDepthWithAWarning)
{
    Camera& camera = NewCamera("Mover");
    TestConsoleCapture capture;
    camera.SetDepthTextureMode(4);
    // Bit 4 asks for motion vectors and bit 1 for depth: 4 becomes 4 | 1 = 5. Mode 2 further down
    // has no motion vectors and stays as it is.
    EXPECT_EQ(5u, camera.GetDepthTextureMode());
    EXPECT_NE(std::string::npos,
              capture.GetText().find("Motion vectors require depth texture for camera with name 'Mover'. Adding this flag to depthTextureMode."));
    camera.SetDepthTextureMode(2);
    EXPECT_EQ(2u, camera.GetDepthTextureMode());
}

TEST_F(CameraStackTest, OnlyAnActiveCameraWithMotionVectorsAsksToKeepThePreviousViewProjection)
{
    Camera& camera = NewCamera();
    RenderManager& manager = GetRenderManager();
    EXPECT_FALSE(manager.AnyCameraWantsMotionVectors());
    // Mode 5 already holds the depth bit, so nothing has to be added to it.
    camera.SetDepthTextureMode(5);
    EXPECT_TRUE(manager.AnyCameraWantsMotionVectors());
    // The mode stays at 5 while the camera is disabled; only its being active changes the answer.
    camera.SetEnabled(false);
    EXPECT_FALSE(manager.AnyCameraWantsMotionVectors());
    camera.SetEnabled(true);
    Matrix4x4f current;
    // Three different scales make the diagonal 2, 3, 4, 1, so neither an identity matrix nor
    // swapped axes would pass the comparison below.
    current.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    camera.SetCurrentViewProjection(current);
    manager.StorePreviousViewProjection();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(current[i], camera.GetPreviousViewProjection()[i]) << i;
}

TEST_F(CameraStackTest, DestroyingATargetTextureClearsTheTargetAndComplainsOnlyForEnabledCameras)
{
    Camera& enabled = NewCamera("Enabled");
    Camera& disabled = NewCamera("Disabled");
    RenderTexture& texture = NewTexture(16, 16);
    // The test destroys the texture itself, so it takes it off the fixture's list first. This
    // relies on the texture being the last object added.
    m_Objects.pop_back();
    enabled.SetTargetTexture(&texture);
    disabled.SetTargetTexture(&texture);
    // Disabled only after it has its target: it must still lose the texture, but without a
    // message.
    disabled.SetEnabled(false);
    TestConsoleCapture capture;
    DestroySingleObject(&texture);
    EXPECT_EQ(nullptr, enabled.GetTargetTexture());
    EXPECT_EQ(nullptr, disabled.GetTargetTexture());
    const std::string& text = capture.GetText();
    const size_t first = text.find("Releasing render texture that is set as Camera.targetTexture!");
    EXPECT_NE(std::string::npos, first);
    // The search goes on behind the first hit, so two cameras on the texture must give exactly one
    // message.
    EXPECT_EQ(std::string::npos, text.find("Releasing render texture that is set as Camera.targetTexture!", first + 1));
    // The enabled camera moved back to the screen list.
    const RenderManager::CameraList& screen = GetRenderManager().GetScreenCameras();
    EXPECT_NE(screen.end(), std::find(screen.begin(), screen.end(), enabled.GetInstanceID()));
}

TEST_F(CameraStackTest, ASixPassSkyboxDrawsOneFacePerPassAndOtherCountsDrawTheirPassesOverTheCube)
{
    struct Case
    {
        std::vector<int32_t> passTypes;
        // Each entry is the pass, its first vertex and its vertex count.
        std::vector<SkyboxDraw> draws;
    };
    // The cube has 6 faces of 6 vertices, so with six passes pass i starts at vertex 6 * i. In the
    // second case light modes 2 and 3 are skipped, which leaves passes 0, 2 and 4. The third has
    // six passes that draw and a seventh of mode 5 that does not: the total of seven decides, so
    // each of the six covers all 36 vertices.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0, 0, 0}, {{0, 0, 6}, {1, 6, 6}, {2, 12, 6}, {3, 18, 6}, {4, 24, 6}, {5, 30, 6}}},
        {{0, 2, 1, 3, 4}, {{0, 0, 36}, {2, 0, 36}, {4, 0, 36}}},
        {{4, 4, 4, 4, 4, 4, 5}, {{0, 0, 36}, {1, 0, 36}, {2, 0, 36}, {3, 0, 36}, {4, 0, 36}, {5, 0, 36}}},
    };
    for (const Case& c : cases)
    {
        Shader& shader = Produce<Shader>();
        m_Objects.push_back(&shader);
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        SubShader* subShader = new SubShader();
        for (int32_t type : c.passTypes)
        {
            ShaderPass* pass = new ShaderPass(kShaderPassNormal);
            pass->m_LightMode = type;
            subShader->AddPass(pass);
        }
        impl->subShaders.push_back(subShader);
        shader.SetShaderImpl(impl);
        Material& material = Produce<Material>();
        m_Objects.push_back(&material);
        material.SetShader(&shader);
        SkyboxDraw draws[16];
        const int32_t count = PlanSkyboxDraws(material, draws, 16);
        // A wrong count must stop the test here, because the loop below indexes the expected draws
        // with it.
        ASSERT_EQ(int32_t(c.draws.size()), count) << c.passTypes.size();
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(c.draws[i].pass, draws[i].pass);
            EXPECT_EQ(c.draws[i].firstVertex, draws[i].firstVertex);
            EXPECT_EQ(c.draws[i].vertexCount, draws[i].vertexCount);
        }
    }
}
