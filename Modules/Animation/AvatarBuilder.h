#pragma once
// The avatar builder's listing of a transform hierarchy and its checks of a human description
// against it. Each check stops at the first problem and names it in a fixed message.
#include <cstdint>
#include <vector>
#include "Modules/Animation/HumanDescription.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Runtime/Core/Containers/String.h"

class Avatar;
class GameObject;
class Transform;

// One transform of a listed hierarchy: its name, its path below the root (names joined with "/",
// empty for the root) and the CRC-32 of that path (0 for the root).
struct NamedTransform
{
    core::string m_Name{kMemString};
    core::string m_Path{kMemString};
    uint32_t m_PathHash = 0;
    Transform* m_Transform = nullptr;
};
using NamedTransformList = std::vector<NamedTransform>;

namespace AvatarBuilder
{
// The running path hash of a child: the parent's running value continued with "/" (unless the
// parent is the root, whose running value is still the initial one) and the child's name.
uint32_t AppendPathHash(uint32_t running, const char* name);

// Appends the root and its descendants, depth first, a transform before its children.
void CollectNamedTransforms(Transform& root, NamedTransformList& list);

// Required bones present, no human bone mapped twice, no transform mapped twice.
bool IsValidHumanDescription(const HumanDescription& description, core::string& error);

// Lists the hierarchy under root into full (and, for a human build, the pruned and checked
// skeleton list); a generic build needs its root-motion transform in the hierarchy.
bool PrepareHierarchy(Transform& root, NamedTransformList& full, NamedTransformList& skeleton, const HumanDescription& description, bool human,
                      core::string& error);

// Keeps only the transforms mapped to human bones and their ancestors.
void RemoveUnusedTransforms(NamedTransformList& list, const HumanDescription& description);

bool ValidateHumanSkeleton(const HumanDescription& description, const NamedTransformList& list, Transform& root, core::string& error);
bool ValidateSkeletonParents(const HumanDescription& description, const NamedTransformList& list, core::string& error);

// The transform under root (root included) that best matches the avatar skeleton: by path hashes
// walked down the skeleton with a transform hierarchy, else by the name IDs of direct children.
// Null when nothing matches.
Transform* FindAvatarRoot(const zezazor::skeleton::Skeleton& skeleton, const BlobArray<uint32_t>& nameIDs, Transform& root,
                          bool hasTransformHierarchy);

// The constant for the hierarchy under the game object: from the avatar's description when the
// avatar has a constant (after the checks), else a generic one of the whole hierarchy. Null, with
// the failure logged, when a check fails.
zezazor::human::AvatarConstant* BuildAvatar(const Avatar* avatar, GameObject& gameObject, RuntimeBaseAllocator& allocator);

// The constant of a checked hierarchy list (list[0] the root): the avatar skeleton with its
// default pose (from the transforms) and avatar pose (overridden by the description's skeleton),
// the name IDs, and the human part of a human build or the root-motion chain of a generic one.
zezazor::human::AvatarConstant* BuildAvatarConstant(const NamedTransformList& list, const HumanDescription& description, bool human,
                                                    RuntimeBaseAllocator& allocator);
}
