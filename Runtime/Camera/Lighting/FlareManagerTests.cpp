#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Reports a hit for every ray while blocking is set, and records the last ray.
class BlockingRaycast : public IRaycast
{
public:
    bool Raycast(int32_t, const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask) override
    {
        ++calls;
        lastOrigin = origin;
        lastDirection = direction;
        lastDistance = distance;
        lastMask = layerMask;
        return blocking;
    }
    bool blocking = false;
    int calls = 0;
    Vector3f lastOrigin, lastDirection;
    float lastDistance = 0.0f;
    uint32_t lastMask = 0;
};

class FlareManagerTest : public testing::Test, protected CameraTestObjects
{
protected:
    void SetUp() override
    {
        Begin();
        SetIRaycast(&m_Raycast);
    }
    void TearDown() override
    {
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
        m_Manager->UpdateFlare(index, gameObject, TransformOf(gameObject), directional, ColorRGBAf(1, 1, 1, 1), ~0u, 6, 1.0f, 3.0f);
        return index;
    }
    float Brightness(const Camera& camera, int32_t index) const { return (*m_Manager->GetCameraBrightness(camera))[index]; }

    std::unique_ptr<FlareManager> m_Manager = std::make_unique<FlareManager>();
    BlockingRaycast m_Raycast;
};

TEST_F(FlareManagerTest, FreedEntriesAreReusedWithTheirBrightnessReset)
{
    Camera& camera = NewCamera();
    m_Manager->AddCamera(camera);
    EXPECT_EQ(0, m_Manager->AddFlare(1));
    EXPECT_EQ(1, m_Manager->AddFlare(1));
    ASSERT_EQ(2u, m_Manager->GetCameraBrightness(camera)->size());
    const FlareEntry& fresh = m_Manager->GetEntries()[1];
    EXPECT_EQ(~0u, fresh.layerMask);
    EXPECT_EQ(~0u, fresh.ignoredLayers);
    EXPECT_EQ(3.0f, fresh.fadeSpeed);
    EXPECT_EQ(0.0f, fresh.brightness);
    EXPECT_TRUE(fresh.used);
    m_Manager->FreeFlare(0);
    EXPECT_FALSE(m_Manager->GetEntries()[0].used);
    EXPECT_EQ(0, m_Manager->AddFlare(1));
    EXPECT_EQ(2, m_Manager->AddFlare(1));
    EXPECT_EQ(3u, m_Manager->GetCameraBrightness(camera)->size());
    // A camera added later gets one 0 per entry.
    Camera& second = NewCamera("Second");
    m_Manager->AddCamera(second);
    EXPECT_EQ(3u, m_Manager->GetCameraBrightness(second)->size());
    m_Manager->RemoveCamera(second);
    EXPECT_EQ(nullptr, m_Manager->GetCameraBrightness(second));
}

TEST_F(FlareManagerTest, ACameraWithoutAFlareLayerNeverUpdatesFlares)
{
    Camera& camera = NewCamera();
    AddFlareAt(Vector3f(0.0f, 0.0f, 10.0f));
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_EQ(nullptr, m_Manager->GetCameraBrightness(camera));
    EXPECT_EQ(0, m_Raycast.calls);
}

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
    m_Raycast.blocking = true;
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_NEAR(0.85f, Brightness(camera, index), 1e-6f);
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_NEAR(0.7f, Brightness(camera, index), 1e-6f);
}

TEST_F(FlareManagerTest, WithoutARaycastNothingOccludes)
{
    SetIRaycast(nullptr);
    Camera& camera = NewCamera();
    m_Manager->AddCamera(camera);
    const int32_t index = AddFlareAt(Vector3f(0.0f, 0.0f, 10.0f));
    m_Manager->UpdateVisibility(camera, 0.1f);
    EXPECT_NEAR(0.3f, Brightness(camera, index), 1e-6f);
}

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
        float brightness = 0.5f;
        const FlareVisibility flare{&brightness, c.viewport, Vector3f(0, 0, 1), 3.0f, 0, c.directional};
        m_Raycast.calls = 0;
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

TEST_F(FlareManagerTest, TextureLayoutsPlaceEachImage)
{
    struct Case
    {
        const char* name;
        int32_t image, layout;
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
    camera.GetGameObject()->Deactivate(0);
    EXPECT_EQ(nullptr, GetFlareManagerPtr()->GetCameraBrightness(camera));
}
}
