#pragma once
// What the 2D physics tests share: a collider with a box or circle shape built to the collider
// contract (registered only in the test binary), a component recording the 2D collision and
// trigger messages its game object receives, and the message set-up those need.
#include <string>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Math.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Joint2D.h"

class TestCollider2D : public Collider2D
{
    VZ_DECLARE_OBJECT_CLASS(TestCollider2D, Collider2D)

public:
    enum ShapeKind
    {
        kBox,
        kCircle
    };

    explicit TestCollider2D(MemLabelId label)
        : Collider2D(label)
    {
    }

    // The shape is made when the collider wakes on an active object, on the body its contract
    // finds, and again whenever that body changes.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int32_t deactivateKind) override;
    void Reattach(const Rigidbody2D* excluded) override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Sets the shape and builds it again.
    void SetBox(float halfWidth, float halfHeight, b2Vector offset = b2Vector(0.0f, 0.0f));
    void SetCircle(float radius, b2Vector offset = b2Vector(0.0f, 0.0f));
    void SetTrigger(bool trigger);

    ShapeKind m_Kind = kBox;
    b2Vector m_Size = b2Vector(0.5f, 0.5f);
    b2Vector m_Offset = b2Vector(0.0f, 0.0f);
    bool m_IsTrigger = false;
    // Off: the shapes stay through deactivation, until the collider is destroyed.
    bool m_DetachWhenDeactivated = true;
    // More than one shape of the same kind, side by side along x by this spacing.
    int32_t m_ShapeCount = 1;
    float m_ShapeSpacing = 0.0f;
};

// A joint whose engine joint and reactions the test sets.
class TestJoint2D : public Joint2D
{
    VZ_DECLARE_OBJECT_CLASS(TestJoint2D, Joint2D)

public:
    explicit TestJoint2D(MemLabelId label)
        : Joint2D(label)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    bool HasEngineJoint() const override { return m_HasEngineJoint; }
    // The reactions scale with the inverse step, as an engine joint's impulses do.
    Vector2f GetReactionForce(float inverseStep) const override { return Vector2f(m_Impulse.x * inverseStep, m_Impulse.y * inverseStep); }
    float GetReactionTorque(float inverseStep) const override { return m_AngularImpulse * inverseStep; }

    bool m_HasEngineJoint = true;
    Vector2f m_Impulse = Vector2f(0.0f, 0.0f);
    float m_AngularImpulse = 0.0f;
};

// Records "receiver message other points" for each 2D collision and trigger message (object
// names; the point count only for collisions).
class Physics2DMessageRecorder : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(Physics2DMessageRecorder, Vuzad::Component)

public:
    explicit Physics2DMessageRecorder(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
    static void InitializeClass();
    uint32_t GetSupportedMessages() override;
};

namespace physics2d_test
{
// Every recorded message in order; tests clear it.
std::vector<std::string>& RecordedMessages();
// The message handler with the test classes' and the rigid body's callbacks, once per process.
void EnsureMessages();
}
