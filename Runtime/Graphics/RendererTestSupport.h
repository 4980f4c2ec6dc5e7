#pragma once
// Renderer components as the renderer tests make them: each on an active game object of its own
// with a transform, reset and awoken as creation does; and their removal with the game objects.
#include <vector>
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace renderer_test
{
// An animation module that keeps every binding registration it is given.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(const ClassType& type, int32_t bindingKind, IAnimationBinding* binding) override
    {
        registrations.push_back({&type, bindingKind, binding});
    }
    struct Registration
    {
        const ClassType* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    std::vector<Registration> registrations;
};

template<typename T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

class RendererObjects
{
public:
    template<typename T>
    T& Add(const char* name = "", const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = Produce<GameObject>();
        gameObject->SetName(name);
        m_GameObjects.push_back(gameObject);
        Transform* transform = Produce<Transform>();
        gameObject->AddComponentInternal(*transform);
        gameObject->Activate();
        transform->SetPosition(position);
        // Reset before the attach: attaching to an active game object awakens the component.
        T* renderer = Produce<T>();
        renderer->Reset();
        gameObject->AddComponentInternal(*renderer);
        renderer->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        return *renderer;
    }
    // As destruction does: each game object deactivated (its renderers leave the scene), then
    // its components, last first, then the game object.
    void DestroyAll()
    {
        for (GameObject* gameObject : m_GameObjects)
        {
            gameObject->Deactivate(0);
            std::vector<Vuzad::Component*> components;
            for (const ComponentPair& pair : gameObject->GetComponentPairs())
                components.push_back(pair.component);
            for (auto it = components.rbegin(); it != components.rend(); ++it)
                DestroySingleObject(*it);
            DestroySingleObject(gameObject);
        }
        m_GameObjects.clear();
    }

private:
    std::vector<GameObject*> m_GameObjects;
};
}
