#pragma once
// The base of the 3D colliders: it owns one kit shape, on the actor of the nearest active body on
// its game object or an ancestor, or on a static actor of its own. It keeps the shape's flags and
// filter data (layer and contact-report bits, the collider's address, static or dynamic, mesh
// geometry, collisions off, continuous mode), the sorted list of colliders it ignores, and
// follows enabling, activation, layer and Transform changes. Subclasses give the geometry. Main
// thread.
#include <vector>
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class Rigidbody;
class Transform;

class Collider : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(Collider, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    explicit Collider(MemLabelId label);
    ~Collider() override;

    // Leaves the ignore lists of the colliders it ignores and empties its own.
    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int32_t deactivateKind) override;
    bool GetEnabled() const override { return m_Enabled; }
    // Enabling creates the shape, disabling releases it.
    void SetEnabled(bool enabled) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetIsTrigger() const { return m_IsTrigger; }
    virtual void SetIsTrigger(bool trigger);
    PPtr<Object> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Object> material);

    // No change when other is this collider; the shape's pairs are filtered again.
    void IgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoring(const Collider& other) const;
    size_t GetIgnoredCount() const { return m_IgnoredColliders.size(); }

    physx::PxShape* GetShape() const { return m_Shape; }
    // The scene of the shape (body), or null: looked up by handle, so a scene released with its
    // level is never reached through an old pointer.
    PhysicsScene* GetPhysicsScene() const;
    // The body whose actor carries the shape, or null (a static actor or no shape).
    Rigidbody* GetRigidbody() const;
    // The body of this game object when active and not ignore, else the first on the ancestors.
    Rigidbody* FindAttachedRigidbody(const Rigidbody* ignore) const;

    // Makes the shape (on the body's actor or a static actor of its own).
    virtual void Create(const Rigidbody* ignoreBody) = 0;
    // Releases the shape (with the static actor it sits on).
    virtual void Cleanup();
    void Recreate();
    void CreateIfNeeded();
    // Re-creates the shape when the body found now is not the one carrying it; true then.
    bool RecreateIfBodyChanged();
    virtual void ScaleChanged() {}
    virtual void TransformChanged(bool forceMassUpdate);
    void TransformChangedDispatch(bool moved, bool scaled, bool forceMassUpdate);
    // The shape's world pose from the Transform (no scale).
    virtual physx::PxTransform GetWorldShapePose(Transform& transform) const;
    void PoseStaticActorFromTransform();
    // The body's mass frame from its shapes, when the shape sits on a body.
    void UpdateBodyMass();
    // Writes the layer into both filter datas.
    void LayerChanged();

    static void InitializeClass();

protected:
    // Finds the body (or makes the static actor), creates the shape on it and places it.
    void CreateShapeAndActor(const physx::PxGeometry& geometry, const Rigidbody* ignoreBody);
    // The shape's pose in its body's frame; false (with the error) when it is not finite.
    bool RelativePose(physx::PxTransform& pose);
    void ApplyShapeFlags();

    PPtr<Object> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;

    PhysicsSceneHandle m_PhysicsSceneHandle = kInvalidPhysicsSceneHandle;
    physx::PxShape* m_Shape = nullptr;
    std::vector<Collider*> m_IgnoredColliders; // sorted by address
    float m_ContactOffset = 0.0f;
    bool m_IsRegistered = false; // counted in its game object's collider tracking

private:
    void CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int32_t continuousMode, bool collisionsOff);
};

// The collider a filter data names (words 1 and 3), or null.
Collider* ColliderFromFilterData(const physx::PxFilterData& data);

template<typename TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
