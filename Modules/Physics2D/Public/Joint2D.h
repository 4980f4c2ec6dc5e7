#pragma once
// What the 2D physics code requires of a joint component: its break limits (infinity meaning
// unbreakable) and the reaction force and torque of its engine joint, read after each step by the
// scene's break check. The engine registers no joint class; a joint class derives from this one.
// Main thread.
#include <limits>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector2.h"

class PhysicsScene2D;

class Joint2D : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)

public:
    explicit Joint2D(MemLabelId label)
        : Behaviour(label)
    {
    }
    // Leaves the scene's list of breakable joints.
    ~Joint2D() override;

    // Whether an engine joint exists, and its reaction force and torque for the inverse step.
    virtual bool HasEngineJoint() const = 0;
    virtual Vector2f GetReactionForce(float inverseStep) const = 0;
    virtual float GetReactionTorque(float inverseStep) const = 0;

    // Enters or leaves the scene's list of joints whose limits are checked after each step.
    void SetBreakable(PhysicsScene2D* scene);

    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();

private:
    PhysicsScene2D* m_BreakScene = nullptr;
};
