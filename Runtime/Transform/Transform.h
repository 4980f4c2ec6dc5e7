#pragma once
// The component that places a game object in space and in the parent-child hierarchy. It holds
// its parent, its ordered children, its link in its scene's list of root transforms and a
// TransformAccess into its tree's block, where the local position, rotation and scale live while
// the block exists (the serialized fields are authoritative only before). Every getter and setter
// completes the block's job fence first. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class VuzadScene;

class Transform : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(Transform, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

    typedef dynamic_array<Transform*> TransformChildren;
    static constexpr int32_t kChildrenMetaFlags = 65;
    static constexpr int32_t kFatherMetaFlags = 1;
    // Path lookups deeper than this give null.
    static constexpr int32_t kMaxPathDepth = 2000;

    explicit Transform(MemLabelId label);
    ~Transform() override;

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The parent and child links of loaded data made consistent (a loop of parents broken, a
    // child its parent does not list added, children that are missing, another's or listed twice
    // dropped), each repair logged; afterwards every walk of the hierarchy ends. Part of
    // CheckConsistency, and run before a load's hierarchies are built ahead of it.
    void RepairLoadedLinks();
    // The loaded position, rotation and scale made sound (a float that is infinite or NaN becomes
    // 0; the rotation is of unit length, the identity when it has almost none), and what changed
    // carried into the transform's slot when it has one. CheckConsistency runs it, and a load runs
    // it before it builds its hierarchies, so that the blocks are filled with sound values.
    void RepairLoadedPose();
    void Reset() override;
    // RectTransform restores its layout defaults; nothing here.
    virtual void ResetRectDefaults() {}

    // Hooks of the RectTransform: keep its world rectangle across a re-parent that keeps the
    // world pose (Capture records the world position and the rectangle's size, Restore takes
    // them back), and take the anchored position from the local position.
    virtual void CaptureWorldRect(Vector3f& worldPosition, Vector2f& size) {}
    virtual void RestoreWorldRect(const Vector3f& worldPosition, const Vector2f& size, bool send) {}
    virtual void SetAnchoredPositionFromLocalPosition() {}

    // Storage entry points.
    TransformAccess GetTransformAccess();
    TransformAccess GetTransformAccessNoSync() const { return m_TransformData; }
    bool HasHierarchy() const { return m_TransformData.hierarchy != nullptr; }
    void QueueTransformChanges();
    void EnsureHierarchyCapacity(uint32_t extraSlots);
    void ReallocateHierarchy(uint32_t capacity);
    // A new block for the whole tree of this transform; the transforms of the old blocks that are
    // not in the tree get blocks of their own trees.
    void CreateHierarchyForTree();
    // The count of edits of parent or child links made past the blocks (loaded links repaired,
    // transforms merged or put in another's place, a clone linked): a block built before the
    // count last changed may disagree with its tree's links.
    static uint32_t GetLinkEditCount();
    // Whether the transform's slot in its block agrees with its links: the block holds it, its
    // parent's slot is its parent slot (slot 0 of the block for a root), every child is in the
    // same block and its subtree count is its children's plus one.
    bool HierarchyMatchesLinks() const;
    void ReleaseHierarchy();
    void ApplyCachedTRS();
    void SyncCachedTRS();
    int32_t GetLastDescendantSlot() const;
    uint32_t GetHierarchyTransformCount();

    // Local and world values.
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Vector3f GetWorldScaleLossy();
    Matrix3x3f GetWorldScale();
    Matrix4x4f GetLocalToWorldMatrix();
    void GetLocalToWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    uint8_t GetTransformType();

    Vector3f TransformPoint(const Vector3f& point);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f InverseTransformDirection(const Vector3f& direction);

    // Setters store the value; only a real change marks the interested systems and queues.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    // The forms below do not queue; their callers queue the block (QueueTransformChanges).
    void SetLocalPositionExcludingSystems(const Vector3f& position, uint64_t excludedSystems);
    void SetLocalPositionWithKinds(const Vector3f& position, uint64_t extraSystems);
    void SetLocalRotationWithKinds(const Quaternionf& rotation, uint64_t extraSystems);
    void SetLocalScaleWithKinds(const Vector3f& scale, uint64_t extraSystems);

    // Hierarchy.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* GetParent() const { return m_Father; }
    // Null for an index outside the children.
    Transform* GetChild(int32_t index) const;
    int32_t GetChildrenCount() const { return static_cast<int32_t>(m_Children.size()); }
    const TransformChildren& GetChildren() const { return m_Children; }
    void SetSiblingIndex(int32_t index, bool notify = true);
    int32_t GetSiblingIndex() const;
    bool IsChildOf(const Transform& other) const;
    Transform* FindRelativeTransformWithPath(const char* path, bool activeOnly);
    void LookAt(const Vector3f& worldPosition, const Vector3f& worldUp);
    Transform& GetRoot();
    VuzadScene* GetRootScene();
    bool IsSceneRoot() const { return m_Father == nullptr && !IsPersistent(); }
    int32_t GetDepth() const;
    Transform* FindDescendantByName(const char* name);
    int32_t CountTransformsInSubtree() const;
    static core::string CalculateTransformPath(const Transform& transform, const Transform* root);
    void SendMessageRecursive(const MessageIdentifier& message, MessageData& data);
    // The position of the child in the children (the count when absent).
    int32_t FindChildSlot(const Transform& child) const;
    // Leaves the parent and the block before the transform is destroyed.
    void DetachForDestroy();

    // Component messages of the game object: type-driven interests follow the components.
    static void OnComponentAdded(Object* receiver, int32_t messageIndex, MessageData& data);
    static void OnComponentRemoved(Object* receiver, int32_t messageIndex, MessageData& data);
    // Recomputes the slot's interests in both change dispatches from the game object's components.
    void RecalculateInterests();

    // For the block operations, cloning and the scene manager.
    void SetTransformAccessInternal(const TransformAccess& access) { m_TransformData = access; }
    // A link changed through these counts as an edit past the blocks (GetLinkEditCount).
    TransformChildren& GetChildrenInternal();
    const TransformChildren& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* parent);
    ListNode<Transform>& GetSceneRootNode() { return m_SceneRootNode; }
    VuzadScene* GetSceneInternal() const { return m_Scene; }
    void SetSceneInternal(VuzadScene* scene) { m_Scene = scene; }
    // The serialized values (stale while the block exists, see SyncCachedTRS).
    const Vector3f& GetCachedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetCachedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetCachedLocalScale() const { return m_LocalScale; }
    void SetCachedTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    // Detaches every transform of the block from it and destroys the block.
    void DestroyHierarchyOfTree();
    Transform* FindRelativeTransformWithPathImpl(const char* path, bool activeOnly);
    void AddToSceneRootsOfNewObjects();
    // Loaded data that makes the transform its own ancestor: the parent link is dropped.
    void BreakParentCycle();
    // Counts a change of links that the blocks do not follow (GetLinkEditCount).
    static void NoteLinkEdit();

    TransformAccess m_TransformData;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformChildren m_Children;
    Transform* m_Father;
    ListNode<Transform> m_SceneRootNode;
    VuzadScene* m_Scene;
};

// Messages of re-parenting and of changes to the children.
extern MessageIdentifier kBeforeTransformParentChanged;
extern MessageIdentifier kTransformParentChanged;
extern MessageIdentifier kTransformChildrenChanged;

template<typename TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.IsReading() && HasHierarchy())
        SyncCachedTRS();
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if ((transfer.GetFlags() & kTransferNoHierarchyLinks) == 0)
    {
        dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
        if (!transfer.IsReading())
            for (Transform* child : m_Children)
                children.push_back(PPtr<Transform>(child));
        PPtr<Transform> father(m_Father);
        transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
        const bool childrenFound = TransferFoundLastField(transfer);
        transfer.Align();
        transfer.Transfer(father, "m_Father", kFatherMetaFlags);
        const bool fatherFound = TransferFoundLastField(transfer);
        if (TransferStoresReferences(transfer))
        {
            if (childrenFound)
            {
                m_Children.resize_uninitialized(children.size());
                for (size_t i = 0; i < children.size(); ++i)
                    m_Children[i] = children[i].GetWhileTransferring(transfer, "m_Children");
            }
            if (fatherFound)
                m_Father = father.GetWhileTransferring(transfer, "m_Father");
            if (HasHierarchy())
                NoteLinkEdit();
        }
    }
    if (transfer.IsReading() && HasHierarchy())
        ApplyCachedTRS();
}
