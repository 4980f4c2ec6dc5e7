#pragma once
// The wind-zone service (installed with SetIWind, Runtime/BaseClasses/ModuleInterfaces.h, by the
// module that keeps the scene's wind sources): how much wind acts on a volume. Main thread.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class IWind
{
public:
    // Selectors of ComputeWindVector: the directional sources (the global wind) and the spherical
    // sources around a volume (the local wind at a tree).
    enum WindSelector : int32_t
    {
        kGlobalWind = 0,
        kLocalWind = 1,
    };

    virtual ~IWind() = default;
    // The summed force of the wind sources on the bounds (x, y, z; w the turbulence).
    virtual Vector4f ComputeWindForce(const AABB& bounds) = 0;
    // The sum of direction x main strength over the sources of the selector acting on the bounds.
    virtual Vector3f ComputeWindVector(const AABB& bounds, int32_t selector) = 0;
};
