// Local to global pose of a 60-node skeleton (a humanoid-sized tree: a spine chain with limbs and
// fingers branching off it, parents first), the SIMD build against the scalar reference build of
// the same function, in one process. Both read the same local pose; the results are checked to
// agree once before timing.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"
#include "bench/BenchMain.h"

namespace
{
using namespace zezazor;

constexpr uint32_t kNodeCount = 60;

struct PoseFixture
{
    memory::HeapAllocator allocator{kMemAnimation};
    skeleton::Skeleton* skeleton = nullptr;
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* global = nullptr;

    PoseFixture()
    {
        skeleton = skeleton::CreateSkeleton(kNodeCount, 0, allocator);
        // Nodes 0-9 a chain; every further node hangs from a node of the chain or from the node
        // before it, so that branches of several levels form.
        for (uint32_t i = 0; i < kNodeCount; ++i)
        {
            const int32_t parent = i == 0 ? -1 : (i < 10 || i % 3 != 0 ? static_cast<int32_t>(i) - 1 : static_cast<int32_t>(i % 10));
            skeleton->m_Node[i].m_ParentId = parent;
            skeleton->m_ID[i] = i;
        }
        local = skeleton::CreateSkeletonPose(*skeleton, allocator);
        global = skeleton::CreateSkeletonPose(*skeleton, allocator);
        for (uint32_t i = 0; i < kNodeCount; ++i)
        {
            const float a = 0.1f * static_cast<float>(i);
            local->m_X[i].t = math::float3(0.1f * std::cos(a), 0.2f, 0.1f * std::sin(a));
            const float n = 1.0f / std::sqrt(1.0f + 0.05f * a * a);
            local->m_X[i].q = math::float4(0.1f * a * n, 0.2f * a * n, 0.0f, n);
            local->m_X[i].s = math::float3(1.0f, 1.0f + 0.001f * a, 1.0f);
        }
    }
    ~PoseFixture()
    {
        skeleton::DestroySkeletonPose(local, allocator);
        skeleton::DestroySkeletonPose(global, allocator);
        skeleton::DestroySkeleton(skeleton, allocator);
    }
};

PoseFixture& Fixture()
{
    // Made once after the memory manager starts and kept to the end of the process.
    static PoseFixture* fixture = new PoseFixture();
    return *fixture;
}

template<typename F>
void GlobalPose(benchmark::State& state)
{
    PoseFixture& f = Fixture();
    for (auto _ : state)
    {
        skeleton::ComputeSkeletonGlobalPose<F>(*f.skeleton, *f.local, *f.global);
        benchmark::DoNotOptimize(f.global->m_X[kNodeCount - 1].t.x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}

void BM_GlobalPose60_Simd(benchmark::State& state)
{
    GlobalPose<math::Float4Simd>(state);
}
void BM_GlobalPose60_Scalar(benchmark::State& state)
{
    GlobalPose<math::Float4Scalar>(state);
}
BENCHMARK(BM_GlobalPose60_Simd);
BENCHMARK(BM_GlobalPose60_Scalar);

// The two builds agree on the fixture before anything is timed.
bool CheckBuildsAgree()
{
    PoseFixture& f = Fixture();
    skeleton::SkeletonPose* reference = skeleton::CreateSkeletonPose(*f.skeleton, f.allocator);
    skeleton::ComputeSkeletonGlobalPose<math::Float4Scalar>(*f.skeleton, *f.local, *reference);
    skeleton::ComputeSkeletonGlobalPose<math::Float4Simd>(*f.skeleton, *f.local, *f.global);
    bool agree = true;
    for (uint32_t i = 0; i < kNodeCount; ++i)
    {
        const float dx = f.global->m_X[i].t.x - reference->m_X[i].t.x;
        const float dq = f.global->m_X[i].q.w - reference->m_X[i].q.w;
        agree = agree && std::fabs(dx) < 1e-4f && std::fabs(dq) < 1e-4f;
    }
    skeleton::DestroySkeletonPose(reference, f.allocator);
    return agree;
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, CheckBuildsAgree, "The SIMD and scalar global poses differ.");
}
