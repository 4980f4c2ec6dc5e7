#pragma once
// The transform and RectTransform of a component's game object; null without them.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"

namespace UI::detail
{
inline Transform* TransformOf(const Vuzad::Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

inline RectTransform* RectTransformOf(const Vuzad::Component& component)
{
    Transform* transform = TransformOf(component);
    return transform != nullptr && transform->Is<RectTransform>() ? static_cast<RectTransform*>(transform) : nullptr;
}
}
