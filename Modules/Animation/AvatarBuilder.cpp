#include "Modules/Animation/AvatarBuilder.h"
#include <cstring>
#include "Modules/Animation/HumanTrait.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Word.h"

namespace AvatarBuilder
{
namespace
{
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
        if (!path.empty())
            path += "/";
        path += child.GetName();
        Collect(child, path, AppendPathHash(running, child.GetName()), list);
        path.resize(length);
    }
}

// The human bone name of bone 0-54: body bones, then the left and the right hand's.
core::string HumanBoneName(int32_t bone)
{
    return human_trait::GetHumanBoneNameList()[bone];
}

const HumanBone* FindHumanBone(const HumanDescription& description, const core::string& humanName)
{
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_HumanName == humanName)
            return &bone;
    return nullptr;
}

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
    for (size_t i = from; i < list.size(); ++i)
        if (list[i].m_Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool Fail(core::string& error, core::string text)
{
    error = std::move(text);
    return false;
}

bool IsSelfOrAncestor(const Transform* candidate, const Transform* transform)
{
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
        if (t == candidate)
            return true;
    return false;
}
}

uint32_t AppendPathHash(uint32_t running, const char* name)
{
    if (running != Crc32::Begin())
        running = Crc32::Update(running, "/", 1);
    return Crc32::Update(running, name, std::strlen(name));
}

void CollectNamedTransforms(Transform& root, NamedTransformList& list)
{
    core::string path(kMemString);
    Collect(root, path, Crc32::Begin(), list);
}

bool IsValidHumanDescription(const HumanDescription& description, core::string& error)
{
    for (int32_t bone = 0; bone < human_trait::GetBodyBoneCount(); ++bone)
        if (human_trait::IsRequiredHumanBone(bone) && FindHumanBone(description, HumanBoneName(bone)) == nullptr)
            return Fail(error, Format("Required human bone '%s' not found", human_trait::GetBodyBoneName(bone)));
    const std::vector<HumanBone>& bones = description.m_Human;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_HumanName == bones[i].m_HumanName)
                return Fail(error,
                            Format("Found duplicate human bone '%s' with transform '%s' and '%s'", bones[i].m_HumanName.c_str(),
                                   bones[j].m_BoneName.c_str(), bones[i].m_BoneName.c_str()));
    }
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_BoneName == bones[i].m_BoneName)
                return Fail(error,
                            Format("Found duplicate transform '%s' for human bone '%s' and '%s'", bones[i].m_BoneName.c_str(),
                                   bones[j].m_HumanName.c_str(), bones[i].m_HumanName.c_str()));
    }
    return true;
}

bool PrepareHierarchy(Transform& root, NamedTransformList& full, NamedTransformList& skeleton, const HumanDescription& description,
                      bool human, core::string& error)
{
    NamedTransformList listed;
    CollectNamedTransforms(root, listed);
    if (!human && !description.m_RootMotionBoneName.empty() && FindEntry(listed, description.m_RootMotionBoneName) < 0)
        return Fail(error, Format("Cannot find root motion transform '%s'.", description.m_RootMotionBoneName.c_str()));
    full = std::move(listed);
    if (!human)
        return true;
    CollectNamedTransforms(root, skeleton);
    RemoveUnusedTransforms(skeleton, description);
    return ValidateHumanSkeleton(description, skeleton, root, error);
}

void RemoveUnusedTransforms(NamedTransformList& list, const HumanDescription& description)
{
    for (size_t i = list.size(); i-- > 0;)
    {
        const Transform& transform = *list[i].m_Transform;
        bool keep = false;
        for (int32_t c = 0; c < transform.GetChildrenCount() && !keep; ++c)
            keep = FindEntry(list, transform.GetChild(c)->GetName(), i) >= 0;
        if (!keep)
            keep = IsMappedTransform(description, transform.GetName());
        if (!keep)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool ValidateHumanSkeleton(const HumanDescription& description, const NamedTransformList& list, Transform& root, core::string& error)
{
    // The listed entry of each mapped human bone, -1 when unmapped.
    std::vector<int32_t> entries(human_trait::kBoneCount, -1);
    for (int32_t bone = 0; bone < human_trait::GetBodyBoneCount(); ++bone)
    {
        const core::string name = HumanBoneName(bone);
        const HumanBone* mapped = FindHumanBone(description, name);
        if (mapped == nullptr)
            continue;
        const int32_t first = FindEntry(list, mapped->m_BoneName);
        if (first < 0)
            return Fail(error, Format("Transform '%s' for human bone '%s' not found", mapped->m_BoneName.c_str(), name.c_str()));
        const int32_t second = FindEntry(list, mapped->m_BoneName, static_cast<size_t>(first) + 1);
        if (second >= 0)
            return Fail(error,
                        Format("Ambiguous Transform '%s' and '%s' found in hierarchy for human bone '%s'. Transform name mapped to a human "
                               "bone must be unique.",
                               list[first].m_Path.c_str(), list[second].m_Path.c_str(), name.c_str()));
        entries[bone] = first;
    }
    for (int32_t bone = human_trait::GetBodyBoneCount(); bone < human_trait::kBoneCount; ++bone)
        if (const HumanBone* mapped = FindHumanBone(description, HumanBoneName(bone)))
            entries[bone] = FindEntry(list, mapped->m_BoneName);

    if (entries[0] >= 0)
    {
        const Transform& hips = *list[entries[0]].m_Transform;
        if (hips.GetParent() == nullptr)
            return Fail(error, Format("Hips bone '%s' must have a parent", hips.GetName()));
        if (FindEntry(list, hips.GetParent()->GetName()) < 0)
            return Fail(error, Format("Hips bone parent '%s' must be included in the HumanDescription Skeleton", hips.GetParent()->GetName()));
    }

    for (int32_t bone = 0; bone < human_trait::kBoneCount; ++bone)
    {
        if (entries[bone] < 0)
            continue;
        int32_t required = human_trait::GetParentHumanBone(bone);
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
        if (transform == &root || parent == nullptr || parent == &root)
            continue;
        bool found = false;
        for (size_t j = i + 1; j-- > 0 && !found;)
            found = list[j].m_Transform == parent;
        for (size_t j = i + 1; j < list.size() && !found; ++j)
            found = list[j].m_Transform == parent;
        if (!found)
            return Fail(error, Format("Transform '%s' parent '%s' must be included in the HumanDescription Skeleton", transform->GetName(),
                                      parent->GetName()));
    }
    return description.m_SkeletonHasParents ? ValidateSkeletonParents(description, list, error) : true;
}

bool ValidateSkeletonParents(const HumanDescription& description, const NamedTransformList& list, core::string& error)
{
    for (const NamedTransform& entry : list)
    {
        const Transform* parent = entry.m_Transform->GetParent();
        if (parent == nullptr)
            continue;
        const SkeletonBone* bone = nullptr;
        for (const SkeletonBone& candidate : description.m_Skeleton)
            if (candidate.m_Name == entry.m_Name)
            {
                bone = &candidate;
                break;
            }
        if (bone == nullptr)
            return Fail(error, Format("Transform '%s' not found in HumanDescription.", entry.m_Name.c_str()));
        if (bone->m_ParentName.empty() || bone->m_ParentName == description.m_Skeleton.front().m_Name)
            continue;
        if (bone->m_ParentName != parent->GetName())
            return Fail(error,
                        Format("Parent for '%s' differs from one found in HumanDescription. '%s' was found instead of '%s'.", entry.m_Name.c_str(),
                               parent->GetName(), bone->m_ParentName.c_str()));
    }
    return true;
}
}
