/*
 * Registers the test constraint with the object system and hooks it into the constraint manager
 * when it joins; sources are appended in call order, so their index matches any per-source
 * offsets.
 */
#include "Modules/Animation/Constraints/ConstraintTestSupport.h"
#include "Modules/Animation/Constraints/ConstraintManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(TestConstraint)

void TestConstraint::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestConstraint>(row, false));
}

void TestConstraint::AddToManager()
{
    GetConstraintManager().Register(m_ManagerNode, 0);
}

void TestConstraint::AddSource(Transform* transform, float sourceWeight)
{
    ConstraintSource source;
    source.sourceTransform = transform;
    source.weight = sourceWeight;
    sources.push_back(source);
}

void RegisterConstraintTestClasses()
{
    // The base class goes in before TestConstraint, which is declared as deriving from it.
    ConstraintComponent::RegisterClass({"Tests", "ConstraintComponent", 1999180001, ""});
    TestConstraint::RegisterClass({"Tests", "TestConstraint", 1999180002, ""});
}
