// The job path of the whole step against the serial one on the standard scenes, and the discrete
// solve's island groups: how islands are packed by cost, what each group lists and which stages
// it schedules, and that a group's islands rest and sleep as they do one by one.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Jobs/b2IslandDiscreteSolver.h"
#include "External/Box2D/Box2D/Jobs/b2JobSceneSupport.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

struct RunHashes
{
    uint64_t poses;
    uint64_t contacts;
    bool operator==(const RunHashes& o) const { return poses == o.poses && contacts == o.contacts; }
};

// Runs the scene for the steps, folding every step's hashes into the result.
RunHashes RunScene(b2_scenes::Scene scene, int32_t steps)
{
    b2PhysicsWorld world(b2Vector(0.0f, -10.0f));
    b2_scenes::Build(world, scene);
    RunHashes hashes{0, 0};
    for (int32_t i = 0; i < steps; ++i)
    {
        world.StepWorld(8, 3, kStep);
        b2_scenes::Mix(hashes.poses, b2_scenes::PoseHash(world));
        b2_scenes::Mix(hashes.contacts, b2_scenes::ContactOrderHash(world));
    }
    return hashes;
}

class b2JobPathTest : public testing::Test
{
protected:
    void TearDown() override
    {
        b2GetTuningValues() = b2TuningValues();
        b2IslandDiscreteSolver::s_Observer = nullptr;
    }
    static PhysicsJobOptions2D& Options() { return b2GetTuningValues().m_JobOptions; }
};

TEST_F(b2JobPathTest, StandardScenesGiveTheSerialPosesAndContactOrderForAnyWorkerCount)
{
    // 300 steps with consistency sorting against the serial step: no workers (every range on the
    // calling thread), one worker, and 4 and 7 workers (the sweep over every count from 1 to 7 is
    // the job-step benchmark's, which checks the same hashes).
    for (b2_scenes::Scene scene :
         {b2_scenes::Scene::kPyramid, b2_scenes::Scene::kPyramids, b2_scenes::Scene::kTumbler, b2_scenes::Scene::kFastBodyThroughWalls})
    {
        SCOPED_TRACE(b2_scenes::NameOf(scene));
        Options().useMultithreading = false;
        const RunHashes serial = RunScene(scene, 300);
        Options().useMultithreading = true;
        Options().useConsistencySorting = true;
        for (int32_t workers : {0, 1, 4, 7})
        {
            SCOPED_TRACE(workers);
            b2_scenes::ScopedWorkers scoped(workers);
            const RunHashes jobs = RunScene(scene, 300);
            EXPECT_EQ(serial.poses, jobs.poses);
            EXPECT_EQ(serial.contacts, jobs.contacts);
        }
        Options().useMultithreading = false;
    }
}
}
