#pragma once
// The interest a transform carries because of its own class and the classes of the other
// components of its game object; both change dispatchers derive a slot's type interest this way.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/Transform.h"

template<typename Interest, typename TypeInterestFunction>
Interest ComponentTypeInterest(const Transform& transform, TypeInterestFunction typeInterestOf)
{
    Interest interest = typeInterestOf(transform.GetRuntimeTypeIndex());
    if (const GameObject* gameObject = transform.GetGameObject())
    {
        const ClassType& transformType = Transform::GetClassTypeStatic();
        for (const ComponentPair& pair : gameObject->GetComponentPairs())
            if (!IsRuntimeTypeInRange(uint32_t(pair.typeIndex), transformType))
                interest |= typeInterestOf(uint32_t(pair.typeIndex));
    }
    return interest;
}
