/*
 * Checks cameras on the 100 x 50 test screen, from viewport, projection and picking to the render
 * manager's lists, storage, animation, culling and the choice of rendering path. Tests make their
 * cameras through the fixture, change settings and compare the outcome with values worked out by
 * hand or by the math library. Where a camera calls another module, a recording or counting
 * implementation is installed through a global setter and taken out again before the test ends.
 * Device capabilities and the graphics settings manager are global too, so the test that changes
 * them saves and restores them.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Interfaces/IPhysics2DTestSupport.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraAnimationBinding.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/BaseClasses/IParticleSystem.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"

class CameraTestAccess
{
public:
    // True when both projections wait for a rebuild, so a false result means that at least one of
    // them is up to date.
    static bool ProjectionDirty(const Camera& camera) { return camera.m_ProjectionDirty && camera.m_NonJitteredProjectionDirty; }
    // Writes the fields past the setters, so a test can put in values that CheckConsistency then
    // has to correct.
    static void SetNearFar(Camera& camera, float nearPlane, float farPlane)
    {
        camera.m_NearClip = nearPlane;
        camera.m_FarClip = farPlane;
    }
    static void SetFieldOfViewField(Camera& camera, float value) { camera.m_FieldOfView = value; }
    static void SetRenderingPath(Camera& camera, int32_t path) { camera.m_RenderingPath = path; }
};

namespace
{
// Compares by absolute difference, element by element, and reports the first element that is off
// by more than the tolerance.
testing::AssertionResult MatricesNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(expected[i] - actual[i]) > tolerance)
            return testing::AssertionFailure() << "element " << i << ": expected " << expected[i] << ", got " << actual[i];
    return testing::AssertionSuccess();
}

testing::AssertionResult PointsNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    if (std::fabs(expected.x - actual.x) > tolerance || std::fabs(expected.y - actual.y) > tolerance || std::fabs(expected.z - actual.z) > tolerance)
        return testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << "), got (" << actual.x << ", "
                                           << actual.y << ", " << actual.z << ")";
    return testing::AssertionSuccess();
}

using CameraTest = CameraTestBase;

TEST_F(CameraTest, PixelRectClipsToTheTargetAndFollowsTheScreenSize)
{
    Camera& camera = NewCamera();
    // The rectangle reaches past the target: 50 to 150 across and 25 to 75 up. Clipped to 100 x 50
    // it leaves 50 x 25 pixels starting at (50, 25), and 50 / 25 gives the aspect of 2.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(Rectf(50.0f, 25.0f, 50.0f, 25.0f), camera.GetPixelRect());
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());

    // Pixels are divided by the screen size: 10 / 100, 5 / 50, 50 / 100 and 25 / 50.
    camera.SetPixelRect(Rectf(10.0f, 5.0f, 50.0f, 25.0f));
    EXPECT_EQ(Rectf(0.1f, 0.1f, 0.5f, 0.5f), camera.GetNormalizedViewportRect());

    // A render-size change refreshes the aspect of the cameras that follow their rectangle.
    CameraTestBase::s_ScreenWidth = 50;
    CameraTestBase::s_ScreenHeight = 100;
    // The normalised rectangle stays at half the screen each way, which is now 25 x 50 pixels,
    // hence an aspect of 0.5.
    GetRenderManager().RefreshCameraSetup();
    EXPECT_FLOAT_EQ(0.5f, camera.GetAspect());

    // With no screen width there is nothing to divide by: the normalised rectangle is expected to
    // be all zero, and the aspect falls back to 1.
    CameraTestBase::s_ScreenWidth = 0;
    camera.SetPixelRect(Rectf(10.0f, 5.0f, 50.0f, 25.0f));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), camera.GetNormalizedViewportRect());
    camera.ResetAspect();
    EXPECT_EQ(1.0f, camera.GetAspect());
}

TEST_F(CameraTest, FieldOfViewIsClampedAndDrivesThePhysicalFocalLength)
{
    Camera& camera = NewCamera();
    const struct
    {
        // Zero and negative angles end at the lower limit of 1e-5, 500 at the upper limit of 179,
        // and a value in between is kept exactly.
        float set, expected;
    } cases[] = {{0.0f, 1e-5f}, {500.0f, 179.0f}, {-3.0f, 1e-5f}, {45.0f, 45.0f}};
    for (const auto& c : cases)
    {
        camera.SetFieldOfView(c.set);
        EXPECT_EQ(c.expected, camera.GetFieldOfView()) << c.set;
    }
    camera.SetUsePhysicalProperties(true);
    camera.SetSensorSize(Vector2f(36.0f, 24.0f));
    camera.SetFieldOfView(60.0f);
    // The focal length follows from half the sensor height, not its width: 12 / tan(30 degrees) is
    // about 20.78.
    EXPECT_NEAR(12.0f / std::tan(30.0f * 3.14159265f / 180.0f), camera.GetFocalLength(), 1e-4f);
}

TEST_F(CameraTest, ConsistencyCorrectsNearFarAndFieldOfView)
{
    Camera& camera = NewCamera();
    // Both planes are too close for a perspective camera. Near is raised to 0.01, and far, which
    // would then lie in front of it, is moved to 0.01 beyond near, giving 0.02.
    CameraTestAccess::SetNearFar(camera, 0.001f, 0.005f);
    CameraTestAccess::SetFieldOfViewField(camera, 0.0f);
    camera.CheckConsistency();
    EXPECT_EQ(0.01f, camera.GetNear());
    EXPECT_FLOAT_EQ(0.02f, camera.GetFar());
    EXPECT_EQ(1e-5f, camera.GetFieldOfView());

    camera.SetOrthographic(true);
    // An orthographic camera may keep a negative near plane, so -5 stands; only far moves, again
    // by 0.01, to -4.99.
    CameraTestAccess::SetNearFar(camera, -5.0f, -5.0f);
    camera.CheckConsistency();
    EXPECT_EQ(-5.0f, camera.GetNear());
    EXPECT_FLOAT_EQ(-4.99f, camera.GetFar());
}

TEST_F(CameraTest, ProjectionsMatchTheMathLibrary)
{
    Camera& camera = NewCamera();
    Matrix4x4f expected;
    // These are the values of a freshly reset camera: 60 degrees, planes at 0.3 and 1000, and the
    // aspect of 2 taken from the 100 x 50 screen.
    expected.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(MatricesNear(expected, camera.GetProjectionMatrix()));

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.0f);
    // The orthographic size is half the height, so 3 gives -3 to 3 upwards and, times the aspect
    // of 2, -6 to 6 across.
    expected.SetOrtho(-6.0f, 6.0f, -3.0f, 3.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(MatricesNear(expected, camera.GetProjectionMatrix()));

    // Setting near to the value it has still rebuilds.
    camera.GetProjectionMatrix();
    // Reading the matrix has cleared at least one dirty flag. Without this check the one after
    // SetNear could pass on flags left over from earlier changes.
    EXPECT_FALSE(CameraTestAccess::ProjectionDirty(camera));
    camera.SetNear(camera.GetNear());
    EXPECT_TRUE(CameraTestAccess::ProjectionDirty(camera));
}

TEST_F(CameraTest, GateFitThreeFitsBySensorAndViewportAspect)
{
    Camera& camera = NewCamera();
    camera.SetUsePhysicalProperties(true);
    camera.SetGateFitMode(Camera::kGateFitFill);
    const float focal = camera.GetFocalLength();
    // Both angles are vertical ones, and 114.59156 is 2 * 180 / pi. The sensor is 36 x 24, an
    // aspect of 1.5. A viewport of aspect 2 is wider, so the sensor's width fills it and the
    // height in use shrinks to 36 / 2 = 18. At 1.5 or below the full height of 24 counts. For a
    // focal length of 50 that makes about 20.4 and 27.0 degrees.
    const float horizontalFov = std::atan((36.0f / 2.0f) * 0.5f / focal) * 114.59156f;
    const float verticalFov = std::atan(24.0f * 0.5f / focal) * 114.59156f;
    const struct
    {
        float aspect, fov, matrixAspect;
    } cases[] = {{2.0f, horizontalFov, 2.0f}, {1.0f, verticalFov, 1.0f}, {1.5f, verticalFov, 1.5f}};
    for (const auto& c : cases)
    {
        camera.SetAspect(c.aspect);
        Matrix4x4f expected;
        expected.SetPerspective(c.fov, c.matrixAspect, camera.GetNear(), camera.GetFar());
        EXPECT_TRUE(MatricesNear(expected, camera.GetProjectionMatrix())) << c.aspect;
    }
}

TEST_F(CameraTest, ListsKeepDepthOrderEnablingOrderAndTextureCamerasApart)
{
    Camera& a = NewCamera("A");
    Camera& b = NewCamera("B");
    Camera& back = NewCamera("Back");
    // A and B share a depth, so their order of enabling decides between them; the lower depth puts
    // Back first although it was made last.
    back.SetDepth(-1.0f);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ((std::vector<InstanceID>{back.GetInstanceID(), a.GetInstanceID(), b.GetInstanceID()}), Ids(manager.GetScreenCameras()));

    // Enabling again counts as new, so A now comes after B at the same depth.
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ((std::vector<InstanceID>{back.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID()}), Ids(manager.GetScreenCameras()));

    RenderTexture& texture = NewTexture(64, 32);
    // A target texture moves the camera from the screen list to the texture list and makes the
    // texture's 64 x 32 the base of its pixel rectangle. The overall count still covers both
    // lists.
    b.SetTargetTexture(&texture);
    EXPECT_EQ((std::vector<InstanceID>{back.GetInstanceID(), a.GetInstanceID()}), Ids(manager.GetScreenCameras()));
    EXPECT_EQ((std::vector<InstanceID>{b.GetInstanceID()}), Ids(manager.GetTextureCameras()));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 64.0f, 32.0f), b.GetPixelRect());
    EXPECT_EQ(3, Camera::GetAllCamerasCount());

    // The array is filled up to its length only.
    Camera* out[3] = {nullptr, nullptr, reinterpret_cast<Camera*>(&texture)};
    // The third slot holds a marker pointer that is compared but never dereferenced. With a length
    // of 2 it must come back untouched, although three cameras exist.
    EXPECT_EQ(2, Camera::GetAllCameras(out, 2));
    EXPECT_EQ(&back, out[0]);
    EXPECT_EQ(&a, out[1]);
    EXPECT_EQ(reinterpret_cast<Camera*>(&texture), out[2]);

    // B still renders into the texture, and its display stays at 0 when 1 is asked for.
    b.SetTargetDisplay(1);
    EXPECT_EQ(0, b.GetTargetDisplay());

    // Inside the frame's walk the change waits.
    manager.SetInsideRenderLoop(true);
    back.SetEnabled(false);
    manager.SetInsideRenderLoop(false);
    // The disabled camera is queued for removal but still listed, so whoever walks the lists at
    // that moment does not have them change underneath; the sizes therefore still add up to 3.
    EXPECT_EQ((std::vector<InstanceID>{back.GetInstanceID()}), Ids(manager.GetPendingRemovals()));
    EXPECT_EQ(3u, manager.GetScreenCameras().size() + manager.GetTextureCameras().size());
    // Enabling the camera again before the queue is worked off cancels the removal, so it does not
    // vanish later while enabled.
    back.SetEnabled(true);
    EXPECT_TRUE(manager.GetPendingRemovals().empty());
}

TEST_F(CameraTest, OrthographicScreenToWorldPointFollowsTheUnprojection)
{
    Camera& camera = NewCamera();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    const Vector3f position(1.0f, 2.0f, -10.0f);
    TransformOf(*camera.GetGameObject()).SetPosition(position);
    // Viewports and the pixel rectangle they give (x, y, width, height) on the 100 x 50 screen.
    const struct
    {
        Rectf viewport, pixels;
    } viewports[] = {{Rectf(0.0f, 0.0f, 1.0f, 1.0f), Rectf(0.0f, 0.0f, 100.0f, 50.0f)},
                     {Rectf(0.5f, 0.0f, 0.5f, 1.0f), Rectf(50.0f, 0.0f, 50.0f, 50.0f)}};
    // x and y are pixels and z is the distance from the camera. Some points lie outside the second
    // viewport, such as (0, 0), and have to be mapped on the same straight line beyond its edge.
    const Vector3f points[] = {
        Vector3f(50.0f, 25.0f, 10.0f), Vector3f(0.0f, 0.0f, 0.3f), Vector3f(100.0f, 50.0f, 3.0f), Vector3f(75.0f, 10.0f, 20.0f)};
    for (const auto& v : viewports)
    {
        camera.SetNormalizedViewportRect(v.viewport);
        const float aspect = v.pixels.width / v.pixels.height;
        for (const Vector3f& p : points)
        {
            // Pixels are mapped to -1..1 inside the viewport, scaled by the half size of 5 (times
            // the aspect across) and moved to the camera, which is not rotated. On the full screen
            // (75, 10, 20) gives x = 1 + 0.5 * 10 = 6, y = 2 - 0.6 * 5 = -1 and z = -10 + 20 = 10.
            const Vector3f expected(position.x + (2.0f * (p.x - v.pixels.x) / v.pixels.width - 1.0f) * 5.0f * aspect,
                                    position.y + (2.0f * (p.y - v.pixels.y) / v.pixels.height - 1.0f) * 5.0f,
                                    position.z + p.z);
            const Vector3f world = camera.ScreenToWorldPoint(p);
            EXPECT_TRUE(PointsNear(expected, world)) << p.x << ", " << p.y;
            // The way back has to return the pixel it started from. The tolerance is wider because
            // the error of two conversions adds up at pixel scale.
            EXPECT_TRUE(PointsNear(p, camera.WorldToScreenPoint(world), 1e-3f));
        }
    }
    // The frustum of an orthographic camera does not widen with distance.
    EXPECT_EQ(camera.GetFrustumSizeAtDistance(1.0f).x, camera.GetFrustumSizeAtDistance(500.0f).x);
    // The full height is twice the orthographic size of 5, at whatever distance.
    EXPECT_FLOAT_EQ(10.0f, camera.GetFrustumSizeAtDistance(500.0f).y);
}

TEST_F(CameraTest, InvalidViewportsAndTheFallbackRay)
{
    Camera& camera = NewCamera();
    EXPECT_TRUE(camera.IsValidToRender());
    // The first two are too thin in one direction. The others have a proper size but miss the 0..1
    // square: one starts at its right edge, one ends at its left edge (-1 + 1 = 0) and one starts
    // above its top.
    const Rectf invalid[] = {Rectf(0.0f, 0.0f, 1e-5f, 1.0f),
                             Rectf(0.0f, 0.0f, 1.0f, 1e-5f),
                             Rectf(1.0f, 0.0f, 1.0f, 1.0f),
                             Rectf(-1.0f, 0.0f, 1.0f, 1.0f),
                             Rectf(0.0f, 1.5f, 1.0f, 1.0f)};
    for (const Rectf& rect : invalid)
    {
        camera.SetNormalizedViewportRect(rect);
        EXPECT_FALSE(camera.IsValidToRender()) << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
    }
    TransformOf(*camera.GetGameObject()).SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    // Capturing starts before the first ray, because the fallback for an empty viewport has to
    // stay silent, unlike the failed unprojection further down.
    TestConsoleCapture console;
    // An empty viewport has no pixel to shoot through, so the ray starts at the camera's position
    // and runs along its forward direction.
    const Ray ray = camera.ScreenPointToRay(Vector2f(10.0f, 10.0f));
    EXPECT_TRUE(PointsNear(Vector3f(3.0f, 4.0f, 5.0f), ray.GetOrigin()));
    EXPECT_TRUE(PointsNear(Vector3f(0.0f, 0.0f, 1.0f), ray.GetDirection()));
    EXPECT_EQ("", console.GetText());

    // An unprojection that fails is reported, with the rectangle.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetNear(0.3f);
    // An all-zero matrix has no inverse, so the camera cannot unproject with it.
    Matrix4x4f degenerate{};
    camera.SetProjectionMatrix(degenerate);
    // The failed result is the world origin and not the camera's position, which is (3, 4, 5)
    // here; the two fallbacks must not be confused.
    EXPECT_TRUE(PointsNear(Vector3f(0.0f, 0.0f, 0.0f), camera.ScreenToWorldPoint(Vector3f(1.0f, 2.0f, 3.0f))));
    EXPECT_NE(std::string::npos,
              console.GetText().find("Screen position out of view frustum (screen pos 1.000000, 2.000000, 3.000000) (Camera rect 0 0 100 50)"));

    const Ray forward(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    // Too short a distance and a direction without length are both answered with null; the ray
    // cast test below tries the exact limits.
    EXPECT_EQ(nullptr, Camera::RaycastTry(camera, forward, 1e-8f, -1));
    EXPECT_EQ(nullptr, Camera::RaycastTry(camera, Ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)), 100.0f, -1));
}

namespace
{
// Physics modules (3D and 2D) that record their ray casts and answer each with one game object.
struct RaycastRecord
{
    struct Cast
    {
        GameObject* sceneObject;
        Ray ray;
        float distance;
        uint32_t mask;
    };
    // Stores the cast before answering, so a miss is recorded as well. With hit left null every
    // cast is a miss.
    GameObject* Record(GameObject& sceneObject, const Ray& ray, float distance, uint32_t mask)
    {
        casts.push_back(Cast{&sceneObject, ray, distance, mask});
        return hit;
    }
    std::vector<Cast> casts;
    GameObject* hit = nullptr;
};

// The 3D side: the module names scene 7 for any game object, and the raycast interface records
// its casts in scene 7 under the game object asked about; a hit's game object is the answer.
class RecordingPhysics : public IPhysics
{
public:
    ScriptingObjectPtr CreateScriptingCollision(void*) override { return nullptr; }
    Vector3f GetGravity() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The ray cast interface receives just the scene number, so the object asked about is kept
    // here for RecordingRaycast to read.
    int32_t GetPhysicsSceneHandleForGameObject(GameObject& gameObject) override
    {
        asked = &gameObject;
        return 7;
    }
    GameObject* asked = nullptr;
};

class RecordingRaycast : public IRaycast, public RaycastRecord
{
public:
    // Holds a reference, so the physics object must outlive this one; the test declares it first
    // for that reason.
    explicit RecordingRaycast(RecordingPhysics& physics)
        : m_Physics(physics)
    {
    }
    // The camera's ray casts need none of the particle calls, so these do nothing and record
    // nothing.
    void CollideParticles(int32_t, const float (&)[4], const ParticleCollisionPacket*, size_t, int32_t, const ParticleCollisionParameters&,
                          dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleOverlapPacket*, size_t, Collider* const*, size_t) override {}
    // Relies on the scene having been asked for first: the object that question left in the
    // physics module is dereferenced for the record.
    bool Raycast(int32_t scene, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& result, float maxDistance) override
    {
        EXPECT_EQ(7, scene);
        EXPECT_EQ(0, triggerInteraction) << "triggers as the settings say";
        // Marks the result as filled in by this module. GetHitGameObject answers for this ID
        // alone, so the camera has to hand back the very result it was given.
        result.m_ColliderInstanceID = 99;
        return Record(*m_Physics.asked, ray, maxDistance, layerMask) != nullptr;
    }
    void RaycastAll(int32_t, const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit& result) override { return result.m_ColliderInstanceID == 99 ? hit : nullptr; }

private:
    RecordingPhysics& m_Physics;
};

// The 2D module: the scene of the camera's object, the ray intersection in it, and the hit's
// game object.
class RecordingPhysics2D : public NullPhysics2D, public RaycastRecord
{
public:
    static constexpr PhysicsSceneHandle2D kScene = 7;
    static constexpr int32_t kColliderID = 1234;
    // Remembers the object, since the intersection call that follows gets nothing but the handle.
    PhysicsSceneHandle2D GetPhysicsSceneHandle(GameObject& sceneObject) override
    {
        m_SceneObject = &sceneObject;
        return kScene;
    }
    // Without a preceding scene query, or with another scene, it reports a miss and records
    // nothing, which the test notices as a missing cast. Otherwise it reports a hit even if hit is
    // null, and GetHitGameObject supplies the final answer.
    bool GetRayIntersection(PhysicsSceneHandle2D scene, const Ray& ray, uint32_t mask, RaycastHit2D& result, float distance) override
    {
        if (scene != kScene || m_SceneObject == nullptr)
            return false;
        Record(*m_SceneObject, ray, distance, mask);
        result.collider = kColliderID;
        return true;
    }
    GameObject* GetHitGameObject(const RaycastHit2D& result) override { return result.collider == kColliderID ? hit : nullptr; }

private:
    GameObject* m_SceneObject = nullptr;
};
}

// Both raycasts hit nothing for a distance below 2^-23, a direction of length 1e-5 or less, or
// without the physics module; otherwise the module casts the normalised direction over the same
// distance with the culling mask AND the event mask without layer 2, whatever the layer mask.
TEST_F(CameraTest, RaycastsCheckDistanceAndDirectionBeforeAskingThePhysicsModule)
{
    Camera& camera = NewCamera();
    // The masks combine as 0xF & 0x16 = 0x6, and taking out layer 2 (0x4) leaves 0x2. The layer
    // mask passed to the casts is 0x1, which shares no bit with that, so using it would show in
    // the recorded mask.
    camera.SetCullingMask(0xFu);
    camera.SetEventMask(0x16u);
    GameObject& target = NewGameObject("Target");
    // The float epsilon is exactly 2^-23. It must still cast while the next smaller float must
    // not, which pins the comparison down to the last bit.
    const float epsilon = std::numeric_limits<float>::epsilon();
    const struct
    {
        const char* name;
        bool installed;
        Vector3f direction;
        float distance;
        bool casts;
        // Read just for rows that cast. The longer direction (0, 3, 4) has length 5 and so becomes
        // (0, 0.6, 0.8).
        Vector3f castDirection;
    } cases[] = {
        {"unit direction", true, Vector3f(0.0f, 0.0f, 1.0f), 100.0f, true, Vector3f(0.0f, 0.0f, 1.0f)},
        {"longer direction is normalised", true, Vector3f(0.0f, 3.0f, 4.0f), 2.0f, true, Vector3f(0.0f, 0.6f, 0.8f)},
        {"distance of 2^-23", true, Vector3f(1.0f, 0.0f, 0.0f), epsilon, true, Vector3f(1.0f, 0.0f, 0.0f)},
        {"distance just below 2^-23", true, Vector3f(1.0f, 0.0f, 0.0f), std::nextafter(epsilon, 0.0f), false, {}},
        {"distance of 1e-8", true, Vector3f(1.0f, 0.0f, 0.0f), 1e-8f, false, {}},
        {"zero direction", true, Vector3f(0.0f, 0.0f, 0.0f), 100.0f, false, {}},
        {"direction of length 1e-5", true, Vector3f(0.0f, 1e-5f, 0.0f), 100.0f, false, {}},
        {"direction of length 2e-5", true, Vector3f(0.0f, -2e-5f, 0.0f), 100.0f, true, Vector3f(0.0f, -1.0f, 0.0f)},
        {"no physics module", false, Vector3f(0.0f, 0.0f, 1.0f), 100.0f, false, {}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // New modules for every row, so the casts counted below belong to this row alone.
        RecordingPhysics physics;
        RecordingRaycast raycast(physics);
        RecordingPhysics2D physics2D;
        // The two modules answer with different objects, so an answer from the wrong one cannot
        // pass unnoticed.
        raycast.hit = &target;
        physics2D.hit = camera.GetGameObject();
        if (row.installed)
        {
            SetIPhysics(&physics);
            SetIRaycast(&raycast);
            SetIPhysics2D(&physics2D);
        }
        const Ray ray(Vector3f(1.0f, 2.0f, 3.0f), row.direction);
        GameObject* hit3D = Camera::RaycastTry(camera, ray, row.distance, 0x1);
        GameObject* hit2D = Camera::RaycastTry2D(camera, ray, row.distance, 0x1);
        // Taken out before anything is checked, because the modules are locals of this loop and
        // the global pointers must not outlive them. It also gives the last row its state without
        // modules.
        SetIPhysics(nullptr);
        SetIRaycast(nullptr);
        SetIPhysics2D(nullptr);
        EXPECT_EQ(row.casts ? &target : nullptr, hit3D);
        EXPECT_EQ(row.casts ? camera.GetGameObject() : nullptr, hit2D);
        // Both modules share the record type, so the 2D and 3D casts are held to the same
        // expectations.
        for (const RaycastRecord* record : {static_cast<RaycastRecord*>(&raycast), static_cast<RaycastRecord*>(&physics2D)})
        {
            EXPECT_EQ(row.casts ? 1u : 0u, record->casts.size());
            if (record->casts.empty())
                continue;
            const RaycastRecord::Cast& cast = record->casts.front();
            // Shows that the scene was looked up for the camera's own object and not for the
            // target that was hit.
            EXPECT_EQ(camera.GetGameObject(), cast.sceneObject);
            EXPECT_TRUE(PointsNear(Vector3f(1.0f, 2.0f, 3.0f), cast.ray.GetOrigin()));
            EXPECT_TRUE(PointsNear(row.castDirection, cast.ray.GetDirection(), 1e-6f));
            EXPECT_EQ(row.distance, cast.distance);
            EXPECT_EQ(0x2u, cast.mask);
        }
    }
}

TEST_F(CameraTest, FrustumCornersStayFiniteWhenAnUnprojectionFails)
{
    Camera& camera = NewCamera();
    Vector3f corners[4];
    camera.CalculateFrustumCorners(Rectf(0.0f, 0.0f, 1.0f, 1.0f), 10.0f, kCameraEyeMono, corners);
    // At distance 10 with a 60 degree angle, half the height is 10 * tan(30 degrees), about 5.77,
    // and the aspect of 2 makes half the width about 11.55. The corners run from bottom left (0)
    // over top left and top right to bottom right (3).
    const float halfHeight = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_TRUE(PointsNear(Vector3f(-2.0f * halfHeight, -halfHeight, 10.0f), corners[0]));
    EXPECT_TRUE(PointsNear(Vector3f(2.0f * halfHeight, -halfHeight, 10.0f), corners[3]));

    // An inverse projection whose w vanishes on the left edge (x = -1).
    Matrix4x4f inverse = kMatrix4x4Identity;
    // The last row becomes (1, 0, 0, 1), so w is x + 1: 0 on the left edge, where the division
    // cannot be done, and 2 on the right edge.
    inverse.Get(3, 0) = 1.0f;
    Matrix4x4f projection;
    // The camera takes a projection and inverts it itself, so the inverse chosen above is first
    // turned back into a projection.
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(inverse, projection));
    camera.SetProjectionMatrix(projection);
    camera.CalculateFrustumCorners(Rectf(0.0f, 0.0f, 1.0f, 1.0f), 10.0f, kCameraEyeMono, corners);
    // The two left corners fail and come out as zero vectors instead of infinities, while the
    // right ones are still computed, as the z of corner 2 shows.
    EXPECT_TRUE(PointsNear(Vector3f(0.0f, 0.0f, 0.0f), corners[0]));
    EXPECT_TRUE(PointsNear(Vector3f(0.0f, 0.0f, 0.0f), corners[1]));
    for (const Vector3f& corner : corners)
        EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y) && std::isfinite(corner.z));
    EXPECT_FLOAT_EQ(10.0f, corners[2].z);
}

TEST_F(CameraTest, StoredFormPadsThreeTimesAndReadsOldAndMissingFields)
{
    Camera& camera = NewCamera();
    camera.SetOrthographic(true);
    serialize_test::StoredForm form = serialize_test::StoreObject(camera);
    std::vector<std::string> aligned;
    // Turns true at m_ClearFlags and stays so, which keeps fields stored ahead of the camera's
    // own, and their padding, out of the list.
    bool cameraFields = false;
    for (TypeTreeIterator field = form.tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        cameraFields = cameraFields || std::string(field.Name()) == "m_ClearFlags";
        if (cameraFields && (field.GetNode().m_MetaFlag & kMetaAlignAfter) != 0)
            aligned.push_back(field.Name());
    }
    // Each of these fields is followed by alignment padding. A field moved or a padding step
    // dropped would shift what is stored after it.
    EXPECT_EQ((std::vector<std::string>{"m_GateFitMode", "orthographic", "m_OcclusionCulling"}), aligned);

    // The former name of the orthographic flag; no physical fields at all.
    serialize_test::Find(form.tree, {"orthographic"}).SetFieldName("is ortho graphic");
    // Renaming a stored field makes the reader miss the name it looks for, which is how data
    // without that field is imitated.
    serialize_test::Find(form.tree, {"m_GateFitMode"}).SetFieldName("m_OldGateFitMode");
    serialize_test::Find(form.tree, {"m_SensorSize"}).SetFieldName("m_OldSensorSize");
    serialize_test::Find(form.tree, {"m_LensShift"}).SetFieldName("m_OldLensShift");
    serialize_test::Find(form.tree, {"m_FocalLength"}).SetFieldName("m_OldFocalLength");
    GameObject& other = NewGameObject("Loaded");
    // Added without Reset and never activated, so the values checked below come from the camera's
    // creation and the read alone.
    Camera& loaded = AddComponent<Camera>(other);
    serialize_test::ReadObjectTolerantly(form, loaded);
    EXPECT_TRUE(loaded.GetOrthographic());
    // Fields that were not found keep their defaults: horizontal gate fit, a 36 x 24 sensor, no
    // lens shift and a focal length of 50.
    EXPECT_EQ(Camera::kGateFitHorizontal, loaded.GetGateFitMode());
    EXPECT_EQ(Vector2f(36.0f, 24.0f), loaded.GetSensorSize());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), loaded.GetLensShift());
    EXPECT_EQ(50.0f, loaded.GetFocalLength());
}

TEST_F(CameraTest, AnimatedFieldOfViewOfAPhysicalCameraIsDerived)
{
    Camera& camera = NewCamera();
    CameraPropertyBinding binding;
    GenericBinding fov, focal;
    ASSERT_TRUE(binding.GenerateBinding(core::string("field of view", kMemString), false, fov));
    ASSERT_TRUE(binding.GenerateBinding(core::string("m_FocalLength", kMemString), false, focal));
    // Property names are case-sensitive. The failed call gets the same binding object that is
    // bound next, so it has to leave it usable.
    EXPECT_FALSE(binding.GenerateBinding(core::string("Field Of View", kMemString), false, fov));
    BoundCurve fovCurve, focalCurve;
    ASSERT_NE(nullptr, binding.BindValue(camera, fov, fovCurve));
    ASSERT_NE(nullptr, binding.BindValue(camera, focal, focalCurve));

    binding.SetFloatValue(fovCurve, 40.0f);
    EXPECT_EQ(40.0f, camera.GetFieldOfView());

    camera.SetUsePhysicalProperties(true);
    binding.SetFloatValue(focalCurve, 24.0f);
    // Half the sensor height over the focal length: 2 * atan(12 / 24) is about 53.13 degrees, with
    // 114.59156 being 2 * 180 / pi.
    const float derived = std::atan(12.0f / 24.0f) * 114.59156f;
    EXPECT_FLOAT_EQ(derived, binding.GetFloatValue(fovCurve));
    EXPECT_FLOAT_EQ(derived, camera.GetFieldOfView());
    // On a physical camera the focal length leads, so the animated angle has no effect. Had 90
    // degrees been taken over, the focal length would have become 12 / tan(45 degrees) = 12
    // instead of staying at 24.
    binding.SetFloatValue(fovCurve, 90.0f);
    EXPECT_EQ(24.0f, camera.GetFocalLength());
    EXPECT_FLOAT_EQ(derived, binding.GetFloatValue(fovCurve));
}
}

TEST_F(CameraTest, ADisabledCameraDropsItsImmediateDrawsAndADestroyedOneItsList)
{
    IntermediateRendererManager& manager = *GetIntermediateRendererManager();
    // Draws are filed under the camera's instance ID, and the list is created on first use. That
    // is why the checks below look it up with Find, which does not create one.
    const auto addDraw = [&](Camera& camera) {
        manager.GetOrCreate(camera.GetInstanceID()).Add(VZ_NEW(culling_test::TestRenderer, kMemRenderer)(kRendererIntermediate), 0, AABB::zero);
    };
    Camera& camera = NewCamera();
    addDraw(camera);
    camera.SetEnabled(false);
    // Disabling empties the list but leaves its entry in place; it takes the camera's destruction,
    // tested next, to remove the entry itself.
    ASSERT_NE(nullptr, manager.Find(camera.GetInstanceID()));
    EXPECT_EQ(0, manager.Find(camera.GetInstanceID())->GetCount());

    // This camera has no game object and the fixture does not know it, so the test must destroy
    // it. Its ID is read beforehand because the reference is dead afterwards.
    Camera& loose = Produce<Camera>();
    const InstanceID looseID = loose.GetInstanceID();
    addDraw(loose);
    DestroySingleObject(&loose);
    EXPECT_EQ(nullptr, manager.Find(looseID));
}

// A particle module that counts how often it is asked to finish its systems' updates.
class CountingParticleSystems final : public IParticleSystem
{
public:
    void SyncAllSystems() override { ++m_Calls; }
    int m_Calls = 0;
};

// Culling makes the particle systems finish their updates first, and skips them when no
// particle module runs.
TEST_F(CameraTest, CullingFirstSynchronisesTheParticleSystemsWhenTheirModuleRuns)
{
    // The job system is started just when none is running, and the same flag decides at the end
    // whether to stop it, so one that was already there is left running.
    const bool startJobs = !JobSystemExists(); // culling runs as jobs
    if (startJobs)
        InitializeJobSystem();
    Camera& camera = NewCamera();
    // The first cull is meant to run without a particle module, so one left installed would make
    // that part meaningless.
    ASSERT_EQ(nullptr, GetIParticleSystem());
    {
        CullResults results;
        camera.Cull(results, 0); // nothing to call
        EXPECT_TRUE(results.m_Culled);
    }
    CountingParticleSystems particles;
    SetIParticleSystem(&particles);
    {
        // The inner scope ends the results' lifetime before the module is removed and the job
        // system shut down.
        CullResults results;
        camera.Cull(results, 0);
    }
    SetIParticleSystem(nullptr);
    // One call from the second cull; the first ran before the module was installed.
    EXPECT_EQ(1, particles.m_Calls);
    if (startJobs)
    {
        // The workers are stopped before the system they belong to is shut down.
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
}

// The camera's own rendering path, or the current tier's for -1; the two deferred paths (2
// lighting, 3 shading) fall back to forward (1) without the device's support for that path, for an
// orthographic camera and for an oblique projection. The other paths are kept as they are.
TEST_F(CameraTest, DeferredPathsFallBackToForwardWithoutSupportWhenOrthographicOrOblique)
{
    // Stands in the manager table during the test so that the tier's path can be set freely. It is
    // recorded with the fixture, which destroys it in End.
    GraphicsSettings& settings = Produce<GraphicsSettings>();
    m_Objects.push_back(&settings);
    settings.Reset();
    Object* previous = GetManagerPtrFromTable(kGraphicsSettingsSlot);
    SetManagerPtrInTable(kGraphicsSettingsSlot, &settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole process, so their former values are kept for the
    // end of the test.
    const bool savedLighting = caps.hasDeferredLighting, savedShading = caps.hasDeferredShading;
    Camera& camera = NewCamera();
    struct Case
    {
        // own is the camera's path and tier the one in the settings, which counts when own is -1.
        // lighting and shading are the device's support for paths 2 and 3, and expected is the
        // path that should come out.
        int32_t own, tier;
        bool lighting, shading, orthographic, oblique;
        int32_t expected;
    };
    // Support is judged per path: {2, 3, false, true, ...} falls back to 1, because support for
    // path 3 does not help path 2. Paths 0 and 1 come through unchanged even when the camera is
    // both orthographic and oblique. In {-1, 3, false, true, ...} the 3 comes from the tier.
    const Case cases[] = {
        {0, 3, true, true, false, false, 0},
        {0, 3, true, true, true, true, 0},
        {1, 3, true, true, true, true, 1},
        {2, 3, true, false, false, false, 2},
        {2, 3, false, true, false, false, 1},
        {3, 1, false, true, false, false, 3},
        {3, 1, true, false, false, false, 1},
        {3, 1, true, true, true, false, 1},
        {2, 1, true, true, true, false, 1},
        {3, 1, true, true, false, true, 1},
        {2, 1, true, true, false, true, 1},
        {-1, 3, false, true, false, false, 3},
        {-1, 3, true, false, false, false, 1},
        {-1, 3, true, true, true, false, 1},
        {-1, 2, true, false, false, false, 2},
        {-1, 0, false, false, true, false, 0},
    };
    for (const Case& c : cases)
    {
        CameraTestAccess::SetRenderingPath(camera, c.own);
        settings.m_TierSettings[caps.activeTier].renderingPath = c.tier;
        caps.hasDeferredLighting = c.lighting;
        caps.hasDeferredShading = c.shading;
        camera.SetOrthographic(c.orthographic);
        // Drops the matrix an earlier oblique case may have set, which would otherwise carry over.
        // It follows SetOrthographic so that the matrix read below belongs to this case's mode.
        camera.ResetProjectionMatrix();
        if (c.oblique)
        {
            Matrix4x4f oblique = camera.GetProjectionMatrix();
            // This element is zero in an ordinary centred projection. A value other than zero
            // tilts the near plane, which makes the projection oblique.
            oblique.Get(2, 0) = 0.25f;
            camera.SetProjectionMatrix(oblique);
        }
        EXPECT_EQ(c.expected, camera.CalculateRenderingPath())
            << c.own << " tier " << c.tier << " caps " << c.lighting << c.shading << " orthographic " << c.orthographic << " oblique " << c.oblique;
    }
    // The loop checks with EXPECT, which carries on after a failure, so these lines are reached
    // even when a case fails.
    caps.hasDeferredLighting = savedLighting;
    caps.hasDeferredShading = savedShading;
    // Must happen before the fixture's End destroys the settings object, or the table would point
    // at a destroyed manager.
    SetManagerPtrInTable(kGraphicsSettingsSlot, previous);
}
