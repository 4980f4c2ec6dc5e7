/*
 * Checks the pixel snapping and the shader values of GUI texture drawing by their numbers alone,
 * without a device. The snapping tests install the global matrices and pixel size in SetUp and put
 * them back in TearDown; the shader value test needs no such state.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include <gtest/gtest.h>

namespace
{
// GUI points of a 200 x 100 target (x right, y down) to its normalised device coordinates.
struct GUITextureSnapTest : testing::Test
{
    void SetUp() override
    {
        Matrix4x4f toDevice = kMatrix4x4Identity;
        // Maps x 0 to -1 and 200 to 1, and y 0 to 1 and 100 to -1, so y is flipped.
        toDevice.Get(0, 0) = 2.0f / 200.0f;
        toDevice.Get(1, 1) = -2.0f / 100.0f;
        toDevice.Get(0, 3) = -1.0f;
        toDevice.Get(1, 3) = 1.0f;
        Matrix4x4f fromDevice;
        ASSERT_TRUE(Matrix4x4f::InvertGeneral(toDevice, fromDevice));
        SetGUITextureMatrices(toDevice, fromDevice);
        SetGUITexturePixelSize(200.0f, 100.0f);
    }
    void TearDown() override
    {
        // The state is global and would otherwise leave snapping on for later tests.
        SetGUITextureMatrices(kMatrix4x4Identity, kMatrix4x4Identity);
        SetGUITexturePixelSize(0.0f, 0.0f);
    }
};
}

TEST_F(GUITextureSnapTest, APixelCoordinateMovesUpFromAFractionOf052)
{
    // The values 40.515 and 40.525 lie on either side of the threshold, 1 - 0.48 = 0.52.
    const struct
    {
        float x;
        float snapped;
    } cases[] = {{40.0f, 40.0f}, {40.5f, 40.0f}, {40.515f, 40.0f}, {40.525f, 41.0f}, {40.9f, 41.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.snapped, SnapGUIPoint(Vector2f(c.x, 10.0f)).x, 1e-3f) << c.x;
}

TEST_F(GUITextureSnapTest, ARectSnapsItsCornersApartAndAZeroPixelSizeLeavesItAsGiven)
{
    Rectf pixels;
    const Rectf snapped = SnapGUIRect(Rectf(10.3f, 20.6f, 5.5f, 4.0f), pixels);
    EXPECT_NEAR(10.0f, snapped.x, 1e-3f);
    // The right edge, 15.8, goes to 16 by itself, so the width grows from 5.5 to 6.
    EXPECT_NEAR(16.0f - 10.0f, snapped.width, 1e-3f);
    EXPECT_NEAR(21.0f, snapped.y, 1e-3f);
    EXPECT_NEAR(4.0f, snapped.height, 1e-3f);
    // Target pixels count from the bottom: y 21 is pixel row 100 - 21.
    EXPECT_NEAR(10.0f, pixels.x, 1e-3f);
    EXPECT_NEAR(79.0f, pixels.y, 1e-3f);
    // The lower edge, y 24.6, lands on pixel row 75, and 75 - 79 = -4.
    EXPECT_NEAR(-4.0f, pixels.height, 1e-3f);
    // One dimension of 0 or less is enough to turn snapping off, whatever the other is.
    for (const Vector2f size : {Vector2f(0.0f, 100.0f), Vector2f(200.0f, -1.0f)})
    {
        SetGUITexturePixelSize(size.x, size.y);
        const Rectf given(10.3f, 20.6f, 5.5f, 4.0f);
        EXPECT_EQ(given, SnapGUIRect(given, pixels));
        EXPECT_EQ(40.515f, SnapGUIPoint(Vector2f(40.515f, 3.3f)).x);
    }
}

TEST(GUITextureShaderValues, RadiiAreClampedToHalfTheShorterSideAndZeroBorderWidthsFillTheRect)
{
    // All cases use a 20 x 10 rect, so no radius may exceed 5. The last one limits the second and
    // fourth border widths to 10 - 2 = 8 and 10 - 5 = 5.
    const struct
    {
        Vector4f borders;
        Vector4f radii;
        Vector4f clampedRadii;
        Vector4f clampedBorders;
    } cases[] = {
        {{0, 0, 0, 0}, {2, 3, 4, 5}, {2, 3, 4, 5}, {20, 10, 20, 10}},
        {{0, 0, 0, 0}, {6, -1, 5, 100}, {5, 0, 5, 5}, {20, 10, 20, 10}},
        {{1, 30, -2, 9}, {0, 2, 4, 5}, {0, 2, 4, 5}, {1, 8, 0, 5}},
    };
    for (const auto& c : cases)
    {
        const GUITextureShaderValues values = ComputeGUITextureShaderValues(Rectf(3, 4, 20, 10), c.borders, c.radii);
        EXPECT_EQ(Vector4f(3, 4, 20, 10), values.rect);
        EXPECT_EQ(c.clampedRadii, values.cornerRadii) << c.radii.x << " " << c.radii.w;
        EXPECT_EQ(c.clampedBorders, values.borderWidths) << c.borders.x << " " << c.borders.y;
    }
    // A rect of negative size keeps its position and gets a size of 0.
    EXPECT_EQ(Vector4f(3, 4, 0, 0), ComputeGUITextureShaderValues(Rectf(3, 4, -2, -1), Vector4f(0, 0, 0, 0), Vector4f(1, 1, 1, 1)).rect);
}
