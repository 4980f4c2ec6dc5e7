#pragma once
// The 2D physics module's table of managed classes the physics code fills
// ("VuzadEngine.Physics2DModule.dll"): one slot per class or method, named by Physics2DSlot,
// null where the loaded assembly lacks it. Built on first use and at every scripting start,
// released at every scripting shutdown.
#include <cstdint>
#include "Runtime/Scripting/ScriptingClassTable.h"

enum Physics2DSlot : int32_t
{
    kPhysics2D_Collider2D = 0,
    kPhysics2D_Collision2D,
    kPhysics2D_ContactFilter2D,
    kPhysics2D_ContactPoint2D,
    kPhysics2D_PhysicsJobOptions2D,
    kPhysics2D_RaycastHit2D,
    kPhysics2DScriptingClassesSlotCount
};

struct Physics2DScriptingClasses : ScriptingClassTable<Physics2DSlot, kPhysics2DScriptingClassesSlotCount>
{
};
static_assert(sizeof(Physics2DScriptingClasses) == kPhysics2DScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kPhysics2DScriptingClassesSlotCount == 6, "the 2D physics table has 6 slots");

// The table, never null: built (and its builder and release registered) when it does not exist.
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
void BuildPhysics2DScriptingClasses();
void ReleasePhysics2DScriptingClasses();
