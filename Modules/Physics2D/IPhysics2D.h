#pragma once
// What script components need of the 2D physics module: the managed object a 2D collision
// message carries. The module installs its IPhysics2D with SetIPhysics2D
// (Runtime/BaseClasses/ModuleInterfaces.h).
#include "Runtime/BaseClasses/ScriptingTypes.h"

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;

    // The managed "Collision2D" object of a 2D collision message's payload (the module's own record).
    virtual ScriptingObjectPtr ConvertCollision2DToManaged(void* collision) = 0;
};
