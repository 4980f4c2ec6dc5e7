#pragma once
// What script components need of the 3D physics module: the managed object a collision message
// carries. The module installs its IPhysics with SetIPhysics (Runtime/BaseClasses/ModuleInterfaces.h).
#include "Runtime/BaseClasses/ScriptingTypes.h"

class IPhysics
{
public:
    virtual ~IPhysics() = default;

    // The managed "Collision" object of a collision message's payload (the module's own record).
    virtual ScriptingObjectPtr ConvertCollisionToManaged(void* collision) = 0;
};
