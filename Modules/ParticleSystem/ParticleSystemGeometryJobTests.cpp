// Geometry job parameters: the tolerant affine inverse, size limits, texture-sheet words, quad
// axes and normal bend.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"

namespace
{
// A round trip tests the regular case without spelling out the inverse; the degenerate case has to
// give exact zeros instead of infinities.
TEST(ParticleGeometryParams, TheAffineInverseUndoesScaledRotationsAndZeroesDegenerateBases)
{
    Matrix4x4f m;
    m.SetIdentity();
    // A quarter turn about z, scale 2, moved by (1, 2, 3).
    m.Get(0, 0) = 0.0f;
    // Columns are the images of the axes: x goes to (0, 2, 0) and y to (-2, 0, 0), with the
    // translation in column 3. The test point (0.5, -1, 4) therefore maps to (3, 3, 11) before it
    // is brought back.
    m.Get(1, 0) = 2.0f;
    m.Get(0, 1) = -2.0f;
    m.Get(1, 1) = 0.0f;
    m.Get(2, 2) = 2.0f;
    m.Get(0, 3) = 1.0f;
    m.Get(1, 3) = 2.0f;
    m.Get(2, 3) = 3.0f;
    const Matrix4x4f inverse = ParticleAffineInverse(m);
    const Vector3f p(0.5f, -1.0f, 4.0f);
    const Vector3f back = inverse.MultiplyPoint3(m.MultiplyPoint3(p));
    EXPECT_NEAR(p.x, back.x, 1e-5f);
    EXPECT_NEAR(p.y, back.y, 1e-5f);
    EXPECT_NEAR(p.z, back.z, 1e-5f);

    Matrix4x4f zero;
    zero.SetIdentity();
    zero.Get(0, 0) = zero.Get(1, 1) = zero.Get(2, 2) = 0.0f;
    // A non-zero translation shows that the inverse clears its fourth column too, not just the
    // collapsed 3 x 3 part.
    zero.Get(0, 3) = 5.0f;
    const Matrix4x4f flat = ParticleAffineInverse(zero);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(0.0f, flat.Get(r, c)) << r << "," << c;
}

// Orthographic limits are size x width / scale, here 0.5 x 10 / 1 = 5. Perspective ones are also
// divided by the far clip distance and negated: 0.5 x 100 / (2 x 1000) gives -0.025. The pair that
// doesn't fit the projection stays zero.
TEST(ParticleGeometryParams, SizeLimits)
{
    struct Case
    {
        bool orthographic;
        float minSize, maxSize, scaleX, width;
        float perspective[2], orthographicLimits[2];
    };
    // Multiplied by a width of 10 this exceeds the float range. The expected result is then a
    // lower limit of 0 and an upper one of -1, not infinity.
    const float huge = std::numeric_limits<float>::max();
    const Case cases[] = {
        {true, 0.0f, 0.5f, 1.0f, 10.0f, {0, 0}, {0, 5}},
        {false, 0.1f, 0.5f, 2.0f, 100.0f, {-0.005f, -0.025f}, {0, 0}},
        {true, 0.0f, 0.5f, 0.0f, 1.0f, {0, 0}, {0, 50000}}, // scale 0 divides by 1e-5
        {true, huge, huge, 1.0f, 10.0f, {0, 0}, {0, -1}},   // overflow to infinity
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orthographic << " " << c.maxSize << " " << c.scaleX);
        ParticleCullContext context;
        context.orthographic = c.orthographic;
        context.projectionWidth = c.width;
        context.farClip = 1000.0f;
        float perspective[2], orthographic[2];
        ComputeSizeLimits(c.minSize, c.maxSize, c.scaleX, context, perspective, orthographic);
        EXPECT_FLOAT_EQ(c.perspective[0], perspective[0]);
        EXPECT_FLOAT_EQ(c.perspective[1], perspective[1]);
        EXPECT_FLOAT_EQ(c.orthographicLimits[0], orthographic[0]);
        EXPECT_FLOAT_EQ(c.orthographicLimits[1], orthographic[1]);
    }
}

TEST(ParticleGeometryParams, TextureSheetWords)
{
    EXPECT_EQ(8.0f, TextureSheetFrameCount(false, 4, 2, 0));
    // In sprite mode the sprite count, 3, replaces the 4 x 2 grid.
    EXPECT_EQ(3.0f, TextureSheetFrameCount(true, 4, 2, 3));
    const uint32_t grid = TextureSheetGeometryFlags(true, false, 4, 2, 1);
    // The column count occupies the lowest bits and is read without a shift; rows and channels are
    // shifted down first.
    EXPECT_EQ(4u, grid & kGeometryTilesXMask);
    EXPECT_EQ(2u, (grid >> kGeometryTilesYShift) & kGeometryTilesYMask);
    EXPECT_EQ(1u, (grid >> kGeometryUVChannelShift) & kGeometryUVChannelMask);
    EXPECT_NE(0u, grid & kGeometryTextureSheetActive);
    EXPECT_EQ(0u, TextureSheetGeometryFlags(true, false, 4, 2, 0) & kGeometryTextureSheetActive);  // no channel
    EXPECT_EQ(0u, TextureSheetGeometryFlags(true, false, 1, 1, 1) & kGeometryTextureSheetActive);  // one tile
    EXPECT_NE(0u, TextureSheetGeometryFlags(true, true, 1, 1, 1) & kGeometryTextureSheetActive);   // sprites
    EXPECT_EQ(0u, TextureSheetGeometryFlags(false, false, 4, 2, 1) & kGeometryTextureSheetActive); // module off
}

TEST(ParticleGeometryParams, QuadAxesAndNormalBend)
{
    Matrix4x4f view;
    view.SetIdentity();
    Vector3f a, b;
    ComputeQuadAxes(view, kParticleRenderBillboard, a, b);
    EXPECT_EQ(-1.0f, a.x);
    EXPECT_EQ(1.0f, b.z);

    // Looking straight down: the view's z axis is world up, so c has no horizontal part.
    Matrix4x4f down;
    // This view leaves a vertical billboard without a horizontal direction to normalize, so the
    // zero length has to yield a zero axis instead of NaN.
    down.SetIdentity();
    down.Get(1, 1) = 0.0f;
    down.Get(2, 1) = 1.0f;
    down.Get(1, 2) = -1.0f;
    down.Get(2, 2) = 0.0f;
    ComputeQuadAxes(down, kParticleRenderVerticalBillboard, a, b);
    EXPECT_EQ(0.0f, SqrMagnitude(a));
    EXPECT_FALSE(std::isnan(b.x) || std::isnan(b.y) || std::isnan(b.z));

    EXPECT_NEAR(0.0f, ComputeNormalBend(1.0f, kParticleRenderBillboard), 1e-6f);
    // With a zero first argument the mode decides: the square root of one half for billboards, but
    // 1 for stretched quads.
    EXPECT_FLOAT_EQ(0.70710677f, ComputeNormalBend(0.0f, kParticleRenderBillboard));
    EXPECT_FLOAT_EQ(1.0f, ComputeNormalBend(0.0f, kParticleRenderStretched));
}
}
