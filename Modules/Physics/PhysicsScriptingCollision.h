#pragma once
// The managed "Collision" of a collision message (main thread, the scripting runtime up).
#include "Runtime/BaseClasses/ScriptingTypes.h"

struct PhysicsCollisionRecord;

// Null when the managed classes are missing.
ScriptingObjectPtr CreateScriptingCollision(const PhysicsCollisionRecord& record);
// The reused object and contact array are let go (before the scripting domain unloads).
void ReleaseReusedScriptingCollision();
