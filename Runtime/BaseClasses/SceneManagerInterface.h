#pragma once
// What game objects and transforms need of the scene manager: the scenes root transforms belong
// to, the scene that receives new objects, and the report of a game object's move between
// scenes. The scene manager installs its implementation at start-up; until then the default
// answers as a player without scenes.
#include <cstdint>

class GameObject;
class Transform;
class VuzadScene;

class SceneManagerInterface
{
public:
    virtual ~SceneManagerInterface() = default;

    // The last entry of the scene stack when not null, else the active scene; null for none.
    virtual VuzadScene* GetSceneForNewObjects();
    // The active scene, else the last scene of the list; null for none.
    virtual VuzadScene* GetCurrentScene();
    // The last scene of the list; null when the list is empty.
    virtual VuzadScene* GetLastScene();
    // The scene's handle; -1 for null.
    virtual int32_t GetSceneHandle(const VuzadScene* scene);
    // Links the transform's scene-root node at the end of the scene's root list (when it is not
    // linked) and sets the transform's scene.
    virtual void AddRootTransform(VuzadScene& scene, Transform& transform);
    // Unlinks the transform's scene-root node when linked and clears its scene.
    virtual void RemoveRootTransform(Transform& transform);
    // Moves the game object's bookkeeping between the scenes when they differ.
    virtual void OnGameObjectChangedScene(GameObject& gameObject, VuzadScene* newScene, VuzadScene* oldScene);
    // Before a single-mode load destroys the objects of the loaded scenes: every loaded scene
    // (state 2) moves to the unloading state (3).
    virtual void MarkLoadedScenesUnloading();
    // After those objects were destroyed: finishes the unloading of the scenes (scene list
    // update, unload callbacks).
    virtual void CleanupUnloadedScenes();
};

// The installed scene manager (the default one when none is installed). Null restores the default.
SceneManagerInterface& GetSceneManagerInterface();
void SetSceneManagerInterface(SceneManagerInterface* sceneManager);
