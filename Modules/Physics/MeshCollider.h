#pragma once
// The collider whose geometry is a mesh: a convex hull of its vertices (on any body) or its
// triangles (static actors and kinematic bodies only). Meshes of the default cooking options
// under a scale that needs no baking share their kit mesh through the cache, scaled by the
// geometry; other cooking options, a mirrored convex or a skewed scale cook a mesh of the
// collider's own with the scale baked in. The collider listens to its mesh's changes. Main thread.
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/NxMeshCreation.h"
#include "Runtime/BaseClasses/ListNode.h"

class Mesh;
struct SharedKitMesh;

class MeshCollider : public Collider
{
    VZ_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    explicit MeshCollider(MemLabelId label);
    ~MeshCollider() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Teardown() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetConvex() const { return m_Convex; }
    // A trigger stays convex (with the error); otherwise stored, and the shape is made again when
    // the game object is active.
    void SetConvex(bool convex);
    int32_t GetCookingOptions() const { return m_CookingOptions; }
    void SetCookingOptions(int32_t options) { m_CookingOptions = options; }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Nothing for the mesh the shape has (unless it changed since); otherwise stored, and the
    // shape is made again when the game object is active and the collider enabled.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // A non-convex collider does not become a trigger (the error says why).
    void SetIsTrigger(bool trigger) override;

    void Create(const Rigidbody* ignoreBody) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(bool forceMassUpdate) override;

    bool IsDirty() const { return m_Dirty; }
    // Whether the shape's kit mesh is the mesh's shared one (not the collider's own).
    bool IsMeshShared() const { return m_MeshIsShared; }
    const KitMesh& GetKitMesh() const;
    ListNode<Collider>& GetWaitNode() { return m_WaitNode; }

    static void InitializeClass();

private:
    // The kit mesh for the current mesh, options and scale, with the mesh scale for the geometry;
    // false (nothing changed) when there is none.
    bool AcquireKitMesh(physx::PxVec3& scale, KitMesh& own, SharedKitMesh*& shared);
    void ReleaseKitMesh();

    bool m_Convex = false;
    int32_t m_CookingOptions = kDefaultCookingOptions;
    PPtr<Mesh> m_Mesh;

    int32_t m_AppliedMesh = 0;
    int32_t m_AppliedCookingOptions = kDefaultCookingOptions;
    bool m_MeshIsShared = false;
    bool m_Dirty = true;
    KitMesh m_OwnMesh;
    SharedKitMesh* m_SharedMesh = nullptr;
    ListNode<Object> m_MeshUserNode;
    ListNode<Collider> m_WaitNode;
};

template<typename TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_CookingOptions, "m_CookingOptions", 0x00800000);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
