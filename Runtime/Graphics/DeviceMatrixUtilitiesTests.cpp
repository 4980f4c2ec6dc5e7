// The pixel projection: the rect's corners onto the clip-space corners, view-space depth 1 (the
// near distance -1) onto -1 and -100 (the far distance) onto 1; the view reset only when asked.
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"

// The 640 by 480 rect at (10, 20) spans x 10 to 650 and y 20 to 500, so the third case is its
// centre.
TEST(DeviceMatrixUtilities, ThePixelProjectionCoversTheRectAndDepthsFromMinusOneToOneHundred)
{
    RecordingGfxDevice device;
    Matrix4x4f view;
    // A view other than identity, so that a reset and an untouched view can be told apart.
    view.SetTranslate(Vector3f(1, 2, 3));
    for (const bool resetView : {true, false})
    {
        SCOPED_TRACE(resetView);
        device.SetViewMatrix(view);
        LoadPixelOrthoMatrix(Rectf(10, 20, 640, 480), device, resetView);
        const Matrix4x4f& projection = device.GetProjectionMatrix();
        // Clip depth is -(2z + 99) / 101 for near -1 and far 100: z = -49.5 gives 0, and z = 0
        // gives -99 / 101, about -0.980198.
        const struct
        {
            Vector3f point, clip;
        } cases[] = {
            {Vector3f(10, 20, 1), Vector3f(-1, -1, -1)},
            {Vector3f(650, 500, -100), Vector3f(1, 1, 1)},
            {Vector3f(330, 260, -49.5f), Vector3f(0, 0, 0)},
            {Vector3f(10, 500, 0), Vector3f(-1, 1, -0.98019803f)},
        };
        for (const auto& c : cases)
        {
            const Vector3f clip = projection.MultiplyPoint3(c.point);
            EXPECT_NEAR(c.clip.x, clip.x, 1e-5f) << c.point.x << " " << c.point.y << " " << c.point.z;
            EXPECT_NEAR(c.clip.y, clip.y, 1e-5f) << c.point.x << " " << c.point.y << " " << c.point.z;
            EXPECT_NEAR(c.clip.z, clip.z, 1e-5f) << c.point.x << " " << c.point.y << " " << c.point.z;
        }
        // With tolerance 0 the view must match exactly, whether it was reset or left alone.
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(resetView ? kMatrix4x4Identity : view, device.GetViewMatrix(), 0.0f));
    }
}
