#pragma once
// The interest a transform carries because of its own class and the classes of the other
// components of its game object; both change dispatchers derive a slot's type interest this way,
// and register a system's interest in a class and the classes derived from it the same way.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/Transform.h"

// Adds bit to the interest of base's class and of every class derived from it.
template<typename TypeInterestMap, typename Bits>
void AddClassAndDerivedInterest(TypeInterestMap& typeInterest, const ClassType& base, Bits bit)
{
    typeInterest[static_cast<int32_t>(base.runtimeTypeIndex)] |= bit;
    dynamic_array<const ClassType*> derived(kMemTempAlloc);
    GetTypeManager().FindAllDerivedClasses(base, derived, true);
    for (const ClassType* type : derived)
        typeInterest[static_cast<int32_t>(type->runtimeTypeIndex)] |= bit;
}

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
