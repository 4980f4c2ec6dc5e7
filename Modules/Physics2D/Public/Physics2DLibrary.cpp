/*
 * Hands the engine three things in one call: a table of class names with their registration
 * functions, the script bindings, and a table naming the module's registration function.
 */
#include "Modules/Physics2D/Public/Physics2DLibrary.h"
#include <iterator>
#include "Modules/Physics2D/Physics2DModule.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Scripting/Bindings/InternalCallsPhysics2D.gen.h"

namespace
{
// The tables only pair names with function pointers; no class is registered by building them.
const ClassBinding kPhysics2DClasses[] = {
    {"Physics2DSettings", &Physics2DSettings::RegisterClass},
    {"Rigidbody2D", &Rigidbody2D::RegisterClass},
};

const ModuleBinding kPhysics2DModules[] = {
    {"Physics2D", &RegisterModule_Physics2D},
};
}

void RegisterPhysics2DLibrary()
{
    AddClassBindings(kPhysics2DClasses, std::size(kPhysics2DClasses));
    AddPhysics2DBindings();
    AddModuleBindings(kPhysics2DModules, std::size(kPhysics2DModules));
}
