// The modules' requirement lists answer for classes this build registers at their class numbers.
// The colliders are not engine classes here: fixture classes stand at their numbers (56, and 64
// derived from it) so the physics list's pairs apply. Built into the player's graphics tests,
// whose environment registers the camera, its flare layer and the transform.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

class RequirementsTestCollider : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(RequirementsTestCollider, Vuzad::Component)
    explicit RequirementsTestCollider(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};

class RequirementsTestMeshCollider : public RequirementsTestCollider
{
    VZ_DECLARE_OBJECT_CLASS(RequirementsTestMeshCollider, RequirementsTestCollider)
    explicit RequirementsTestMeshCollider(MemLabelId label)
        : RequirementsTestCollider(label)
    {
    }
};

VZ_DEFINE_OBJECT_CLASS(RequirementsTestCollider)
VZ_DEFINE_OBJECT_CLASS(RequirementsTestMeshCollider)

void RequirementsTestCollider::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<RequirementsTestCollider>(row, true));
}
void RequirementsTestMeshCollider::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<RequirementsTestMeshCollider>(row, false));
}

namespace
{
// Own names (so lookups by the engine names find nothing), the engine classes' numbers.
void RegisterRequirementsTestClasses(void*)
{
    RequirementsTestCollider::RegisterClass({"ScriptingTests", "RequirementsTestCollider", 56, ""});
    RequirementsTestMeshCollider::RegisterClass({"ScriptingTests", "RequirementsTestMeshCollider", 64, ""});
}
StaticInitCleanupRegistration s_RequirementsTestClassRegistration(&RegisterRequirementsTestClasses, nullptr, 1);
}

// A flare layer needs its camera; a mesh collider needs a transform once, though both its own pair
// and its base collider's name it; the pairs of the classes not registered are skipped silently.
TEST(ModuleRequirements, FlareLayersNeedACameraAndMeshCollidersATransformOnce)
{
    const ComponentRequirementList* tables[] = {&GetCoreComponentRequirements(), &GetPhysicsComponentRequirements()};
    ComponentRequirementSources sources;
    sources.requirementTables = tables;
    sources.requirementTableCount = std::size(tables);

    TestConsoleCapture capture;
    BuildComponentRequirements(sources);
    const dynamic_array<const ClassType*>& flare = FindRequiredComponents(FlareLayer::GetClassTypeStatic());
    ASSERT_EQ(1u, flare.size());
    EXPECT_EQ(&Camera::GetClassTypeStatic(), flare[0]);
    const dynamic_array<const ClassType*>& meshCollider = FindRequiredComponents(RequirementsTestMeshCollider::GetClassTypeStatic());
    ASSERT_EQ(1u, meshCollider.size());
    EXPECT_EQ(&Transform::GetClassTypeStatic(), meshCollider[0]);
    const dynamic_array<const ClassType*>& camera = FindRequiredComponents(Camera::GetClassTypeStatic());
    ASSERT_EQ(1u, camera.size());
    EXPECT_EQ(&Transform::GetClassTypeStatic(), camera[0]);
    EXPECT_EQ("", capture.GetText());
    CleanupComponentRequirements();
}
