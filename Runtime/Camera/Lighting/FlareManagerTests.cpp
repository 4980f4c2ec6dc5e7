/*
 * Checks lens flares from the brightness fade of each camera down to the vertices and the recorded
 * draw calls. The fixture puts a fake raycast behind the global physics hook, so a test decides
 * whether a flare is blocked and then reads back the ray that was cast. Fade tests add a camera,
 * add a flare, step the visibility update by a fixed time and compare the stored brightness.
 * Geometry tests skip the manager and call the building functions directly on small hand-computed
 * inputs. The last test runs the whole path with a recording device and compares index and vertex
 * offsets. Global hooks and manager slots that a test replaces are put back before it ends.
 */
#include <gtest/gtest.h>
#include "Modules/Physics/IPhysics.h"
#include <memory>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include <cmath>
#include <vector>
#include "Runtime/Transform/Transform.h"

namespace
{
// Reports a hit for every ray while blocking is set, and records the last ray.
class BlockingRaycast : public IRaycast
{
public:
    void CollideParticles(int32_t, const float (&)[4], const ParticleCollisionPacket*, size_t, int32_t, const ParticleCollisionParameters&,
                          dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleOverlapPacket*, size_t, Collider* const*, size_t) override {}
    // Leaves the hit record untouched, so a caller under test gets nothing but the return value to
    // go by.
    bool Raycast(int32_t scene, const Ray& ray, uint32_t layerMask, int32_t, RaycastHit&, float distance) override
    {
        ++calls;
        lastScene = scene;
        // Samples the watched flag at the moment of the cast. It is overwritten by each ray, so
        // after several rays it tells about the last one.
        syncDuringRay = syncFlag != nullptr && *syncFlag;
        lastOrigin = ray.GetOrigin();
        lastDirection = ray.GetDirection();
        lastDistance = distance;
        lastMask = layerMask;
        return blocking;
    }
    void RaycastAll(int32_t, const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    bool blocking = false;
    int calls = 0;
    int32_t lastScene = 0;
    // Borrowed pointer to a setting owned by the test; null means there is nothing to sample.
    const bool* syncFlag = nullptr;
    bool syncDuringRay = false;
    Vector3f lastOrigin, lastDirection;
    float lastDistance = 0.0f;
    uint32_t lastMask = 0;
};

// Each test gets its own manager and raycast. Tests that go through a camera's own rendering or a
// FlareLayer use the global manager instead, because those paths do not know m_Manager.
class FlareManagerTest : public testing::Test, protected CameraTestObjects
{
protected:
    void SetUp() override
    {
        Begin();
        // Installs the fake for every test; a test for the case without physics has to clear it
        // again itself.
        SetIRaycast(&m_Raycast);
    }
    void TearDown() override
    {
        // The global hook points at a member of this fixture, so it is cleared before the fixture
        // is destroyed.
        SetIRaycast(nullptr);
        m_Manager.reset();
        End();
    }
    // A point flare at the position, tracked by a light's game object.
    int32_t AddFlareAt(const Vector3f& position, bool directional = false)
    {
        GameObject& gameObject = NewGameObject("Flare");
        TransformOf(gameObject).SetPosition(position);
        const int32_t index = m_Manager->AddFlare(1);
        // The 6 is the mask of ignored layers (bits 1 and 2), which comes back inverted as ~6 in
        // the ray's mask. The last argument is the fade speed: 3 per second makes 0.3 in a step of
        // 0.1.
        m_Manager->UpdateFlare(index, gameObject, TransformOf(gameObject), directional, ColorRGBAf(1, 1, 1, 1), ~0u, 6, 1.0f, 3.0f);
        return index;
    }
    // Dereferences the camera's brightness list without a check, so the camera must have been
    // added first; the manager returns null for a camera it does not know.
    float Brightness(const Camera& camera, int32_t index) const { return (*m_Manager->GetCameraBrightness(camera))[index]; }

    std::unique_ptr<FlareManager> m_Manager = std::make_unique<FlareManager>();
    BlockingRaycast m_Raycast;
};

// Indices are handed out as 0, 1, then 0 again after it is freed, then 2. A freed slot is filled
// before the list grows, so the indices held for other flares stay valid.
TEST_F(FlareManagerTest, FreedEntriesAreReusedWithTheirBrightnessReset)
{
    Camera& camera = NewCamera();
    m_Manager->AddCamera(camera);
    EXPECT_EQ(0, m_Manager->AddFlare(1));
    EXPECT_EQ(1, m_Manager->AddFlare(1));
    // A camera added before the flares has its list extended with each new entry, so that a flare
    // index is valid in every camera's list.
    ASSERT_EQ(2u, m_Manager->GetCameraBrightness(camera)->size());
    // This is a reference into the entry list, read here before the next AddFlare can grow that
    // list.
    const FlareEntry& fresh = m_Manager->GetEntries()[1];
    EXPECT_EQ(~0u, fresh.layerMask);
    EXPECT_EQ(~0u, fresh.ignoredLayers);
    EXPECT_EQ(3.0f, fresh.fadeSpeed);
    EXPECT_EQ(0.0f, fresh.brightness);
    EXPECT_TRUE(fresh.used);
    // Freeing marks the slot as unused but keeps it in the list; removing it would shift the index
    // of flare 1.
    m_Manager->FreeFlare(0);
    EXPECT_FALSE(m_Manager->GetEntries()[0].used);
    EXPECT_EQ(0, m_Manager->AddFlare(1));
    EXPECT_EQ(2, m_Manager->AddFlare(1));
    // Four flares were added in total, but one reused slot 0, so the list has three values.
    EXPECT_EQ(3u, m_Manager->GetCameraBrightness(camera)->size());
    // A camera added later gets one 0 per entry.
    Camera& second = NewCamera("Second");
    m_Manager->AddCamera(second);
    EXPECT_EQ(3u, m_Manager->GetCameraBrightness(second)->size());
    m_Manager->RemoveCamera(second);
    EXPECT_EQ(nullptr, m_Manager->GetCameraBrightness(second));
}

// The flare stands straight ahead and would be visible. That no ray was cast shows that the camera
// is passed over before the costly occlusion test, not just left without a result.
TEST_F(FlareManagerTest, ACameraWithoutAFlareLayerNeverUpdatesFlares)
{
    Camera& camera = NewCamera();
    AddFlareAt(Vector3f(0.0f, 0.0f, 10.0f));
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_EQ(nullptr, m_Manager->GetCameraBrightness(camera));
    EXPECT_EQ(0, m_Raycast.calls);
}

// Fading in adds speed times time, 3 * 0.1 = 0.3 a step, and the fourth step would reach 1.2 but
// is clamped to 1. Fading out takes half of that, 0.15 a step, which gives 0.85 and then 0.7.
TEST_F(FlareManagerTest, VisibleFlaresFadeInAtTheFadeSpeedAndOccludedOnesOutAtHalfOfIt)
{
    Camera& camera = NewCamera();
    m_Manager->AddCamera(camera);
    const int32_t index = AddFlareAt(Vector3f(0.0f, 0.0f, 10.0f));
    const float expectedIn[] = {0.3f, 0.6f, 0.9f, 1.0f};
    for (float expected : expectedIn)
    {
        m_Manager->UpdateVisibility(camera, 0.1f);
        EXPECT_NEAR(expected, Brightness(camera, index), 1e-6f);
    }
    // The ray goes from the camera to the flare, skipping the ignored layers.
    EXPECT_FLOAT_EQ(10.0f, m_Raycast.lastDistance);
    EXPECT_FLOAT_EQ(1.0f, m_Raycast.lastDirection.z);
    EXPECT_EQ(~6u, m_Raycast.lastMask);
    // Starts from full brightness, so both steps below show the plain fading-out rate without any
    // clamping.
    m_Raycast.blocking = true;
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_NEAR(0.85f, Brightness(camera, index), 1e-6f);
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_NEAR(0.7f, Brightness(camera, index), 1e-6f);
}

// A physics module that names scene 5 for every game object and records its sync calls.
class SyncingPhysics : public IPhysics
{
public:
    ScriptingObjectPtr CreateScriptingCollision(void*) override { return nullptr; }
    Vector3f GetGravity() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    // Counts explicit pushes of moved Transforms, which the test compares with the number of rays.
    void AutoSyncTransforms() override { ++syncs; }
    bool GetAutoSyncTransforms() override { return autoSync; }
    void SetAutoSyncTransforms(bool enabled) override { autoSync = enabled; }
    // Differs from the 0 that lastScene starts with, so reading 5 there proves that the handle was
    // passed on to the ray.
    int32_t GetPhysicsSceneHandleForGameObject(GameObject&) override { return 5; }
    int syncs = 0;
    bool autoSync = true;
};

// The rays go into the physics scene of the camera's scene; moved Transforms are pushed in once
// before them and not by each ray, and the setting is put back afterwards.
TEST_F(FlareManagerTest, OcclusionRaysCastInTheCamerasPhysicsSceneAfterOneSync)
{
    SyncingPhysics physics;
    SetIPhysics(&physics);
    // Lets the fake raycast see the setting while a ray is under way. The pointer is to a local
    // object, so no ray may be cast once this test body has ended.
    m_Raycast.syncFlag = &physics.autoSync;
    Camera& camera = NewCamera();
    m_Manager->AddCamera(camera);
    AddFlareAt(Vector3f(0.0f, 0.0f, 10.0f));
    // With a second flare there are two rays, which tells one sync per update apart from one sync
    // per ray.
    AddFlareAt(Vector3f(0.0f, 1.0f, 10.0f));
    m_Manager->UpdateVisibility(camera, 0.1f);
    // The module is a local object, so the global pointer to it is dropped as soon as the update
    // is done.
    SetIPhysics(nullptr);
    EXPECT_EQ(2, m_Raycast.calls);
    EXPECT_EQ(5, m_Raycast.lastScene);
    EXPECT_EQ(1, physics.syncs);
    EXPECT_FALSE(m_Raycast.syncDuringRay);
    // The setting was true before the update and false during the rays, so true here means it was
    // restored.
    EXPECT_TRUE(physics.autoSync);
}

// Without a physics module a flare counts as unblocked and must fade in as usual, 3 * 0.1 = 0.3,
// instead of staying dark or failing on the null pointer.
TEST_F(FlareManagerTest, WithoutARaycastNothingOccludes)
{
    SetIRaycast(nullptr);
    Camera& camera = NewCamera();
    m_Manager->AddCamera(camera);
    const int32_t index = AddFlareAt(Vector3f(0.0f, 0.0f, 10.0f));
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_NEAR(0.3f, Brightness(camera, index), 1e-6f);
}

// Calls the per-flare function directly with made-up viewport positions, where x and y run from 0
// to 1 and z is the depth. A flare off the screen or too deep fades out like a blocked one, but
// without spending a ray on it.
TEST_F(FlareManagerTest, ScreenAndDepthDecideWhetherAFlareIsACandidate)
{
    struct Case
    {
        const char* name;
        Vector3f viewport;
        bool directional;
        bool rises;
    };
    const Case cases[] = {
        {"on screen", {0.5f, 0.5f, 10.0f}, false, true},
        {"on the left edge", {0.0f, 0.5f, 10.0f}, false, false},
        {"off the top", {0.5f, 1.2f, 10.0f}, false, false},
        {"beyond the far plane", {0.5f, 0.5f, 1500.0f}, false, false},
        {"directional beyond the far plane", {0.5f, 0.5f, 1500.0f}, true, true},
    };
    for (const Case& c : cases)
    {
        // Starts in the middle so that both outcomes can be seen: up by 0.3 to 0.8, or down by
        // 0.15 to 0.35.
        float brightness = 0.5f;
        // The struct holds a pointer to the brightness, and the update writes its result through
        // it. The vector (0, 0, 1) is the light's forward axis when the flare is directional.
        const FlareVisibility flare{&brightness, c.viewport, Vector3f(0, 0, 1), 3.0f, 0, c.directional};
        m_Raycast.calls = 0;
        // The far distance is 1000, so a depth of 1500 rules out a point flare. A directional
        // flare has no real depth and is exempt from that test.
        UpdateFlareBrightness(flare, Vector3f(0, 0, 0), 1000.0f, -1, 0.1f);
        EXPECT_NEAR(c.rises ? 0.8f : 0.35f, brightness, 1e-6f) << c.name;
        EXPECT_EQ(c.rises ? 1 : 0, m_Raycast.calls) << c.name;
        if (c.directional)
        {
            // Directional rays go against the light's forward axis, 10000 long.
            EXPECT_FLOAT_EQ(-1.0f, m_Raycast.lastDirection.z);
            EXPECT_FLOAT_EQ(10000.0f, m_Raycast.lastDistance);
        }
    }
}

// Rectangles are in texture coordinates with v growing upwards, so image 0 at the top has the high
// v values. In the grids the images count from left to right and then downwards: image 5 of the 3
// x 3 grid is column 2, row 1, which gives u from 2/3 to 1 and v from 1/3 to 2/3 before the
// insets.
TEST_F(FlareManagerTest, TextureLayoutsPlaceEachImage)
{
    struct Case
    {
        const char* name;
        int32_t image, layout;
        // The insets pull each edge inwards to keep filtering from reaching a neighbouring image.
        // Layout 1 differs: its rows on the texture's left edge start at exactly 0, and image 0
        // ends at exactly 1 at the top.
        float umin, vmin, umax, vmax;
    };
    // Half-texel insets of 0.01 and 0.02.
    const Case cases[] = {
        {"2 x 2 grid, image 3 bottom right", 3, 3, 0.51f, 0.02f, 0.99f, 0.48f},
        {"2 x 2 grid, image 0 top left", 0, 3, 0.01f, 0.52f, 0.49f, 0.98f},
        {"3 x 3 grid, image 5 middle right", 5, 4, 2.0f / 3.0f + 0.01f, 1.0f / 3.0f + 0.02f, 0.99f, 2.0f / 3.0f - 0.02f},
        {"layout 0, image 0 top half", 0, 0, 0.01f, 0.52f, 0.99f, 0.98f},
        {"layout 0, image 2 upper right quarter", 2, 0, 0.51f, 0.27f, 0.99f, 0.48f},
        {"layout 0, image 3 lower left quarter", 3, 0, 0.01f, 0.02f, 0.49f, 0.23f},
        {"layout 1, image 0 top half", 0, 1, 0.0f, 0.52f, 0.99f, 1.0f},
        {"layout 1, image 1", 1, 1, 0.0f, 0.27f, 0.49f, 0.5f},
        {"layout 1, image 2", 2, 1, 0.0f, 0.02f, 0.49f, 0.25f},
        {"layout 1, image 3", 3, 1, 0.51f, 0.395f, 0.74f, 0.48f},
        {"layout 1, image 6", 6, 1, 0.76f, 0.27f, 0.99f, 0.355f},
    };
    for (const Case& c : cases)
    {
        // Filled in the order u minimum, v minimum, u maximum, v maximum.
        float rect[4];
        FlareImageRect(c.image, c.layout, 0.01f, 0.02f, rect);
        EXPECT_NEAR(c.umin, rect[0], 1e-6f) << c.name;
        EXPECT_NEAR(c.vmin, rect[1], 1e-6f) << c.name;
        EXPECT_NEAR(c.umax, rect[2], 1e-6f) << c.name;
        EXPECT_NEAR(c.vmax, rect[3], 1e-6f) << c.name;
    }
}
}

namespace
{
// A camera's render fades its flares by the time manager's frame time, by 1 without one: a flare
// of fade speed 3 is then fully bright after one render.
TEST_F(FlareManagerTest, ACamerasFlaresFadeByTheFrameTimeOrAWholeStepWithoutATimeManager)
{
    // The camera's rendering reaches the global manager, so the flare has to be added there and
    // not to m_Manager.
    FlareManager& manager = *GetFlareManagerPtr();
    struct Case
    {
        bool timeManager;
        float brightness;
    };
    for (const Case& c : {Case{false, 1.0f}, Case{true, 0.3f}})
    {
        // Static because the renderer keeps a bare pointer to it, which has to outlive the loop
        // round. The third entry returns the frame time, 0.1, so one render brings a flare to 3 *
        // 0.1 = 0.3.
        static const RendererPlayerServices s_Clock = {nullptr, nullptr, [] { return 0.1f; }, nullptr};
        // Without services the step is 1, so 3 * 1 is clamped to full brightness.
        SetRendererPlayerServices(c.timeManager ? &s_Clock : nullptr);
        Camera& camera = NewCamera();
        // Waking the component is what registers the camera with the manager; without it the
        // brightness list below would be null.
        AddComponent<FlareLayer>(*camera.GetGameObject()).AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        GameObject& light = NewGameObject("Flare");
        TransformOf(light).SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
        const int32_t index = manager.AddFlare(1);
        manager.UpdateFlare(index, light, TransformOf(light), false, ColorRGBAf(1, 1, 1, 1), ~0u, 6, 1.0f, 3.0f);
        ShaderPassContext context;
        // Updates the fades as part of rendering, so no separate visibility update is needed here.
        camera.RenderHalosAndFlares(context, 0);
        ASSERT_NE(nullptr, manager.GetCameraBrightness(camera));
        EXPECT_NEAR(c.brightness, (*manager.GetCameraBrightness(camera))[index], 1e-6f) << "time manager " << c.timeManager;
        // The global manager is shared by both rounds and with other tests, so the flare is given
        // back and the camera unregistered by deactivating its object.
        manager.FreeFlare(index);
        camera.GetGameObject()->Deactivate(0);
    }
    SetRendererPlayerServices(nullptr);
}

// Registration follows the state of the layer: waking and enabling add the camera, disabling
// removes it, and so does deactivating the game object while the layer itself is still enabled.
TEST_F(FlareManagerTest, AnEnabledFlareLayerMakesItsCameraSeeFlares)
{
    ASSERT_NE(nullptr, GetFlareManagerPtr()) << "made by the graphics settings' class initialiser";
    Camera& camera = NewCamera();
    FlareLayer& layer = AddComponent<FlareLayer>(*camera.GetGameObject());
    layer.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    EXPECT_NE(nullptr, GetFlareManagerPtr()->GetCameraBrightness(camera));
    layer.SetEnabled(false);
    EXPECT_EQ(nullptr, GetFlareManagerPtr()->GetCameraBrightness(camera));
    layer.SetEnabled(true);
    EXPECT_NE(nullptr, GetFlareManagerPtr()->GetCameraBrightness(camera));
    // Also serves as the clean-up, leaving the global manager without this camera.
    camera.GetGameObject()->Deactivate(0);
    EXPECT_EQ(nullptr, GetFlareManagerPtr()->GetCameraBrightness(camera));
}
}

namespace
{
// A point flare seen through an identity view, one layout-2 image without insets.
FlareGeometryInput FlareAt(const Vector3f& position, const FlareElement* elements, uint32_t count)
{
    FlareGeometryInput flare;
    // With identity matrices view space equals world space, so the expected vertices can be
    // written in the same coordinates as the flare. The camera looks down negative z, which is why
    // flares in front of it have z = -10.
    flare.view = kMatrix4x4Identity;
    flare.inverseView = kMatrix4x4Identity;
    // Full brightness leaves sizes and colours unscaled unless a test lowers it.
    flare.brightness = 1.0f;
    flare.textureLayout = 2;
    flare.position = position;
    flare.elementCount = count;
    // Borrowed, not copied: the caller's element array must live until the geometry has been
    // built.
    flare.elements = elements;
    return flare;
}

// Positions get a tolerance because the rotated case is written with a rounded diagonal of 1.4;
// texture coordinates are compared almost exactly.
void ExpectCorner(const FlareVertex& vertex, float x, float y, float z, float u, float v)
{
    EXPECT_NEAR(x, vertex.position.x, 1e-4f);
    EXPECT_NEAR(y, vertex.position.y, 1e-4f);
    EXPECT_NEAR(z, vertex.position.z, 1e-4f);
    EXPECT_FLOAT_EQ(u, vertex.u);
    EXPECT_FLOAT_EQ(v, vertex.v);
}
}

TEST(FlareGeometryTest, ElementsSitAlongTheLineThroughTheScreenCentreSizedByDepth)
{
    // z = -10 and size 10: half size -1, so the first corner is at the centre + (1, 1).
    const struct
    {
        // For a point flare, an element at position 0 sits on the light, 1 is the screen centre
        // and values between move along the line: a light at (4, 2) with 0.5 gives (2, 1). The
        // depth stays that of the light.
        Vector3f light;
        float position;
        bool rotate;
        // The centre of the quad, then the half-diagonal from the centre to corner 2. In the
        // rotated case it is -1.4 * (0.6, 0.8) = (-0.84, -1.12).
        float x, y, a, b;
    } cases[] = {
        {{0, 0, -10}, 0.0f, false, 0, 0, -1, -1},
        {{4, 2, -10}, 0.5f, false, 2, 1, -1, -1},
        {{4, 2, -10}, 1.0f, false, 0, 0, -1, -1},
        // Rotated: the half-diagonal points along the light's screen direction (0.6, 0.8).
        {{3, 4, -10}, 0.0f, true, 3, 4, -0.84f, -1.12f},
        // On the view axis the screen direction falls back to (1, 0).
        {{0, 0, -10}, 0.0f, true, 0, 0, -1.4f, 0},
    };
    for (const auto& c : cases)
    {
        FlareElement element;
        element.position = c.position;
        element.size = 10.0f;
        element.rotate = c.rotate;
        FlareVertex v[4];
        uint16_t indices[6];
        BuildFlareGeometry(FlareAt(c.light, &element, 1), false, v, indices);
        // Each corner is the one before turned by 90 degrees about the centre, so one
        // half-diagonal describes the whole square. As the half size is negative at negative
        // depth, corner 0 is the upper right one and takes texture coordinate (1, 1).
        ExpectCorner(v[0], c.x - c.a, c.y - c.b, -10, 1, 1);
        ExpectCorner(v[1], c.x + c.b, c.y - c.a, -10, 0, 1);
        ExpectCorner(v[2], c.x + c.a, c.y + c.b, -10, 0, 0);
        ExpectCorner(v[3], c.x - c.b, c.y + c.a, -10, 1, 0);
    }
}

// The second quad's indices start at 4, its own first vertex. Zoom multiplies the half size by the
// brightness, 1 * 0.5 = 0.5, while the element without zoom keeps 1.
TEST(FlareGeometryTest, QuadsIndexTheirOwnFourVerticesAndZoomScalesByTheBrightness)
{
    FlareElement elements[2];
    elements[0].size = 10.0f;
    elements[1].size = 10.0f;
    elements[1].zoom = true;
    FlareGeometryInput flare = FlareAt(Vector3f(0, 0, -10), elements, 2);
    flare.brightness = 0.5f;
    // Four vertices and six indices for each element; the builder writes into arrays that the
    // caller has sized.
    FlareVertex v[8];
    uint16_t indices[12];
    BuildFlareGeometry(flare, false, v, indices);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), std::vector<uint16_t>(indices, indices + 12));
    EXPECT_NEAR(1.0f, v[0].position.x, 1e-5f);
    EXPECT_NEAR(0.5f, v[4].position.x, 1e-5f);
}

TEST(FlareGeometryTest, DirectionalFlaresSitTwiceTheNearDistanceAgainstTheirAxis)
{
    FlareElement element;
    element.size = 100.0f;
    FlareGeometryInput flare = FlareAt(Vector3f(0, 0, 1), &element, 1);
    flare.directional = true;
    flare.directionalDistance = 0.6f;
    FlareVertex v[4];
    uint16_t indices[6];
    BuildFlareGeometry(flare, false, v, indices);
    ExpectCorner(v[0], 0.6f, 0.6f, -0.6f, 1, 1);
}

TEST(FlareGeometryTest, ColoursFollowTheLightColourFadeFogAndColourSpace)
{
    // The fade factor is the brightness converted from linear to gamma space. Fog is applied to
    // the brightness before that conversion, not to the finished colour.
    const float g = LinearToGammaSpace(0.25f);
    const float fogged = LinearToGammaSpace(0.25f * std::exp(-1.0f));
    const ColorRGBAf elementColor(1.0f, 0.5f, 0.2f, 1.0f), lightColor(0.5f, 1.0f, 1.0f, 0.5f);
    const struct
    {
        // Without the light's colour the element's colour is always multiplied by the fade factor.
        // With it, the two colours are multiplied channel by channel, alpha included, and the
        // factor is applied on top when the fade flag is set.
        bool useLightColor, fade, useFog, linear;
        ColorRGBAf expected;
    } cases[] = {
        {false, false, false, false, {g, 0.5f * g, 0.2f * g, g}},
        // The fade flag matters only with the light's colour.
        {false, true, false, false, {g, 0.5f * g, 0.2f * g, g}},
        {true, false, false, false, {0.5f, 0.5f, 0.2f, 0.5f}},
        {true, true, false, false, {0.5f * g, 0.5f * g, 0.2f * g, 0.5f * g}},
        // Fog density 0.1 at depth -10 keeps exp(-1) of the brightness.
        {false, false, true, false, {fogged, 0.5f * fogged, 0.2f * fogged, fogged}},
    };
    for (const auto& c : cases)
    {
        FlareElement element;
        element.size = 10.0f;
        element.color = elementColor;
        element.useLightColor = c.useLightColor;
        element.fade = c.fade;
        FlareGeometryInput flare = FlareAt(Vector3f(0, 0, -10), &element, 1);
        flare.brightness = 0.25f;
        flare.color = lightColor;
        flare.useFog = c.useFog;
        // Set for every case, but the expected values show that it has no effect while useFog is
        // off.
        flare.fogDensity = 0.1f;
        FlareVertex v[4];
        uint16_t indices[6];
        BuildFlareGeometry(flare, c.linear, v, indices);
        // The expected colour is packed to bytes in the same way as the vertex colour, so the
        // comparison can be exact.
        const ColorRGBA32 expected(c.expected);
        EXPECT_EQ(expected.GetUInt32(), v[0].color.GetUInt32()) << c.useLightColor << c.fade << c.useFog;
        EXPECT_EQ(v[0].color.GetUInt32(), v[3].color.GetUInt32());
    }
}

// The colour is first packed to bytes and then converted, so the expected green starts from the
// rounded byte and not from 0.5. Red at 1 and blue at 0 are fixed points of the conversion, which
// leaves green as the channel that shows it.
TEST(FlareGeometryTest, LinearColourSpaceConvertsThePackedColourButNotItsAlpha)
{
    FlareElement element;
    element.size = 10.0f;
    element.color = ColorRGBAf(1.0f, 0.5f, 0.0f, 0.5f);
    FlareVertex v[4];
    uint16_t indices[6];
    BuildFlareGeometry(FlareAt(Vector3f(0, 0, -10), &element, 1), true, v, indices);
    const ColorRGBA32 gamma(element.color);
    EXPECT_EQ(255, v[0].color.r);
    EXPECT_EQ(FloatChannelToByte(GammaToLinearSpace(gamma.g / 255.0f)), v[0].color.g);
    EXPECT_LT(v[0].color.g, gamma.g);
    EXPECT_EQ(0, v[0].color.b);
    EXPECT_EQ(gamma.a, v[0].color.a);
}

TEST(FlareGeometryTest, ConsecutiveFlaresSharingATextureAreOneRun)
{
    int a = 0, b = 0;
    const Texture* A = reinterpret_cast<const Texture*>(&a);
    const Texture* B = reinterpret_cast<const Texture*>(&b);
    const struct
    {
        std::vector<const Texture*> textures;
        // Each pair is the index of the first flare and the number of flares. In A, A, B, A the
        // last A forms a run of its own, because runs keep the drawing order and do not gather
        // equal textures from further away. An empty list makes no callback at all.
        std::vector<std::pair<size_t, size_t>> runs;
    } cases[] = {
        {{}, {}},
        {{A}, {{0, 1}}},
        {{A, A, A}, {{0, 3}}},
        {{A, A, B, A}, {{0, 2}, {2, 1}, {3, 1}}},
        {{A, B, B}, {{0, 1}, {1, 2}}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<size_t, size_t>> runs;
        ForEachFlareTextureRun(c.textures.data(), c.textures.size(), [&](size_t first, size_t count) { runs.emplace_back(first, count); });
        EXPECT_EQ(c.runs, runs);
    }
}

namespace
{
// The flare asset is no class of this system: a named object giving the flare drawing a texture
// and elements.
class TestFlare : public NamedObject, public IFlareAsset
{
public:
    // Borrows the texture; the test that created it destroys it after the flares.
    TestFlare(Texture* texture, size_t elements)
        : NamedObject(kMemBaseObject)
        , m_Texture(texture)
        , m_Elements(kMemBaseObject)
    {
        m_Elements.resize_initialized(elements, FlareElement());
        // The object is built directly with make_unique, so it takes its instance ID here itself.
        AllocateAndRegisterInstanceID();
    }
    const dynamic_array<FlareElement>& GetFlareElements() const override { return m_Elements; }
    Texture* GetFlareTexture() const override { return m_Texture; }
    int32_t GetFlareTextureLayout() const override { return 2; }
    bool GetFlareUseFog() const override { return false; }

private:
    Texture* m_Texture;
    dynamic_array<FlareElement> m_Elements;
};
}

// Flares of textures A, A, B, A before the camera: three draws (the first two flares in one, of
// three and one quads), each with the right index and vertex ranges; none for a camera without
// a flare layer.
TEST_F(FlareManagerTest, ConsecutiveFlaresSharingATextureAreDrawnTogether)
{
    // Records the device calls as text. The steps that follow set up global state that drawing
    // depends on (vertex formats, job system, graphics settings), and the end of the test undoes
    // it.
    ObservingGfxDevice device;
    renderloop_test::DeviceScope scope(device);
    renderloop_test::TestShader shader({{""}});
    ResolveStaticVertexFormats();
    InitializeJobSystem();
    GraphicsSettings& settings = Produce<GraphicsSettings>();
    // Supplies the shader for drawing flares through the settings object, which then takes the
    // place of the real one in the manager table.
    settings.GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = shader.Get();
    Object* savedSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
    SetManagerPtrInTable(kGraphicsSettingsSlot, &settings);
    Texture2D* a = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    Texture2D* b = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    std::vector<std::unique_ptr<TestFlare>> flares;
    // Quads per flare are 3, 1, 2 and 1. All flares stand at the same point before the camera, so
    // they differ in texture and element count alone.
    for (auto [texture, elements] : {std::pair<Texture*, size_t>{a, 3}, {a, 1}, {b, 2}, {a, 1}})
    {
        flares.push_back(std::make_unique<TestFlare>(texture, elements));
        GameObject& gameObject = NewGameObject("Light");
        TransformOf(gameObject).SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
        m_Manager->UpdateFlare(m_Manager->AddFlare(1), *flares.back(), TransformOf(gameObject), false, ColorRGBAf(1, 1, 1, 1), ~0u, 0, 1.0f, 3.0f);
    }
    Camera& camera = NewCamera();
    Camera& without = NewCamera("Without");
    ShaderPassContext context;
    // The return value is the number of draws made, 0 for a camera that was never added.
    EXPECT_EQ(0u, m_Manager->RenderFlares(without, context, without.GetWorldToCameraMatrix(), 1.0f));
    // Captures the device by reference, so each call filters the log as it is at that moment. The
    // rfind at position 0 is a test for the prefix.
    const auto draws = [&device] {
        std::vector<std::string> found;
        for (const std::string& call : device.m_Calls)
            if (call.rfind("DrawBuffersStereoAware", 0) == 0)
                found.push_back(call);
        return found;
    };
    EXPECT_TRUE(draws().empty());
    m_Manager->AddCamera(camera);
    EXPECT_EQ(3u, m_Manager->RenderFlares(camera, context, camera.GetWorldToCameraMatrix(), 1.0f));
    // Ranges as first index byte : base vertex : first vertex.
    const std::vector<std::string> drawn = draws();
    ASSERT_EQ(3u, drawn.size());
    // A quad takes 6 two-byte indices, 12 bytes, and 4 vertices. The second flare thus starts
    // after 3 quads at byte 36 and vertex 12, the third after 4 quads at 48 and 16, the fourth
    // after 6 quads at 72 and 24.
    EXPECT_NE(std::string::npos, drawn[0].find("/24, 0:0:0 36:12:0)")) << drawn[0];
    EXPECT_NE(std::string::npos, drawn[1].find("/24, 48:16:0)")) << drawn[1];
    EXPECT_NE(std::string::npos, drawn[2].find("/24, 72:24:0)")) << drawn[2];

    // The settings object belongs to this test, so the slot gets its former manager back before
    // the test ends.
    SetManagerPtrInTable(kGraphicsSettingsSlot, savedSettings);
    ClearStaticVertexFormats();
    StopJobSystemWorkers();
    ShutdownJobSystem();
    // The flares hold plain pointers to the textures, so they go first.
    flares.clear();
    DestroySingleObject(a);
    DestroySingleObject(b);
}
