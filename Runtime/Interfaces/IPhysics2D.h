#pragma once
// What script components and cameras need of the 2D physics module: the managed object a 2D
// collision message carries, and the first object a ray hits. The module installs its IPhysics2D
// with SetIPhysics2D (Runtime/BaseClasses/ModuleInterfaces.h).
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

class GameObject;
class Ray;

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;

    // The managed "Collision2D" object of a 2D collision message's payload (the module's own record).
    virtual ScriptingObjectPtr ConvertCollision2DToManaged(void* collision) = 0;
    // The game object of the first 2D hit of the ray (unit direction) within the distance, in the
    // 2D physics of the game object's scene, among the layers of the mask; null for none.
    virtual GameObject* Raycast(GameObject& sceneObject, const Ray& ray, float distance, uint32_t layerMask) = 0;
};
