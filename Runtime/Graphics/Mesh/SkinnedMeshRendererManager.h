#pragma once
// The skinned mesh renderers' bone hierarchies, cached per registered renderer: the transforms
// from the top of the bones' tree down to every bone as a compact parent-index array over the
// slots of their transform hierarchy, from which skin matrices are composed without a world
// matrix per bone. A structural change of a cached transform (a new parent, destruction, moved
// storage) marks the renderer dirty: its record is dropped and its matrices come from the bone
// transforms until it registers again. Bones that live only in an animator's skeleton get their
// matrices from the animation module. Main thread.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class SkinnedMeshRenderer;

struct SkinnedBoneHierarchy
{
    explicit SkinnedBoneHierarchy(MemLabelId label)
        : parentIndex(label)
        , slot(label)
        , boneNode(label)
        , keys(label)
    {
    }
    bool allBonesFound = false;
    TransformHierarchy* hierarchy = nullptr;
    int32_t nodeCount = 0;
    int32_t boneCount = 0;
    // Node 0 is the root above the tree (identity or the root matrix); node i > 0 is the
    // transform of hierarchy slot slot[i], below node parentIndex[i].
    dynamic_array<int32_t> parentIndex;
    dynamic_array<int32_t> slot;
    // The node that is bone i (0 for a missing bone).
    dynamic_array<int32_t> boneNode;
    // The instance IDs of the transforms the record is filed under in the hash table.
    dynamic_array<InstanceID> keys;
};

class SkinnedMeshRendererManager
{
public:
    static constexpr int32_t kBucketCount = 1024;
    // Node matrices of up to this many nodes are composed on the stack.
    static constexpr int32_t kMaxStackNodes = 31;

    explicit SkinnedMeshRendererManager(MemLabelId label = kMemRenderer);
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

    // Gives the renderer an index and caches its bone hierarchy; a registered renderer is cached
    // again. A renderer whose bones do not share one transform hierarchy (or that has none)
    // stays registered and dirty.
    void Register(SkinnedMeshRenderer& renderer);
    void Unregister(SkinnedMeshRenderer& renderer);
    bool IsRegistered(const SkinnedMeshRenderer& renderer) const;
    bool IsDirty(const SkinnedMeshRenderer& renderer) const;
    int32_t GetDirtyCount() const { return m_DirtyCount; }
    const SkinnedBoneHierarchy* GetHierarchy(const SkinnedMeshRenderer& renderer) const;

    // Marks a registered renderer dirty (counted once) and frees its cached hierarchy.
    void SetDirty(SkinnedMeshRenderer& renderer);
    // The bones' world matrices; false when fewer than count bones exist or none resolved (from
    // the transforms), when the cached hierarchy misses a bone, or when no animator took the
    // request.
    bool GetBoneMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count);
    // The skin matrices rootMatrix x bone x bind pose of the first count bones.
    bool CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& rootMatrix, const Matrix4x4f* bindposes, Matrix4x4f* out,
                               int32_t count);

    // The blend-shape weight range the job records take.
    void SetBlendShapeWeightRange(float minimum, float maximum);
    float GetBlendShapeWeightMin() const { return m_BlendShapeWeightMin; }
    float GetBlendShapeWeightMax() const { return m_BlendShapeWeightMax; }

    // The records filed under the transform's instance ID (tests, diagnostics).
    int32_t CountRecordsUsing(InstanceID transform) const;

private:
    struct Entry
    {
        InstanceID transform;
        int32_t renderer;
        int32_t next;
    };

    // The renderer's record when its matrices come from it: registered, clean, with bone transforms
    // or a mesh without bind poses.
    const SkinnedBoneHierarchy* GetCachedHierarchy(const SkinnedMeshRenderer& renderer) const;
    SkinnedBoneHierarchy* BuildHierarchy(SkinnedMeshRenderer& renderer);
    void FileRecord(int32_t rendererIndex, SkinnedBoneHierarchy& record, InstanceID transform, TransformHierarchy& hierarchy, int32_t slot);
    void UnfileRecord(int32_t rendererIndex, SkinnedBoneHierarchy& record);
    void SetInterest(InstanceID transform, bool interested);
    static void OnHierarchyChanged(const TransformAccess* transforms, size_t count);

    MemLabelId m_Label;
    dynamic_array<SkinnedMeshRenderer*> m_Renderers;
    dynamic_array<SkinnedBoneHierarchy*> m_Hierarchies;
    dynamic_array<uint32_t> m_DirtyBits;
    int32_t m_DirtyCount = 0;
    int32_t m_Buckets[kBucketCount];
    dynamic_array<Entry> m_Entries;
    int32_t m_FreeEntry = -1;
    int32_t m_HierarchySystem = -1;
    float m_BlendShapeWeightMin = 0.0f;
    float m_BlendShapeWeightMax = 1.0f;
};

// The process's manager: none unless one was created (the renderer component that would register
// renderers does not exist here), and without one every renderer counts as unregistered.
SkinnedMeshRendererManager* GetSkinnedMeshRendererManagerPtr();
void CreateSkinnedMeshRendererManager();
void DestroySkinnedMeshRendererManager();
// CalculateSkinMatrices of the process's manager, or from the bone transforms without one.
bool CalculateRendererSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& rootMatrix, const Matrix4x4f* bindposes, Matrix4x4f* out,
                                   int32_t count);
