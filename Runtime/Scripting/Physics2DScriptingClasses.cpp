/*
 * Describes six managed 2D physics classes as constant rows and keeps the record built from them
 * behind a single pointer, leaving the work of building, fetching and releasing to the shared
 * class-record functions.
 */
#include "Runtime/Scripting/Physics2DScriptingClasses.h"

#include <iterator>

namespace
{
const char* const kAssembly = "VuzadEngine.Physics2DModule.dll";
const char* const kRecordSource = "artifacts/iOS/codegenerator/Physics2DScriptingClasses";

constexpr ScriptingClassRow kRows[] = {
    {kPhysics2D_Collider2D, kLookupClass, "VuzadEngine", "Collider2D", nullptr},
    {kPhysics2D_Collision2D, kLookupClassOrError, "VuzadEngine", "Collision2D", nullptr},
    {kPhysics2D_ContactFilter2D, kLookupClass, "VuzadEngine", "ContactFilter2D", nullptr},
    {kPhysics2D_ContactPoint2D, kLookupClassOrError, "VuzadEngine", "ContactPoint2D", nullptr},
    {kPhysics2D_PhysicsJobOptions2D, kLookupClass, "VuzadEngine", "PhysicsJobOptions2D", nullptr},
    {kPhysics2D_RaycastHit2D, kLookupClass, "VuzadEngine", "RaycastHit2D", nullptr},
};
static_assert(std::size(kRows) == kPhysics2DScriptingClassesSlotCount, "one row per slot");
// The enum value is the slot index, so order matters as well as number: two swapped rows would
// pass the count check above.
static_assert(ScriptingClassRowsAreInSlotOrder(kRows), "rows in slot order");

// Shared by the build, release and get functions below; null until a record is built.
void* s_Classes = nullptr;
}

void BuildPhysics2DScriptingClasses()
{
    BuildScriptingClassRecord(s_Classes, kRecordSource, kAssembly, kRows, std::size(kRows));
}

void ReleasePhysics2DScriptingClasses()
{
    ReleaseScriptingClassRecord(s_Classes);
}

const Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    return *static_cast<Physics2DScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_Classes, BuildPhysics2DScriptingClasses, ReleasePhysics2DScriptingClasses));
}
