#include "Runtime/Misc/ScreenViewport.h"
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// A main screen of 640 x 480 and a second display whose rect does not fall on whole pixels.
class TwoDisplayScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
    Rectf GetDisplayRect(int32_t displayIndex) const override
    {
        return displayIndex == 1 ? Rectf(0.4f, 0.6f, 10.2f, 10.2f) : ScreenManager::GetDisplayRect(displayIndex);
    }
};

struct ScreenViewportTest : testing::Test
{
    void SetUp() override
    {
        m_PreviousScreen = GetScreenManagerPtr();
        m_PreviousDevice = GetGfxDevice();
        SetScreenManager(&m_Screen);
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(m_PreviousDevice);
        SetScreenManager(m_PreviousScreen);
    }
    // The device's matrices and viewport before a call: a view and a projection that are not
    // the pixel set-up's.
    void Disturb()
    {
        Matrix4x4f view, projection;
        view.SetTranslate(Vector3f(1, 2, 3));
        projection.SetOrtho(-1, 1, -1, 1, 0, 1);
        m_Device.SetViewMatrix(view);
        m_Device.SetProjectionMatrix(projection);
        m_Device.SetViewport(RectInt{1, 1, 2, 2});
        m_Device.m_Calls.clear();
    }

    TwoDisplayScreen m_Screen;
    RecordingGfxDevice m_Device;
    ScreenManager* m_PreviousScreen = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
};
}

// The display's rect rounded to whole pixels is the viewport; the projection maps the rect itself
// onto clip space over depth -1 to 100, and the view is reset.
TEST_F(ScreenViewportTest, TheDisplaysRectBecomesTheViewportUnderAPixelProjection)
{
    const struct
    {
        int32_t display;
        Rectf rect;
        RectInt viewport;
    } cases[] = {
        {0, Rectf(0, 0, 640, 480), RectInt{0, 0, 640, 480}},
        {1, Rectf(0.4f, 0.6f, 10.2f, 10.2f), RectInt{0, 1, 11, 10}},
    };
    for (const auto& c : cases)
    {
        Disturb();
        ASSERT_TRUE(SetScreenViewportAndOrtho(c.display)) << c.display;
        EXPECT_EQ(c.viewport, m_Device.GetViewport()) << c.display;
        Matrix4x4f expected;
        expected.SetOrtho(c.rect.x, c.rect.x + c.rect.width, c.rect.y, c.rect.y + c.rect.height, -1.0f, 100.0f);
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(expected, m_Device.GetProjectionMatrix(), 0.0f)) << c.display;
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(kMatrix4x4Identity, m_Device.GetViewMatrix(), 0.0f)) << c.display;
        // The rect's lower-left and upper-right corners land on the clip-space corners.
        const Vector3f lowerLeft = m_Device.GetProjectionMatrix().MultiplyPoint3(Vector3f(c.rect.x, c.rect.y, 0));
        const Vector3f upperRight = m_Device.GetProjectionMatrix().MultiplyPoint3(Vector3f(c.rect.x + c.rect.width, c.rect.y + c.rect.height, 0));
        EXPECT_NEAR(-1.0f, lowerLeft.x, 1e-5f);
        EXPECT_NEAR(-1.0f, lowerLeft.y, 1e-5f);
        EXPECT_NEAR(1.0f, upperRight.x, 1e-5f);
        EXPECT_NEAR(1.0f, upperRight.y, 1e-5f);
    }
}

// A display without a size, or no screen manager or device, leaves the device as it was.
TEST_F(ScreenViewportTest, WithoutADisplayOfSomeSizeTheDeviceIsLeftAsItWas)
{
    Disturb();
    const Matrix4x4f view = m_Device.GetViewMatrix();
    const Matrix4x4f projection = m_Device.GetProjectionMatrix();
    EXPECT_FALSE(SetScreenViewportAndOrtho(2));
    EXPECT_FALSE(SetScreenViewportAndOrtho(-1));
    SetScreenManager(nullptr);
    EXPECT_FALSE(SetScreenViewportAndOrtho(0));
    SetScreenManager(&m_Screen);
    SetGfxDevice(nullptr);
    EXPECT_FALSE(SetScreenViewportAndOrtho(0));
    SetGfxDevice(&m_Device);
    EXPECT_TRUE(m_Device.m_Calls.empty());
    EXPECT_EQ((RectInt{1, 1, 2, 2}), m_Device.GetViewport());
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(view, m_Device.GetViewMatrix(), 0.0f));
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(projection, m_Device.GetProjectionMatrix(), 0.0f));
}
