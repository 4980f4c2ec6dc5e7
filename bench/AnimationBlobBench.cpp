// Loading a compiled avatar constant of 10,000 nodes (skeleton, reference and default poses, name
// IDs, a human of 55 bones with both hands and its index maps) from its binary stream into one
// chained block reserved from its stored size, against a plain memcpy of the same stream bytes
// into one allocation (the physical limit), in one process. Each iteration's engine allocations
// are counted ("allocations": one block per constant) and the loaded constant is checked against
// the written one once.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "bench/BenchMain.h"

namespace
{
using namespace zezazor;
using namespace zezazor::human;

// Also the length that SameConstant relies on: it compares 4 * 10000 = 40,000 bytes of IDs and
// looks at index 9999 of the other arrays.
constexpr uint32_t kNodeCount = 10000;
constexpr uint32_t kHumanNodeCount = 55;

// Builds a tree in which a parent comes before its children. Every fourth node gets an axes entry,
// hence the count rounded up: 55 nodes need (55 + 3) / 4 = 14 entries, for nodes 0, 4, ... 52.
skeleton::Skeleton* MakeSkeleton(uint32_t count, uint32_t idStep, RuntimeBaseAllocator& allocator)
{
    skeleton::Skeleton* skeleton = skeleton::CreateSkeleton(count, (count + 3) / 4, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The root gets 0 - 1 = -1; nodes 1, 2, 3 and 4 get the parents 0, 1, 1 and 2.
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i / 2) - (i == 0 ? 1 : 0);
        skeleton->m_Node[i].m_AxesId = i % 4 == 0 ? static_cast<int32_t>(i / 4) : -1;
        // The odd factor keeps the IDs distinct in 32-bit wrap-around. With idStep 100, human node
        // 3 gets the ID of avatar node 300, which uses step 1; the last one, 54, matches node
        // 5400, still below 10,000.
        skeleton->m_ID[i] = 0x9E3779B9u * (i * idStep + 1);
    }
    return skeleton;
}

skeleton::SkeletonPose* MakePose(uint32_t count, RuntimeBaseAllocator& allocator)
{
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(count, allocator);
    // The translation differs from node to node, so comparing a single entry also shows up a
    // shifted array.
    for (uint32_t i = 0; i < count; ++i)
        pose->m_X[i].t = math::float3(0.01f * i, 1.0f, -0.5f * i);
    return pose;
}

// The written constant together with its stream. The allocator owns the memory that constant
// points into, so the two must live together; constant stays available for checking a load.
struct StoredConstant
{
    memory::ChainedAllocator allocator{4096, kMemAnimation};
    AvatarConstant* constant = nullptr;
    BlockMemoryCacheWriter sink{kMemTempAlloc};
    size_t bytes = 0;
    uint32_t storedSize = 0;

    StoredConstant()
    {
        Human* human = NewBlobRecord<Human>(allocator);
        // Every 100th avatar node is a human node.
        human->m_Skeleton.Set(MakeSkeleton(kHumanNodeCount, 100, allocator));
        human->m_SkeletonPose.Set(MakePose(kHumanNodeCount, allocator));
        for (int i = 0; i < kHumanBoneCount; ++i)
            human->m_HumanBoneIndex[i] = i;
        human->m_LeftHand.Set(NewBlobRecord<Hand>(allocator));
        human->m_RightHand.Set(NewBlobRecord<Hand>(allocator));
        constant = CreateAvatarConstant(MakeSkeleton(kNodeCount, 1, allocator),
                                        MakePose(kNodeCount, allocator),
                                        MakePose(kNodeCount, allocator),
                                        human,
                                        nullptr,
                                        -1,
                                        math::xform(),
                                        allocator);
        uint32_t* names = static_cast<uint32_t*>(allocator.Allocate(4 * kNodeCount, 4));
        for (uint32_t i = 0; i < kNodeCount; ++i)
            names[i] = i * 31u;
        constant->m_SkeletonNameIDArray.m_Count = kNodeCount;
        constant->m_SkeletonNameIDArray.m_Data.Set(names);

        BinaryWriteTransfer write(kNoTransferInstructionFlags);
        write.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
        write.GetCachedWriter().Open(&sink);
        write.Transfer(*constant, "m_Avatar");
        write.GetCachedWriter().Close();
        bytes = sink.GetLength();

        // A second pass writes the constant as one contiguous image, only to learn its size. That
        // is a different figure from bytes, the length of the stream; LoadOnce needs both.
        dynamic_array<uint8_t> image(kMemTempAlloc);
        BlobWriter blob(image, kNoTransferInstructionFlags);
        blob.Transfer(*constant, "Base");
        storedSize = static_cast<uint32_t>(image.size());
    }
};

const StoredConstant& Stored()
{
    // Built on the first call, which both benchmarks make ahead of their timed loops, and shared
    // from then on.
    static const StoredConstant stored;
    return stored;
}

bool SameConstant(const AvatarConstant& a, const AvatarConstant& b)
{
    // The counts come first, so that memcmp runs only when they agree. IDs are compared in full,
    // the other arrays by their last entry.
    return a.m_AvatarSkeleton->m_Count == b.m_AvatarSkeleton->m_Count &&
           memcmp(a.m_AvatarSkeleton->m_ID.Get(), b.m_AvatarSkeleton->m_ID.Get(), 4 * kNodeCount) == 0 &&
           a.m_DefaultPose->m_X[kNodeCount - 1] == b.m_DefaultPose->m_X[kNodeCount - 1] &&
           a.m_HumanSkeletonReverseIndexArray[kNodeCount - 1] == b.m_HumanSkeletonReverseIndexArray[kNodeCount - 1] &&
           a.m_SkeletonNameIDArray[kNodeCount - 1] == b.m_SkeletonNameIDArray[kNodeCount - 1];
}

// One load of the stored constant into allocator; null when refused.
AvatarConstant* LoadOnce(const StoredConstant& stored, memory::ChainedAllocator& allocator)
{
    // The result lives in the caller's allocator and is valid only as long as that is.
    MemoryCacherReadBlocks source(stored.sink.GetBlocks(), stored.bytes, stored.sink.GetBlockSize());
    BinaryReadTransfer read(kNoTransferInstructionFlags, kMemAnimation);
    read.GetCachedReader().Open(&source, 0, stored.bytes);
    AvatarConstant* loaded = ReadAvatarConstant(read, "m_Avatar", stored.storedSize, allocator, "Bench");
    read.GetCachedReader().Close();
    return loaded;
}

void BM_AvatarConstantLoad(benchmark::State& state)
{
    const StoredConstant& stored = Stored();
    {
        // The check has its own scope and allocator, so its memory is gone before timing starts.
        // After SkipWithError the loop below runs no iteration.
        memory::ChainedAllocator allocator(4096, kMemAnimation);
        const AvatarConstant* loaded = LoadOnce(stored, allocator);
        if (loaded == nullptr || !SameConstant(*stored.constant, *loaded))
            state.SkipWithError("the loaded constant differs from the written one");
    }
    size_t blocks = 0;
    for (auto _ : state)
    {
        // A fresh allocator for each load keeps the block count per constant instead of growing;
        // its set-up and release are part of the measured time.
        memory::ChainedAllocator allocator(4096, kMemAnimation);
        benchmark::DoNotOptimize(LoadOnce(stored, allocator));
        blocks = allocator.GetBlockCount();
    }
    state.counters["allocations"] = static_cast<double>(blocks);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.bytes));
}

// The same stream bytes copied into one allocation of their size.
void BM_AvatarConstantMemcpy(benchmark::State& state)
{
    const StoredConstant& stored = Stored();
    std::vector<uint8_t> contiguous(stored.bytes);
    // Joins the sink's blocks before timing, the last one cut to what remains: 10,000 bytes in
    // blocks of 4096 would be copied as 4096, 4096 and 1808.
    for (size_t at = 0; at < stored.bytes; at += stored.sink.GetBlockSize())
        memcpy(contiguous.data() + at,
               stored.sink.GetBlocks()[at / stored.sink.GetBlockSize()],
               std::min(stored.sink.GetBlockSize(), stored.bytes - at));
    for (auto _ : state)
    {
        void* copy = VZ_MALLOC(kMemAnimation, stored.bytes);
        memcpy(copy, contiguous.data(), stored.bytes);
        // Exposing the pointer and then clobbering memory makes the compiler carry out the copy,
        // although nothing reads it.
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        VZ_FREE(kMemAnimation, copy);
    }
    state.counters["allocations"] = 1;
    // Same byte count as in the load benchmark, so the two throughputs compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.bytes));
}
}

BENCHMARK(BM_AvatarConstantLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarConstantMemcpy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
