/*
 * Checks the light-probe code from the bottom up: serialization, realtime coefficients and the
 * probe-set map first, then outer-cell weights and interpolation, and last the proxy volumes. Most
 * probe tests start from a one-cell mesh whose weights can be worked out by hand, so expected
 * values are exact or within a small tolerance. The first fixture counts light-probes callbacks in
 * a file-level counter. The proxy-volume fixture builds on it and puts its own graphics device and
 * lightmap settings into global state, which it must put back in TearDown. Data edited directly
 * reaches the walk after RebuildLookup, so setup code fills the arrays first and rebuilds last.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Camera/Lighting/LightProbeTetrahedra.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// File-level because the callback is a plain function with no fixture to reach. The value outlives
// a test, so SetUp has to zero it.
int s_ProbesChanged = 0;
void CountProbesChanged()
{
    ++s_ProbesChanged;
}

// Goes through the virtual transfer, so the bytes are those of the object's own class. On a
// LightProbes this raises the callback like any other transfer, which tests counting callbacks
// have to include.
std::vector<uint8_t> Write(Object& object)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { object.VirtualRedirectTransfer(t); });
}

// Fills an existing object in place from bytes made by Write.
void Read(const std::vector<uint8_t>& bytes, Object& object)
{
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { object.VirtualRedirectTransfer(t); });
}

// The first argument is the more significant sort key: (1, 7) comes before (9, 0).
Hash128 HashOf(uint64_t a, uint64_t b)
{
    return Hash128(a, b);
}

// A unit tetrahedron with corner 3 at base: the inner-cell matrix is the identity, so w0..w2 are
// the point's offsets from corner 3 along x, y and z.
void FillUnitTetrahedron(LightProbes& probes, const Vector3f& base)
{
    // The baked coefficients and occlusion are left alone, so a test that interpolates has to add
    // four of each itself.
    probes.m_Data.m_Positions.clear();
    // The order fixes the probe indices: 0, 1 and 2 lie one unit along x, y and z, and 3 is the
    // base itself. The identity matrix below is right for this order alone.
    for (const Vector3f& offset : {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)})
        probes.m_Data.m_Positions.push_back(base + offset);
    // The neighbours keep their default -1, so the cell has none.
    Tetrahedron cell;
    for (int i = 0; i < 4; ++i)
        cell.indices[i] = i;
    // For a point at base + (0.2, 0.3, 0.1) the identity gives w0 = 0.2, w1 = 0.3 and w2 = 0.1,
    // which leaves 0.4 for corner 3.
    for (int i = 0; i < 3; ++i)
        cell.matrix.Get(i, i) = 1.0f;
    probes.m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
    probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
    // One ray for each of the four probes, to match the positions.
    probes.m_Data.m_Tetrahedralization.m_HullRays.resize_initialized(4, Vector3f(0, 0, -1));
    // Has to come after the edits above; a caller that changes the tetrahedra later must rebuild
    // again.
    probes.RebuildLookup();
}

class LightProbesTest : public testing::Test, protected CameraTestObjects
{
protected:
    void SetUp() override
    {
        Begin();
        // Zeroed before registering, so counts left by an earlier test don't leak into this one.
        s_ProbesChanged = 0;
        GlobalCallbacks::Get().lightProbesChanged.Register(&CountProbesChanged);
    }
    void TearDown() override
    {
        // The callback list is global and outlives the fixture, so each registration needs this
        // matching removal.
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountProbesChanged);
        End();
    }
};
}

// Every member written and read back is the same bit for bit, and writes the same bytes again;
// each transfer raises the light-probes list.
TEST_F(LightProbesTest, WritingAndReadingBackReproducesEveryMember)
{
    LightProbes& probes = Produce<LightProbes>();
    m_Objects.push_back(&probes);
    probes.SetName("Probes");
    FillUnitTetrahedron(probes, Vector3f(1, 2, 3));
    Tetrahedron outer;
    outer.indices[0] = 0;
    outer.indices[1] = 1;
    outer.indices[2] = 2;
    // Any negative value other than -1 makes this a quadratic outer cell, so the round trip covers
    // both an inner and an outer cell.
    outer.indices[3] = -2;
    // The values run from -1.25 to 4.25 in steps of 0.5. All twelve differ, so a swapped or
    // dropped matrix element changes the bytes.
    for (int i = 0; i < 12; ++i)
        outer.matrix.m_Data[i] = 0.5f * float(i) - 1.25f;
    probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
    probes.m_Data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(7, 9), 0, 4});
    // The larger hash goes in first on purpose: a reader that sorted the map would swap the pairs
    // and fail the order check at the end.
    probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.pairs.push_back(std::make_pair(HashOf(5, 1), 3));
    probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.pairs.push_back(std::make_pair(HashOf(1, 5), -2));
    for (int p = 0; p < 4; ++p)
    {
        SphericalHarmonicsL2 sh;
        // Probe 2 gets 2.05 at i = 5, for example, so the value shows both the probe and the slot
        // it came from.
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            sh.sh[i] = float(p * 100 + i) * 0.01f;
        probes.m_BakedCoefficients.push_back(sh);
        LightProbeOcclusion occlusion;
        for (int i = 0; i < 4; ++i)
        {
            occlusion.m_ProbeOcclusionLightIndex[i] = p * 4 + i;
            occlusion.m_Occlusion[i] = 0.25f * float(i);
            // Gives -1, 0, 1 and 2, so a negative channel has to survive the trip as a signed
            // byte.
            occlusion.m_OcclusionMaskChannel[i] = int8_t(i - 1);
        }
        probes.m_BakedLightOcclusion.push_back(occlusion);
    }
    // The outer cell was added after FillUnitTetrahedron had rebuilt the lookup, so a second
    // rebuild is needed to take it in.
    probes.RebuildLookup();
    const std::vector<uint8_t> bytes = Write(probes);
    // Exactly one: the write raised the callback, while the hand edits and the two rebuilds did
    // not.
    EXPECT_EQ(1, s_ProbesChanged);

    LightProbes& copy = Produce<LightProbes>();
    m_Objects.push_back(&copy);
    Read(bytes, copy);
    EXPECT_EQ(2, s_ProbesChanged);
    EXPECT_STREQ("Probes", copy.GetName());
    // Compares raw bytes, which is stricter than float equality but suits only element types
    // without padding. The empty test keeps memcmp away from the data pointers of empty arrays.
    auto same = [](const auto& a, const auto& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    };
    EXPECT_TRUE(same(probes.m_Data.m_Tetrahedralization.m_Tetrahedra, copy.m_Data.m_Tetrahedralization.m_Tetrahedra));
    EXPECT_TRUE(same(probes.m_Data.m_Tetrahedralization.m_HullRays, copy.m_Data.m_Tetrahedralization.m_HullRays));
    EXPECT_TRUE(same(probes.m_Data.m_ProbeSets, copy.m_Data.m_ProbeSets));
    EXPECT_TRUE(same(probes.m_Data.m_Positions, copy.m_Data.m_Positions));
    // The pairs hold padding: compared by member.
    const auto& pairs = copy.m_Data.m_NonTetrahedralizedProbeSetIndexMap.pairs;
    ASSERT_EQ(2u, pairs.size());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.pairs[i].first, pairs[i].first);
        EXPECT_EQ(probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.pairs[i].second, pairs[i].second);
    }
    EXPECT_TRUE(same(probes.m_BakedCoefficients, copy.m_BakedCoefficients));
    EXPECT_TRUE(same(probes.m_BakedLightOcclusion, copy.m_BakedLightOcclusion));
    // Writing the copy again also catches differences in members that are not compared one by one
    // above.
    EXPECT_EQ(bytes, Write(copy));
    // The map keeps its stored order; the walk sees the read data.
    EXPECT_EQ(HashOf(5, 1), copy.m_Data.m_NonTetrahedralizedProbeSetIndexMap.pairs[0].first);
    // No RebuildLookup was called on the copy, so the read itself must have rebuilt the lookup
    // with both cells.
    EXPECT_EQ(2, copy.GetLookupData().tetrahedronCount);
}

// An occlusion entry stored with 6 light indices keeps the first 4, steps over the other 2 and
// reads what follows in step; the second entry is read whole.
TEST_F(LightProbesTest, AnOcclusionEntryWithSixIndicesKeepsFourAndReadsTheNextFieldsRight)
{
    LightProbes& probes = Produce<LightProbes>();
    m_Objects.push_back(&probes);
    // The values differ between entries and between slots: entry 1 holds indices 10 to 13,
    // occlusion from 1.0 and channels 4 to 7. A read that slips by a few bytes therefore shows up.
    for (int p = 0; p < 2; ++p)
    {
        LightProbeOcclusion occlusion;
        for (int i = 0; i < 4; ++i)
        {
            occlusion.m_ProbeOcclusionLightIndex[i] = 10 * p + i;
            occlusion.m_Occlusion[i] = float(p) + 0.125f * float(i);
            occlusion.m_OcclusionMaskChannel[i] = int8_t(p * 4 + i);
        }
        probes.m_BakedLightOcclusion.push_back(occlusion);
    }
    std::vector<uint8_t> bytes = Write(probes);
    // Each entry: three counts of 4 with 16 bytes of ints, 16 of floats and 4 of bytes.
    const size_t entry = 4 + 16 + 4 + 16 + 4 + 4;
    // An entry takes 48 bytes and the occlusion array ends the stream, so the first of the two
    // entries starts 96 bytes before the end. A member written after this array would break the
    // offset.
    const size_t first = bytes.size() - 2 * entry;
    int32_t count = 0;
    std::memcpy(&count, &bytes[first], 4);
    // Confirms that the computed offset really lands on the count of light indices before the
    // bytes are patched.
    ASSERT_EQ(4, count);
    count = 6;
    std::memcpy(&bytes[first], &count, 4);
    // Neither number is expected anywhere in the copy, so one that leaked into a field would be
    // noticed.
    const int32_t extra[2] = {98, 99};
    // The insertion point lies past the 4-byte count and the four original ints, so the extras
    // become indices five and six. If the reader did not step over them, it would take 98 as the
    // count of occlusion floats.
    bytes.insert(
        bytes.begin() + std::ptrdiff_t(first + 4 + 16), reinterpret_cast<const uint8_t*>(extra), reinterpret_cast<const uint8_t*>(extra) + 8);

    LightProbes& copy = Produce<LightProbes>();
    m_Objects.push_back(&copy);
    Read(bytes, copy);
    ASSERT_EQ(2u, copy.m_BakedLightOcclusion.size());
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(10 * p + i, copy.m_BakedLightOcclusion[p].m_ProbeOcclusionLightIndex[i]);
            EXPECT_EQ(float(p) + 0.125f * float(i), copy.m_BakedLightOcclusion[p].m_Occlusion[i]);
            EXPECT_EQ(p * 4 + i, copy.m_BakedLightOcclusion[p].m_OcclusionMaskChannel[i]);
        }
}

// Realtime coefficients are taken only at the probe count: one short is ignored without a
// callback; an empty asset takes null and an empty array but nothing longer.
TEST_F(LightProbesTest, RealtimeCoefficientsAreTakenOnlyAtTheProbeCount)
{
    LightProbes& probes = Produce<LightProbes>();
    m_Objects.push_back(&probes);
    FillUnitTetrahedron(probes, Vector3f(0, 0, 0));
    dynamic_array<SphericalHarmonicsL2> shortArray(kMemTempAlloc), full(kMemTempAlloc);
    // One fewer than the four probes of the unit tetrahedron.
    shortArray.resize_initialized(3);
    full.resize_initialized(4);
    EXPECT_FALSE(SetRealtimeProbeCoefficients(probes, &shortArray));
    EXPECT_EQ(nullptr, probes.GetRealtimeCoefficients());
    EXPECT_EQ(0, s_ProbesChanged);
    // Null is refused too while the asset has probes, so passing null does not clear coefficients
    // here.
    EXPECT_FALSE(SetRealtimeProbeCoefficients(probes, nullptr));
    EXPECT_TRUE(SetRealtimeProbeCoefficients(probes, &full));
    // The asset keeps the caller's pointer and makes no copy, so the array must stay alive for as
    // long as the asset may use it.
    EXPECT_EQ(&full, probes.GetRealtimeCoefficients());
    EXPECT_EQ(1, s_ProbesChanged);
    // A refused call leaves the earlier array in place; it does not fall back to null.
    EXPECT_FALSE(SetRealtimeProbeCoefficients(probes, &shortArray));
    EXPECT_EQ(&full, probes.GetRealtimeCoefficients());

    LightProbes& empty = Produce<LightProbes>();
    m_Objects.push_back(&empty);
    dynamic_array<SphericalHarmonicsL2> none(kMemTempAlloc);
    // With no probes, null and a zero-length array both match the count of 0, while the
    // four-element array does not.
    EXPECT_TRUE(SetRealtimeProbeCoefficients(empty, nullptr));
    EXPECT_TRUE(SetRealtimeProbeCoefficients(empty, &none));
    EXPECT_FALSE(SetRealtimeProbeCoefficients(empty, &full));
}

// The sorted probe-set map finds each set's offset; an absent hash gives -1, a hash listed
// twice one of its two offsets.
TEST_F(LightProbesTest, ProbeSetOffsetsAreFoundByHash)
{
    LightProbeAssetData data;
    // The sets are added unsorted. After the build the order is (1, 2), (1, 7), (1, 7), (9, 0), so
    // three of them share a first word and the second word has to decide.
    data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(9, 0), 0, 2});
    data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(1, 7), 2, 3});
    data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(1, 2), 5, 1});
    data.m_ProbeSets.push_back(ProbeSetIndex{HashOf(1, 7), 6, 4});
    dynamic_array<ProbeSetMapEntry> map(kMemTempAlloc);
    BuildProbeSetMap(data, map);
    ASSERT_EQ(4u, map.size());
    EXPECT_EQ(HashOf(1, 2), map[0].first);
    EXPECT_EQ(HashOf(9, 0), map[3].first);
    EXPECT_EQ(0, FindProbeSetOffset(map, HashOf(9, 0)));
    EXPECT_EQ(5, FindProbeSetOffset(map, HashOf(1, 2)));
    // The order of entries with equal hashes is not fixed, so offsets 2 and 6 are both accepted.
    const int32_t twice = FindProbeSetOffset(map, HashOf(1, 7));
    EXPECT_TRUE(twice == 2 || twice == 6) << twice;
    // This hash would fall between (1, 2) and (1, 7), so the search stops on an existing entry
    // that must still be compared. The next one, (10, 0), lies past the last entry, where there is
    // nothing to compare.
    EXPECT_EQ(-1, FindProbeSetOffset(map, HashOf(1, 3)));
    EXPECT_EQ(-1, FindProbeSetOffset(map, HashOf(10, 0)));
}

// The outer cell on the triangle (0,0,0), (1,0,0), (0,1,0) whose inner side is +z.
TEST(LightProbeTetrahedraTest, APointBehindTheHullTriangleGivesExactlyTheStepInwards)
{
    const Vector3f rays[3] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    Tetrahedron cell;
    cell.indices[0] = 0;
    cell.indices[1] = 1;
    cell.indices[2] = 2;
    cell.indices[3] = -1;
    // Starts at a value that no check expects, so a weight the function failed to write would be
    // noticed.
    float weights[4] = {5, 5, 5, 5};
    // The rays point to -z and the point is at z = 0.5, on the inner side. Its x and y lie within
    // the triangle, yet no barycentric weights come back, just -1 in the fourth slot.
    GetOuterCellWeights(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), rays, Vector3f(0.2f, 0.2f, 0.5f), cell, weights);
    EXPECT_EQ(0.0f, weights[0]);
    EXPECT_EQ(0.0f, weights[1]);
    EXPECT_EQ(0.0f, weights[2]);
    EXPECT_EQ(-1.0f, weights[3]);

    // On the triangle (t = 0 of the quadratic b t + c with b = 1, c = 0) the weights are the
    // point's barycentric coordinates and w3 is 0.
    cell.indices[3] = -2;
    // Row 1 of the fourth column holds b and row 2 holds c. The rest of the matrix is still zero,
    // so a = 0 and the equation is linear.
    cell.matrix.Get(1, 3) = 1.0f;
    GetOuterCellWeights(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), rays, Vector3f(0.2f, 0.3f, 0.0f), cell, weights);
    // With corners (0, 0), (1, 0) and (0, 1), the point (0.2, 0.3) has w1 = 0.2 and w2 = 0.3,
    // leaving 1 - 0.2 - 0.3 = 0.5 for w0.
    EXPECT_NEAR(0.5f, weights[0], 1e-6f);
    EXPECT_NEAR(0.2f, weights[1], 1e-6f);
    EXPECT_NEAR(0.3f, weights[2], 1e-6f);
    EXPECT_EQ(0.0f, weights[3]);

    // Outside, extruded to t = 1 along the rays: the triangle moved to z = -1 keeps the weights.
    cell.matrix.Get(2, 3) = -1.0f; // c = -1: t = 1
    // t - 1 = 0 gives t = 1, which moves each corner by one ray to z = -1. The point lies in that
    // moved triangle, so the weights are the same as before.
    GetOuterCellWeights(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), rays, Vector3f(0.2f, 0.3f, -1.0f), cell, weights);
    EXPECT_NEAR(0.5f, weights[0], 1e-6f);
    EXPECT_NEAR(0.2f, weights[1], 1e-6f);
    EXPECT_NEAR(0.3f, weights[2], 1e-6f);
}

// Covers which root is chosen when there are several, and what comes back when there is none.
TEST(LightProbeTetrahedraTest, TheExtrusionIsTheCellPolynomialsRoot)
{
    struct Case
    {
        const char* what;
        bool cubic;
        // The cubic has an implied leading 1: t³ + a t² + b t + c. The quadratic is a t² + b t +
        // c, so there a may be 0.
        float a, b, c;
        float t;
    };
    // Of the roots -1, 0.5 and 2 the smallest positive one is expected; when all three are
    // negative, the one nearest zero. The quadratic falls back to -c / b when a is 0 (3 / 2 =
    // 1.5), and to 0 when b is 0 as well or the discriminant is negative. For 1, 2, -3 the
    // discriminant is 16 and the root (-2 + 4) / 2 = 1.
    const Case cases[] = {
        {"cubic with roots -1, 0.5, 2", true, -1.5f, -1.5f, 1.0f, 0.5f},
        {"cubic with roots -3, -2, -1", true, 6.0f, 11.0f, 6.0f, -1.0f},
        {"cubic with one real root 2", true, -2.0f, 1.0f, -2.0f, 2.0f}, // (t - 2)(t² + 1)
        {"quadratic with a = b = 0", false, 0.0f, 0.0f, 3.0f, 0.0f},
        {"quadratic with a = 0", false, 0.0f, 2.0f, -3.0f, 1.5f},
        {"quadratic with a negative discriminant", false, 1.0f, 0.0f, 1.0f, 0.0f},
        {"quadratic with roots -3 and 1", false, 1.0f, 2.0f, -3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const float t = c.cubic ? SolveOuterCellCubic(c.a, c.b, c.c) : SolveOuterCellQuadratic(c.a, c.b, c.c);
        EXPECT_NEAR(c.t, t, 1e-5f) << c.what;
    }
}

// The asset's walk interpolates the baked SH and occlusion with the tetrahedron's weights; the
// midpoint of corners 0 and 1 reads their mean.
TEST_F(LightProbesTest, ThePointBetweenTwoProbesReadsTheirMean)
{
    LightProbes& probes = Produce<LightProbes>();
    m_Objects.push_back(&probes);
    // Puts corner 0 at (0.5, -0.5, 4) and corner 1 at (-0.5, 0.5, 4), so their midpoint is (0, 0,
    // 4), where the weights are 0.5, 0.5, 0 and 0.
    FillUnitTetrahedron(probes, Vector3f(-0.5f, -0.5f, 4.0f));
    for (int p = 0; p < 4; ++p)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        // Probes 0 and 1 put their 1 in different slots, so each one's share can be read
        // separately. Probes 2 and 3 hold 7, which would spoil the first slot if either had any
        // weight.
        sh.GetCoefficient(p == 1 ? 2 : 0, 0) = p < 2 ? 1.0f : 7.0f;
        probes.m_BakedCoefficients.push_back(sh);
        LightProbeOcclusion occlusion;
        occlusion.m_Occlusion[0] = float(p);
        probes.m_BakedLightOcclusion.push_back(occlusion);
    }
    // No starting cell is known yet; the walk writes back the cell it found, which is 0 here.
    int32_t hint = -1;
    SphericalHarmonicsL2 sh;
    // No realtime coefficients were set, so the combined result is the baked lighting alone.
    ASSERT_TRUE(EvaluateLightProbeSH(probes, Vector3f(0, 0, 4), hint, false, sh));
    EXPECT_EQ(0, hint);
    EXPECT_FLOAT_EQ(0.5f, sh.GetCoefficient(0, 0));
    EXPECT_FLOAT_EQ(0.0f, sh.GetCoefficient(1, 0));
    EXPECT_FLOAT_EQ(0.5f, sh.GetCoefficient(2, 0));
    float occlusion[4];
    EvaluateLightProbeOcclusion(probes, Vector3f(0, 0, 4), hint, occlusion);
    // 0.5 * 0 + 0.5 * 1 from probes 0 and 1. The second light keeps its default of 1 at each
    // probe, so it stays 1.
    EXPECT_FLOAT_EQ(0.5f, occlusion[0]);
    EXPECT_FLOAT_EQ(1.0f, occlusion[1]);
}

TEST(LightProbeProxyVolumeTest, AutomaticAndCustomResolutions)
{
    struct Case
    {
        float size, density;
        int32_t resolution;
    };
    // The expected value is the power of two nearest to size times density, with ties going up: 10
    // * 0.5 = 5 gives 4, while 12 * 0.5 = 6 lies midway between 4 and 8 and gives 8. The result is
    // held to 1 at the bottom (0.01 gives 1) and 128 at the top (500 gives 128).
    const Case cases[] = {{10, 0.3f, 4}, {10, 0.5f, 4}, {12, 0.5f, 8}, {1, 1, 1}, {2, 1, 2}, {10, 0.001f, 1}, {100, 5, 128}};
    for (const Case& c : cases)
        EXPECT_EQ(c.resolution, ComputeAutomaticProxyResolution(c.size, c.density)) << c.size << " " << c.density;
    // Custom values stop at 32, lower than the automatic limit, and need not be powers of two.
    // Zero becomes 1, but a negative value ends at the upper limit: -3 is stored as 32.
    const std::pair<int32_t, int32_t> custom[] = {{0, 1}, {1, 1}, {5, 5}, {40, 32}, {-3, 32}};
    for (const auto& [value, stored] : custom)
        EXPECT_EQ(stored, ClampCustomProxyResolution(value)) << value;
}

TEST(LightProbeProxyVolumeTest, LightProbeModesFollowUsageLightmapsAndLevels)
{
    struct Case
    {
        const char* what;
        uint32_t usage;
        // In these rows 0xFFFF means that the renderer has no lightmap of that kind.
        uint16_t baked, realtime;
        // One bit per LOD level: 1 is level 0 and 2 is level 1.
        uint8_t lodMask;
        bool tetrahedra, volumes;
        int32_t mode;
    };
    // Baked lightmap 2 appears with four settings: mode 3 needs both a LOD level above 0 and
    // volume support, and without either of them the mode is 0. A realtime lightmap gives 0
    // although no baked one is set, and blended probes drop from 4 to 1 when there are no
    // tetrahedra.
    const Case cases[] = {
        {"realtime lightmap", 1, 0xFFFF, 3, 0, true, true, 0},
        {"custom probes", 4, 0xFFFF, 0xFFFF, 0, true, true, 5},
        {"blended probes", 1, 0xFFFF, 0xFFFF, 0, true, true, 4},
        {"no tetrahedra", 1, 0xFFFF, 0xFFFF, 0, false, true, 1},
        {"baked lightmap", 1, 2, 0xFFFF, 0, true, true, 0},
        {"baked in LOD level 1", 1, 2, 0xFFFF, 2, true, true, 3},
        {"probes in LOD level 1", 2, 0xFFFE, 0xFFFF, 2, true, true, 4},
        {"LOD level 1 without volumes", 1, 2, 0xFFFF, 2, true, false, 0},
        {"LOD level 0 only", 1, 2, 0xFFFF, 1, true, true, 0},
    };
    for (const Case& c : cases)
    {
        // Zeroed afresh for each row, so no field carries over from the row before.
        RenderNode node{};
        node.flags = c.usage << kRendererLightProbeUsageShift;
        node.lightmapIndex = c.baked;
        node.dynamicLightmapIndex = c.realtime;
        node.lodMask = c.lodMask;
        EXPECT_EQ(c.mode, SelectLightProbeMode(c.tetrahedra, true, node, c.volumes)) << c.what;
    }
}

namespace
{
// Adds what the volume manager reads from global state: a recording graphics device, the built-in
// textures and active lightmap settings whose probes form the unit tetrahedron.
class ProxyVolumeManagerTest : public LightProbesTest
{
protected:
    void SetUp() override
    {
        LightProbesTest::SetUp();
        // A copy of the global caps, which the tests may overwrite through the reference that
        // GetGraphicsCaps returns.
        m_SavedCaps = GetGraphicsCaps();
        m_Device.SetRenderer(GfxDeviceRenderer(16));
        // Installed before the built-in textures are created; TearDown releases them while the
        // device is still in place.
        SetGfxDevice(&m_Device);
        BuiltinTextures::Create();
        // Kept so that TearDown can put back whatever occupied the slot.
        m_Previous = GetManagerPtrFromTable(kLightmapSettingsSlot);
        m_Settings = &Produce<LightmapSettings>();
        m_Objects.push_back(m_Settings);
        LightProbes& probes = Produce<LightProbes>();
        m_Objects.push_back(&probes);
        FillUnitTetrahedron(probes, Vector3f(0, 0, 0));
        m_Settings->SetLightProbes(&probes);
        SetManagerPtrInTable(kLightmapSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The slot is restored before the base fixture ends, so the
        // manager table no longer points at this test's settings by then.
        SetManagerPtrInTable(kLightmapSettingsSlot, m_Previous);
        BuiltinTextures::Release();
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture is destroyed.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        LightProbesTest::TearDown();
    }
    RecordingGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
    Object* m_Previous = nullptr;
    LightmapSettings* m_Settings = nullptr;
};
}

// Without 3D float textures the volumes get no textures, but each still gets its (empty) record,
// its index and its grid.
TEST_F(ProxyVolumeManagerTest, WithoutFloatVolumeTexturesEachVolumeStillGetsARecord)
{
    // Changes the global caps; TearDown puts the saved copy back.
    GetGraphicsCaps().has3DFloatTexture = false;
    GameObject& a = NewGameObject("A");
    GameObject& b = NewGameObject("B");
    LightProbeProxyVolume first(*a.QueryTransform()), second(*b.QueryTransform());
    second.m_ResolutionMode = LightProbeProxyVolume::kResolutionCustom;
    second.m_CustomResolution[0] = 40;
    LightProbeProxyVolumeManager manager;
    manager.Add(first);
    manager.Add(second);
    manager.UpdateVolumes();
    EXPECT_FALSE(manager.AreVolumesSupported());
    ASSERT_EQ(2u, manager.GetRenderData().size());
    for (const ProxyVolumeRecord& record : manager.GetRenderData())
    {
        // The empty record carries the default texture, and its infinite extents tell it apart
        // from a volume with a real box.
        EXPECT_EQ(GetDefaultProxyVolumeRecord().textures[0], record.textures[0]);
        EXPECT_TRUE(std::isinf(record.extents.x));
    }
    EXPECT_EQ(nullptr, static_cast<Texture3D*>(first.m_CombinedTextures[0]));
    EXPECT_EQ(nullptr, static_cast<Texture3D*>(first.m_CombinedTextures[1]));
    // The indices follow the order of the Add calls.
    EXPECT_EQ(0, first.m_ManagerIndex);
    EXPECT_EQ(1, second.m_ManagerIndex);
    // The custom 40 was cut to the limit of 32 even though no texture could be made.
    EXPECT_EQ(32, second.m_Resolution[0]);
    // No renderer below: the box is the volume's own unit box.
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), first.m_LocalBounds.GetExtent());
}

// Corner mode grows the published box by r / (r - 1) per axis; resolution 1 keeps the extents.
TEST_F(ProxyVolumeManagerTest, CornerModeGrowsThePublishedBoxUnlessTheAxisHasOneCell)
{
    GameObject& a = NewGameObject("A");
    LightProbeProxyVolume volume(*a.QueryTransform());
    volume.m_LocalBounds = AABB(Vector3f(1, 2, 3), Vector3f(3, 3, 3));
    // The three axes cover the general case, the single-cell case and the smallest resolution that
    // grows.
    volume.m_Resolution[0] = 4;
    volume.m_Resolution[1] = 1;
    volume.m_Resolution[2] = 2;
    const AABB box = GetProxyVolumePublishedBox(volume);
    EXPECT_EQ(Vector3f(1, 2, 3), box.GetCenter());
    // The factors are 4 / 3 for x, giving 3 * 4 / 3 = 4, and 2 / 1 for z, giving 6. For y the
    // formula would divide by 1 - 1 = 0, which is why a resolution of 1 leaves the extent at 3.
    EXPECT_FLOAT_EQ(4.0f, box.GetExtent().x);
    EXPECT_FLOAT_EQ(3.0f, box.GetExtent().y);
    EXPECT_FLOAT_EQ(6.0f, box.GetExtent().z);
    // Leaves corner mode, so the box is published unchanged whatever the resolution.
    volume.m_ProbePositionMode = 1;
    EXPECT_EQ(Vector3f(3, 3, 3), GetProxyVolumePublishedBox(volume).GetExtent());
}

// The world box walk: a first child without a qualifying renderer contributes its position ±0.5,
// a later child's renderer its bounds.
TEST_F(ProxyVolumeManagerTest, AutomaticWorldBoxesCoverEmptyChildrenAndLaterRenderers)
{
    GameObject& root = NewGameObject("Volume");
    GameObject& empty = NewGameObject("Empty");
    GameObject& lit = NewGameObject("Lit");
    empty.QueryTransform()->SetParent(root.QueryTransform());
    lit.QueryTransform()->SetParent(root.QueryTransform());
    // Placed on opposite sides of the root, so each child decides one end of the box on x.
    empty.QueryTransform()->SetPosition(Vector3f(-5, 0, 0));
    lit.QueryTransform()->SetPosition(Vector3f(5, 0, 0));
    MeshRenderer& renderer = AddComponent<MeshRenderer>(lit);
    // This usage is what makes the renderer qualify for the box; the other child has no renderer
    // at all.
    renderer.GetRendererData().SetLightProbeUsage(2);
    root.Activate();
    empty.Activate();
    lit.Activate();
    // Set after activation, which takes the box from the (missing) mesh.
    renderer.GetRendererData().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    LightProbeProxyVolume volume(*root.QueryTransform());
    volume.m_BoundingBoxMode = LightProbeProxyVolume::kAutomaticWorld;
    // A static call, so the volume needs no manager, but its box mode must be set beforehand.
    LightProbeProxyVolumeManager::UpdateVolumeBounds(volume);
    // Turned into minimum and maximum corners, because the two ends of the box come from different
    // children.
    const MinMaxAABB box(volume.m_LocalBounds);
    // The empty child gives -5 - 0.5 = -5.5 and the renderer gives 5 + 1 = 6. On y the renderer's
    // -1 reaches further than the empty child's -0.5, so it sets the minimum.
    EXPECT_FLOAT_EQ(-5.5f, box.GetMin().x);
    EXPECT_FLOAT_EQ(6.0f, box.GetMax().x);
    EXPECT_FLOAT_EQ(-1.0f, box.GetMin().y);
    EXPECT_TRUE(volume.m_Dirty);
}
