/*
 * Builds an AvatarConstant from a Transform hierarchy and a HumanDescription, and finds the
 * transform in a hierarchy that an existing skeleton fits best. BuildAvatar validates the
 * description, lists and checks the transforms through PrepareHierarchy, then hands the full list
 * to BuildAvatarConstant, which adds either a human part or a root motion chain. The list is in
 * depth-first order with parents before children, and entry i becomes skeleton node i, so the
 * order must not change between the steps. Node IDs are CRC32 hashes of paths relative to the
 * root; FindAvatarRoot recomputes the same hashes to compare candidates. The records of the
 * constant come from the caller's allocator.
 */
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/Avatar.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/HumanSetup.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Word.h"

namespace AvatarBuilder
{
namespace
{
// Adds the transform before its children, which gives the parent-first order that later steps rely
// on. The root's own name is not part of any path: for Rig > Hips > Spine the paths are "", "Hips"
// and "Hips/Spine". path is one shared buffer, while running is the unfinished hash of the same
// text, passed by value so that siblings start from the same state.
void Collect(Transform& transform, core::string& path, uint32_t running, NamedTransformList& list)
{
    NamedTransform entry;
    entry.m_Name = transform.GetName();
    entry.m_Path = path;
    entry.m_PathHash = Crc32::Finish(running);
    entry.m_Transform = &transform;
    list.push_back(entry);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = *transform.GetChild(i);
        const size_t length = path.size();
        // Children of the root get no leading slash. AppendPathHash makes the matching decision
        // for the hash, and the two have to agree.
        if (!path.empty())
            path += "/";
        path += child.GetName();
        Collect(child, path, AppendPathHash(running, child.GetName()), list);
        // Cuts the buffer back to this transform's path, otherwise the next sibling would be
        // appended to the previous child's path.
        path.resize(length);
    }
}

// The human bone name of bone 0-54: body bones, then the left and the right hand's.
core::string HumanBoneName(int32_t bone)
{
    return human_trait::GetHumanBoneNameList()[bone];
}

// Returns the first entry with that human name, or null when the bone is unmapped. The pointer
// refers into description.m_Human and lasts only while that vector is unchanged.
const HumanBone* FindHumanBone(const HumanDescription& description, const core::string& humanName)
{
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_HumanName == humanName)
            return &bone;
    return nullptr;
}

// Looks through all mapped bones, fingers included, by transform name.
bool IsMappedTransform(const HumanDescription& description, const char* name)
{
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_BoneName == name)
            return true;
    return false;
}

// The first entry named name, or -1.
int32_t FindEntry(const NamedTransformList& list, const core::string& name, size_t from = 0)
{
    // Starting at from lets a caller ask for a second entry of the same name by passing the first
    // index plus one.
    for (size_t i = from; i < list.size(); ++i)
        if (list[i].m_Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// The result is false by design, so that a check can store its message and leave in one return
// statement.
bool Fail(core::string& error, core::string text)
{
    error = std::move(text);
    return false;
}

// The transform counts as its own ancestor. The walk follows real parent links and does not stop
// at the root of the listed hierarchy.
bool IsSelfOrAncestor(const Transform* candidate, const Transform* transform)
{
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
        if (t == candidate)
            return true;
    return false;
}
}

// Extends an unfinished hash by one path step. Adding "Hips" and then "Spine" gives the same state
// as hashing "Hips/Spine" in one go. A running value still equal to Crc32::Begin() means nothing
// has been hashed, so no slash is added. Callers apply Crc32::Finish only to compare or store, and
// keep the unfinished value for going deeper.
uint32_t AppendPathHash(uint32_t running, const char* name)
{
    if (running != Crc32::Begin())
        running = Crc32::Update(running, "/", 1);
    return Crc32::Update(running, name, std::strlen(name));
}

// Appends to list without clearing it. The root comes first, with an empty path and the hash of no
// bytes.
void CollectNamedTransforms(Transform& root, NamedTransformList& list)
{
    core::string path(kMemString);
    Collect(root, path, Crc32::Begin(), list);
}

// Checks the description alone, without looking at any transform: the required body bones need an
// entry, then human names and transform names must not repeat. The first problem found ends the
// check and is described in error.
bool IsValidHumanDescription(const HumanDescription& description, core::string& error)
{
    for (int32_t bone = 0; bone < human_trait::GetBodyBoneCount(); ++bone)
        if (human_trait::IsRequiredHumanBone(bone) && FindHumanBone(description, HumanBoneName(bone)) == nullptr)
            return Fail(error, Format("Required human bone '%s' not found", human_trait::GetBodyBoneName(bone)));
    const std::vector<HumanBone>& bones = description.m_Human;
    // Looks for one human bone given to two transforms, such as LeftHand mapped to both Hand_L and
    // Wrist_L. Starting j after i compares each pair once.
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_HumanName == bones[i].m_HumanName)
                return Fail(error,
                            Format("Found duplicate human bone '%s' with transform '%s' and '%s'",
                                   bones[i].m_HumanName.c_str(),
                                   bones[j].m_BoneName.c_str(),
                                   bones[i].m_BoneName.c_str()));
    }
    // The reverse case: one transform serving two human bones. Without the skip, entries that name
    // no transform would count as duplicates of one another.
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_BoneName == bones[i].m_BoneName)
                return Fail(error,
                            Format("Found duplicate transform '%s' for human bone '%s' and '%s'",
                                   bones[i].m_BoneName.c_str(),
                                   bones[j].m_HumanName.c_str(),
                                   bones[i].m_HumanName.c_str()));
    }
    return true;
}

// Fills full with every transform below and including root. For a human it also fills skeleton
// with the pruned list and validates that one. Both lists are expected to be empty on entry; a
// generic avatar leaves skeleton untouched.
bool PrepareHierarchy(Transform& root, NamedTransformList& full, NamedTransformList& skeleton, const HumanDescription& description, bool human,
                      core::string& error)
{
    NamedTransformList listed;
    CollectNamedTransforms(root, listed);
    // Only a generic avatar uses the root motion bone, so a human description may name a missing
    // one without failing. On failure full has not been assigned yet.
    if (!human && !description.m_RootMotionBoneName.empty() && FindEntry(listed, description.m_RootMotionBoneName) < 0)
        return Fail(error, Format("Cannot find root motion transform '%s'.", description.m_RootMotionBoneName.c_str()));
    full = std::move(listed);
    if (!human)
        return true;
    CollectNamedTransforms(root, skeleton);
    // Pruning comes before validation, so that the parent checks apply to the mapped bones and the
    // transforms leading to them, and not to props or meshes.
    RemoveUnusedTransforms(skeleton, description);
    return ValidateHumanSkeleton(description, skeleton, root, error);
}

// Keeps mapped transforms and those on the way down to one. With Rig > Hips > Prop and only Hips
// mapped, Prop is erased first, Hips stays because it is mapped, and Rig stays because Hips is
// still listed.
void RemoveUnusedTransforms(NamedTransformList& list, const HumanDescription& description)
{
    // Walks backwards because children stand after their parent: by the time a parent is looked
    // at, the fate of its children is settled. The decrement inside the condition ends the
    // unsigned loop after index 0.
    for (size_t i = list.size(); i-- > 0;)
    {
        const Transform& transform = *list[i].m_Transform;
        bool keep = false;
        // The search starts at i, since the entries before it have not been decided yet.
        for (int32_t c = 0; c < transform.GetChildrenCount() && !keep; ++c)
            keep = FindEntry(list, transform.GetChild(c)->GetName(), i) >= 0;
        if (!keep)
            keep = IsMappedTransform(description, transform.GetName());
        // Erasing shifts only entries already visited, so the indices still to come stay correct.
        if (!keep)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Expects the pruned list and checks it in stages: the mapped body bones, the parent of the hips,
// the order of bones along the hierarchy, and finally the completeness of parents. The later
// stages use the entry indices collected by the first.
bool ValidateHumanSkeleton(const HumanDescription& description, const NamedTransformList& list, Transform& root, core::string& error)
{
    // The listed entry of each mapped human bone, -1 when unmapped.
    std::vector<int32_t> entries(human_trait::kBoneCount, -1);
    // A mapped body bone needs exactly one transform of its name; unmapped bones are left at -1.
    for (int32_t bone = 0; bone < human_trait::GetBodyBoneCount(); ++bone)
    {
        const core::string name = HumanBoneName(bone);
        const HumanBone* mapped = FindHumanBone(description, name);
        if (mapped == nullptr)
            continue;
        const int32_t first = FindEntry(list, mapped->m_BoneName);
        if (first < 0)
            return Fail(error, Format("Transform '%s' for human bone '%s' not found", mapped->m_BoneName.c_str(), name.c_str()));
        // A second entry with the same name would make the mapping ambiguous, because descriptions
        // refer to transforms by name and not by path.
        const int32_t second = FindEntry(list, mapped->m_BoneName, static_cast<size_t>(first) + 1);
        if (second >= 0)
            return Fail(error,
                        Format("Ambiguous Transform '%s' and '%s' found in hierarchy for human bone '%s'. Transform name mapped to a human "
                               "bone must be unique.",
                               list[first].m_Path.c_str(),
                               list[second].m_Path.c_str(),
                               name.c_str()));
        entries[bone] = first;
    }
    // Finger bones are treated more leniently: a mapped finger whose transform is not listed stays
    // at -1 and is skipped by the checks below.
    for (int32_t bone = human_trait::GetBodyBoneCount(); bone < human_trait::kBoneCount; ++bone)
        if (const HumanBone* mapped = FindHumanBone(description, HumanBoneName(bone)))
            entries[bone] = FindEntry(list, mapped->m_BoneName);

    // Body bone 0 is the hips. Their parent matters because BuildHuman takes the ID of node 0 in
    // the human skeleton from it.
    if (entries[0] >= 0)
    {
        const Transform& hips = *list[entries[0]].m_Transform;
        if (hips.GetParent() == nullptr)
            return Fail(error, Format("Hips bone '%s' must have a parent", hips.GetName()));
        // Fails for instance when the hips are the root itself, since their parent then lies
        // outside the list.
        if (FindEntry(list, hips.GetParent()->GetName()) < 0)
            return Fail(error, Format("Hips bone parent '%s' must be included in the HumanDescription Skeleton", hips.GetParent()->GetName()));
    }

    // Compares the transform hierarchy with the human one: each mapped bone must sit at or below
    // the transform of its nearest required human ancestor.
    for (int32_t bone = 0; bone < human_trait::kBoneCount; ++bone)
    {
        if (entries[bone] < 0)
            continue;
        int32_t required = human_trait::GetParentHumanBone(bone);
        // Optional bones on the way up are passed over, even mapped ones. The loop ends with -1
        // for bones that have no required ancestor.
        while (required >= 0 && !human_trait::IsRequiredHumanBone(required))
            required = human_trait::GetParentHumanBone(required);
        if (required < 0 || entries[required] < 0)
            continue;
        const Transform* requiredTransform = list[entries[required]].m_Transform;
        const Transform* transform = list[entries[bone]].m_Transform;
        if (!IsSelfOrAncestor(requiredTransform, transform))
            return Fail(error, Format("Transform '%s' is not an ancestor of '%s'", requiredTransform->GetName(), transform->GetName()));
    }

    for (size_t i = 0; i < list.size(); ++i)
    {
        const Transform* transform = list[i].m_Transform;
        const Transform* parent = transform->GetParent();
        // The root and its direct children need no listed parent.
        if (transform == &root || parent == nullptr || parent == &root)
            continue;
        bool found = false;
        // Searches from i down to 0 first, where the parent stands in a depth-first list; the loop
        // after it covers the entries behind i. Pointers are compared, so equal names do not
        // matter here.
        for (size_t j = i + 1; j-- > 0 && !found;)
            found = list[j].m_Transform == parent;
        for (size_t j = i + 1; j < list.size() && !found; ++j)
            found = list[j].m_Transform == parent;
        if (!found)
            return Fail(
                error,
                Format("Transform '%s' parent '%s' must be included in the HumanDescription Skeleton", transform->GetName(), parent->GetName()));
    }
    // Stored parent names are compared only if the description says it has them.
    return description.m_SkeletonHasParents ? ValidateSkeletonParents(description, list, error) : true;
}

// Compares each listed transform's actual parent with the parent name stored for it. A transform
// without a parent is skipped, while one that the description does not list is an error.
bool ValidateSkeletonParents(const HumanDescription& description, const NamedTransformList& list, core::string& error)
{
    for (const NamedTransform& entry : list)
    {
        const Transform* parent = entry.m_Transform->GetParent();
        if (parent == nullptr)
            continue;
        const SkeletonBone* bone = nullptr;
        // The first skeleton entry of that name decides.
        for (const SkeletonBone& candidate : description.m_Skeleton)
            if (candidate.m_Name == entry.m_Name)
            {
                bone = &candidate;
                break;
            }
        if (bone == nullptr)
            return Fail(error, Format("Transform '%s' not found in HumanDescription.", entry.m_Name.c_str()));
        // A bone was found, so m_Skeleton has at least one element and front() is valid. That
        // first element stands for the root, whose name is allowed to differ: with a stored root
        // "Rig", a bone whose parent is "Rig" also passes below a root called "Rig(Clone)".
        // BuildAvatarConstant likewise applies this element to node 0 regardless of its name.
        if (bone->m_ParentName.empty() || bone->m_ParentName == description.m_Skeleton.front().m_Name)
            continue;
        if (bone->m_ParentName != parent->GetName())
            return Fail(error,
                        Format("Parent for '%s' differs from one found in HumanDescription. '%s' was found instead of '%s'.",
                               entry.m_Name.c_str(),
                               parent->GetName(),
                               bone->m_ParentName.c_str()));
    }
    return true;
}

namespace
{
using zezazor::math::xform;
using zezazor::skeleton::Skeleton;
using zezazor::skeleton::SkeletonPose;
namespace zh = zezazor::human;
namespace zs = zezazor::skeleton;

// Description limits are in degrees, skeleton limits in radians: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// The index in list of entry i's parent transform, searched from i backwards, then forwards.
int32_t FindParentEntry(const NamedTransformList& list, size_t i)
{
    const Transform* parent = list[i].m_Transform->GetParent();
    if (parent == nullptr)
        return -1;
    // Starts at i itself and goes down; in a depth-first list the parent is found on this side.
    for (size_t j = i + 1; j-- > 0;)
        if (list[j].m_Transform == parent)
            return static_cast<int32_t>(j);
    for (size_t j = i + 1; j < list.size(); ++j)
        if (list[j].m_Transform == parent)
            return static_cast<int32_t>(j);
    // The parent exists but is not listed, as for a root that sits below another scene transform.
    // Its node then gets -1 and becomes the top of the skeleton.
    return -1;
}

void SetXForm(xform& x, const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    x.t = zezazor::math::float3(t.x, t.y, t.z);
    x.q = zezazor::math::float4(q.x, q.y, q.z, q.w);
    x.s = zezazor::math::float3(s.x, s.y, s.z);
}

// Per node of the avatar skeleton, the body, left finger and right finger bone it plays (-1 none).
struct NodeBones
{
    // The numbering differs between the vectors: 0 in body is the hips, while 0 in left or right
    // is the first finger bone of that hand.
    std::vector<int32_t> body, left, right;
};

// Resets the three tables to n entries of -1 before filling them. hasLeft and hasRight become true
// when at least one finger of the hand finds a transform.
void MapBones(const NamedTransformList& list, const HumanDescription& description, NodeBones& nodes, bool& hasLeft, bool& hasRight)
{
    const size_t n = list.size();
    nodes.body.assign(n, -1);
    nodes.left.assign(n, -1);
    nodes.right.assign(n, -1);
    // Gives the bone to every entry with the mapped name, not only the first, and returns whether
    // there was one.
    const auto assign = [&](const core::string& humanName, std::vector<int32_t>& target, int32_t bone) {
        const HumanBone* mapped = FindHumanBone(description, humanName);
        if (mapped == nullptr)
            return false;
        bool any = false;
        for (size_t i = 0; i < n; ++i)
            if (list[i].m_Name == mapped->m_BoneName)
            {
                target[i] = bone;
                any = true;
            }
        return any;
    };
    for (int32_t b = 0; b < human_trait::GetBodyBoneCount(); ++b)
        assign(human_trait::GetBodyBoneName(b), nodes.body, b);
    hasLeft = hasRight = false;
    for (int32_t f = 0; f < human_trait::GetHandBoneCount(); ++f)
    {
        // The call has to stand left of the ||. The other way round, the first finger found would
        // short-circuit the rest and leave them unmapped.
        hasLeft = assign(human_trait::GetLeftHandBoneName(f), nodes.left, f) || hasLeft;
        hasRight = assign(human_trait::GetRightHandBoneName(f), nodes.right, f) || hasRight;
    }
}

// Overwrites the limits of one bone only if the description marks them as modified. Unmapped
// bones, negative node indices and nodes without axes are passed over, so callers can hand in any
// bone.
void ApplyLimit(const HumanBone* bone, int32_t node, Skeleton& skeleton)
{
    if (bone == nullptr || !bone->m_Limit.m_Modified || node < 0)
        return;
    const int32_t axes = skeleton.m_Node[node].m_AxesId;
    if (axes < 0)
        return;
    const SkeletonBoneLimit& limit = bone->m_Limit;
    zs::Limit& target = skeleton.m_AxesArray[axes].m_Limit;
    target.m_Min = zezazor::math::float3(limit.m_Min.x * kDegreesToRadians, limit.m_Min.y * kDegreesToRadians, limit.m_Min.z * kDegreesToRadians);
    target.m_Max = zezazor::math::float3(limit.m_Max.x * kDegreesToRadians, limit.m_Max.y * kDegreesToRadians, limit.m_Max.z * kDegreesToRadians);
}

// Builds the human part on a reduced skeleton that holds the mapped bones, the nodes between them
// and the hips, and one extra node on top. work is scratch space sized for the avatar skeleton and
// is overwritten. The returned record keeps the new skeleton and the reference pose, both from
// allocator.
zh::Human* BuildHuman(const NamedTransformList& list, const HumanDescription& description, const Skeleton& avatar, const SkeletonPose& avatarPose,
                      SkeletonPose& work, RuntimeBaseAllocator& allocator)
{
    const size_t n = list.size();
    NodeBones nodes;
    bool hasLeft = false, hasRight = false;
    MapBones(list, description, nodes, hasLeft, hasRight);
    int32_t hips = -1;
    for (size_t i = 0; i < n && hips < 0; ++i)
        if (nodes.body[i] == 0)
            hips = static_cast<int32_t>(i);

    std::vector<bool> marked(n, false);
    uint32_t axesCount = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // A node can carry a body bone and a finger at once and then adds more than one to the
        // count. Axes IDs are later given out once per carrying node, so the array has room for
        // all of them.
        const int carried = (nodes.body[i] >= 0) + (nodes.left[i] >= 0) + (nodes.right[i] >= 0);
        axesCount += static_cast<uint32_t>(carried);
        if (carried == 0)
            continue;
        // Marks the bone and its ancestors up to and including the hips. In Rig > Hips > Spine >
        // Extra > Chest with Extra unmapped, Extra is marked to keep the chain connected, while
        // Rig is not.
        for (int32_t k = static_cast<int32_t>(i); k >= 0; k = avatar.m_Node[k].m_ParentId)
        {
            marked[k] = true;
            if (k == hips)
                break;
        }
    }
    uint32_t markedCount = 0;
    for (bool m : marked)
        markedCount += m ? 1 : 0;

    // The additional node is node 0, standing in for the parent of the hips.
    Skeleton* hs = zs::CreateSkeleton(markedCount + 1, axesCount, allocator);
    const int32_t hipsParent = hips >= 0 ? avatar.m_Node[hips].m_ParentId : -1;
    // With this ID in place, the parent lookup for the hips below resolves to node 0. For Rig >
    // Hips > Spine the result is Rig, Hips, Spine with parents -1, 0, 1.
    hs->m_ID[0] = hipsParent >= 0 ? avatar.m_ID[hipsParent] : 0;
    hs->m_Node[0].m_ParentId = -1;
    hs->m_Node[0].m_AxesId = -1;
    uint32_t next = 1;
    int32_t nextAxes = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (!marked[i])
            continue;
        hs->m_ID[next] = avatar.m_ID[i];
        const int32_t parent = avatar.m_Node[i].m_ParentId;
        // Parents are found by ID among the nodes already written, which works because the list
        // puts a parent before its children.
        hs->m_Node[next].m_ParentId = parent >= 0 ? zs::FindSkeletonNodeIndex(*hs, avatar.m_ID[parent]) : -1;
        const bool carries = nodes.body[i] >= 0 || nodes.left[i] >= 0 || nodes.right[i] >= 0;
        // Unmapped nodes between bones have no axes, so the IDs stay consecutive over the carrying
        // nodes.
        hs->m_Node[next].m_AxesId = carries ? nextAxes++ : -1;
        ++next;
    }

    // The reference pose becomes part of the human record; the global pose is only an input for
    // SetupHuman and is destroyed at the end.
    SkeletonPose* reference = zs::CreateSkeletonPose(*hs, allocator);
    SkeletonPose* global = zs::CreateSkeletonPose(*hs, allocator);
    zh::Human* human = zh::CreateHuman(hs, reference, allocator);
    // A hand record exists only if at least one of its fingers was mapped; the accesses below test
    // for null accordingly.
    zh::Hand* hands[2] = {hasLeft ? NewBlobRecord<zh::Hand>(allocator) : nullptr, hasRight ? NewBlobRecord<zh::Hand>(allocator) : nullptr};
    human->m_HasLeftHand = hasLeft;
    human->m_HasRightHand = hasRight;
    human->m_LeftHand.Set(hands[0]);
    human->m_RightHand.Set(hands[1]);
    for (size_t i = 0; i < n; ++i)
    {
        // Bone tables hold indices into the reduced skeleton, not the avatar's, hence the
        // translation by ID.
        const int32_t hsIndex = zs::FindSkeletonNodeIndex(*hs, avatar.m_ID[i]);
        if (nodes.body[i] >= 0)
            human->m_HumanBoneIndex[nodes.body[i]] = hsIndex;
        if (hands[0] != nullptr && nodes.left[i] >= 0)
            hands[0]->m_HandBoneIndex[nodes.left[i]] = hsIndex;
        if (hands[1] != nullptr && nodes.right[i] >= 0)
            hands[1]->m_HandBoneIndex[nodes.right[i]] = hsIndex;
    }
    human->m_ArmTwist = description.m_ArmTwist;
    human->m_ForeArmTwist = description.m_ForeArmTwist;
    human->m_UpperLegTwist = description.m_UpperLegTwist;
    human->m_LegTwist = description.m_LegTwist;
    human->m_ArmStretch = description.m_ArmStretch;
    human->m_LegStretch = description.m_LegStretch;
    human->m_FeetSpacing = description.m_FeetSpacing;
    human->m_HasTDoF = description.m_HasTranslationDoF;

    // The global pose is computed on the full avatar skeleton first, so that transforms missing
    // from the reduced one still contribute, and is then copied over by ID.
    zs::ComputeSkeletonGlobalPose(avatar, avatarPose, work);
    zs::CopySkeletonPoseByID(avatar, work, *hs, *global);
    // Replaces the copied pose of the top node, so the placement of the hips' parent is not
    // carried into the setup. This has to follow the copy, which would overwrite it.
    global->m_X[0] = zs::IdentityXForm();
    zh::MergeMissingBoneMasses(*human);
    zh::SetupHuman(*human, *global);

    // Custom limits come after SetupHuman so that nothing later in the build replaces them.
    for (int32_t b = 0; b < human_trait::GetBodyBoneCount(); ++b)
        ApplyLimit(FindHumanBone(description, human_trait::GetBodyBoneName(b)), human->m_HumanBoneIndex[b], *hs);
    for (int32_t f = 0; f < human_trait::GetHandBoneCount(); ++f)
    {
        if (hands[0] != nullptr)
            ApplyLimit(FindHumanBone(description, human_trait::GetLeftHandBoneName(f)), hands[0]->m_HandBoneIndex[f], *hs);
        if (hands[1] != nullptr)
            ApplyLimit(FindHumanBone(description, human_trait::GetRightHandBoneName(f)), hands[1]->m_HandBoneIndex[f], *hs);
    }
    zs::DestroySkeletonPose(global, allocator);
    return human;
}
}

// Node i of the skeleton, both poses and the name array all describe list[i]. The default pose
// holds the transforms as they stand now, the avatar pose the one stored in the description. The
// list must already be validated; nothing is reported from here.
zezazor::human::AvatarConstant* BuildAvatarConstant(const NamedTransformList& list, const HumanDescription& description, bool human,
                                                    RuntimeBaseAllocator& allocator)
{
    const uint32_t n = static_cast<uint32_t>(list.size());
    Skeleton* skeleton = zs::CreateSkeleton(n, 0, allocator);
    for (uint32_t i = 0; i < n; ++i)
    {
        skeleton->m_Node[i].m_ParentId = FindParentEntry(list, i);
        skeleton->m_Node[i].m_AxesId = -1;
        skeleton->m_ID[i] = list[i].m_PathHash;
    }
    SkeletonPose* defaultPose = zs::CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* avatarPose = zs::CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* work = zs::CreateSkeletonPose(*skeleton, allocator);
    // Hashes of the bare names, kept beside the path hashes in m_ID. MatchChildNames compares
    // against them when paths are of no use.
    uint32_t* names = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * n, 4));
    for (uint32_t i = 0; i < n; ++i)
    {
        names[i] = Crc32::Finish(Crc32::Update(Crc32::Begin(), list[i].m_Name.c_str(), list[i].m_Name.size()));
        Transform& transform = *list[i].m_Transform;
        SetXForm(defaultPose->m_X[i], transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale());
    }
    // Starting from the current pose lets transforms that the description does not mention keep
    // their values.
    zs::CopySkeletonPose(*defaultPose, *avatarPose);
    if (!description.m_Skeleton.empty())
    {
        const SkeletonBone& root = description.m_Skeleton.front();
        // The first description entry always goes to node 0, whatever its name, so a renamed root
        // still receives its pose.
        SetXForm(avatarPose->m_X[0], root.m_Position, root.m_Rotation, root.m_Scale);
        for (size_t b = 1; b < description.m_Skeleton.size(); ++b)
        {
            const SkeletonBone& bone = description.m_Skeleton[b];
            if (bone.m_Name.empty())
                continue;
            // The search begins at 1 because node 0 is already set. A later bone that shares the
            // root's name can only affect a node below it.
            const int32_t node = FindEntry(list, bone.m_Name, 1);
            if (node >= 0)
                SetXForm(avatarPose->m_X[node], bone.m_Position, bone.m_Rotation, bone.m_Scale);
        }
    }

    xform rootMotionX = zs::IdentityXForm();
    zh::Human* humanPart = nullptr;
    Skeleton* rootMotion = nullptr;
    int32_t rootMotionIndex = -1;
    if (human)
        humanPart = BuildHuman(list, description, *skeleton, *avatarPose, *work, allocator);
    else
    {
        // Without a name, or with one that is not listed, the index stays -1 and no root motion
        // skeleton is created.
        rootMotionIndex = description.m_RootMotionBoneName.empty() ? -1 : FindEntry(list, description.m_RootMotionBoneName);
        if (rootMotionIndex >= 0)
        {
            // This is GetRotation, not the local rotation used for the poses above.
            const Quaternionf q = list[rootMotionIndex].m_Transform->GetRotation();
            rootMotionX.q = zezazor::math::float4(q.x, q.y, q.z, q.w);
            std::vector<int32_t> chain;
            // Climbs from the bone to the top and inserts at the front, which leaves the chain in
            // root-first order. A bone at node 5 with parent 2 and grandparent 0 gives 0, 2, 5.
            for (int32_t k = rootMotionIndex; k >= 0; k = skeleton->m_Node[k].m_ParentId)
                chain.insert(chain.begin(), k);
            rootMotion = zs::CreateSkeleton(static_cast<uint32_t>(chain.size()), 0, allocator);
            for (size_t k = 0; k < chain.size(); ++k)
            {
                rootMotion->m_ID[k] = skeleton->m_ID[chain[k]];
                // The copy is a single line of nodes, so each one's parent is simply its
                // predecessor: -1, 0, 1 for a chain of three.
                rootMotion->m_Node[k].m_ParentId = static_cast<int32_t>(k) - 1;
                rootMotion->m_Node[k].m_AxesId = -1;
            }
        }
    }
    zh::AvatarConstant* constant =
        zh::CreateAvatarConstant(skeleton, avatarPose, defaultPose, humanPart, rootMotion, rootMotionIndex, rootMotionX, allocator);
    // The name array is attached afterwards because CreateAvatarConstant does not take it; from
    // here on it belongs to the constant.
    constant->m_SkeletonNameIDArray.m_Count = n;
    constant->m_SkeletonNameIDArray.m_Data.Set(names);
    zs::DestroySkeletonPose(work, allocator);
    return constant;
}

// Returns null if the object has no Transform or a check fails; failed checks are logged with the
// object's instance ID. With no avatar, or one that has no constant, the hierarchy becomes a
// generic avatar with an empty description.
zezazor::human::AvatarConstant* BuildAvatar(const Avatar* avatar, GameObject& gameObject, RuntimeBaseAllocator& allocator)
{
    Transform* root = gameObject.QueryTransform();
    if (root == nullptr)
        return nullptr;
    const auto fail = [&](const core::string& message) -> zezazor::human::AvatarConstant* {
        DebugStringToFile(message.c_str(), "Modules/Animation/AvatarBuilder", __LINE__, kModeError, gameObject.GetInstanceID());
        return nullptr;
    };
    // skeleton serves the human checks only. The constant is built from full, so unmapped
    // transforms get nodes as well.
    NamedTransformList full, skeleton;
    if (avatar != nullptr && avatar->IsValid())
    {
        const HumanDescription description = avatar->GetHumanDescription();
        const bool human = avatar->IsHuman();
        core::string error;
        if (human && description.m_Human.empty())
            return fail(Format("Avatar '%s' is configured as a Humanoid but his HumanDescription is empty, reimport the asset or create a new one.",
                               avatar->GetName()));
        // The description is checked before the hierarchy, as ValidateHumanSkeleton relies on
        // unique mappings and skips required bones that have no entry.
        if (human && !IsValidHumanDescription(description, error))
            return fail(error);
        if (!PrepareHierarchy(*root, full, skeleton, description, human, error))
            return fail(error);
        return BuildAvatarConstant(full, description, human, allocator);
    }
    CollectNamedTransforms(*root, full);
    return BuildAvatarConstant(full, HumanDescription(), false, allocator);
}

namespace
{
// The skeleton nodes below node matched by the children of transform, and below them.
int32_t MatchBelow(const Skeleton& skeleton, int32_t node, const Transform& transform, uint32_t running)
{
    int32_t score = 0;
    int32_t matches = 0;
    const int32_t children = transform.GetChildrenCount();
    // Scans all nodes for those whose parent is node. The test on children also keeps the modulo
    // below from dividing by zero.
    for (uint32_t j = 0; j < skeleton.m_Count && children > 0; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != node)
            continue;
        for (int32_t step = 0; step < children; ++step)
        {
            // Begins with the child after those matched so far, so equal sibling order succeeds at
            // the first try. With 3 children and 1 match the order is 1, 2, 0.
            const Transform& child = *transform.GetChild((matches + step) % children);
            const uint32_t hash = AppendPathHash(running, child.GetName());
            if (Crc32::Finish(hash) == skeleton.m_ID[j])
            {
                // One point for the child plus whatever matches below it. The unfinished hash is
                // passed on, since a finished one could not be extended by the next path step.
                score += 1 + MatchBelow(skeleton, static_cast<int32_t>(j), child, hash);
                ++matches;
                break;
            }
        }
    }
    return score;
}

// Scores direct children only, by the hash of their bare names. Each equal ID adds a point, so a
// name that occurs twice among the IDs counts twice. The second bound covers a name array shorter
// than the skeleton.
int32_t MatchChildNames(const BlobArray<uint32_t>& nameIDs, uint32_t count, const Transform& transform)
{
    int32_t score = 0;
    for (int32_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        const char* name = transform.GetChild(c)->GetName();
        const uint32_t hash = Crc32::Finish(Crc32::Update(Crc32::Begin(), name, std::strlen(name)));
        for (uint32_t k = 0; k < count && k < nameIDs.m_Count; ++k)
            score += nameIDs[k] == hash ? 1 : 0;
    }
    return score;
}
}

// Tries root and every transform below it as the place where the skeleton's node 0 would sit, and
// returns the one with the highest score. Without a transform hierarchy the paths cannot be
// followed, so names of direct children decide instead.
Transform* FindAvatarRoot(const zezazor::skeleton::Skeleton& skeleton, const BlobArray<uint32_t>& nameIDs, Transform& root,
                          bool hasTransformHierarchy)
{
    NamedTransformList list;
    CollectNamedTransforms(root, list);
    const int32_t n = static_cast<int32_t>(list.size());
    Transform* kept = nullptr;
    int32_t best = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const Transform& candidate = *list[i].m_Transform;
        // Each candidate starts from Crc32::Begin(), because node IDs leave out the root's name;
        // the candidate may therefore be called anything.
        const int32_t score =
            hasTransformHierarchy ? MatchBelow(skeleton, 0, candidate, Crc32::Begin()) : MatchChildNames(nameIDs, skeleton.m_Count, candidate);
        // The strict comparison lets the earliest candidate in depth-first order win a tie.
        if (score > best)
        {
            best = score;
            kept = list[i].m_Transform;
        }
        // Later candidates have ever fewer transforms below them: with n = 10 and i = 4, the next
        // one has at most 4, so a best score of 5 ends the search.
        if (best >= n - 1 - i)
            break;
    }
    // A score of 0 means that nothing matched anywhere, which is reported as null instead of
    // falling back to root.
    return best > 0 ? kept : nullptr;
}
}
