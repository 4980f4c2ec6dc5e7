#pragma once
// The components of the game objects behind transform handles, as change handlers walk them.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

// Calls visit(component) for every component of the game object of each transform given, in
// component order (main thread); a transform without a game object is passed over.
template<typename Visit>
void ForEachComponentOfTransforms(const TransformAccess* transforms, size_t count, Visit visit)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        for (int32_t c = 0; c < gameObject->GetComponentCount(); ++c)
            visit(gameObject->GetComponentAtIndex(c));
    }
}
