/*
 * Builds, upgrades, checks and frees the compiled avatar constant: its skeletons, poses, human,
 * and the index arrays that map the nodes of one skeleton to those of another.
 * CreateAvatarConstant derives these maps from the skeletons it is given, while
 * UpgradeAvatarConstant rebuilds the ones its caller asks for in a constant that was read.
 * RefuseAvatarConstant has the last word on a read constant, through FindAvatarConstantFault,
 * which hands one fault string down a chain of checks; the first check to fill it silences the
 * rest. In all the maps, -1 stands for no node.
 */
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Utilities/Word.h"

namespace zezazor
{
namespace human
{
const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[3] = {"Proximal", "Intermediate", "Distal"};

Human::Human()
{
    InitHuman(*this);
}

// The parts go first because their pointers are read from the human itself, which is freed last.
void DestroyHuman(Human* human, RuntimeBaseAllocator& allocator)
{
    if (human == nullptr)
        return;
    skeleton::DestroySkeleton(human->m_Skeleton.Get(), allocator);
    skeleton::DestroySkeletonPose(human->m_SkeletonPose.Get(), allocator);
    DestroyHand(human->m_LeftHand.Get(), allocator);
    DestroyHand(human->m_RightHand.Get(), allocator);
    DestroyBlob(human, allocator);
}

namespace
{
// A missing skeleton counts as one with no nodes, so the checks can compare counts without testing
// for null first.
uint32_t CountOf(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_Count : 0;
}

// A new array of count int32 in the blob array (null for 0).
bool AllocateIndexArray(BlobArray<int32_t>& array, uint32_t count, RuntimeBaseAllocator& allocator)
{
    // The entries are not initialised; every caller fills them right after a successful call.
    int32_t* entries = count > 0 ? static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, 4)) : nullptr;
    // A failed allocation leaves the array as it was, since count and pointer are set only below.
    // A count of 0 is a success and makes the array empty.
    if (count > 0 && entries == nullptr)
        return false;
    array.m_Count = count;
    array.m_Data.Set(entries);
    return true;
}

// A null pointer is accepted only where its count is 0: a skeleton with 3 nodes and no ID array
// fails, an empty one passes. This tests for presence alone, and must hold before any node is
// read.
bool HasArrays(const Skeleton& skeleton)
{
    return (skeleton.m_Count == 0 || (!skeleton.m_Node.IsNull() && !skeleton.m_ID.IsNull())) &&
           (skeleton.m_AxesCount == 0 || !skeleton.m_AxesArray.IsNull());
}

// A null skeleton is no fault, as a constant may lack it. An earlier fault is kept, so the message
// names the first thing found wrong.
void CheckSkeleton(const Skeleton* skeleton, const char* what, core::string& fault)
{
    if (skeleton == nullptr || !fault.empty())
        return;
    if (!HasArrays(*skeleton))
    {
        fault = Format("the %s's node IDs, nodes or axes do not match their counts", what);
        return;
    }
    // Parent indices -1, 0, 1 pass, while -1, 2, 1 fail at node 1, because 2 is not below 1. This
    // order also rules out cycles and lets a single forward pass meet each parent before its
    // children. An axes index of -1 passes whatever the axes count.
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const skeleton::Node& node = skeleton->m_Node[i];
        // Parents first: node 0 is the only root and every other node's parent comes before it.
        if (i == 0 ? node.m_ParentId != -1 : (node.m_ParentId < 0 || node.m_ParentId >= static_cast<int32_t>(i)))
            fault = Format("node %u of the %s has the parent index %d", i, what, node.m_ParentId);
        else if (node.m_AxesId < -1 || node.m_AxesId >= static_cast<int32_t>(skeleton->m_AxesCount))
            fault = Format("node %u of the %s has the axes index %d of %u", i, what, node.m_AxesId, skeleton->m_AxesCount);
        if (!fault.empty())
            return;
    }
}

// An absent pose passes, but a present one needs exactly one transform per node; without a
// skeleton, that means none.
void CheckPose(const SkeletonPose* pose, const Skeleton* skeleton, const char* what, core::string& fault)
{
    if (pose == nullptr || !fault.empty())
        return;
    if (pose->m_Count != CountOf(skeleton) || (pose->m_Count > 0 && pose->m_X.IsNull()))
        fault = Format("the %s has %u transforms for %u nodes", what, pose->m_Count, CountOf(skeleton));
}

// Every entry is -1 or below limit; with an expected count, the array has exactly that many.
void CheckIndices(const int32_t* entries, uint32_t count, uint32_t limit, const char* what, core::string& fault, int64_t expectedCount = -1)
{
    if (!fault.empty())
        return;
    if ((expectedCount >= 0 && count != expectedCount) || (count > 0 && entries == nullptr))
    {
        fault = Format("the %s has %u entries where %lld are needed", what, count, static_cast<long long>(expectedCount));
        return;
    }
    // The limit is widened to 64 bits so that a large unsigned count cannot turn negative in the
    // comparison. A limit of 3 accepts -1, 0, 1 and 2; a limit of 0 accepts nothing but -1.
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] < -1 || entries[i] >= static_cast<int64_t>(limit))
        {
            fault = Format("entry %u of the %s is %d, outside the %u nodes it maps to", i, what, entries[i], limit);
            return;
        }
}
}

// Stores the pointers as given, without copying, so the parts then belong to the constant and
// DestroyAvatarConstant frees them with it. If null is returned, they are still the caller's. The
// avatar skeleton is required whenever the human or the root-motion skeleton has nodes to map.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     RuntimeBaseAllocator& allocator)
{
    AvatarConstant* constant = NewBlobRecord<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    const uint32_t avatarCount = CountOf(avatarSkeleton);
    // The two kinds of map exclude each other: once a human is given, even one without nodes, no
    // root-motion map is built.
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t humanCount = CountOf(humanSkeleton);
        // The forward map has one entry per human node and the reverse map one per avatar node. A
        // human of 2 nodes on an avatar of 4 gets arrays of 2 and 4 entries. The reverse is
        // derived from the forward map, so it has to come second.
        if (humanCount > 0 && AllocateIndexArray(constant->m_HumanSkeletonIndexArray, humanCount, allocator))
            skeleton::BuildSkeletonIndexMap(constant->m_HumanSkeletonIndexArray.data(), *humanSkeleton, *avatarSkeleton);
        if (humanCount > 0 && avatarCount > 0 && AllocateIndexArray(constant->m_HumanSkeletonReverseIndexArray, avatarCount, allocator))
            skeleton::InvertSkeletonIndexMap(
                constant->m_HumanSkeletonReverseIndexArray.data(), constant->m_HumanSkeletonIndexArray.data(), *humanSkeleton, *avatarSkeleton);
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && CountOf(rootMotionSkeleton) > 0 &&
             AllocateIndexArray(constant->m_RootMotionSkeletonIndexArray, rootMotionSkeleton->m_Count, allocator))
        skeleton::BuildSkeletonIndexMap(constant->m_RootMotionSkeletonIndexArray.data(), *rootMotionSkeleton, *avatarSkeleton);
    return constant;
}

// Also frees the root-motion pose and the name ID array, which CreateAvatarConstant does not set.
// The constant goes last, since every other pointer is read from it.
void DestroyAvatarConstant(AvatarConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    skeleton::DestroySkeleton(constant->m_AvatarSkeleton.Get(), allocator);
    skeleton::DestroySkeleton(constant->m_RootMotionSkeleton.Get(), allocator);
    skeleton::DestroySkeletonPose(constant->m_AvatarSkeletonPose.Get(), allocator);
    skeleton::DestroySkeletonPose(constant->m_DefaultPose.Get(), allocator);
    skeleton::DestroySkeletonPose(constant->m_RootMotionSkeletonPose.Get(), allocator);
    DestroyHuman(constant->m_Human.Get(), allocator);
    DestroyBlob(constant->m_HumanSkeletonIndexArray.data(), allocator);
    DestroyBlob(constant->m_HumanSkeletonReverseIndexArray.data(), allocator);
    DestroyBlob(constant->m_RootMotionSkeletonIndexArray.data(), allocator);
    DestroyBlob(constant->m_SkeletonNameIDArray.data(), allocator);
    DestroyBlob(constant, allocator);
}

// Returns an empty string when nothing is wrong. The avatar skeleton is checked first because its
// node count is the measure for the poses and maps that follow.
core::string FindAvatarConstantFault(const AvatarConstant& constant)
{
    core::string fault;
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    const uint32_t avatarCount = CountOf(avatar);
    CheckSkeleton(avatar, "avatar skeleton", fault);
    CheckPose(constant.m_AvatarSkeletonPose.Get(), avatar, "avatar skeleton pose", fault);
    CheckPose(constant.m_DefaultPose.Get(), avatar, "default pose", fault);
    // Name IDs are not node indices, so only a missing array is looked for. An array with a size
    // but no data is passed as count 1 against an expected 0, which raises the fault; in every
    // other case 0 meets 0 and passes.
    CheckIndices(nullptr,
                 constant.m_SkeletonNameIDArray.size() > 0 && constant.m_SkeletonNameIDArray.data() == nullptr ? 1 : 0,
                 0,
                 "skeleton name ID array",
                 fault,
                 0);

    const Human* human = constant.m_Human.Get();
    const uint32_t humanCount = human != nullptr ? CountOf(human->m_Skeleton.Get()) : 0;
    if (human != nullptr)
    {
        CheckSkeleton(human->m_Skeleton.Get(), "human skeleton", fault);
        if (humanCount > 0)
            CheckPose(human->m_SkeletonPose.Get(), human->m_Skeleton.Get(), "human skeleton pose", fault);
        // The bone tables have a fixed length, so only their values are checked. For a human
        // without nodes the limit is 0, and every bone must be -1.
        CheckIndices(human->m_HumanBoneIndex, kHumanBoneCount, humanCount, "human bone indices", fault);
        if (!human->m_LeftHand.IsNull())
            CheckIndices(human->m_LeftHand->m_HandBoneIndex, kHandBoneCount, humanCount, "left hand", fault);
        if (!human->m_RightHand.IsNull())
            CheckIndices(human->m_RightHand->m_HandBoneIndex, kHandBoneCount, humanCount, "right hand", fault);
    }
    // Decides whether the two maps must have an exact length. With 20 human nodes and 50 avatar
    // nodes, the forward map needs 20 entries below 50 and the reverse map 50 entries below 20.
    // Without human nodes any length passes, but the entries are still held to their limits.
    const bool isHuman = humanCount > 0;
    CheckIndices(constant.m_HumanSkeletonIndexArray.data(),
                 constant.m_HumanSkeletonIndexArray.size(),
                 avatarCount,
                 "human skeleton index array",
                 fault,
                 isHuman ? static_cast<int64_t>(humanCount) : -1);
    CheckIndices(constant.m_HumanSkeletonReverseIndexArray.data(),
                 constant.m_HumanSkeletonReverseIndexArray.size(),
                 humanCount,
                 "human skeleton reverse index array",
                 fault,
                 isHuman ? static_cast<int64_t>(avatarCount) : -1);
    // The single index is checked as an array of one, so it is either -1 or a node of the avatar
    // skeleton.
    CheckIndices(&constant.m_RootMotionBoneIndex, 1, avatarCount, "root-motion bone index", fault);
    const Skeleton* rootMotion = constant.m_RootMotionSkeleton.Get();
    CheckSkeleton(rootMotion, "root-motion skeleton", fault);
    CheckPose(constant.m_RootMotionSkeletonPose.Get(), rootMotion, "root-motion skeleton pose", fault);
    // The length is always enforced here: without a root-motion skeleton the expected count is 0,
    // so a leftover map is a fault.
    CheckIndices(constant.m_RootMotionSkeletonIndexArray.data(),
                 constant.m_RootMotionSkeletonIndexArray.size(),
                 avatarCount,
                 "root-motion skeleton index array",
                 fault,
                 CountOf(rootMotion));
    return fault;
}

namespace detail
{
// Opens a slot for the upper chest in bone indices laid out without one. If that slot were 2 of 5,
// the entries 0, 1, 2, 3, 9 would become 0, 1, -1, 2, 3: the last entry is dropped. A second call
// would shift the bones again, so it must run once per table.
void InsertUpperChest(int32_t (&indices)[kHumanBoneCount])
{
    // Runs from the end down, so that each entry is read before it is overwritten; running upwards
    // would smear one value over the rest.
    for (int i = kHumanBoneCount - 1; i > kUpperChestBone; --i)
        indices[i] = indices[i - 1];
    indices[kUpperChestBone] = -1;
}

// The two flags work independently of each other. Without an allocator or an avatar skeleton
// nothing can be rebuilt, and the constant stays unchanged.
void UpgradeAvatarConstant(AvatarConstant& constant, bool rebuildRootMotion, bool rebuildReverseIndex, RuntimeBaseAllocator* allocator)
{
    Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    // Data whose arrays do not match their counts is left as read, for the checks to refuse.
    if (allocator == nullptr || avatar == nullptr || !HasArrays(*avatar))
        return;
    if (rebuildRootMotion)
    {
        Skeleton* rootMotion = skeleton::CreateSkeleton(avatar->m_Count, avatar->m_AxesCount, *allocator);
        SkeletonPose* pose = rootMotion != nullptr ? skeleton::CreateSkeletonPose(*rootMotion, *allocator) : nullptr;
        // The index array is allocated last, so the constant is touched only once skeleton, pose
        // and array all exist.
        if (pose != nullptr && AllocateIndexArray(constant.m_RootMotionSkeletonIndexArray, avatar->m_Count, *allocator))
        {
            skeleton::CopySkeleton(*avatar, *rootMotion);
            if (const SkeletonPose* avatarPose = constant.m_AvatarSkeletonPose.Get();
                avatarPose != nullptr && (avatarPose->m_Count == 0 || !avatarPose->m_X.IsNull()))
                skeleton::CopySkeletonPose(*avatarPose, *pose);
            // The root-motion skeleton is a node-for-node copy of the avatar's, so its map is the
            // identity: 0, 1, 2 for three nodes.
            for (uint32_t i = 0; i < avatar->m_Count; ++i)
                constant.m_RootMotionSkeletonIndexArray[i] = static_cast<int32_t>(i);
            constant.m_RootMotionSkeleton.Set(rootMotion);
            constant.m_RootMotionSkeletonPose.Set(pose);
        }
    }
    const Skeleton* humanSkeleton = constant.m_Human.IsNull() ? nullptr : constant.m_Human->m_Skeleton.Get();
    // The forward map is the source of the inversion, so it must have one entry per human node. A
    // map of another length is not used, and the count check in FindAvatarConstantFault reports it
    // later.
    if (rebuildReverseIndex && humanSkeleton != nullptr && HasArrays(*humanSkeleton) &&
        constant.m_HumanSkeletonIndexArray.size() == humanSkeleton->m_Count)
    {
        // Filled on the side, so the constant keeps the reverse map it was read with until the new
        // one is complete.
        BlobArray<int32_t> reverse;
        if (AllocateIndexArray(reverse, avatar->m_Count, *allocator))
        {
            skeleton::InvertSkeletonIndexMap(reverse.data(), constant.m_HumanSkeletonIndexArray.data(), *humanSkeleton, *avatar);
            constant.m_HumanSkeletonReverseIndexArray.m_Count = reverse.m_Count;
            constant.m_HumanSkeletonReverseIndexArray.m_Data.Set(reverse.data());
        }
    }
}

// Returns true when the constant must not be used, after logging a single error with the reason.
// The order matters: null is ruled out before the constant is dereferenced, and data that ended
// early is refused without looking into the partly read record.
bool RefuseAvatarConstant(const AvatarConstant* constant, bool dataEndedEarly, const char* assetName)
{
    core::string fault;
    if (constant == nullptr)
        fault = "its constant could not be allocated";
    else if (dataEndedEarly)
        fault = "its stored counts reach beyond its data";
    else
        fault = FindAvatarConstantFault(*constant);
    if (fault.empty())
        return false;
    ErrorString(Format("The avatar '%s' cannot be loaded: %s.", assetName != nullptr ? assetName : "", fault.c_str()).c_str());
    return true;
}
}

// The first name is the one found in stored data, the second the one the member has now: a stored
// m_Skeleton of an AvatarConstant is read into m_AvatarSkeleton. It has to run before data with
// the former names is read.
void RegisterFieldRenames()
{
    // The initialiser of a local static runs once, even with several threads calling, so repeated
    // calls do not register the renames again.
    static const bool registered = [] {
        RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
        RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
        RegisterFieldRename("LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex");
        RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
        RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
        RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
        RegisterFieldRename("StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
        RegisterFieldRename("StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
        return true;
    }();
    (void)registered;
}
}
}
