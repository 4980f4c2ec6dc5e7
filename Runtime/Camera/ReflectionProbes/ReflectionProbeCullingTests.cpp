/*
 * Tests probe culling, blending, anchors and the culling data's locking, from single functions up
 * to jobs racing a rebuild. The culling tests build cull data by hand and compare the job output
 * with boxes and planes worked out on paper. The blending tests run on made-up visible records
 * without jobs, and tell entries apart by texture ID. The anchor tests use real game objects and
 * the live managers, so there the order of adding references, moving transforms and updating
 * matters.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeBlending.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCulling.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// One cull record at the probe's matrix with its world bounds entry.
void AddRecord(ReflectionProbesCullData& data, const Matrix4x4f& matrix, const AABB& bounds, int32_t importance = 1)
{
    ReflectionProbeCullRecord record{};
    record.probeMatrix = matrix;
    record.importance = importance;
    // All bits set, so the record is a candidate for any camera mask that is not zero.
    record.sceneMask = ~uint64_t(0);
    data.records.push_back(record);
    // records and bounds are parallel arrays with one index for both, so they have to grow
    // together.
    data.bounds.push_back(bounds);
}

Matrix4x4f ProbeMatrix(const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    // The rotation fills the upper 3x3 part; the last column holds the position, where
    // TransformPlane and MakeEntry read it.
    matrix.Get(0, 3) = position.x;
    matrix.Get(1, 3) = position.y;
    matrix.Get(2, 3) = position.z;
    return matrix;
}

// The kept side is where normal times point plus distance is at least 0: normal (-1, 0, 0) with
// distance 29.5 keeps x up to 29.5.
CullingParameters OnePlane(const Plane& plane)
{
    CullingParameters parameters;
    parameters.cullingPlanes[0] = plane;
    parameters.cullingPlaneCount = 1;
    return parameters;
}

class ProbeCullingTest : public culling_test::JobSystemTest
{
};
}

// A probe at (10, 0, 0) turned 90 degrees about y with offset (2, 0, 0): its box is culled centred
// at (10, 0, -2), where the offset turns to, not at the unturned (12, 0, 0).
TEST_F(ProbeCullingTest, ARotatedProbeIsCulledWithItsOffsetTurnedWithIt)
{
    // A quaternion holds the sine and cosine of half the angle, so a turn of 90 degrees needs 45
    // here.
    const float half = 0.5f * 1.5707964f;
    const Quaternionf quarterTurn(0.0f, std::sin(half), 0.0f, std::cos(half));
    struct Case
    {
        const char* what;
        Plane plane;
        bool rotatedVisible;
        bool unrotatedVisible;
    };
    // In the first case the turned plane is (1, 0, 0), -11.5, and the stored box at x 12 with
    // extent 1 gives 12 - 11.5 + 1 = 1.5, so it is visible. Unturned, the plane stays (0, 0, -1),
    // -1.5, and gives -1.5 + 1 = -0.5, so it is culled. The turned box spans x 9 to 11 and z -3 to
    // -1, the unturned one x 11 to 13 and z -1 to 1.
    const Case cases[] = {
        {"z at most -1.5", Plane(Vector3f(0, 0, -1), -1.5f), true, false},
        {"x at least 11.5", Plane(Vector3f(1, 0, 0), -11.5f), false, true},
        {"x at most 11.2", Plane(Vector3f(-1, 0, 0), 11.2f), true, true},
        // Close to a face of the turned box (z from -3 to -1, x from 9 to 11), on either side.
        {"z at least -0.95", Plane(Vector3f(0, 0, 1), 0.95f), false, true},
        {"z at least -1.05", Plane(Vector3f(0, 0, 1), 1.05f), true, true},
        {"x at most 8.95", Plane(Vector3f(-1, 0, 0), 8.95f), false, false},
        {"x at most 9.05", Plane(Vector3f(-1, 0, 0), 9.05f), true, false},
    };
    for (const Case& c : cases)
    {
        for (bool rotated : {true, false})
        {
            ReflectionProbesCullData data;
            // The bounds entry is the same for both runs, position plus unturned offset; only the
            // matrix differs. A difference in the result can therefore come only from the planes
            // being turned.
            AddRecord(
                data, ProbeMatrix(Vector3f(10, 0, 0), rotated ? quarterTurn : Quaternionf(0, 0, 0, 1)), AABB(Vector3f(12, 0, 0), Vector3f(1, 1, 1)));
            const CullingParameters planes = OnePlane(c.plane);
            const int64_t candidates[1] = {0};
            int64_t visible[1] = {-1};
            int64_t visibleCount = -1;
            JobFence fence;
            CullReflectionProbes(fence, planes, data, candidates, 1, visible, &visibleCount);
            // The jobs write visible and visibleCount and read planes and data, all locals of this
            // loop, so the fence has to complete before they are read or go out of scope.
            CompleteJobFence(fence);
            EXPECT_EQ(rotated ? c.rotatedVisible : c.unrotatedVisible, visibleCount == 1) << c.what << (rotated ? " rotated" : " unrotated");
        }
    }
}

// Of 40 candidates over several ranges the visible ones come out contiguous and in candidate
// order; every candidate gets a record, visible by its bit. Zero candidates schedule nothing.
TEST_F(ProbeCullingTest, VisibleIndicesStayInCandidateOrderAndEveryCandidateGetsARecord)
{
    ReflectionProbesCullData data;
    // Position and importance both equal the index, so a record copied from the wrong slot shows
    // in either.
    for (int32_t i = 0; i < 40; ++i)
        AddRecord(data, ProbeMatrix(Vector3f(float(i), 0, 0), Quaternionf(0, 0, 0, 1)), AABB(Vector3f(float(i), 0, 0), Vector3f(0.25f, 1, 1)), i);
    // Keeps x <= 29.5: probes 0 to 29.
    const CullingParameters planes = OnePlane(Plane(Vector3f(-1, 0, 0), 29.5f));
    std::vector<int64_t> candidates;
    // Odd indices from 39 down to 1. Candidate order is thus the reverse of record order, and a
    // candidate's place differs from its index, so mixing up the two would fail.
    for (int64_t i = 39; i >= 0; i -= 2)
        candidates.push_back(i);
    // As long as the candidate list, because the ranges first write at their own offsets before
    // the results are packed.
    std::vector<int64_t> visible(candidates.size(), -1);
    int64_t visibleCount = 0;
    JobFence fence;
    CullReflectionProbes(fence, planes, data, candidates.data(), int32_t(candidates.size()), visible.data(), &visibleCount);
    CompleteJobFence(fence);
    // The fifteen odd indices from 29 down to 1, still descending.
    std::vector<int64_t> expected;
    for (int64_t i = 29; i >= 0; i -= 2)
        expected.push_back(i);
    // Only the first visibleCount items are results; what lies behind them may be left over from
    // packing.
    EXPECT_EQ(expected, std::vector<int64_t>(visible.begin(), visible.begin() + visibleCount));

    dynamic_array<VisibleProbeRecord> records(kMemTempAlloc);
    BuildVisibleProbeRecords(records, data, candidates.data(), int32_t(candidates.size()), visible.data(), visibleCount);
    ASSERT_EQ(candidates.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(candidates[i], records[i].recordIndex);
        // Culled candidates keep their record and only lose the flag, so the sizes above match
        // although ten of the twenty... are not all visible.
        EXPECT_EQ(candidates[i] <= 29, records[i].visible) << candidates[i];
        EXPECT_EQ(int32_t(candidates[i]), records[i].record.importance);
        EXPECT_EQ(float(candidates[i]), records[i].bounds.GetCenter().x);
    }

    // A value no cull of these candidates could give, so an unwanted write would show.
    int64_t untouched = 77;
    JobFence none;
    CullReflectionProbes(none, planes, data, candidates.data(), 0, visible.data(), &untouched);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(77, untouched);
    ReflectionProbesCullData empty;
    // Filled by a job on a worker: a label any thread may allocate and free, as the cull results' is.
    dynamic_array<VisibleProbeRecord> output(kMemCulling);
    EXPECT_FALSE(ScheduleReflectionProbeCulling(none, planes, empty, ~uint64_t(0), output));
    EXPECT_TRUE(none.IsEmpty());
    // Records no camera scene shares a bit with are no candidates either.
    ReflectionProbesCullData one;
    AddRecord(one, kMatrix4x4Identity, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // Mask 2 shares no bit with camera mask 1, so nothing is scheduled; with camera mask 3 the
    // shared bit is 2, and the one record becomes a candidate.
    one.records[0].sceneMask = 2;
    EXPECT_FALSE(ScheduleReflectionProbeCulling(none, planes, one, 1, output));
    EXPECT_TRUE(ScheduleReflectionProbeCulling(none, planes, one, 3, output));
    // output is filled by the build job, so its size means nothing until this fence completes.
    CompleteJobFence(none);
    ASSERT_EQ(1u, output.size());
    EXPECT_TRUE(output[0].visible);
}

// ---- Blending ------------------------------------------------------------------------------------

namespace
{
VisibleProbeRecord Visible(int64_t index, const AABB& bounds, int32_t importance, bool boxProjection = false)
{
    VisibleProbeRecord probe{};
    // Texture IDs start at 100, well away from the default block's 6 and 7, so an entry's texture
    // names its probe.
    probe.record.texture = TextureID(uint32_t(100 + index));
    probe.record.importance = importance;
    probe.record.boxProjection = boxProjection;
    // The probe stands at the centre of its box, so an entry's expected position is that centre.
    probe.record.probeMatrix = ProbeMatrix(bounds.GetCenter(), Quaternionf(0, 0, 0, 1));
    probe.record.decodeValues = Vector4f(1, 1, 0, 0);
    probe.bounds = bounds;
    probe.recordIndex = index;
    probe.visible = true;
    return probe;
}

RenderNode ProbeNode(const AABB& bounds, uint32_t usage, int16_t anchorIndex = -1, int16_t anchorImportance = -1)
{
    RenderNode node;
    // Clears the node so that fields the tests don't set have a known value.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.worldAABB = bounds;
    node.reflectionProbeBounds = bounds;
    node.flags = usage << kRendererReflectionProbeUsageShift;
    // Set explicitly because the cleared value 0 would name record 0 as the anchor's probe; -1
    // means none.
    node.reflectionProbeA = anchorIndex;
    node.reflectionProbeB = anchorImportance;
    return node;
}

ReflectionProbeBlock DefaultBlock()
{
    ReflectionProbesCullData data;
    // Two different textures, so a test can tell which default entry filled a slot.
    data.defaultBlock.probes[0].cube = TextureID(6);
    data.defaultBlock.probes[1].cube = TextureID(7);
    return data.defaultBlock;
}
}

// The renderer is the box centred at 0 with extents 1 (volume 8) unless a case says otherwise.
TEST(ReflectionProbeBlending, TheTwoProbesAndTheirBlendFactor)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Volume 8 * 2 * 0.5 * 0.5 = 4, spanning x -2 to 2. Probes at its two ends overlap it by
    // different amounts.
    const AABB wide(Vector3f(0, 0, 0), Vector3f(2, 0.5f, 0.5f));
    struct Case
    {
        const char* what;
        AABB renderer;
        uint32_t usage;
        std::vector<VisibleProbeRecord> probes;
        // The anchor's cull record index and importance as the node carries them; -1 and -1 for no
        // anchor probe.
        int16_t anchor, anchorImportance;
        uint32_t first, second; // texture IDs of the entries
        float blend;
        AABB firstBox; // the first entry's box (the default's for none)
    };
    // Sky case: the boxes share 1 * 1 * 2 = 2 of 8, so 0.25. Equal importance: probe 0 shares x 1
    // to 2 and probe 1 x -2 to 1, so probe 1 comes first with 3 / (3 + 1). Different importance:
    // probe 1 overlaps by 1 against 2 but leads with importance 4, and weighs 1 / 4. Anchored:
    // record index 3 is item 1 of the array, and it wins over the importance 9 of the other probe.
    const Case cases[] = {
        {"one probe",
         unit,
         1,
         {Visible(0, AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), 1)},
         -1,
         -1,
         100,
         7,
         1.0f,
         AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5))},
        {"a quarter with the sky",
         unit,
         2,
         {Visible(0, AABB(Vector3f(1, 1, 0), Vector3f(1, 1, 1)), 1)},
         -1,
         -1,
         100,
         7,
         0.25f,
         AABB(Vector3f(1, 1, 0), Vector3f(1, 1, 1))},
        {"overlaps 3 and 1, equal importance",
         wide,
         1,
         {Visible(0, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), 1), Visible(1, AABB(Vector3f(-1, 0, 0), Vector3f(2, 1, 1)), 1)},
         -1,
         -1,
         101,
         100,
         0.75f,
         AABB(Vector3f(-1, 0, 0), Vector3f(2, 1, 1))},
        {"the more important probe first",
         wide,
         1,
         {Visible(0, AABB(Vector3f(-1.5f, 0, 0), Vector3f(1.5f, 1, 1)), 1), Visible(1, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), 4)},
         -1,
         -1,
         101,
         100,
         1.0f / 4.0f,
         AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))},
        {"anchored",
         unit,
         1,
         {Visible(0, AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), 9), Visible(3, AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4)), 1)},
         3,
         2,
         103,
         7,
         1.0f,
         AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4))},
        {"a box-projected probe smaller than the renderer",
         AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 1)),
         1,
         {Visible(0, AABB(Vector3f(0.25f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), 1, true)},
         -1,
         -1,
         100,
         7,
         1.0f,
         AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 1))},
        {"no overlap",
         unit,
         1,
         {Visible(0, AABB(Vector3f(9, 0, 0), Vector3f(1, 1, 1)), 1)},
         -1,
         -1,
         6,
         7,
         0.0f,
         AABB(Vector3f(0, 0, 0), Vector3f(1e30f, 1e30f, 1e30f))},
    };
    const ReflectionProbeBlock defaults = DefaultBlock();
    for (const Case& c : cases)
    {
        const RenderNode node = ProbeNode(c.renderer, c.usage, c.anchor, c.anchorImportance);
        std::vector<int32_t> indices;
        // The list names every probe of the case in array order; choosing and sorting them is left
        // to the call.
        for (int32_t i = 0; i < int32_t(c.probes.size()); ++i)
            indices.push_back(i);
        ReflectionProbeBlock out;
        BlendRendererReflectionProbes(defaults, c.probes.data(), node, indices.data(), int32_t(indices.size()), out);
        EXPECT_EQ(c.first, out.probes[0].cube.m_ID) << c.what;
        EXPECT_EQ(c.second, out.probes[1].cube.m_ID) << c.what;
        EXPECT_NEAR(c.blend, out.blend, 1e-5f) << c.what;
        EXPECT_EQ(c.firstBox.GetCenter(), out.probes[0].boxCenter) << c.what;
        // The default entry's extents are infinite, so the finite box in the table is only a
        // placeholder for that case and infinity is checked instead.
        if (c.first != 6)
            EXPECT_EQ(c.firstBox.GetExtent(), out.probes[0].boxExtents) << c.what;
        else
            EXPECT_TRUE(std::isinf(out.probes[0].boxExtents.x)) << c.what;
    }
}

// A box-projected entry carries its probe's position with w 1; without a list the node gets the
// default block, and so does a node without probe usage.
TEST(ReflectionProbeBlending, BoxProjectedEntriesCarryTheirPositionAndNodesWithoutProbesTakeTheDefault)
{
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    const VisibleProbeRecord probe = Visible(0, AABB(Vector3f(0.25f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), 1, true);
    const RenderNode node = ProbeNode(renderer, 1);
    const int32_t index = 0;
    const ReflectionProbeBlock defaults = DefaultBlock();
    ReflectionProbeBlock out;
    BlendRendererReflectionProbes(defaults, &probe, node, &index, 1, out);
    // The position is the probe's own, although the box has grown around the renderer and its
    // centre has moved to 0.
    EXPECT_EQ(Vector4f(0.25f, 0, 0, 1), out.probes[0].position);

    BlendRendererReflectionProbes(defaults, &probe, node, nullptr, 0, out);
    // Comparing the bytes covers the whole block, the second entry and the blend as well as the
    // first.
    EXPECT_EQ(0, std::memcmp(&defaults, &out, sizeof(out)));
    PerObjectLightLists lists(kMemTempAlloc);
    lists.probeIndices.push_back(0);
    // Offsets 0 and 1 give node 0 the single list item 0, the first visible record.
    lists.probeOffsets.push_back(0);
    lists.probeOffsets.push_back(1);
    // Usage 0 has to win over a list that does name a probe. The same list with usage 1 below
    // gives that probe, so the default here comes from the usage alone.
    GetNodeReflectionProbeData(defaults, &probe, &lists, ProbeNode(renderer, 0), 0, out);
    EXPECT_EQ(0, std::memcmp(&defaults, &out, sizeof(out)));
    GetNodeReflectionProbeData(defaults, &probe, &lists, node, 0, out);
    EXPECT_EQ(100u, out.probes[0].cube.m_ID);
}

TEST(ReflectionProbeBlending, OverlapVolumesAndFactors)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The boxes are apart in x, with 1 against 2, so the result is the -1 that marks no contact.
    EXPECT_EQ(-1.0f, ProbeOverlapVolume(unit, AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FLOAT_EQ(2.0f, ProbeOverlapVolume(unit, AABB(Vector3f(1, 1, 0), Vector3f(1, 1, 1))));
    // The boxes share a sliver of about 1e-6 in x, or 4e-6 in volume, which is raised to the floor
    // of 1e-5.
    EXPECT_FLOAT_EQ(1e-5f, ProbeOverlapVolume(unit, AABB(Vector3f(2, 0, 0), Vector3f(1.000001f, 1, 1))));
    // Equal importances: the first inside the second gives its own share; the second inside the
    // first gives one minus the second's share.
    const ProbeBlendCandidate inner{1, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), 1.0f};
    const ProbeBlendCandidate outer{1, AABB(Vector3f(0, 0, 0), Vector3f(3, 3, 3)), 8.0f};
    EXPECT_FLOAT_EQ(1.0f / 8.0f, ProbeBlendFactor(inner, outer, unit, 1));
    // With the roles swapped, the inner probe still gets its 1/8 and the outer one the rest, so
    // the pair blends the same in either order.
    EXPECT_FLOAT_EQ(1.0f - 1.0f / 8.0f, ProbeBlendFactor(outer, inner, unit, 1));
    const ProbeBlendCandidate none{-1, AABB(), 0.0f};
    EXPECT_FLOAT_EQ(1.0f, ProbeBlendFactor(inner, none, unit, 1));
    // Full cover with the sky gives 8 / 8, the same 1 that a lone probe gets when it blends with
    // probes only.
    EXPECT_FLOAT_EQ(1.0f, ProbeBlendFactor(outer, none, unit, 2));
}

// ---- Anchors and the culling data under a running cull --------------------------------------------

namespace
{
// The live manager is shared by the tests, so each one removes the references it added.
class AnchorTest : public culling_test::JobSystemTest, protected CameraTestObjects
{
protected:
    void SetUp() override
    {
        JobSystemTest::SetUp();
        Begin();
        ASSERT_NE(nullptr, GetReflectionProbeAnchorManager());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the job system outlasts the test's objects.
        End();
        JobSystemTest::TearDown();
    }
    static ReflectionProbeAnchorManager& Anchors() { return *GetReflectionProbeAnchorManager(); }
    Transform& NewAnchor(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = NewGameObject(name);
        gameObject.Activate();
        Transform& transform = TransformOf(gameObject);
        transform.SetPosition(position);
        return transform;
    }
    ReflectionProbe& NewProbe(const char* name, const Vector3f& position, int16_t importance)
    {
        GameObject& gameObject = NewGameObject(name);
        ReflectionProbe& probe = AddComponent<ReflectionProbe>(gameObject);
        probe.Reset();
        probe.m_Importance = importance;
        // The offset repeats the importance, so a reader can tell whether the two fields of a
        // record belong together.
        probe.m_BoxOffset = Vector3f(float(importance), 0, 0);
        TransformOf(gameObject).SetPosition(position);
        gameObject.Activate();
        return probe;
    }
};
}

// Two references keep an anchor after one removal; the position follows the transform after
// UpdateAnchors; a renderer anchored to a plain transform gets a box at it, one anchored to a
// listed cube probe that probe's index and importance with its own bounds.
TEST_F(AnchorTest, ReferencesPositionsAndTheProbeDataOfAnAnchor)
{
    Transform& anchor = NewAnchor("anchor", Vector3f(1, 2, 3));
    const InstanceID id = anchor.GetInstanceID();
    Anchors().AddAnchorReference(id);
    Anchors().AddAnchorReference(id);
    // Two adds and one remove leave a count of 1, so the entry has to survive.
    Anchors().RemoveAnchorReference(id);
    ASSERT_TRUE(Anchors().IsAnchorRegistered(id));
    // No update has run yet: adding a reference to a live transform takes its position at once.
    EXPECT_EQ(Vector3f(1, 2, 3), Anchors().GetAnchorPosition(id));
    anchor.SetPosition(Vector3f(4, 0, 0));
    // The stored position follows only here, when the changed transforms are fetched; until then
    // it would still be (1, 2, 3).
    Anchors().UpdateAnchors();
    EXPECT_EQ(Vector3f(4, 0, 0), Anchors().GetAnchorPosition(id));

    // Centred away from the anchor, so a box at (4, 0, 0) shows that the centre comes from the
    // anchor and the extents from the renderer.
    const AABB bounds(Vector3f(9, 9, 9), Vector3f(1, 2, 3));
    AABB box;
    int16_t index = 0, importance = 0;
    EXPECT_EQ(nullptr, Anchors().GetAnchorProbeData(&anchor, bounds, box, index, importance));
    EXPECT_EQ(Vector3f(4, 0, 0), box.GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 3), box.GetExtent());
    EXPECT_EQ(-1, index);
    // index and box still hold the last call's results; a null anchor has to write the plain
    // bounds back.
    EXPECT_EQ(nullptr, Anchors().GetAnchorProbeData(nullptr, bounds, box, index, importance));
    EXPECT_EQ(Vector3f(9, 9, 9), box.GetCenter());

    NewProbe("first", Vector3f(0, 0, 0), 1);
    ReflectionProbe& probe = NewProbe("second", Vector3f(0, 0, 0), 6);
    Transform& probeTransform = TransformOf(*probe.GetGameObject());
    Anchors().AddAnchorReference(probeTransform.GetInstanceID());
    // GetAnchorProbeData accepts a probe only once it has a culling index, so the data is rebuilt
    // before the question is asked.
    GetReflectionProbes().UpdateCullingData();
    EXPECT_EQ(&probe, Anchors().GetAnchorProbeData(&probeTransform, bounds, box, index, importance));
    EXPECT_EQ(probe.m_CullingIndex, index);
    EXPECT_EQ(6, importance);
    // With a probe on the anchor the renderer keeps its own bounds, unlike with the plain anchor
    // above.
    EXPECT_EQ(Vector3f(9, 9, 9), box.GetCenter());
    EXPECT_TRUE(GetReflectionProbes().GetCullData().records[size_t(probe.m_CullingIndex)].anchored);
    Anchors().RemoveAnchorReference(probeTransform.GetInstanceID());

    Anchors().RemoveAnchorReference(id);
    EXPECT_FALSE(Anchors().IsAnchorRegistered(id));
}

// An anchor whose transform is destroyed waits; a transform made again under the same ID resolves
// at the next UpdateAnchors with its own position.
TEST_F(AnchorTest, AnAnchorDestroyedAndRecreatedUnderItsIDResolvesAgain)
{
    // Game objects of the test's own, destroyed as destroying a game object does.
    const auto destroy = [](GameObject& gameObject, Transform& transform) {
        gameObject.Deactivate(0);
        DestroySingleObject(&transform);
        DestroySingleObject(&gameObject);
    };
    // Takes the instance ID so that a second transform can be made under the first one's ID;
    // kInstanceIDNone is for the first, whose ID is read afterwards.
    const auto make = [this](InstanceID transformID) -> Transform& {
        GameObject& gameObject = Produce<GameObject>();
        Transform& transform =
            *static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), transformID, kMemBaseObject, kCreateDefault));
        gameObject.AddComponentInternal(transform);
        gameObject.Activate();
        return transform;
    };
    Transform& transform = make(kInstanceIDNone);
    transform.SetPosition(Vector3f(1, 1, 1));
    const InstanceID id = transform.GetInstanceID();
    Anchors().AddAnchorReference(id);
    destroy(*transform.GetGameObject(), transform);
    // The transform is gone, so the ID finds nothing and the entry stays in the pending set.
    Anchors().UpdateAnchors();
    // The reference was never removed, so the entry outlives its transform; without it there would
    // be nothing to resolve later.
    ASSERT_NE(nullptr, Anchors().FindEntry(id));
    EXPECT_EQ(1, Anchors().FindEntry(id)->pending);

    Transform& recreated = make(id);
    recreated.SetPosition(Vector3f(5, 6, 7));
    Anchors().UpdateAnchors();
    EXPECT_EQ(0, Anchors().FindEntry(id)->pending);
    EXPECT_EQ(Vector3f(5, 6, 7), Anchors().GetAnchorPosition(id));
    // A second move shows more than the first: its position can arrive only through the change
    // dispatch, so interest must have been set on the new transform.
    recreated.SetPosition(Vector3f(0, 6, 7));
    Anchors().UpdateAnchors();
    EXPECT_EQ(Vector3f(0, 6, 7), Anchors().GetAnchorPosition(id));
    // Dropped while the transform still exists, so its interest is cleared and no entry stays
    // behind for the shared manager.
    Anchors().RemoveAnchorReference(id);
    destroy(*recreated.GetGameObject(), recreated);
}

// Culling and record jobs on the workers while the main thread adds probes and rebuilds the data:
// every record read is whole (its offset was written from its importance), never half-written.
TEST_F(AnchorTest, CullingJobsNeverReadAHalfWrittenRecordWhileProbesAreAdded)
{
    ReflectionProbes& probes = GetReflectionProbes();
    // One probe is needed from the start, since scheduling returns false without candidates.
    NewProbe("seed", Vector3f(0, 0, 0), 1);
    probes.UpdateCullingData();
    // Keeps z from -100 up. The probes all stand at z 0, so each one passes and only the data can
    // make a check fail. It is declared outside the loop because the jobs read it until their
    // fence completes.
    const CullingParameters planes = OnePlane(Plane(Vector3f(0, 0, 1), 100.0f));
    for (int32_t round = 0; round < 20; ++round)
    {
        dynamic_array<VisibleProbeRecord> output(kMemCulling);
        JobFence fence;
        // Nothing waits between this and the rebuild below, so the jobs may run before, during or
        // after it; the mutex has to make each of these orders come out whole.
        ASSERT_TRUE(ScheduleReflectionProbeCulling(fence, planes, probes.GetCullData(), ~uint64_t(0), output));
        const std::string name = "probe " + std::to_string(round);
        // Importance goes from 2 to 21 and the seed has 1, so records of different probes never
        // share a value and a mix of two would show.
        NewProbe(name.c_str(), Vector3f(float(round), 0, 0), int16_t(round + 2));
        probes.UpdateCullingData();
        // Only now may output be read, or destroyed at the end of the round.
        CompleteJobFence(fence);
        ASSERT_FALSE(output.empty());
        for (const VisibleProbeRecord& record : output)
        {
            // Either the older or the newer state of a slot is fine; what must hold is that both
            // fields come from the same probe.
            EXPECT_EQ(float(record.record.importance), record.record.boxOffset.x);
            EXPECT_TRUE(record.visible);
        }
    }
}
