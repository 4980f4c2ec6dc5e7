/*
 * Caches, per registered renderer, a flattened list of the transform nodes above its bones, so
 * that bone and skin matrices come from one pass over local transforms. Register builds the record
 * and files it under each transform it depends on. When the transform system reports a structural
 * change to one of them, OnHierarchyChanged looks up the records filed there and SetDirty discards
 * them. A dirty renderer is served by the slower uncached path, from bone transforms or the
 * animator's skeleton, until Register is called for it again.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include <algorithm>
#include <bit>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
SkinnedMeshRendererManager* s_Manager = nullptr;
// The manager whose hierarchy system receives the structural changes.
SkinnedMeshRendererManager* s_Listening = nullptr;

// Only structural changes matter here. A bone that merely moves needs no notice, because
// ComposeCachedMatrices reads the local transforms afresh on each request.
constexpr uint32_t kStructuralChanges = TransformHierarchyChangeDispatch::kAccessChanged | TransformHierarchyChangeDispatch::kParentChanged |
                                        TransformHierarchyChangeDispatch::kDestroyed | TransformHierarchyChangeDispatch::kTransformReplaced |
                                        TransformHierarchyChangeDispatch::kStorageReleased;

// Filing, removal and lookup must all go through this function, or an entry would be searched for
// in a chain it isn't in.
uint32_t BucketOf(InstanceID transform)
{
    return HashInteger32(uint32_t(transform)) % uint32_t(SkinnedMeshRendererManager::kBucketCount);
}

Transform* FindTransform(InstanceID id)
{
    Object* object = FindRegisteredObject(id);
    return object != nullptr && object->IsDerivedFrom(Transform::GetClassTypeStatic()) ? static_cast<Transform*>(object) : nullptr;
}

Matrix4x4f NodeMatrix(const TransformTRS& trs)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(trs.GetPosition(), trs.rotation, trs.GetScale());
    return m;
}

// Scratch node matrices: on the stack up to kMaxStackNodes, in temporary memory beyond.
class NodeScratch
{
public:
    // The choice depends on the count alone. The stack array is part of the object either way, so
    // a large count uses temporary memory on top of it.
    explicit NodeScratch(int32_t count)
        : m_Heap(count > SkinnedMeshRendererManager::kMaxStackNodes
                     ? static_cast<Matrix4x4f*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Matrix4x4f) * size_t(count), 16))
                     : nullptr)
    {
    }
    ~NodeScratch()
    {
        if (m_Heap != nullptr)
            VZ_FREE(kMemTempAlloc, m_Heap);
    }
    NodeScratch(const NodeScratch&) = delete;
    NodeScratch& operator=(const NodeScratch&) = delete;
    Matrix4x4f* Get() { return m_Heap != nullptr ? m_Heap : m_Stack; }

private:
    Matrix4x4f m_Stack[SkinnedMeshRendererManager::kMaxStackNodes];
    Matrix4x4f* m_Heap;
};

// Whether the renderer's matrices come from transforms: it has bone transforms, or its mesh has no
// bind poses to map bones to.
bool UsesBoneTransforms(const SkinnedMeshRenderer& renderer)
{
    if (!renderer.m_Bones.empty())
        return true;
    Mesh* mesh = renderer.GetMesh();
    return mesh == nullptr || mesh->GetBindPoses().empty();
}

// The node matrices of the record below root (node i = its parent's x its local TRS, in node
// order), then per bone its node's matrix, times its bind pose when bindposes is given; the
// record's allBonesFound, or false when it holds fewer than count bones.
bool ComposeCachedMatrices(const SkinnedBoneHierarchy& record, const Matrix4x4f& root, const Matrix4x4f* bindposes, Matrix4x4f* out, int32_t count)
{
    if (record.boneCount < count)
        return false;
    // Jobs still working on this hierarchy have to finish before its local transforms are read.
    CompleteJobFenceIfSet(record.hierarchy->fence);
    NodeScratch scratch(record.nodeCount);
    Matrix4x4f* nodes = scratch.Get();
    // Node 0 is no transform but the space above the topmost one. Starting it at root carries root
    // into each node below, and a missing bone, which points at node 0, gets root itself.
    nodes[0] = root;
    const TransformTRS* trs = record.hierarchy->localTRS;
    // One forward pass is enough because a parent's index is lower than its child's. The loop
    // starts at 1 since node 0 has slot -1, which must not be used as an index.
    for (int32_t node = 1; node < record.nodeCount; ++node)
        MultiplyMatrices4x4(nodes[record.parentIndex[size_t(node)]], NodeMatrix(trs[record.slot[size_t(node)]]), nodes[node]);
    for (int32_t i = 0; i < count; ++i)
    {
        const Matrix4x4f& bone = nodes[record.boneNode[size_t(i)]];
        if (bindposes != nullptr)
            MultiplyMatrices4x4(bone, bindposes[i], out[i]);
        else
            out[i] = bone;
    }
    // With a missing bone the result is false although the output has been written in full.
    return record.allBonesFound;
}
}

SkinnedMeshRendererManager::SkinnedMeshRendererManager(MemLabelId label)
    : m_Label(label)
    , m_Renderers(label)
    , m_Hierarchies(label)
    , m_DirtyBits(label)
    , m_Entries(label)
{
    std::fill(std::begin(m_Buckets), std::end(m_Buckets), -1);
    // Callers test for a negative system index before they use it, so the manager also works
    // without notifications registered.
    m_HierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem("SkinnedMeshRendererManager", kStructuralChanges, &OnHierarchyChanged);
    // The callback gets no user pointer, so this variable is its way to the manager. The manager
    // constructed last receives the changes.
    s_Listening = this;
}

SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    // The renderers leave while the system is still registered, because dropping their records
    // withdraws interest through it. Unregister empties slots without shrinking the array, so the
    // loop stays valid.
    for (SkinnedMeshRenderer* renderer : m_Renderers)
        if (renderer != nullptr)
            Unregister(*renderer);
    if (m_HierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().UnregisterSystem(m_HierarchySystem);
    if (s_Listening == this)
        s_Listening = nullptr;
}

void SkinnedMeshRendererManager::Register(SkinnedMeshRenderer& renderer)
{
    if (!IsRegistered(renderer))
    {
        // The first vacant slot is reused and slots never move, since the filed entries and each
        // renderer's m_ManagerIndex refer to them by number.
        const auto free = std::find(m_Renderers.begin(), m_Renderers.end(), nullptr);
        renderer.m_ManagerIndex = int32_t(free - m_Renderers.begin());
        if (free == m_Renderers.end())
        {
            m_Renderers.push_back(nullptr);
            m_Hierarchies.push_back(nullptr);
            // One word holds the dirty bits of 32 renderers. The 33rd makes 1 x 32 < 33 true and
            // adds a second word.
            if (m_DirtyBits.size() * 32 < m_Renderers.size())
                m_DirtyBits.push_back(0u);
        }
        m_Renderers[size_t(renderer.m_ManagerIndex)] = &renderer;
    }
    else
        SetDirty(renderer);
    const int32_t index = renderer.m_ManagerIndex;
    SkinnedBoneHierarchy* record = BuildHierarchy(renderer);
    uint32_t& word = m_DirtyBits[size_t(index) / 32];
    const uint32_t bit = 1u << (index % 32);
    if (record == nullptr)
    {
        if ((word & bit) == 0)
            ++m_DirtyCount;
        word |= bit;
        return;
    }
    if ((word & bit) != 0)
        --m_DirtyCount;
    word &= ~bit;
    m_Hierarchies[size_t(index)] = record;
}

void SkinnedMeshRendererManager::Unregister(SkinnedMeshRenderer& renderer)
{
    if (!IsRegistered(renderer))
        return;
    const int32_t index = renderer.m_ManagerIndex;
    if (SkinnedBoneHierarchy* record = m_Hierarchies[size_t(index)])
    {
        UnfileRecord(index, *record);
        VZ_DELETE(record, m_Label);
        m_Hierarchies[size_t(index)] = nullptr;
    }
    uint32_t& word = m_DirtyBits[size_t(index) / 32];
    const uint32_t bit = 1u << (index % 32);
    if ((word & bit) != 0)
        --m_DirtyCount;
    word &= ~bit;
    m_Renderers[size_t(index)] = nullptr;
    renderer.m_ManagerIndex = -1;
}

bool SkinnedMeshRendererManager::IsRegistered(const SkinnedMeshRenderer& renderer) const
{
    const int32_t index = renderer.m_ManagerIndex;
    return index >= 0 && size_t(index) < m_Renderers.size() && m_Renderers[size_t(index)] == &renderer;
}

bool SkinnedMeshRendererManager::IsDirty(const SkinnedMeshRenderer& renderer) const
{
    if (!IsRegistered(renderer))
        return false;
    const int32_t index = renderer.m_ManagerIndex;
    return (m_DirtyBits[size_t(index) / 32] & (1u << (index % 32))) != 0;
}

const SkinnedBoneHierarchy* SkinnedMeshRendererManager::GetHierarchy(const SkinnedMeshRenderer& renderer) const
{
    return IsRegistered(renderer) ? m_Hierarchies[size_t(renderer.m_ManagerIndex)] : nullptr;
}

SkinnedBoneHierarchy* SkinnedMeshRendererManager::BuildHierarchy(SkinnedMeshRenderer& renderer)
{
    TransformHierarchy* hierarchy = nullptr;
    dynamic_array<Transform*> bones(kMemTempAlloc);
    bool allFound = true;
    for (const PPtr<Transform>& reference : renderer.m_Bones)
    {
        Transform* bone = reference.Get();
        bones.push_back(bone);
        if (bone == nullptr)
        {
            allFound = false;
            continue;
        }
        const TransformAccess access = bone->GetTransformAccess();
        if (hierarchy != nullptr && access.hierarchy != hierarchy)
            return nullptr;
        hierarchy = access.hierarchy;
    }
    if (hierarchy == nullptr)
        return nullptr;

    SkinnedBoneHierarchy* record = VZ_NEW(SkinnedBoneHierarchy, m_Label)(m_Label);
    record->hierarchy = hierarchy;
    record->allBonesFound = allFound;
    record->parentIndex.push_back(-1);
    record->slot.push_back(-1);
    // Node of each slot taken; parents are added before their children.
    hash_map<int32_t, int32_t> nodeOfSlot(kMemTempAlloc);
    dynamic_array<int32_t> chain(kMemTempAlloc);
    for (Transform* bone : bones)
    {
        if (bone == nullptr)
        {
            record->boneNode.push_back(0);
            continue;
        }
        chain.clear();
        int32_t parentNode = 0;
        for (int32_t slot = int32_t(bone->GetTransformAccessNoSync().index); slot >= 0; slot = hierarchy->parentIndices[slot])
        {
            const auto found = nodeOfSlot.find(slot);
            if (found != nodeOfSlot.end())
            {
                parentNode = found->second;
                break;
            }
            chain.push_back(slot);
        }
        for (size_t i = chain.size(); i-- > 0;)
        {
            const int32_t node = int32_t(record->slot.size());
            record->parentIndex.push_back(parentNode);
            record->slot.push_back(chain[i]);
            nodeOfSlot[chain[i]] = node;
            parentNode = node;
        }
        record->boneNode.push_back(nodeOfSlot[int32_t(bone->GetTransformAccessNoSync().index)]);
    }
    record->nodeCount = int32_t(record->slot.size());
    record->boneCount = int32_t(record->boneNode.size());

    const int32_t index = renderer.m_ManagerIndex;
    for (int32_t node = 1; node < record->nodeCount; ++node)
    {
        Transform* transform = hierarchy->transformPointers[record->slot[node]];
        FileRecord(index, *record, transform->GetInstanceID(), *hierarchy, record->slot[node]);
    }
    if (Transform* own = renderer.GetTransform())
    {
        const TransformAccess access = own->GetTransformAccess();
        FileRecord(index, *record, own->GetInstanceID(), *access.hierarchy, int32_t(access.index));
    }
    return record;
}

void SkinnedMeshRendererManager::FileRecord(int32_t rendererIndex, SkinnedBoneHierarchy& record, InstanceID transform, TransformHierarchy& hierarchy,
                                            int32_t slot)
{
    if (std::find(record.keys.begin(), record.keys.end(), transform) != record.keys.end())
        return;
    record.keys.push_back(transform);
    int32_t entry = m_FreeEntry;
    if (entry >= 0)
        m_FreeEntry = m_Entries[size_t(entry)].next;
    else
    {
        entry = int32_t(m_Entries.size());
        m_Entries.push_back(Entry());
    }
    int32_t& head = m_Buckets[BucketOf(transform)];
    m_Entries[size_t(entry)] = {transform, rendererIndex, head};
    head = entry;
    if (m_HierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(hierarchy, slot, m_HierarchySystem, true);
}

void SkinnedMeshRendererManager::UnfileRecord(int32_t rendererIndex, SkinnedBoneHierarchy& record)
{
    for (InstanceID transform : record.keys)
    {
        int32_t* link = &m_Buckets[BucketOf(transform)];
        while (*link >= 0)
        {
            Entry& entry = m_Entries[size_t(*link)];
            if (entry.transform == transform && entry.renderer == rendererIndex)
            {
                const int32_t removed = *link;
                *link = entry.next;
                entry.next = m_FreeEntry;
                entry.renderer = -1;
                m_FreeEntry = removed;
                break;
            }
            link = &entry.next;
        }
        if (CountRecordsUsing(transform) == 0)
            SetInterest(transform, false);
    }
    record.keys.clear();
}

void SkinnedMeshRendererManager::SetInterest(InstanceID transform, bool interested)
{
    Transform* object = FindTransform(transform);
    if (object == nullptr || !object->HasHierarchy() || m_HierarchySystem < 0)
        return;
    const TransformAccess access = object->GetTransformAccess();
    GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), m_HierarchySystem, interested);
}

int32_t SkinnedMeshRendererManager::CountRecordsUsing(InstanceID transform) const
{
    int32_t count = 0;
    for (int32_t e = m_Buckets[BucketOf(transform)]; e >= 0; e = m_Entries[size_t(e)].next)
        count += m_Entries[size_t(e)].transform == transform ? 1 : 0;
    return count;
}

void SkinnedMeshRendererManager::SetDirty(SkinnedMeshRenderer& renderer)
{
    if (!IsRegistered(renderer))
        return;
    const int32_t index = renderer.m_ManagerIndex;
    uint32_t& word = m_DirtyBits[size_t(index) / 32];
    const uint32_t bit = 1u << (index % 32);
    if ((word & bit) == 0)
        ++m_DirtyCount;
    word |= bit;
    if (SkinnedBoneHierarchy* record = m_Hierarchies[size_t(index)])
    {
        UnfileRecord(index, *record);
        VZ_DELETE(record, m_Label);
        m_Hierarchies[size_t(index)] = nullptr;
    }
}

void SkinnedMeshRendererManager::OnHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    SkinnedMeshRendererManager* manager = s_Listening;
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        if (transform == nullptr)
            continue;
        const InstanceID id = transform->GetInstanceID();
        // SetDirty unlinks entries of this bucket: start over after each.
        for (bool found = true; found;)
        {
            found = false;
            for (int32_t e = manager->m_Buckets[BucketOf(id)]; e >= 0; e = manager->m_Entries[size_t(e)].next)
            {
                const Entry& entry = manager->m_Entries[size_t(e)];
                if (entry.transform == id)
                {
                    manager->SetDirty(*manager->m_Renderers[size_t(entry.renderer)]);
                    found = true;
                    break;
                }
            }
        }
    }
}

namespace
{
// The bones' world matrices without a cached hierarchy: from the bone transforms, or from the
// animator's skeleton for a renderer without bone transforms whose mesh has bind poses.
bool GetUncachedBoneMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count)
{
    if (UsesBoneTransforms(renderer))
    {
        if (int32_t(renderer.m_Bones.size()) < count)
            return false;
        bool anyResolved = false;
        for (int32_t i = 0; i < count; ++i)
        {
            Transform* bone = renderer.m_Bones[size_t(i)].Get();
            out[i] = bone != nullptr ? bone->GetLocalToWorldMatrix() : kMatrix4x4Identity;
            anyResolved |= bone != nullptr;
        }
        return anyResolved;
    }
    if (!renderer.IsBoundToAnimator())
        renderer.BindToAnimator();
    IAnimation* animation = GetIAnimation();
    IAnimation::SkinningCallback callback = animation != nullptr ? animation->GetSkinningCallback() : nullptr;
    Vuzad::Component* animator = renderer.GetAnimator();
    if (animator == nullptr || renderer.m_SkeletonIndices.empty() || callback == nullptr)
        return false;
    Transform* animatorTransform = animator->GetGameObject() != nullptr ? animator->GetGameObject()->QueryComponent<Transform>() : nullptr;
    const TransformAccess access = animatorTransform != nullptr ? animatorTransform->GetTransformAccess() : TransformAccess();
    callback(CreateAnimatorSkinningRequest(*animator,
                                           renderer.m_SkeletonIndices.data(),
                                           int32_t(renderer.m_SkeletonIndices.size()),
                                           renderer.m_RootSkeletonIndex,
                                           count,
                                           nullptr,
                                           true,
                                           access,
                                           out));
    return true;
}

bool CalculateUncachedSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& rootMatrix, const Matrix4x4f* bindposes, Matrix4x4f* out,
                                   int32_t count)
{
    if (!GetUncachedBoneMatrices(renderer, out, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f bone;
        MultiplyMatrices4x4(rootMatrix, out[i], bone);
        MultiplyMatrices4x4(bone, bindposes[i], out[i]);
    }
    return true;
}
}

const SkinnedBoneHierarchy* SkinnedMeshRendererManager::GetCachedHierarchy(const SkinnedMeshRenderer& renderer) const
{
    return IsDirty(renderer) || !UsesBoneTransforms(renderer) ? nullptr : GetHierarchy(renderer);
}

bool SkinnedMeshRendererManager::GetBoneMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count)
{
    const SkinnedBoneHierarchy* record = GetCachedHierarchy(renderer);
    if (record == nullptr)
        return GetUncachedBoneMatrices(renderer, out, count);
    return ComposeCachedMatrices(*record, kMatrix4x4Identity, nullptr, out, count);
}

bool SkinnedMeshRendererManager::CalculateSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& rootMatrix, const Matrix4x4f* bindposes,
                                                       Matrix4x4f* out, int32_t count)
{
    const SkinnedBoneHierarchy* record = GetCachedHierarchy(renderer);
    if (record == nullptr)
        return CalculateUncachedSkinMatrices(renderer, rootMatrix, bindposes, out, count);
    return ComposeCachedMatrices(*record, rootMatrix, bindposes, out, count);
}

bool CalculateRendererSkinMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& rootMatrix, const Matrix4x4f* bindposes, Matrix4x4f* out,
                                   int32_t count)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr();
    return manager != nullptr ? manager->CalculateSkinMatrices(renderer, rootMatrix, bindposes, out, count)
                              : CalculateUncachedSkinMatrices(renderer, rootMatrix, bindposes, out, count);
}

void SkinnedMeshRendererManager::SetBlendShapeWeightRange(float minimum, float maximum)
{
    m_BlendShapeWeightMin = minimum;
    m_BlendShapeWeightMax = maximum;
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManagerPtr()
{
    return s_Manager;
}

void CreateSkinnedMeshRendererManager()
{
    if (s_Manager == nullptr)
        s_Manager = VZ_NEW(SkinnedMeshRendererManager, kMemRenderer)(kMemRenderer);
}

void DestroySkinnedMeshRendererManager()
{
    VZ_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}
