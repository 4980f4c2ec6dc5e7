#pragma once
// Animation constraints move a transform after animation has run, from a weighted list of source
// transforms. This header holds the common base of the constraint components (what the gathering
// reads from one), and the flat job record one gathered constraint becomes: self-contained, so
// that the evaluation job runs on worker threads without touching components or object
// references. The gathering routines fill a record on the main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;

// One entry of a constraint's source list.
struct ConstraintSource
{
    PPtr<Transform> sourceTransform;
    float weight = 1.0f;
};

// The six constraint classes, in the order the manager tests a component against them.
enum ConstraintClass : int32_t
{
    kPositionConstraintClass = 0,
    kRotationConstraintClass,
    kScaleConstraintClass,
    kAimConstraintClass,
    kParentConstraintClass,
    kLookAtConstraintClass,
    kConstraintClassCount,
    kNoConstraintClass = kConstraintClassCount,
};

// The values only the parent constraint holds: its rest rotation (Euler degrees; the rest
// translation is the common rest vector) and one translation and rotation offset per entry of its
// source list.
struct ParentConstraintValues
{
    Vector3f restRotation = Vector3f(0.0f, 0.0f, 0.0f);
    dynamic_array<Vector3f> translationOffsets{kMemDynamicArray};
    dynamic_array<Vector3f> rotationOffsets{kMemDynamicArray};
};

// The values of the aim and look-at constraints. The aim constraint reads all of them but
// useWorldUpObject; the look-at constraint reads upVector, useWorldUpObject and worldUpObject.
struct AimConstraintValues
{
    Vector3f aimVector = Vector3f(0.0f, 0.0f, 1.0f);
    Vector3f upVector = Vector3f(0.0f, 1.0f, 0.0f);
    Vector3f worldUpVector = Vector3f(0.0f, 1.0f, 0.0f);
    int32_t worldUpType = 0;
    bool useWorldUpObject = false;
    PPtr<Transform> worldUpObject;
};

// The common base of the constraint components. A derived class answers the operations below
// and says which of the six classes it is; the gathering reads the rest, offset and axis values
// directly. The manager reaches a constraint through m_ManagerNode, which the component registers
// with the constraint manager while it is enabled and active.
class ConstraintComponent : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(ConstraintComponent, Behaviour)

    explicit ConstraintComponent(MemLabelId label);

    virtual float GetWeight() const = 0;
    // Whether the manager considers the constraint at all.
    virtual bool IsEvaluated() const = 0;
    // Whether the stored offset, rest value and axis choice apply.
    virtual bool UsesStoredSettings() const = 0;
    virtual const dynamic_array<ConstraintSource>& GetSources() const = 0;
    // 0 in normal operation; 2 (full weight, no settings) and 3 (offset only) are special.
    virtual int32_t GetEvaluationMode() const = 0;

    virtual ConstraintClass GetConstraintClass() const = 0;
    // The kind-specific values of the parent, aim and look-at classes (null for other classes).
    virtual const ParentConstraintValues* GetParentValues() const { return nullptr; }
    virtual const AimConstraintValues* GetAimValues() const { return nullptr; }

    Vector3f m_RestValue = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_OffsetValue = Vector3f(0.0f, 0.0f, 0.0f);
    // Bits 0-2 the driven axes (x, y, z); for the parent class bits 3-5 the rotation axes.
    uint8_t m_AxisSettings = 7;
    ManagerListNode m_ManagerNode{this};
};

// The axis masks of a constraint's settings byte: the translation (or only) axes, and the parent
// constraint's rotation axes.
inline int32_t GetConstraintAxisMask(const ConstraintComponent& constraint)
{
    return constraint.m_AxisSettings & 7;
}
inline int32_t GetParentConstraintRotationAxisMask(const ConstraintComponent& constraint)
{
    return (constraint.m_AxisSettings >> 3) & 7;
}

// Record kinds; 5 is never produced and evaluates to nothing.
enum ConstraintKind : int32_t
{
    kPositionConstraintKind = 1,
    kRotationConstraintKind = 2,
    kScaleConstraintKind = 3,
    kParentConstraintKind = 4,
    kAimConstraintKind = 6,
};

// Vectors of three values in 16-byte slots (the fourth component 0).
typedef zezazor::math::float4 ConstraintVector;

struct alignas(16) ConstraintJobData
{
    int32_t kind = 0;
    ConstraintVector restTranslation;
    // Euler angles in degrees.
    ConstraintVector restRotation;
    ConstraintVector restScale;
    ConstraintVector offsetTranslation;
    ConstraintVector offsetRotation;
    ConstraintVector offsetScale;
    float weight = 0.0f;
    // Bit 0 x, bit 1 y, bit 2 z: the axis is driven.
    int32_t translationAxes = 0;
    int32_t rotationAxes = 0;
    int32_t scaleAxes = 0;
    ConstraintVector aimVector;
    ConstraintVector upVector;
    ConstraintVector worldUpVector;
    TransformAccess worldUpObject;
    // 0 scene up, 1 toward the object, 2 the object's rotated vector, 3 the vector, 4 none.
    int32_t worldUpType = 0;
    dynamic_array<TransformAccess> sourceTransforms{kMemDynamicArray};
    // The sources' own weights, not clamped.
    dynamic_array<float> sourceWeights{kMemDynamicArray};
    dynamic_array<ConstraintVector> sourceTranslationOffsets{kMemDynamicArray};
    // Euler degrees.
    dynamic_array<ConstraintVector> sourceRotationOffsets{kMemDynamicArray};
    TransformAccess target;

    ConstraintJobData();
};

// Fill a fresh record from one component of the routine's class (main thread). Taking a
// transform's handle completes the pending jobs of its hierarchy first.
void GatherPositionConstraint(ConstraintJobData& record, ConstraintComponent& constraint);
void GatherRotationConstraint(ConstraintJobData& record, ConstraintComponent& constraint);
void GatherScaleConstraint(ConstraintJobData& record, ConstraintComponent& constraint);
void GatherParentConstraint(ConstraintJobData& record, ConstraintComponent& constraint, const ParentConstraintValues& values);
void GatherAimConstraint(ConstraintJobData& record, ConstraintComponent& constraint, const AimConstraintValues& values);
void GatherLookAtConstraint(ConstraintJobData& record, ConstraintComponent& constraint, const AimConstraintValues& values);

// The routine of a constraint class (the parent, aim and look-at routines with the component's
// own values); false for a component of none of the six classes.
bool GatherConstraint(ConstraintJobData& record, ConstraintComponent& constraint);
