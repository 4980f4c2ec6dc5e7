#pragma once
// Texture objects of any kind for tests, made as script creation makes them (registered, reset)
// and kept by instance ID so that a fixture can destroy those still alive.
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"

template<typename T>
T& MakeTestTexture(std::vector<InstanceID>& made)
{
    T* texture = VZ_NEW(T, kMemBaseObject)(kMemBaseObject);
    texture->AllocateAndRegisterInstanceID();
    texture->Reset();
    made.push_back(texture->GetInstanceID());
    return *texture;
}

inline void DestroyTestTextures(std::vector<InstanceID>& made)
{
    for (InstanceID id : made)
        if (Object* object = FindRegisteredObject(id))
            DestroySingleObject(object);
    made.clear();
}
