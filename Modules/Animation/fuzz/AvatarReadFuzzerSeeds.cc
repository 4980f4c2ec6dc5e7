// Writes the seed corpus of the avatar asset reader's fuzz target: a humanoid avatar with its
// table of strings and a human description, and a generic one, each read in binary and
// tolerantly as stored today.
#include <vector>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AvatarTestSupport.h"
#include "Modules/Animation/zezazor/fuzz/AvatarConstantSeeds.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using zezazor::human::AvatarConstant;

// Changes the avatar it is given: m_AvatarSize is filled in from the constant's real size before
// the whole asset is written.
std::vector<uint8_t> Stored(avatar_test::StoredAvatar& avatar, RuntimeBaseAllocator& allocator)
{
    // The constant is first written as a blob only to learn its length in bytes; the image itself
    // is then dropped.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWriter blob(image, kNoTransferInstructionFlags);
    blob.Transfer(*avatar.m_Avatar, "Base");
    avatar.m_AvatarSize = static_cast<uint32_t>(image.size());
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        // The transfer finds its allocator through the user data, so this has to be set before the
        // avatar is transferred.
        t.SetUserData(&allocator);
        t.Transfer(avatar, "Base");
    });
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAnimationLibrary);
    // Declared ahead of both avatars, so it is destroyed after them; the constants they point to
    // are allocated from it.
    zezazor::memory::ChainedAllocator allocator(4096, kMemAnimation);
    avatar_test::StoredAvatar humanoid;
    humanoid.m_Name = "Humanoid";
    humanoid.m_Avatar = avatar_seeds::Humanoid(allocator);
    humanoid.m_TOS = {{10, "Root"}, {11, "Root/Hips"}, {12, "Root/Hips/Spine"}};
    for (const char* name : {"Hips", "Spine"})
    {
        HumanBone bone;
        bone.m_BoneName = name;
        bone.m_HumanName = name;
        humanoid.m_HumanDescription.m_Human.push_back(bone);
    }
    for (const char* name : {"Root", "Hips"})
    {
        SkeletonBone bone;
        bone.m_Name = name;
        // The test runs before the push, so the first bone, Root, finds the list empty and gets no
        // parent, while Hips finds one entry and gets Root.
        bone.m_ParentName = humanoid.m_HumanDescription.m_Skeleton.empty() ? "" : "Root";
        humanoid.m_HumanDescription.m_Skeleton.push_back(bone);
    }
    humanoid.m_HumanDescription.m_RootMotionBoneName = "Hips";
    // Its human description is left as constructed, so the corpus also holds an avatar with no
    // human or skeleton bones listed.
    avatar_test::StoredAvatar generic;
    generic.m_Name = "Generic";
    generic.m_Avatar = avatar_seeds::Generic(allocator);
    generic.m_TOS = {{1, "Root"}, {2, "Root/Child"}};
    // No version list is passed, so the tolerant seeds exist only in today's form. A failed
    // humanoid write skips the generic one.
    const bool written = fuzz_support::WriteSeedsOfEitherKind(argv[1], "humanoid", Stored(humanoid, allocator)) &&
                         fuzz_support::WriteSeedsOfEitherKind(argv[1], "generic", Stored(generic, allocator));
    return written ? 0 : 1;
}
