/*
 * Builds cameras, game objects and render textures for tests and keeps pointers to the game
 * objects and textures, so that teardown can destroy them. Begin points the engine's screen-size
 * query at a static function that reads two static numbers, so a test resizes the screen by
 * writing those numbers. End undoes both parts: it takes the objects down, then clears the query.
 * The googletest fixture runs Begin before a test body and End after it.
 */
#pragma once
// The camera tests' fixture: cameras on game objects of their own and render textures, against
// a 100 x 50 screen; it destroys what it made.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Transform/Transform.h"

// Cameras on game objects of their own, against a 100 x 50 screen (Begin); End destroys what was
// made.
class CameraTestObjects
{
public:
    // Static because the query is a plain function pointer without an object; the values outlive a
    // test, which is why Begin sets them again.
    static inline int32_t s_ScreenWidth = 100;
    static inline int32_t s_ScreenHeight = 50;
    static bool TestScreenSize(int32_t& width, int32_t& height)
    {
        width = s_ScreenWidth;
        height = s_ScreenHeight;
        return true;
    }

    void Begin()
    {
        s_ScreenWidth = 100;
        s_ScreenHeight = 50;
        SetScreenSizeQuery(&TestScreenSize);
    }
    void End()
    {
        // As destroying a game object does: it leaves its managers first.
        for (GameObject* gameObject : m_GameObjects)
            if (gameObject->IsSelfActive())
                gameObject->Deactivate(0);
        // Starts once the first loop has deactivated every active object, so no component is
        // destroyed while its game object is still active.
        for (GameObject* gameObject : m_GameObjects)
        {
            // The pointers are copied out first, so the loop below does not walk the game object's
            // own component list while those components are being destroyed.
            std::vector<Vuzad::Component*> components;
            for (const ComponentPair& pair : gameObject->GetComponentPairs())
                components.push_back(pair.component);
            for (Vuzad::Component* component : components)
                DestroySingleObject(component);
            DestroySingleObject(gameObject);
        }
        // Textures go after the game objects, when the cameras that may target them are gone.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SetScreenSizeQuery(nullptr);
    }
    template<typename T>
    T& Produce()
    {
        // Nothing is recorded here: the caller must add the object to one of the two vectors,
        // attach it to a recorded game object or destroy it itself.
        return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    }
    template<typename T>
    T& AddComponent(GameObject& gameObject)
    {
        T& component = Produce<T>();
        gameObject.AddComponentInternal(component);
        return component;
    }
    GameObject& NewGameObject(const char* name)
    {
        GameObject& gameObject = Produce<GameObject>();
        gameObject.SetName(name);
        m_GameObjects.push_back(&gameObject);
        AddComponent<Transform>(gameObject);
        return gameObject;
    }
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryTransform(); }
    Camera& NewCamera(const char* name = "Camera")
    {
        GameObject& gameObject = NewGameObject(name);
        Camera& camera = AddComponent<Camera>(gameObject);
        // Reset comes before Activate, so the camera has its default values by the time its game
        // object becomes active.
        camera.Reset();
        gameObject.Activate();
        return camera;
    }
    // A camera that clears to the colour (solid-colour clear flags) without HDR.
    Camera& NewClearingCamera(const char* name, const ColorRGBAf& color)
    {
        Camera& camera = NewCamera(name);
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(color);
        camera.SetHDR(false);
        return camera;
    }
    RenderTexture& NewTexture(int32_t width, int32_t height)
    {
        RenderTexture& texture = Produce<RenderTexture>();
        texture.SetWidth(width);
        texture.SetHeight(height);
        m_Objects.push_back(&texture);
        return texture;
    }
    static std::vector<InstanceID> Ids(const RenderManager::CameraList& list) { return std::vector<InstanceID>(list.begin(), list.end()); }

    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

class CameraTestBase : public testing::Test, public CameraTestObjects
{
protected:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }
};
