// The physics library's registration: its classes, the "Physics" module and its script-callable
// functions, bound by name before the engine starts.
#include <iterator>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Scripting/Bindings/InternalCallsPhysics.gen.h"

namespace
{
// The tables only pair names with functions. RegisterPhysicsLibrary hands them over together with
// the script functions, while RegisterPhysicsModule, reached through the pointer in the module
// table, is what gives the registry the functions that set the module up and clean it up.
const ClassBinding kPhysicsClasses[] = {
    {"PhysicsManager", &PhysicsManager::RegisterClass},
    {"Rigidbody", &Rigidbody::RegisterClass},
    {"Collider", &Collider::RegisterClass},
    {"BoxCollider", &BoxCollider::RegisterClass},
    {"MeshCollider", &MeshCollider::RegisterClass},
};

const ModuleBinding kPhysicsModules[] = {
    {"Physics", &RegisterPhysicsModule},
};
} // namespace

void RegisterPhysicsLibrary()
{
    // The counts come from std::size, so a row added to either table is registered without a
    // change here.
    AddClassBindings(kPhysicsClasses, std::size(kPhysicsClasses));
    AddModuleBindings(kPhysicsModules, std::size(kPhysicsModules));
    AddPhysicsBindings();
}

void RegisterPhysicsModule()
{
    GetModuleRegistry().RegisterModule(
        GetPhysicsComponentRequirements(), &ModuleEarlyNothing, &InitializePhysicsModule, &CleanupPhysicsModule, nullptr);
}
