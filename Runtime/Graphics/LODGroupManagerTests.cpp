#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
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
    camera.fieldOfView = 90.0f;
    camera.position = Vector3f(0.0f, 0.0f, -distance);
    return camera;
}
}

// Heights 0.5, 0.25, 0.1 of size 1 put the levels' distances at 2, 4 and 10.
TEST(LODGroupManager, TheCameraDistanceSelectsOneLevelAndTheMaximumLevelCullsFromItsStart)
{
    LODGroupManager manager;
    const LODGroupDescription group = Group({0.5f, 0.25f, 0.1f});
    const uint32_t index = manager.AddGroup();
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(10.0f, manager.GetRecord(index).cullDistance);
    struct Case
    {
        float distance;
        uint32_t maximumLevel;
        uint8_t mask;
    };
    const Case cases[] = {{0.5f, 0, 1}, {1.5f, 0, 2}, {3.0f, 0, 4}, {6.0f, 0, 0}, {0.5f, 1, 2}, {0.5f, 2, 4}, {0.5f, 3, 0}, {0.5f, 9, 0}};
    double now = 1.0;
    for (const Case& c : cases)
    {
        manager.SetMaximumLODLevel(c.maximumLevel);
        now += 1.0;
        const CameraLODResults& results = manager.ComputeCameraLODs(7, CameraAt(c.distance), 0.0f, now);
        ASSERT_EQ(2u, results.masks.size());
        EXPECT_EQ(0, results.masks[0]);
        EXPECT_EQ(c.mask, results.masks[index]) << c.distance << " from level " << c.maximumLevel;
        EXPECT_EQ(0.0f, results.fades[index]);
    }
    // Within a millisecond the results are not recomputed.
    manager.SetMaximumLODLevel(0);
    EXPECT_EQ(0, manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.0f, now + 0.0005).masks[index]);
    EXPECT_EQ(1, manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.0f, now + 0.002).masks[index]);
    // Cameras unused for longer than the fade duration go.
    manager.ComputeCameraLODs(8, CameraAt(0.5f), 0.0f, now + 0.4);
    manager.RemoveStaleCameras(now + 0.7);
    EXPECT_EQ(1, manager.GetCameraCount());
    manager.RemoveCamera(8);
    EXPECT_EQ(0, manager.GetCameraCount());
}

TEST(LODGroupManager, AFadeBandCrossFadesIntoTheNextLevel)
{
    LODGroupManager manager;
    // Level 0 at distance 2, its band 2 - 1 / (0.5 + 0.5 * 0.5) = 2 / 3 wide.
    const LODGroupDescription group = Group({0.5f, 0.25f}, LODGroupDescription::kFadeCrossFade, 0.5f);
    const uint32_t index = manager.AddGroup();
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
    const CameraLODResults& inBand = manager.ComputeCameraLODs(7, CameraAt(0.8f), 0.0f, 1.0);
    EXPECT_EQ(3, inBand.masks[index]);
    EXPECT_NEAR(0.4f / (2.0f / 3.0f), inBand.fades[index], 1e-5f);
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

TEST(LODGroupManager, AnEighthCrossFadingLevelWithRenderersCannotFadeToCulled)
{
    LODGroupManager manager;
    LODGroupDescription group = Group({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, LODGroupDescription::kFadeCrossFade, 0.1f);
    group.animateCrossFading = true;
    const uint32_t index = manager.AddGroup();
    ScopedLogCapture log;
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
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

TEST(LODGroupManager, AnAnimatedCrossFadeStepsWithTheFrameTime)
{
    LODGroupManager manager;
    LODGroupDescription group = Group({0.5f, 0.25f}, LODGroupDescription::kFadeCrossFade);
    group.animateCrossFading = true;
    const uint32_t index = manager.AddGroup();
    manager.UpdateGroup(index, group, Vector3f(0, 0, 0), 1.0f);
    // Level 0 first; then the camera moves into level 1, which fades in from level 0 over 0.5 s.
    EXPECT_EQ(1, manager.ComputeCameraLODs(7, CameraAt(0.5f), 0.1f, 1.0).masks[index]);
    const CameraLODResults& started = manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 2.0);
    EXPECT_EQ(3, started.masks[index]);
    EXPECT_EQ(1.0f, started.fades[index]);
    const CameraLODResults& fading = manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 3.0);
    EXPECT_EQ(3, fading.masks[index]);
    EXPECT_NEAR(0.8f, fading.fades[index], 1e-6f);
    for (int frame = 0; frame < 4; ++frame)
        manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 4.0 + frame);
    const CameraLODResults& done = manager.ComputeCameraLODs(7, CameraAt(1.5f), 0.1f, 9.0);
    EXPECT_EQ(2, done.masks[index]);
    EXPECT_EQ(0.0f, done.fades[index]);
}
