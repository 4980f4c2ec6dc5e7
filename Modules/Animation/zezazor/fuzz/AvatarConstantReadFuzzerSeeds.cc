// Writes the seed corpus of the avatar constant reader's fuzz target: a humanoid constant and a
// generic one with a root-motion chain, each behind its stored size.
#include <cstring>
#include <vector>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using namespace zezazor;
using namespace zezazor::human;

skeleton::Skeleton* Chain(uint32_t count, uint32_t firstID, RuntimeBaseAllocator& allocator)
{
    skeleton::Skeleton* skeleton = skeleton::CreateSkeleton(count, 1, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        skeleton->m_ID[i] = firstID + i;
    }
    skeleton->m_Node[0].m_AxesId = 0;
    return skeleton;
}

std::vector<uint8_t> Stored(AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWriter blob(image, kNoTransferInstructionFlags);
    std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetUserData(&allocator);
        t.Transfer(constant, "m_Avatar");
    });
    blob.Transfer(constant, "Base");
    const uint32_t size = static_cast<uint32_t>(image.size());
    bytes.insert(bytes.begin(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    Human* human = NewBlobRecord<Human>(allocator);
    human->m_Skeleton.Set(Chain(3, 11, allocator));
    human->m_SkeletonPose.Set(skeleton::CreateSkeletonPose(3, allocator));
    human->m_HumanBoneIndex[0] = 1;
    human->m_LeftHand.Set(NewBlobRecord<Hand>(allocator));
    AvatarConstant* humanoid = CreateAvatarConstant(Chain(5, 10, allocator),
                                                    skeleton::CreateSkeletonPose(5, allocator),
                                                    skeleton::CreateSkeletonPose(5, allocator),
                                                    human,
                                                    nullptr,
                                                    -1,
                                                    math::xform(),
                                                    allocator);
    AvatarConstant* generic = CreateAvatarConstant(Chain(4, 1, allocator),
                                                   skeleton::CreateSkeletonPose(4, allocator),
                                                   skeleton::CreateSkeletonPose(4, allocator),
                                                   nullptr,
                                                   Chain(2, 1, allocator),
                                                   1,
                                                   math::xform(),
                                                   allocator);
    generic->m_RootMotionSkeletonPose.Set(skeleton::CreateSkeletonPose(2, allocator));
    const bool written = fuzz_support::WriteSeed(argv[1], "humanoid", Stored(*humanoid, allocator)) &&
                         fuzz_support::WriteSeed(argv[1], "generic", Stored(*generic, allocator));
    return written ? 0 : 1;
}
