// Fuzz target of the avatar constant's binary reader: the first four input bytes are the stored
// size the load reserves (below 1 MiB), the rest is the constant's stream. A constant the load
// accepts is walked as evaluation walks it (every node's parent and axes, every bone and index
// map through the skeletons it points into, the records an Animator builds for it), so that an
// index the checks let through is caught; it must then write and load again.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/EvaluationRecords.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using namespace zezazor;
using namespace zezazor::human;

uint32_t Walk(const skeleton::Skeleton* skeleton)
{
    uint32_t sum = 0;
    if (skeleton == nullptr)
        return sum;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const skeleton::Node& node = skeleton->m_Node[i];
        sum += skeleton->m_ID[i];
        if (node.m_ParentId >= 0)
            sum += skeleton->m_ID[node.m_ParentId];
        if (node.m_AxesId >= 0)
            sum += skeleton->m_AxesArray[node.m_AxesId].m_Type;
    }
    return sum;
}

uint32_t WalkIndices(const int32_t* entries, uint32_t count, const skeleton::Skeleton* target)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] >= 0)
            sum += target->m_ID[entries[i]];
    return sum;
}

AvatarConstant* Load(const std::vector<uint8_t>& bytes, uint32_t storedSize, memory::ChainedAllocator& allocator)
{
    AvatarConstant* loaded = nullptr;
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { loaded = ReadAvatarConstant(t, "m_Avatar", storedSize, allocator, "Fuzz"); });
    return loaded;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (size < 4)
        return 0;
    uint32_t storedSize;
    memcpy(&storedSize, data, 4);
    storedSize %= 1u << 20;
    const std::vector<uint8_t> bytes(data + 4, data + size);
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    AvatarConstant* constant = Load(bytes, storedSize, allocator);
    if (constant == nullptr)
        return 0;

    uint32_t sum = Walk(constant->m_AvatarSkeleton.Get()) + Walk(constant->m_RootMotionSkeleton.Get());
    const skeleton::Skeleton* avatar = constant->m_AvatarSkeleton.Get();
    const Human* human = constant->m_Human.Get();
    const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    sum += Walk(humanSkeleton);
    sum += WalkIndices(human->m_HumanBoneIndex, kHumanBoneCount, humanSkeleton);
    for (const Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
        sum += WalkIndices(hand->m_HandBoneIndex, kHandBoneCount, humanSkeleton);
    sum += WalkIndices(constant->m_HumanSkeletonIndexArray.data(), constant->m_HumanSkeletonIndexArray.size(), avatar);
    sum += WalkIndices(constant->m_HumanSkeletonReverseIndexArray.data(), constant->m_HumanSkeletonReverseIndexArray.size(), humanSkeleton);
    sum += WalkIndices(constant->m_RootMotionSkeletonIndexArray.data(), constant->m_RootMotionSkeletonIndexArray.size(), avatar);
    sum += WalkIndices(&constant->m_RootMotionBoneIndex, 1, avatar);
    for (uint32_t i = 0; i < constant->m_DefaultPose->m_Count; ++i)
        sum += static_cast<uint32_t>(constant->m_DefaultPose->m_X[i].t.x != 0.0f);
    // Kept, so that the walk is not left out.
    volatile uint32_t kept = sum;
    (void)kept;

    memory::HeapAllocator heap(kMemAnimation);
    animation::DestroyAvatarWorkspace(animation::CreateAvatarWorkspace(*constant, heap), heap);
    animation::DestroyAvatarOutput(animation::CreateAvatarOutput(*constant, false, heap), heap);

    const std::vector<uint8_t> written = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
        t.Transfer(*constant, "m_Avatar");
    });
    memory::ChainedAllocator again(4096, kMemAnimation);
    VZ_FUZZ_CHECK(Load(written, 0, again) != nullptr);
    return 0;
}
