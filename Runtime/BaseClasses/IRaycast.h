#pragma once
// The 3D raycast a physics module installs (SetIRaycast): whether a ray from origin along the unit
// direction hits something within distance on the layers of layerMask, in the physics scene of
// the given game-object scene handle. Without a module nothing is hit.
#include <cstdint>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Math/Vector3.h"

class IRaycast
{
public:
    virtual bool Raycast(int32_t scene, const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask) = 0;
    virtual ~IRaycast() = default;
};
