#pragma once
// The test-only constraint component: one class that answers as any of the six constraint
// classes, with every value the gathering reads settable. It joins the constraint manager while
// enabled and active. RegisterConstraintTestClasses registers it and the constraint base (the
// build registers neither); the tests' and benchmarks' start-up lists call it.
#include "Modules/Animation/Constraints/ConstraintJobData.h"

class TestConstraint : public ConstraintComponent
{
    VZ_DECLARE_OBJECT_CLASS(TestConstraint, ConstraintComponent)
    explicit TestConstraint(MemLabelId label)
        : ConstraintComponent(label)
    {
    }

    float GetWeight() const override { return weight; }
    bool IsEvaluated() const override { return evaluated; }
    bool UsesStoredSettings() const override { return storedSettings; }
    const dynamic_array<ConstraintSource>& GetSources() const override { return sources; }
    int32_t GetEvaluationMode() const override { return evaluationMode; }
    ConstraintClass GetConstraintClass() const override { return constraintClass; }
    const ParentConstraintValues* GetParentValues() const override { return constraintClass == kParentConstraintClass ? &parent : nullptr; }
    const AimConstraintValues* GetAimValues() const override
    {
        return constraintClass == kAimConstraintClass || constraintClass == kLookAtConstraintClass ? &aim : nullptr;
    }

    void AddToManager() override;
    void RemoveFromManager() override { m_ManagerNode.Unlink(); }

    // Appends a source entry (null: a reference that does not resolve).
    void AddSource(Transform* transform, float sourceWeight);

    ConstraintClass constraintClass = kPositionConstraintClass;
    float weight = 1.0f;
    bool evaluated = true;
    bool storedSettings = true;
    int32_t evaluationMode = 0;
    dynamic_array<ConstraintSource> sources{kMemDynamicArray};
    ParentConstraintValues parent;
    AimConstraintValues aim;
};

void RegisterConstraintTestClasses();
