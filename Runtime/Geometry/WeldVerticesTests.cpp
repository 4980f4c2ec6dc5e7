/*
 * Runs both overloads of WeldVertices on meshes of at most five vertices and checks the return
 * value together with the arrays it rewrites. The cases cover a plain merge, a mesh with nothing
 * to merge, the two ways attributes are compared, the compaction of kept vertices, and refused
 * input, whose report is read back through a console capture.
 */
#include "Runtime/Geometry/WeldVertices.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
typedef dynamic_array<uint32_t> Indices;

// Copies into a std::vector so that a whole result can be compared with a literal list in one
// expectation.
std::vector<uint32_t> AsVector(const Indices& values)
{
    return std::vector<uint32_t>(values.begin(), values.end());
}

// Eight attribute floats of a vertex.
void AppendAttributes(dynamic_array<float>& attributes, float first, float fifth)
{
    // Only slots 0 and 4 vary: one lies in the half compared with a tolerance, the other in the
    // half compared bit for bit. The rest are equal for every vertex, so they never decide a case.
    const float values[kWeldAttributeCount] = {first, 0.5f, 0.25f, 1.0f, fifth, 2.0f, 3.0f, 4.0f};
    for (float value : values)
        attributes.push_back(value);
}
}

TEST(WeldVertices, TwoMatchingOfThreeBecomeOneAndTheIndicesFollow)
{
    dynamic_array<Vector3f> positions = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(1, 2, 3)};
    Indices indices = {0, 1, 2, 2, 1, 0};
    Indices remap;
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(2u, positions.size());
    EXPECT_EQ(Vector3f(1, 2, 3), positions[0]);
    EXPECT_EQ(Vector3f(4, 5, 6), positions[1]);
    // Vertex 2 repeats vertex 0, so its remap entry is 0, and each index 2 in the list becomes 0
    // while the 1s stay.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0}), AsVector(remap));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 0, 1, 0}), AsVector(indices));
}

TEST(WeldVertices, DistinctVerticesAnswerFalseAndChangeOnlyTheRemap)
{
    // NaN never equals itself.
    const float nan = std::nanf("");
    // Vertices 2 and 3 hold the same bits, yet they must stay apart because their NaN coordinates
    // compare unequal.
    dynamic_array<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(nan, 1, 1), Vector3f(nan, 1, 1), Vector3f(2, 2, 2)};
    const dynamic_array<Vector3f> before = positions;
    Indices indices = {4, 3, 2, 1, 0};
    // The stale entry must be gone afterwards: the remap is rewritten even when nothing merges.
    Indices remap = {9};
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(before.size(), positions.size());
    // Compared as bytes, since the NaN positions would fail an equality test against their own
    // copies.
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&before[i], &positions[i], sizeof(Vector3f))) << i;
    EXPECT_EQ((std::vector<uint32_t>{4, 3, 2, 1, 0}), AsVector(indices));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), AsVector(remap));

    dynamic_array<Vector3f> none;
    Indices noIndices;
    // An empty mesh has nothing to merge, and the five remap entries of the call before must be
    // cleared.
    EXPECT_FALSE(WeldVertices(none, noIndices, remap));
    EXPECT_TRUE(remap.empty());
}

TEST(WeldVertices, AttributesMatchWithinTheToleranceAndTheirLastFourBitForBit)
{
    // A difference of 5e-7 still merges and 5e-6 does not, so the tolerance lies between them. In
    // the fifth float, a single representable step is enough to keep the vertices apart.
    const struct
    {
        float first, fifth;
        bool welds;
    } cases[] = {
        {0.1f, 7.0f, true},
        {0.1f + 5e-7f, 7.0f, true},
        {0.1f + 5e-6f, 7.0f, false},
        {0.1f, std::nextafter(7.0f, 8.0f), false},
    };
    for (const auto& c : cases)
    {
        // Vertices 0 and 2 share a position, so their attributes alone decide whether they merge.
        dynamic_array<Vector3f> positions = {Vector3f(1, 1, 1), Vector3f(5, 5, 5), Vector3f(1, 1, 1)};
        dynamic_array<float> attributes;
        AppendAttributes(attributes, 0.1f, 7.0f);
        AppendAttributes(attributes, 9.0f, 9.0f);
        AppendAttributes(attributes, c.first, c.fifth);
        Indices indices = {2, 1, 0};
        Indices remap;
        EXPECT_EQ(c.welds, WeldVertices(positions, &attributes, indices, remap)) << c.first << " " << c.fifth;
        const size_t kept = c.welds ? 2 : 3;
        EXPECT_EQ(kept, positions.size());
        ASSERT_EQ(kept * kWeldAttributeCount, attributes.size());
        // The kept vertex 1 carries its own attributes.
        EXPECT_EQ(9.0f, attributes[kWeldAttributeCount]);
        // The first index was 2: it follows the merge to vertex 0 or stays as it was.
        EXPECT_EQ(c.welds ? 0u : 2u, indices[0]);
    }
}

TEST(WeldVertices, KeptVerticesMoveDownWithTheirAttributes)
{
    // Vertices 0, 2 and 4 survive and move to slots 0, 1 and 2, so positions and attributes have
    // to be compacted in step.
    dynamic_array<Vector3f> positions = {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(3, 3, 3), Vector3f(3, 3, 3), Vector3f(4, 4, 4)};
    dynamic_array<float> attributes;
    for (float value : {1.0f, 1.0f, 3.0f, 3.0f, 4.0f})
        AppendAttributes(attributes, value, value);
    Indices indices = {4, 3, 2, 1, 0};
    Indices remap;
    ASSERT_TRUE(WeldVertices(positions, &attributes, indices, remap));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 1, 1, 2}), AsVector(remap));
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 1, 0, 0}), AsVector(indices));
    ASSERT_EQ(3u, positions.size());
    EXPECT_EQ(Vector3f(4, 4, 4), positions[2]);
    EXPECT_EQ(4.0f, attributes[2 * kWeldAttributeCount]);
    EXPECT_EQ(4.0f, attributes[2 * kWeldAttributeCount + 4]);
}

TEST(WeldVertices, InputsThatDoNotFitAreReportedAndLeftAlone)
{
    // The two positions are equal and would merge with valid input, so a false result can only
    // come from the input check.
    dynamic_array<Vector3f> positions = {Vector3f(1, 1, 1), Vector3f(1, 1, 1)};
    Indices remap;
    {
        Indices indices = {0, 2};
        TestConsoleCapture console;
        EXPECT_FALSE(WeldVertices(positions, indices, remap));
        EXPECT_NE(std::string::npos, console.GetText().find("an index refers to a vertex that does not exist"));
        EXPECT_EQ((std::vector<uint32_t>{0, 2}), AsVector(indices));
    }
    {
        Indices indices = {0, 1};
        // Two vertices need 16 attribute floats; 7 do not match.
        dynamic_array<float> attributes(7, 0.0f);
        TestConsoleCapture console;
        EXPECT_FALSE(WeldVertices(positions, &attributes, indices, remap));
        EXPECT_NE(std::string::npos, console.GetText().find("the attribute count does not match the vertex count"));
    }
    EXPECT_EQ(2u, positions.size());
    // The remap is the identity even though the positions match.
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), AsVector(remap));
}
