#pragma once
// What the 2D physics code requires of a collider component: the shape attachments it keeps on a
// body of its scene's world (each carrying the collider as user data), the rigid body they belong
// to, its material values, whether it contains a point, which pair of colliders may touch, and the
// re-attachment a collider makes when the body that should own its shapes changes. The engine
// registers no collider class; a collider class derives from this one and builds its shapes in
// Reattach. Main thread.
#include <vector>
#include "External/Box2D/Box2D/Common/b2Math.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"

class b2BodyShape;
class b2Contact;
class b2RigidBody;
class Collider2D;
class PhysicsMaterial2D;
class PhysicsScene2D;
class Rigidbody2D;

// One contact as a collider's contact hook keeps it: this side's body, collider, attachment and
// child, the other side's, the contact, and whether this collider holds the contact's attachment A.
struct ColliderContactRecord
{
    b2RigidBody* body = nullptr;
    Collider2D* collider = nullptr;
    b2BodyShape* attachment = nullptr;
    int32_t child = 0;
    b2RigidBody* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2BodyShape* otherAttachment = nullptr;
    int32_t otherChild = 0;
    b2Contact* contact = nullptr;
    bool sideA = false;
};

// What a collider may be linked to that follows its contacts and narrows what it collides with;
// no such class exists in the engine.
class ColliderContactHook
{
public:
    virtual ~ColliderContactHook() = default;
    virtual bool IsEnabled() const = 0;
    // A kept record, passed on while the hook is enabled.
    virtual void TakeRecord(const ColliderContactRecord& record) = 0;
    // Whether to keep the record of a started contact.
    virtual bool KeepRecord(const ColliderContactRecord& record) = 0;
    // Whether the collider may not collide with the other one.
    virtual bool Refuses(const Collider2D& other) = 0;

    bool m_On = false;
    uint32_t m_LayerMask = ~0u;
    std::vector<ColliderContactRecord> m_Records;
};

class Collider2D : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)

public:
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    explicit Collider2D(MemLabelId label);
    // Removes the attachments it still has.
    ~Collider2D() override;
    // Detaches while its game object and Transform still exist: a game object is deleted one
    // component at a time, its Transform first, so the destructor may come too late to reach them.
    void WillDestroyComponent() override;

    // Re-creates the shapes on the body that should own them now, leaving out the excluded body
    // (which is going away or no longer takes them), or none.
    virtual void Reattach(const Rigidbody2D* excluded) = 0;
    // Whether it merges into a composite collider; no composite exists in this engine.
    virtual bool UsesComposite() const { return false; }

    // Its attachments leave their body (their contacts end as usual); RemoveAttachments keeps the
    // scene's contact records of the collider, Detach removes them too.
    void RemoveAttachments();
    void Detach();
    // The world that held its attachments went away with them.
    void ForgetAttachments();

    // The body of the first attachment; null without attachments.
    b2RigidBody* GetBody() const;
    // The owner of the first attachment's body; without one and when searching, the object's own
    // body, else the first one on an ancestor.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // The engine body its shapes belong to and their pose relative to that body: its own object's
    // active body other than the excluded one, else the first such ancestor's, else the scene's
    // ground body with the Transform's matrix unchanged. Null body without a scene.
    b2RigidBody* ComputeBodyRelativePose(const Rigidbody2D* excluded, Matrix4x4f& relative) const;
    // Friction and bounciness: a material that resolves, else 0.4 and 0.
    void GetMaterialValues(float& friction, float& bounciness) const;
    // Every attachment takes the material values; the contacts of its body mix them again.
    void ApplyMaterial();
    void RefreshMaterialMix();
    // Both bodies of each enabled contact of its body wake.
    void WakeTouchingBodies();
    // One of its shapes contains the world point at its body's pose.
    bool ContainsPoint(const b2Vector& point) const;
    // Both enabled, and each side's hook admits the other collider: true with the hook switch off;
    // false with it on but no hook; true with the hook off; false when the hook refuses the other;
    // else the other's layer bit in the hook's mask.
    static bool CanCollide(const Collider2D& a, const Collider2D& b);
    // A contact started or ended: the hooks of its two colliders (A's side first) take a record of
    // it, or drop theirs.
    static void ContactStartedHook(b2Contact& contact);
    static void ContactEndedHook(b2Contact& contact);

    // The pose on its body and the body's scale match those of the last shape build (within
    // 1e-5 per element and in distance).
    bool BuiltFor(const Matrix4x4f& relative, const Vector3f& bodyScale) const;

    const std::vector<b2BodyShape*>& GetAttachments() const { return m_Attachments; }
    PhysicsScene2D* GetScene() const { return m_Scene; }

    PPtr<PhysicsMaterial2D> m_Material;
    // Left out of the particle trigger test.
    bool m_SkipParticleTriggers = false;
    // The contact hook switch and the hook.
    bool m_UseContactHook = false;
    ColliderContactHook* m_ContactHook = nullptr;

protected:
    // For the collider class: records an attachment it made on a body of the scene's world, and
    // the pose on the body and the body's scale its shapes were built for.
    void AddAttachment(PhysicsScene2D& scene, b2BodyShape* attachment);
    void RecordBuild(const Matrix4x4f& relative, const Vector3f& bodyScale);

    Matrix4x4f m_RecordedRelative;
    Vector3f m_RecordedBodyScale = Vector3f(1.0f, 1.0f, 1.0f);

private:
    std::vector<b2BodyShape*> m_Attachments;
    PhysicsScene2D* m_Scene = nullptr;
};
