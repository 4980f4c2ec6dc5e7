#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineBuilderTestSupport.h"
#include "Runtime/Graphics/LineParameters.h"

namespace
{
struct BuiltLine
{
    std::vector<LineVertex> vertices;
    std::vector<LineVertexLit> litVertices;
};

// Builds with identity matrices into a buffer of the counted size; checks the cursor stops there.
BuiltLine Build(const LineParameters& parameters, const std::vector<Vector3f>& points, bool loop = false, float depthBias = 0.0f,
                const float* factors = nullptr, const Matrix4x4f& view = kMatrix4x4Identity)
{
    const int32_t count = loop ? int32_t(points.size()) + 1 : int32_t(points.size());
    const size_t vertices = LineBuilder::GetVertexCount(count, loop, parameters.numCornerVertices, parameters.numCapVertices);
    const size_t stride = parameters.generateLightingData ? sizeof(LineVertexLit) : sizeof(LineVertex);
    std::vector<uint8_t> bytes(vertices * stride + 64, 0xCD);
    uint8_t* cursor = bytes.data();
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(view, inverse);
    LineBuilder::Build(cursor, parameters, view, inverse, points.data(), factors, count, loop, depthBias);
    EXPECT_EQ(vertices * stride, size_t(cursor - bytes.data()));
    BuiltLine line;
    if (parameters.generateLightingData)
    {
        line.litVertices.resize(vertices);
        std::memcpy(line.litVertices.data(), bytes.data(), vertices * stride);
    }
    else
    {
        line.vertices.resize(vertices);
        std::memcpy(line.vertices.data(), bytes.data(), vertices * stride);
    }
    return line;
}

void ExpectPosition(const LineVertex& vertex, float x, float y, float z, float v)
{
    EXPECT_NEAR(x, vertex.position[0], 1e-5f);
    EXPECT_NEAR(y, vertex.position[1], 1e-5f);
    EXPECT_NEAR(z, vertex.position[2], 1e-5f);
    EXPECT_EQ(v, vertex.v);
}

bool AllFinite(const std::vector<LineVertex>& vertices)
{
    for (const LineVertex& vertex : vertices)
        for (float c : {vertex.position[0], vertex.position[1], vertex.position[2], vertex.u, vertex.v})
            if (!std::isfinite(c))
                return false;
    return true;
}

class LineBuilderTest : public testing::Test
{
protected:
    LineParameters m_Parameters{kMemRenderer};
};
}

TEST(LineBuilderCounts, FollowTheVertexFormula)
{
    struct Case
    {
        int32_t count;
        bool loop;
        int32_t corners, caps;
        size_t vertices;
    };
    const Case cases[] = {
        {2, false, 0, 0, 4},
        {3, false, 4, 0, 14},
        {2, false, 0, 3, 4 + 2 * 2 * 5},
        {4, true, 0, 0, 8},  // a loop of 3 points
        {4, true, 2, 3, 20}, // 2 (3 + 1) + 2 x 3 x 2 corner vertices, no caps
        {2, false, 0, 2, 20},
        {1, false, 0, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.vertices, LineBuilder::GetVertexCount(c.count, c.loop, c.corners, c.caps)) << c.count << " " << c.loop;
}

// Each end point gives P - h dir (v 1) then P + h dir (v 0); a horizontal line in the transform's
// plane has its perpendicular along -y.
TEST_F(LineBuilderTest, TwoPointsGiveFourVerticesAcrossTheLine)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    m_Parameters.widthMultiplier = 0.2f;
    const BuiltLine line = Build(m_Parameters, {{0, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(4u, line.vertices.size());
    // d = p0 - p1 = (-1, 0): the perpendicular (d.y, -d.x) is (0, 1).
    ExpectPosition(line.vertices[0], 0, -0.1f, 0, 1.0f);
    ExpectPosition(line.vertices[1], 0, 0.1f, 0, 0.0f);
    ExpectPosition(line.vertices[2], 1, -0.1f, 0, 1.0f);
    ExpectPosition(line.vertices[3], 1, 0.1f, 0, 0.0f);
    EXPECT_EQ(0.0f, line.vertices[0].u);
    EXPECT_EQ(1.0f, line.vertices[3].u);
    EXPECT_EQ(255, line.vertices[2].color.a);
}

// Round corners on a straight line: the five corner pairs coincide with the mitred pair.
TEST_F(LineBuilderTest, CollinearRoundCornerPairsCoincideWithTheMitre)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    const std::vector<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const BuiltLine mitred = Build(m_Parameters, points);
    m_Parameters.numCornerVertices = 4;
    const BuiltLine round = Build(m_Parameters, points);
    ASSERT_EQ(14u, round.vertices.size());
    for (int32_t pair = 0; pair < 5; ++pair)
        for (int32_t k = 0; k < 2; ++k)
            ExpectPosition(round.vertices[2 + 2 * pair + k],
                           mitred.vertices[2 + k].position[0],
                           mitred.vertices[2 + k].position[1],
                           mitred.vertices[2 + k].position[2],
                           mitred.vertices[2 + k].v);
}

// Three cap vertices add five pairs at each end: the rim's v runs 0 to 1 in quarters, the centre
// stays at 0.5 on the end point.
TEST_F(LineBuilderTest, CapsAddFivePairsPerEndWithQuarterSteps)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    m_Parameters.numCapVertices = 3;
    const BuiltLine line = Build(m_Parameters, {{0, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(4u + 20u, line.vertices.size());
    const float rims[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    // Points at z 0 flip the end cap: (centre, rim); the start cap is (rim, centre).
    for (int32_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(rims[k], line.vertices[2 * k].v);
        ExpectPosition(line.vertices[2 * k + 1], 0, 0, 0, 0.5f);
        const LineVertex& endCentre = line.vertices[14 + 2 * k];
        ExpectPosition(endCentre, 1, 0, 0, 0.5f);
        EXPECT_EQ(rims[k], line.vertices[14 + 2 * k + 1].v);
        // Every rim vertex lies half a width from its end point.
        const LineVertex& rim = line.vertices[14 + 2 * k + 1];
        EXPECT_NEAR(0.5f, std::hypot(rim.position[0] - 1.0f, rim.position[1]), 1e-5f);
    }
}

// A closed triangle: no caps even when asked for, and the first drawn point emits one pair.
TEST_F(LineBuilderTest, ALoopHasNoCapsAndOnePairAtItsFirstPoint)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    m_Parameters.numCapVertices = 3;
    m_Parameters.widthMultiplier = 0.1f; // no short-segment blending
    const std::vector<Vector3f> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(8u, Build(m_Parameters, triangle, true).vertices.size());
    m_Parameters.numCornerVertices = 2;
    const BuiltLine round = Build(m_Parameters, triangle, true);
    EXPECT_EQ(2u * 4u + 2u * 3u * 2u, round.vertices.size());
    EXPECT_TRUE(AllFinite(round.vertices));
    // The strip closes: the last pair sits on the first drawn point again.
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(round.vertices[k].position[c], round.vertices[round.vertices.size() - 2 + k].position[c], 1e-4f);
}

// Repeated points take the next segment's direction, else the last good one, else (1, 0, 0, 0).
TEST_F(LineBuilderTest, RepeatedPointsTakeANeighbouringDirection)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    m_Parameters.widthMultiplier = 0.001f; // no short-segment blending
    const BuiltLine first = Build(m_Parameters, {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(6u, first.vertices.size());
    // Point 0's pair uses the perpendicular of point 1, which took the next segment (0, -1):
    // across it is (-1, 0).
    EXPECT_NEAR(0.0005f, first.vertices[0].position[0], 1e-6f);
    EXPECT_NEAR(-0.0005f, first.vertices[1].position[0], 1e-6f);

    const BuiltLine same = Build(m_Parameters, {{2, 3, 0}, {2, 3, 0}});
    ASSERT_EQ(4u, same.vertices.size());
    EXPECT_TRUE(AllFinite(same.vertices));
    // Direction (1, 0, 0, 0): across it is (0, -1).
    ExpectPosition(same.vertices[0], 2, 3.0005f, 0, 1.0f);
    ExpectPosition(same.vertices[1], 2, 2.9995f, 0, 0.0f);

    // A repeated end point has no good segment after it, once or twice repeated: it keeps the
    // last good direction, (0, -1, 0, 0) of the segment before, across it (-1, 0), where the
    // default direction would give (0, -1).
    const std::vector<std::vector<Vector3f>> repeatedEnds = {{{0, 0, 0}, {0, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
    for (const std::vector<Vector3f>& points : repeatedEnds)
    {
        SCOPED_TRACE(points.size());
        const BuiltLine line = Build(m_Parameters, points);
        ASSERT_EQ(2u * points.size(), line.vertices.size());
        ASSERT_TRUE(AllFinite(line.vertices));
        const size_t end = line.vertices.size() - 2;
        ExpectPosition(line.vertices[end], 0.0005f, 1, 0, 1.0f);
        ExpectPosition(line.vertices[end + 1], -0.0005f, 1, 0, 0.0f);
    }
}

// A segment along the view direction has no perpendicular: it takes the last good one, else the
// x axis, and no vertex is NaN.
TEST_F(LineBuilderTest, ASegmentAlongTheViewTakesTheLastGoodPerpendicular)
{
    m_Parameters.widthMultiplier = 0.2f;
    const BuiltLine alone = Build(m_Parameters, {{1, 1, -1}, {2, 2, -2}});
    ASSERT_TRUE(AllFinite(alone.vertices));
    ExpectPosition(alone.vertices[0], 0.9f, 1, -1, 1.0f);
    ExpectPosition(alone.vertices[1], 1.1f, 1, -1, 0.0f);

    // The second segment, from (1, 1, -1) to (2, 2, -2), points along the view from (2, 2, -2):
    // that end keeps the first segment's perpendicular (-1, 1) / sqrt 2, not the x axis.
    const BuiltLine bent = Build(m_Parameters, {{0, 0, -1}, {1, 1, -1}, {2, 2, -2}});
    ASSERT_EQ(6u, bent.vertices.size());
    ASSERT_TRUE(AllFinite(bent.vertices));
    const float across = 0.1f / std::sqrt(2.0f);
    ExpectPosition(bent.vertices[0], across, -across, -1, 1.0f);
    ExpectPosition(bent.vertices[4], 2 + across, 2 - across, -2, 1.0f);
    ExpectPosition(bent.vertices[5], 2 - across, 2 + across, -2, 0.0f);

    m_Parameters.numCornerVertices = 3;
    m_Parameters.numCapVertices = 2;
    const BuiltLine after = Build(m_Parameters, {{0, 0, -1}, {1, 1, -1}, {2, 2, -2}, {3, 2, -2}});
    EXPECT_TRUE(AllFinite(after.vertices));
}

// depthBias b moves every point's build-space z by its width times b.
TEST_F(LineBuilderTest, DepthBiasMovesZByWidthTimesBias)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    m_Parameters.widthMultiplier = 0.5f;
    m_Parameters.SetEndWidth(1.5f); // width 0.5 at the start, 1.5 at the end
    const std::vector<Vector3f> points = {{0, 0, -3}, {1, 0, -3}};
    const BuiltLine plain = Build(m_Parameters, points, false, 0.0f);
    const BuiltLine biased = Build(m_Parameters, points, false, 2.0f);
    EXPECT_EQ(-3.0f, plain.vertices[0].position[2]);
    EXPECT_NEAR(-3.0f + 0.5f * 2.0f, biased.vertices[0].position[2], 1e-5f);
    EXPECT_NEAR(-3.0f + 1.5f * 2.0f, biased.vertices[3].position[2], 1e-5f);
}

// Texture modes: tiling by distance gives u the accumulated length, spreading per segment gives
// t = i / (count - 1), and a width factor of 0 collapses that point's pair.
TEST_F(LineBuilderTest, TextureModesAndWidthFactors)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    const std::vector<Vector3f> points = {{0, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    m_Parameters.textureMode = kLineTextureTileByDistance;
    const BuiltLine tiled = Build(m_Parameters, points);
    EXPECT_NEAR(3.0f, tiled.vertices[2].u, 1e-5f);
    EXPECT_NEAR(4.0f, tiled.vertices[4].u, 1e-5f);
    m_Parameters.textureMode = kLineTextureSpreadPerSegment;
    const BuiltLine spread = Build(m_Parameters, points);
    EXPECT_EQ(0.5f, spread.vertices[2].u);
    const float factors[3] = {1.0f, 0.0f, 1.0f};
    const BuiltLine gap = Build(m_Parameters, points, false, 0.0f, factors);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(gap.vertices[2].position[c], gap.vertices[3].position[c]);
}

// Lit vertices: normal is the output matrix's third column, tangents have w 1.
TEST_F(LineBuilderTest, LitVerticesCarryNormalAndTangent)
{
    m_Parameters.alignment = kLineAlignmentTransformFacing;
    m_Parameters.generateLightingData = true;
    m_Parameters.numCapVertices = 2;
    const BuiltLine line = Build(m_Parameters, {{0, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(20u, line.litVertices.size());
    for (const LineVertexLit& vertex : line.litVertices)
    {
        EXPECT_EQ(0.0f, vertex.normal[0]);
        EXPECT_EQ(1.0f, vertex.normal[2]);
        EXPECT_EQ(1.0f, vertex.tangent[3]);
    }
}

// The fast builder matches the scalar reference on random strokes with round corners and caps.
TEST_F(LineBuilderTest, MatchesTheScalarReference)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
    for (int32_t stroke = 0; stroke < 40; ++stroke)
    {
        m_Parameters.numCornerVertices = stroke % 5;
        m_Parameters.numCapVertices = (stroke / 5) % 4;
        m_Parameters.alignment = stroke % 2;
        m_Parameters.widthMultiplier = 0.05f + 0.1f * float(stroke % 3);
        const bool loop = stroke % 7 == 3;
        std::vector<Vector3f> points;
        for (int32_t i = 0; i < 2 + stroke; ++i)
            points.push_back({coordinate(random), coordinate(random), coordinate(random) - 10.0f});
        const int32_t count = loop ? int32_t(points.size()) + 1 : int32_t(points.size());
        const size_t vertices = LineBuilder::GetVertexCount(count, loop, m_Parameters.numCornerVertices, m_Parameters.numCapVertices);
        std::vector<LineVertex> fast(vertices), reference(vertices);
        uint8_t* a = reinterpret_cast<uint8_t*>(fast.data());
        uint8_t* b = reinterpret_cast<uint8_t*>(reference.data());
        LineBuilder::Build(a, m_Parameters, kMatrix4x4Identity, kMatrix4x4Identity, points.data(), nullptr, count, loop, 0.0f);
        BuildReferenceLine(b, m_Parameters, kMatrix4x4Identity, kMatrix4x4Identity, points.data(), nullptr, count, loop, 0.0f);
        for (size_t i = 0; i < vertices; ++i)
        {
            for (int32_t c = 0; c < 3; ++c)
                ASSERT_NEAR(reference[i].position[c], fast[i].position[c], 2e-4f) << stroke << " " << i;
            ASSERT_EQ(reference[i].v, fast[i].v);
            ASSERT_NEAR(reference[i].u, fast[i].u, 1e-5f);
        }
    }
}

TEST(LineParameters, UnshareCopiesASharedBlockOnly)
{
    LineParameters* block = LineParameters::Create(kMemRenderer);
    EXPECT_EQ(block, LineParameters::Unshare(block));
    block->AddRef(); // a job's reference
    LineParameters* mine = LineParameters::Unshare(block);
    ASSERT_NE(block, mine);
    EXPECT_EQ(1, block->GetRefCount());
    EXPECT_EQ(1, mine->GetRefCount());
    mine->SetStartWidth(4.0f);
    EXPECT_EQ(1.0f, block->GetStartWidth());
    EXPECT_EQ(4.0f, mine->GetStartWidth());
    LineParameters::Destroy(block);
    LineParameters::Destroy(mine);
}

TEST(LineParameters, ValidateClampsCountsAndNonPositiveValues)
{
    LineParameters parameters(kMemRenderer);
    parameters.widthMultiplier = std::nanf("");
    parameters.numCornerVertices = -3;
    parameters.numCapVertices = 200;
    parameters.shadowBias = -1.0f;
    parameters.Validate();
    EXPECT_EQ(0.0f, parameters.widthMultiplier);
    EXPECT_EQ(0, parameters.numCornerVertices);
    EXPECT_EQ(90, parameters.numCapVertices);
    EXPECT_EQ(0.0f, parameters.shadowBias);
}

// Width setters with a multiplier of 0 store the width itself (no infinite key), and an empty curve
// reads 0 and takes a key on the first set.
TEST(LineParameters, WidthSettersStayFiniteWithZeroMultiplierAndEmptyCurve)
{
    LineParameters parameters(kMemRenderer);
    parameters.widthMultiplier = 0.0f;
    parameters.SetStartWidth(0.3f);
    EXPECT_EQ(0.3f, parameters.widthCurve.GetKey(0).value);
    EXPECT_EQ(0.0f, parameters.GetStartWidth());

    parameters.widthMultiplier = 2.0f;
    parameters.widthCurve.SetKeys(nullptr, nullptr);
    EXPECT_EQ(0.0f, parameters.GetStartWidth());
    EXPECT_EQ(0.0f, parameters.GetEndWidth());
    parameters.SetStartWidth(1.0f);
    ASSERT_EQ(1, parameters.widthCurve.GetKeyCount());
    EXPECT_EQ(0.0f, parameters.widthCurve.GetKey(0).time);
    EXPECT_EQ(1.0f, parameters.GetStartWidth());
    parameters.SetEndWidth(3.0f);
    ASSERT_EQ(2, parameters.widthCurve.GetKeyCount());
    EXPECT_EQ(1.0f, parameters.widthCurve.GetKey(1).time);
    EXPECT_EQ(3.0f, parameters.GetEndWidth());
}

TEST(LineParameters, ColourSettersQuantiseAndRaiseKeyCounts)
{
    LineParameters parameters(kMemRenderer);
    parameters.colorGradient.m_NumColorKeys = 1;
    parameters.colorGradient.m_NumAlphaKeys = 1;
    parameters.SetStartColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(128.0f / 255.0f, parameters.colorGradient.m_Keys[0].g);
    parameters.SetEndColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f));
    EXPECT_EQ(2, parameters.colorGradient.m_NumColorKeys);
    EXPECT_EQ(2, parameters.colorGradient.m_NumAlphaKeys);
    EXPECT_EQ(65535, parameters.colorGradient.m_ColorTimes[1]);
    EXPECT_EQ(1.0f, parameters.colorGradient.m_Keys[1].b);
    EXPECT_EQ(128.0f / 255.0f, parameters.colorGradient.m_Keys[1].a);
}
