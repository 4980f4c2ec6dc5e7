// The humanoid pass of 100 avatars (retargeting a muscle pose onto the skeleton, the global pose
// the IK starts from, IK with look-at and four goals, then the limb twist) against 100 plain
// local-to-global passes over the same skeletons, in one process. There is no outside program
// that retargets muscle-space poses to compare against; the ratio is the cost of the humanoid
// steps over the pass every animated skeleton pays. The set-up checks once that a pass touches
// neither the avatars' allocator nor the temporary allocator.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "Modules/Animation/zezazor/CountingBlobAllocatorTestSupport.h"
#include "Modules/Animation/zezazor/HumanoidTestSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "bench/BenchMain.h"

namespace
{
using namespace zezazor;
using humanoid_test::Humanoid;

constexpr int kAvatarCount = 100;

struct Avatars
{
    posecore_test::CountingAllocator allocator;
    std::vector<std::unique_ptr<Humanoid>> avatars;

    Avatars()
    {
        humanoid_test::HumanoidOptions options;
        options.turnedFrames = true;
        for (int i = 0; i < kAvatarCount; ++i)
        {
            avatars.push_back(std::make_unique<Humanoid>(allocator, options));
            humanoid_test::AskForEveryStep(avatars.back()->m_Pose, 1 + static_cast<uint32_t>(i));
        }
    }
};

Avatars& Fixture()
{
    // Made once after the memory manager starts and kept to the end of the process.
    static Avatars* fixture = new Avatars();
    return *fixture;
}

void HumanoidPass(Humanoid& h)
{
    human::HumanPoseToSkeleton(*h.m_Human, h.m_Pose, nullptr, math::xform(), h.m_Working, *h.m_Local, *h.m_Global);
    skeleton::ComputeSkeletonGlobalPose(*h.m_Skeleton, *h.m_Local, *h.m_Global);
    human::SolveHumanIK(*h.m_Human, h.m_Working, *h.m_Local, *h.m_Global, *h.m_Scratch);
    human::DistributeLimbTwist(*h.m_Human, *h.m_Local, *h.m_Scratch);
}

void BM_HumanoidPass(benchmark::State& state)
{
    Avatars& f = Fixture();
    for (auto _ : state)
    {
        for (auto& avatar : f.avatars)
            HumanoidPass(*avatar);
        benchmark::DoNotOptimize(f.avatars.back()->m_Local->m_X[1].q.w);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAvatarCount);
}
BENCHMARK(BM_HumanoidPass);

void BM_GlobalPose(benchmark::State& state)
{
    Avatars& f = Fixture();
    for (auto _ : state)
    {
        for (auto& avatar : f.avatars)
            skeleton::ComputeSkeletonGlobalPose(*avatar->m_Skeleton, *avatar->m_Local, *avatar->m_Global);
        benchmark::DoNotOptimize(f.avatars.back()->m_Global->m_X[1].t.x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAvatarCount);
}
BENCHMARK(BM_GlobalPose);

bool PassAllocatesNothing()
{
    Avatars& f = Fixture();
    const int before = f.allocator.Calls();
    allocator_test::ScopedTempAllocCounter temporary;
    for (auto& avatar : f.avatars)
        HumanoidPass(*avatar);
    return f.allocator.Calls() == before && temporary.Calls() == 0;
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, PassAllocatesNothing, "The humanoid pass allocated memory.");
}
