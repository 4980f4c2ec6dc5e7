/*
 * Checks level selection and cross-fading by computing a camera's results at chosen distances and
 * comparing the level masks and fades with values worked out by hand. Tests of the selection
 * itself use managers of their own and pass in the clock, so two computations for one camera must
 * lie more than 1 ms apart to differ. The fixture tests add game objects, whose transforms and
 * renderers have to stay in step with the group records through moves, scalings and removals. The
 * last two cull with a real camera on the job system and use the process's manager, so they remove
 * their groups again.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

// A group of the given transition heights, each level listing renderer 100 + its index.
LODGroupDescription Group(std::initializer_list<float> heights, int32_t fadeMode = LODGroupDescription::kFadeNone, float width = 0.0f)
{
    LODGroupDescription group;
    group.instanceID = 42;
    group.size = 1.0f;
    group.fadeMode = fadeMode;
    for (float height : heights)
    {
        LODGroupDescription::Level level;
        level.screenRelativeTransitionHeight = height;
        level.fadeTransitionWidth = width;
        // The level count is read before the level itself is appended, so level 0 lists 100, level
        // 1 lists 101 and so on.
        level.renderers.push_back(InstanceID(100 + group.levels.size()));
        group.levels.push_back(level);
    }
    return group;
}

// A perspective camera of 90 degrees on the axis, the given distance from the origin: its
// scaled distance is twice that.
CameraLODParameters CameraAt(float distance)
{
    CameraLODParameters camera;
    // At 90 degrees the scale 2 * tan(45) is 2, so a camera 0.8 away has the scaled distance 1.6.
    // That scaled value is what is compared with the levels' distances.
    camera.fieldOfView = 90.0f;
    camera.position = Vector3f(0.0f, 0.0f, -distance);
    return camera;
}
}

// Heights 0.5, 0.25, 0.1 of size 1 put the levels' distances at 2, 4 and 10.
TEST(LODGroupManager, TheCameraDistanceSelectsOneLevelAndTheMaximumLevelCullsFromItsStart)
{
    LODGroupManager manager;
    LODGroupDescription group = Group({0.5f, 0.25f, 0.1f});
    const uint32_t index = manager.AddGroup(group);
    // The explicit rebuild pins the reference point to the origin and the world size to 1. The
    // last level then ends at 1 / 0.1 = 10, which is also the cull distance.
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(10.0f, manager.GetRecord(index).cullDistance);
    struct Case
    {
        float distance;
        uint32_t maximumLevel;
        uint8_t mask;
    };
    // Doubled, the first four distances are 1, 3, 6 and 12 against level ends of 2, 4 and 10:
    // levels 0, 1 and 2, then culled. The other four stay at 0.5 and raise the maximum level: 1
    // and 2 force a coarser level although level 0 is in range, while 3 and 9 lie past the last
    // level and select nothing.
    const Case cases[] = {{0.5f, 0, 1}, {1.5f, 0, 2}, {3.0f, 0, 4}, {6.0f, 0, 0}, {0.5f, 1, 2}, {0.5f, 2, 4}, {0.5f, 3, 0}, {0.5f, 9, 0}};
    double now = 1.0;
    for (const Case& c : cases)
    {
        manager.SetMaximumLODLevel(c.maximumLevel);
        // A full second per case passes the 1 ms window; with an unchanged clock the later cases
        // would get the first case's results back.
        now += 1.0;
        const CameraLODResults& results = manager.ComputeCameraLODs(7, CameraAt(c.distance), 0.0f, now);
        // One group gives two entries because index 0 belongs to no group. Its mask stays 0, which
        // leaves a manager index of 0 free to mean "in no manager".
        ASSERT_EQ(2u, results.masks.size());
        EXPECT_EQ(0, results.masks[0]);
        EXPECT_EQ(c.mask, results.masks[index]) << c.distance << " from level " << c.maximumLevel;
        EXPECT_EQ(0.0f, results.fades[index]);
    }
    // Within a millisecond the results are not recomputed.
    manager.SetMaximumLODLevel(0);
    // The last case left a mask of 0 at time now. Half a millisecond later that result comes back
    // although the maximum level is 0 again; 2 ms later it is recomputed and level 0 appears.
    EXPECT_EQ(0, manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.0f, now + 0.0005).masks[index]);
    EXPECT_EQ(1, manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.0f, now + 0.002).masks[index]);
    // Cameras unused for longer than the fade duration go.
    manager.ComputeCameraLODs(8, CameraAt(0.5f), 0.0f, now + 0.4);
    // Camera 7 last computed at now + 0.002 and camera 8 at now + 0.4, so they are 0.698 s and 0.3
    // s old here. The fade duration of 0.5 s lies between the two, and camera 8 stays.
    manager.RemoveStaleCameras(now + 0.7);
    EXPECT_EQ(1, manager.GetCameraCount());
    manager.RemoveCamera(8);
    EXPECT_EQ(0, manager.GetCameraCount());
}

TEST(LODGroupManager, AFadeBandCrossFadesIntoTheNextLevel)
{
    LODGroupManager manager;
    // Level 0 at distance 2, its band 2 - 1 / (0.5 + 0.5 * 0.5) = 2 / 3 wide.
    LODGroupDescription group = Group({0.5f, 0.25f}, LODGroupDescription::kFadeCrossFade, 0.5f);
    const uint32_t index = manager.AddGroup(group);
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
    // The scaled distance 1.6 lies between the band's start at 1.33 and its end at 2, so levels 0
    // and 1 are both active (mask 3). The fade is the share of the band still ahead, 0.4 / 0.667 =
    // 0.6. It follows from the distance, so a frame time of 0 does not hold it back.
    const CameraLODResults& inBand = manager.ComputeCameraLODs(7, CameraAt(0.8f), 0.0f, 1.0);
    EXPECT_EQ(3, inBand.masks[index]);
    EXPECT_NEAR(0.4f / (2.0f / 3.0f), inBand.fades[index], 1e-5f);
    // Both references name camera 7's one entry, so inBand has to be checked before this call
    // overwrites it. The scaled distance is now 1, short of the band.
    const CameraLODResults& outside = manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.0f, 2.0);
    EXPECT_EQ(1, outside.masks[index]);
    EXPECT_EQ(0.0f, outside.fades[index]);
}

TEST(LODGroupManager, FadesPackByTheLevelsTheRendererIsIn)
{
    struct Case
    {
        uint8_t renderer;
        uint8_t active;
        float fade;
        uint32_t packed;
    };
    // With two active levels, a renderer in the lower one gets flag 2 and one in the higher gets
    // flag 3. The fade is kept within 0.001 to 0.999 and an exact 0.5 becomes 0.499, so the first
    // case packs 0x20000 + 32701 = 0x27FBD. A single active level sets flag 1 when the fade is not
    // 0. A renderer in both active levels or in none, or three active levels, packs 0.
    const Case cases[] = {
        {1, 3, 0.5f, 0x20000u | uint32_t(0.499f * 65535.0f)},
        {2, 3, 0.5f, 0x30000u | uint32_t(0.499f * 65535.0f)},
        {1, 3, 0.0f, 0x20000u | uint32_t(0.001f * 65535.0f)},
        {1, 3, 0.75f, 0x20000u | uint32_t(0.75f * 65535.0f)},
        {1, 3, 1.0f, 0x20000u | uint32_t(0.999f * 65535.0f)},
        {3, 3, 0.5f, 0u},
        {1, 1, 0.0f, 0u},
        {1, 1, 0.25f, 0x10000u | uint32_t(0.25f * 65535.0f)},
        {1, 0, 0.5f, 0u},
        {1, 7, 0.5f, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, LODGroupManager::CalculateLODFade(c.renderer, c.active, c.fade))
            << int(c.renderer) << " " << int(c.active) << " " << c.fade;
}

// Eight levels use up the eight bits of a level mask, so level 7 has no following bit to
// cross-fade with. Its fade word therefore differs from that of level 0: it covers the fade in
// from the previous level.
TEST(LODGroupManager, AnEighthCrossFadingLevelWithRenderersCannotFadeToCulled)
{
    LODGroupManager manager;
    LODGroupDescription group = Group({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, LODGroupDescription::kFadeCrossFade, 0.1f);
    group.animateCrossFading = true;
    // Adding the group builds its record.
    ScopedLogCapture log;
    const uint32_t index = manager.AddGroup(group);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Cross-fading from LOD7 to Culled is disabled.", log.GetEntries()[0].message);
    EXPECT_EQ(42, log.GetEntries()[0].instanceID);
    EXPECT_EQ(kLODFadeAnimated, manager.GetRecord(index).fadeWords[0]);
    EXPECT_EQ(kLODFadeAnimatedFromPrevious, manager.GetRecord(index).fadeWords[7]);
    // Without renderers in the eighth level nothing is logged.
    group.levels[7].renderers.clear();
    ScopedLogCapture quiet;
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
    EXPECT_TRUE(quiet.GetEntries().empty());
}

// A step is the frame time over the fade duration, 0.1 / 0.5 = 0.2 for each computation. The clock
// argument has no part in the step; it just has to advance by more than 1 ms.
TEST(LODGroupManager, AnAnimatedCrossFadeStepsWithTheFrameTime)
{
    LODGroupManager manager;
    LODGroupDescription group = Group({0.5f, 0.25f}, LODGroupDescription::kFadeCrossFade);
    group.animateCrossFading = true;
    const uint32_t index = manager.AddGroup(group);
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
    // Level 0 first; then the camera moves into level 1, which fades in from level 0 over 0.5 s.
    EXPECT_EQ(1, manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.1f, 1.0).masks[index]);
    // The scaled distance goes from 1 to 3, past the end of level 0 at 2. The mask kept from the
    // camera's previous computation turns this into a transition, which merely starts here: both
    // bits are set and the fade is 1, with no step taken yet.
    const CameraLODResults& started = manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 2.0);
    EXPECT_EQ(3, started.masks[index]);
    EXPECT_EQ(1.0f, started.fades[index]);
    const CameraLODResults& fading = manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 3.0);
    EXPECT_EQ(3, fading.masks[index]);
    EXPECT_NEAR(0.8f, fading.fades[index], 1e-6f);
    // These four steps take the fade from 0.8 through 0.6, 0.4 and 0.2 to about 0. The computation
    // after them finds the transition over, drops the bit of level 0 and leaves a fade of 0.
    for (int frame = 0; frame < 4; ++frame)
        manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 4.0 + frame);
    const CameraLODResults& done = manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 9.0);
    EXPECT_EQ(2, done.masks[index]);
    EXPECT_EQ(0.0f, done.fades[index]);
}

TEST(LODGroupManager, TheProcessHasOneManagerWithAPooledIDAndBothTransformSystems)
{
    LODGroupManager* process = GetLODGroupManagerPtr();
    ASSERT_NE(nullptr, process);
    EXPECT_GE(process->GetManagerID(), 1u);
    const uint32_t count = GetLODGroupManagerCount();
    {
        // This manager lives beside the process's one, so the two must hold different IDs. It
        // gives its ID back at the end of the block, and the count falls again.
        LODGroupManager other;
        EXPECT_NE(process->GetManagerID(), other.GetManagerID());
        EXPECT_EQ(count + 1, GetLODGroupManagerCount());
    }
    EXPECT_EQ(count, GetLODGroupManagerCount());

    const TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const int32_t moves = LODGroupManager::GetPositionRotationSystem();
    const int32_t scales = LODGroupManager::GetScaleSystem();
    ASSERT_GE(moves, 0);
    ASSERT_GE(scales, 0);
    EXPECT_EQ("kSystemLODGroupPositionRotation", dispatch.GetSystemName(moves));
    EXPECT_EQ("kSystemLODGroupScale", dispatch.GetSystemName(scales));
    const uint64_t moveBit = uint64_t(1) << moves, scaleBit = uint64_t(1) << scales;
    // Other systems may also listen to these changes, so the result is masked down to the two LOD
    // bits. Exactly one must remain: moves and turns go to one system, scalings to the other.
    EXPECT_EQ(moveBit, dispatch.GetSystemsInterestedIn(TransformChangeDispatch::kTranslation) & (moveBit | scaleBit));
    EXPECT_EQ(moveBit, dispatch.GetSystemsInterestedIn(TransformChangeDispatch::kRotation) & (moveBit | scaleBit));
    EXPECT_EQ(scaleBit, dispatch.GetSystemsInterestedIn(TransformChangeDispatch::kScale) & (moveBit | scaleBit));
}

namespace
{
// Groups on game objects of their own, with mesh renderers as level members.
class LODGroupTransformTest : public testing::Test
{
protected:
    void TearDown() override { m_Objects.DestroyAll(); }

    // The mesh renderer is added just to obtain a game object with a transform; the tests that
    // call this use the transform alone.
    Transform& NewTransform(const char* name, const Vector3f& position)
    {
        return *m_Objects.Add<MeshRenderer>(name, position).GetGameObject()->QueryTransform();
    }
    // As destroying one deactivated component does: off its game object, then destroyed.
    static void RemoveAndDestroy(Vuzad::Component& component)
    {
        GameObject& gameObject = *component.GetGameObject();
        // The component count is read anew on each pass, so the loop may run on after the removal
        // has shortened the list. Detaching comes first so that the game object no longer lists
        // the component when it is destroyed.
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (&gameObject.GetComponentAtIndex(i) == &component)
                gameObject.RemoveComponentAtIndex(i);
        DestroySingleObject(&component);
    }
    static void ExpectNear(const Vector3f& expected, const Vector3f& actual)
    {
        EXPECT_NEAR(expected.x, actual.x, 1e-4f);
        EXPECT_NEAR(expected.y, actual.y, 1e-4f);
        EXPECT_NEAR(expected.z, actual.z, 1e-4f);
    }

    renderer_test::RendererObjects m_Objects;
};
}

TEST_F(LODGroupTransformTest, MovesAndTurnsOfTheGroupOrItsParentCarryOnlyTheReferencePoint)
{
    Transform& parent = NewTransform("parent", Vector3f(10, 0, 0));
    Transform& own = NewTransform("group", Vector3f(12, 0, 0));
    // Parenting keeps the world position, so the group's local position becomes (2, 0, 0). Later
    // turns and scalings of the parent act on that offset.
    own.SetParent(&parent);
    LODGroupManager manager;
    manager.UpdateDirtyGroups();
    LODGroupDescription group = Group({0.5f, 0.25f});
    group.transform = &own;
    group.localReferencePoint = Vector3f(0, 0, 1);
    group.size = 2.0f;
    const uint32_t index = manager.AddGroup(group);
    // The reference points into the manager's record array, so it holds only while no group is
    // added or removed. Updates write the record in place and show through it.
    const LODGroupRecord& record = manager.GetRecord(index);
    ExpectNear(Vector3f(12, 0, 1), record.referencePoint);
    EXPECT_FLOAT_EQ(2.0f, record.size);
    EXPECT_FLOAT_EQ(8.0f, record.cullDistance);

    // A size change that no scaling brought in stays out of the record while only moves come.
    group.size = 4.0f;
    own.SetPosition(Vector3f(12, 3, 0));
    // The move is merely noted so far; the record keeps its old point until the dirty groups are
    // updated.
    ExpectNear(Vector3f(12, 0, 1), record.referencePoint);
    manager.UpdateDirtyGroups();
    ExpectNear(Vector3f(12, 3, 1), record.referencePoint);
    // A quarter turn of the parent about y swings the point around it: local (2, 3, 1) -> (1, 3, -2).
    parent.SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    manager.UpdateDirtyGroups();
    ExpectNear(Vector3f(11, 3, -2), record.referencePoint);
    EXPECT_FLOAT_EQ(2.0f, record.size);
    EXPECT_FLOAT_EQ(8.0f, record.cullDistance);

    // Scaling rebuilds the record: the size by the largest absolute lossy component, the point
    // through the scaled transform.
    own.SetLocalScale(Vector3f(1, -3, 0.5f));
    // The size of 4 set earlier is read now: 4 * 3 = 12, and 12 / 0.25 puts the cull distance at
    // 48. The local point's z shrinks to 0.5, so (2, 3, 0.5) turns into (0.5, 3, -2), and the
    // parent's x of 10 makes that 10.5.
    manager.UpdateDirtyGroups();
    EXPECT_FLOAT_EQ(12.0f, record.size);
    EXPECT_FLOAT_EQ(48.0f, record.cullDistance);
    ExpectNear(Vector3f(10.5f, 3, -2), record.referencePoint);
    // The parent's scaling must reach the child's group too: the largest lossy component becomes
    // 6, so the size is 4 * 6 = 24. The offset from the parent doubles from (0.5, 3, -2) to (1, 6,
    // -4).
    parent.SetLocalScale(Vector3f(2, 2, 2));
    manager.UpdateDirtyGroups();
    EXPECT_FLOAT_EQ(24.0f, record.size);
    ExpectNear(Vector3f(11, 6, -4), record.referencePoint);

    // A removed group's transform reports to nobody.
    manager.RemoveGroup(group);
    // The one record left is the entry at index 0, which belongs to no group.
    EXPECT_EQ(1u, manager.GetGroupCount());
    const TransformAccess access = own.GetTransformAccess();
    EXPECT_FALSE(GetTransformChangeDispatch().IsSystemInterested(*access.hierarchy, int32_t(access.index), LODGroupManager::GetScaleSystem()));
}

TEST_F(LODGroupTransformTest, GroupsGrowTheCamerasArraysAndTheirRenderersCarryTheirIndex)
{
    MeshRenderer& near = m_Objects.Add<MeshRenderer>("near");
    MeshRenderer& far = m_Objects.Add<MeshRenderer>("far");
    MeshRenderer& both = m_Objects.Add<MeshRenderer>("both");
    LODGroupManager manager;
    LODGroupDescription first = Group({0.5f});
    const uint32_t firstIndex = manager.AddGroup(first);
    const CameraLODResults& results = manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.0f, 1.0);
    ASSERT_EQ(2u, results.masks.size());
    EXPECT_EQ(1, results.masks[firstIndex]);

    LODGroupDescription second = Group({0.5f, 0.25f});
    second.levels[0].renderers = {near.GetInstanceID(), both.GetInstanceID()};
    second.levels[1].renderers = {far.GetInstanceID(), both.GetInstanceID()};
    const uint32_t secondIndex = manager.AddGroup(second);
    EXPECT_EQ(2u, secondIndex);
    EXPECT_EQ(secondIndex, second.managerIndex);
    ASSERT_EQ(3u, results.masks.size());
    ASSERT_EQ(3u, results.fades.size());
    // A new group's entry starts at 0 and stays so until the camera computes again. At the scaled
    // distance 3 the first group, which ends at 2, is culled, while the second shows level 1.
    EXPECT_EQ(0, results.masks[secondIndex]);
    EXPECT_EQ(0, manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.0f, 2.0).masks[firstIndex]);
    EXPECT_EQ(2, results.masks[secondIndex]);

    struct Expected
    {
        MeshRenderer* renderer;
        uint8_t mask;
    };
    const auto expectNodes = [&](uint32_t index) {
        for (const Expected& e : {Expected{&near, 1}, Expected{&far, 2}, Expected{&both, 3}})
        {
            EXPECT_EQ(&second, e.renderer->GetLODGroup());
            const SceneNode& node = GetRendererScene().GetNodes()[e.renderer->GetSceneHandle()];
            EXPECT_EQ(index, node.GetLODGroup());
            EXPECT_EQ(e.mask, node.lodMask);
            EXPECT_EQ(manager.GetManagerID(), node.lodDataSet);
        }
    };
    expectNodes(secondIndex);
    // The two levels hold four entries, but the renderer in both is kept once, with both bits in
    // its mask.
    EXPECT_EQ(3u, second.renderers.size());

    // Removing the first group moves the second into its index, its camera entries with it.
    manager.RemoveGroup(first);
    EXPECT_EQ(0u, first.managerIndex);
    EXPECT_EQ(1u, second.managerIndex);
    EXPECT_EQ(&second, manager.GetRecord(1).group);
    ASSERT_EQ(2u, results.masks.size());
    // The mask 2 was moved along with the record; no computation has run since the removal.
    EXPECT_EQ(2, results.masks[1]);
    expectNodes(1);

    // A renderer torn down leaves the group's list; the others stay.
    RemoveAndDestroy(near);
    ASSERT_EQ(2u, second.renderers.size());
    EXPECT_TRUE((second.renderers[0] == &far && second.renderers[1] == &both) || (second.renderers[0] == &both && second.renderers[1] == &far));

    // Removing the last group frees its renderers and their nodes.
    manager.RemoveGroup(second);
    EXPECT_EQ(nullptr, far.GetLODGroup());
    EXPECT_TRUE(second.renderers.empty());
    EXPECT_EQ(0u, GetRendererScene().GetNodes()[far.GetSceneHandle()].GetLODGroup());
    EXPECT_EQ(0, GetRendererScene().GetNodes()[far.GetSceneHandle()].lodMask);
}

namespace
{
// A fixed square screen, so that the culls do not depend on a real window.
bool TestScreen(int32_t& width, int32_t& height)
{
    width = 64;
    height = 64;
    return true;
}

// Cameras cull on the job system.
class LODGroupCullTest : public LODGroupTransformTest
{
protected:
    void SetUp() override
    {
        InitializeJobSystem();
        SetScreenSizeQuery(&TestScreen);
    }
    void TearDown() override
    {
        // The objects go first, while the job system and the screen query they may use still
        // exist. Workers are stopped before the job system itself is shut down.
        LODGroupTransformTest::TearDown();
        SetScreenSizeQuery(nullptr);
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
};
}

TEST_F(LODGroupCullTest, TheCameraCullTakesAGroupsMoveBeforeItChoosesTheLevels)
{
    LODGroupManager& manager = *GetLODGroupManagerPtr();
    Camera& camera = m_Objects.Add<Camera>("camera");
    // Heights 0.5 and 0.1 of size 1: for a 60 degree camera the levels end 2 / (2 tan 30) and
    // 10 / (2 tan 30) away, about 1.73 and 8.66.
    MeshRenderer& detailed = m_Objects.Add<MeshRenderer>("detailed", Vector3f(0, 0, 1));
    MeshRenderer& coarse = m_Objects.Add<MeshRenderer>("coarse", Vector3f(0, 0, 1));
    Transform& own = NewTransform("group", Vector3f(0, 0, 1));
    LODGroupDescription group = Group({0.5f, 0.1f});
    group.levels[0].renderers = {detailed.GetInstanceID()};
    group.levels[1].renderers = {coarse.GetInstanceID()};
    group.transform = &own;
    const uint32_t index = manager.AddGroup(group);

    const auto cull = [&](uint8_t expectedMask) {
        // A camera's selection is refreshed at most once a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CullResults results;
        camera.CustomCull(0, results, false);
        ASSERT_TRUE(results.m_Culled);
        const CullingParameters& parameters = results.m_CullingParameters;
        // The data sets are indexed by manager ID and IDs start at 1, hence one set more than
        // there are managers. The group count likewise includes the unused entry 0.
        ASSERT_EQ(int32_t(GetLODGroupManagerCount() + 1), parameters.lodDataSetCount);
        const LODDataSet& set = parameters.lodDataSets[manager.GetManagerID()];
        ASSERT_EQ(int32_t(manager.GetGroupCount()), set.groupCount);
        EXPECT_EQ(expectedMask, set.activeMasks[index]);
        EXPECT_EQ(0, set.activeMasks[0]);
    };
    cull(1);
    EXPECT_NE(0u, detailed.GetRendererData().flags & kRendererVisible);
    EXPECT_EQ(0u, coarse.GetRendererData().flags & kRendererVisible);
    // Only the group moves away; the cull sees it before it chooses.
    own.SetPosition(Vector3f(0, 0, 4));
    // At 4 the scaled distance is 4 * 1.155 = 4.62, between 2 and 10, so level 1 is chosen. The
    // renderers themselves still stand at 1, which shows that the group's transform decides. At 20
    // it is 23.1, past the last level.
    cull(2);
    EXPECT_NE(0u, coarse.GetRendererData().flags & kRendererVisible);
    own.SetPosition(Vector3f(0, 0, 20));
    cull(0);

    // The process's manager outlives this test and its record points at the local description, so
    // the group must be removed before the description goes out of scope.
    manager.RemoveGroup(group);
    // A destroyed camera's selection goes with it.
    const int32_t cameras = manager.GetCameraCount();
    camera.Deactivate(0);
    RemoveAndDestroy(camera);
    EXPECT_EQ(cameras - 1, manager.GetCameraCount());
}

TEST_F(LODGroupCullTest, InACrossFadeEachRendererPacksTheFadeOfTheLevelsItIsIn)
{
    LODGroupManager& manager = *GetLODGroupManagerPtr();
    Camera& camera = m_Objects.Add<Camera>("camera");
    MeshRenderer& detailed = m_Objects.Add<MeshRenderer>("detailed", Vector3f(0, 0, 1.5f));
    MeshRenderer& coarse = m_Objects.Add<MeshRenderer>("coarse", Vector3f(0, 0, 1.5f));
    MeshRenderer& both = m_Objects.Add<MeshRenderer>("both", Vector3f(0, 0, 1.5f));
    // Level 0 ends at 2 with a band 2 / 3 wide; 1.5 away the scaled distance is 1.73, inside it.
    LODGroupDescription group = Group({0.5f, 0.1f}, LODGroupDescription::kFadeCrossFade, 0.5f);
    group.levels[0].renderers = {detailed.GetInstanceID(), both.GetInstanceID()};
    group.levels[1].renderers = {coarse.GetInstanceID(), both.GetInstanceID()};
    // The group follows the transform of one of its own members, 1.5 in front of the camera.
    group.transform = detailed.GetGameObject()->QueryTransform();
    const uint32_t index = manager.AddGroup(group);

    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    CullResults results;
    camera.CustomCull(0, results, false);
    const LODDataSet& set = results.m_CullingParameters.lodDataSets[manager.GetManagerID()];
    ASSERT_EQ(3, set.activeMasks[index]);
    const float fade = set.fades[index];
    // Worked out, the fade is (2 - 1.732) / 0.667, about 0.402. That is inside 0.001 to 0.999 and
    // not 0.5, so the packing below uses it unadjusted.
    EXPECT_NEAR((2.0f - 1.5f * 2.0f * std::tan(kPi / 6.0f)) / (2.0f / 3.0f), fade, 1e-4f);
    RenderNodeQueuePrepareContext context;
    context.lodDataSets = results.m_CullingParameters.lodDataSets;
    context.lodDataSetCount = results.m_CullingParameters.lodDataSetCount;
    const auto packed = [&](const Renderer& renderer) { return context.GetLODFade(GetRendererScene().GetNodes()[renderer.GetSceneHandle()]); };
    EXPECT_EQ(0x20000u | uint32_t(fade * 65535.0f), packed(detailed));
    EXPECT_EQ(0x30000u | uint32_t(fade * 65535.0f), packed(coarse));
    // This renderer is in both fading levels, so it takes no part in the fade and packs 0.
    EXPECT_EQ(0u, packed(both));

    manager.RemoveGroup(group);
}
