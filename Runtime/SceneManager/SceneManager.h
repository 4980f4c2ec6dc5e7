#pragma once
// The scene manager: the list of scenes, the active scene, the hidden "DontDestroyOnLoad" scene
// and the operations that change them: loading a scene by name or build index through the
// preload queue, the empty start-up scene, moving roots into the DontDestroyOnLoad scene,
// merging and unloading scenes, and the notifications scripts receive about them. It is the
// object model's scene interface: root transforms join and leave scenes through it.
//
// Main thread only; scene reference counts may drop on the loading thread.
#include <cstdint>
#include "Runtime/BaseClasses/SceneManagerInterface.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Utilities/dynamic_array.h"

class LoadSceneOperation;
class Object;

// Internal load modes; scripts' public modes are 0 Single and 1 Additive.
enum LoadSceneMode : int32_t
{
    kLoadSceneSingle = 0,
    kLoadSceneAdditive = 1,
    kLoadSceneFirstScene = 2,
};

// Local-physics flags: bit 0 a local 2D physics scene, bit 1 a local 3D one.
struct LoadSceneParameters
{
    int32_t loadSceneMode = kLoadSceneSingle;
    int32_t localPhysicsMode = 0;
};

// What the build settings say about a scene.
struct SceneInfo
{
    core::string path;
    core::string dataFile;
    core::string sharedAssetsPath;
    int32_t buildIndex = -1;
};

// The timings a completed scene load reports, in milliseconds.
struct SceneLoadTimings
{
    int32_t buildIndex;
    float performMs;
    float integrateMainThreadMs;
    float timeSlicedMs;
    float totalMs;
};

// The managed static methods that receive the scene notifications: a scene loaded (scene,
// mode), a scene unloaded (scene), the active scene changed (previous, new).
struct SceneNotificationMethods
{
    ScriptingMethodPtr sceneLoaded;
    ScriptingMethodPtr sceneUnloaded;
    ScriptingMethodPtr activeSceneChanged;
};

class RuntimeSceneManager : public SceneManagerInterface
{
public:
    typedef CallbackArray<const SceneLoadTimings&, const char*> SceneLoadTimingEvent;

    RuntimeSceneManager();
    ~RuntimeSceneManager() override;
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // ---- The object model's scene interface ----
    VuzadScene* GetSceneForNewObjects() override;
    VuzadScene* GetCurrentScene() override;
    VuzadScene* GetLastScene() override;
    int32_t GetSceneHandle(const VuzadScene* scene) override;
    void AddRootTransform(VuzadScene& scene, Transform& transform) override;
    void RemoveRootTransform(Transform& transform) override;
    void OnGameObjectChangedScene(GameObject& gameObject, VuzadScene* newScene, VuzadScene* oldScene) override;
    void MarkLoadedScenesUnloading() override;
    // After a single load destroyed the loaded scenes' objects: the unloading scenes leave the
    // list (loading ones stay) and no scene is active until the loaded one finishes.
    void CleanupUnloadedScenes() override;

    // ---- Queries ----
    int32_t GetSceneCount() const { return int32_t(m_Scenes.size()); }
    // Null outside [0, count).
    VuzadScene* GetSceneAt(int32_t index) const;
    // The active scene; while none is, the scene being integrated; else null.
    VuzadScene* GetActiveScene() const;
    virtual VuzadScene* GetSceneByHandle(int32_t handle);
    VuzadScene& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoadScene; }
    // Every scene of the list whose state is not NotLoaded.
    void GetScenesInUse(dynamic_array<VuzadScene*>& scenes) const;
    // By name (buildIndex -1) or by build index; false when the build settings do not have it.
    bool GetSceneInfo(const core::string& name, int32_t buildIndex, SceneInfo& info) const;

    // ---- Loading ----
    // Queues the load of the scene (one reference for the caller); null, with the error logged,
    // when the build settings do not have it.
    LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const core::string& name, int32_t buildIndex, const LoadSceneParameters& parameters,
                                                    bool mustCompleteNextFrame);
    // Creates the scene and queues its load (a Single load queues an unload of unused assets
    // behind it); one reference for the caller. The scene comes back in scene.
    LoadSceneOperation* CreateSceneAndQueueLoad(const SceneInfo& info, int32_t internalMode, int32_t localPhysicsMode, bool mustCompleteNextFrame,
                                                VuzadScene** scene);
    // The same, then waits for every queued operation; the scene (null when not in the build).
    VuzadScene* LoadSceneSynchronously(const core::string& name, int32_t buildIndex, int32_t internalMode);
    // The empty scene the player starts with, loaded and active.
    VuzadScene* CreateEmptySceneAndActivate();
    // The first scene: entry 0 of the build settings, after the DontDestroyOnLoad roots were
    // detached; asynchronous (one reference for the caller) or, with synchronous, completed (null).
    LoadSceneOperation* LoadFirstScene(bool synchronous);

    // ---- Changing scenes ----
    bool SetActiveScene(VuzadScene* scene);
    // The integrated scene (the top of the integration stack) becomes loaded, active when none
    // is, and scripts hear of it.
    void FinishSceneLoad(VuzadScene* scene, int32_t mode);
    void PushIntegratingScene(VuzadScene* scene) { m_IntegratingScenes.push_back(scene); }
    bool DontDestroyOnLoad(Object* object);
    bool CanUnloadScene(VuzadScene* scene);
    bool UnloadScene(VuzadScene* scene, bool destroyOwnedObjects);
    virtual void MergeScenes(VuzadScene* source, VuzadScene* destination);
    void GameObjectChangedScene(GameObject& gameObject, VuzadScene* newScene, VuzadScene* oldScene);
    // Player shutdown: scenes still loading are unloaded and leave the list.
    void UnloadLoadingScenes();

    SceneLoadTimingEvent& GetSceneLoadTimingEvent() { return m_SceneLoadTimingEvent; }
    // The managed receivers of the notifications: those of the core module's scene manager
    // class unless others are set (null restores them).
    void SetNotificationMethods(const SceneNotificationMethods* methods);

private:
    static void OnActiveSceneChanged(void* manager, VuzadScene* previous, VuzadScene* next);
    static void OnSceneUnloaded(void* manager, int32_t handle);
    static void OnCollectGarbageRoots(void* manager, class GenericSlowGarbageCollector* collector);
    SceneNotificationMethods GetNotificationMethods() const;
    bool IsInSceneList(const VuzadScene* scene) const;
    void RemoveFromSceneList(VuzadScene* scene);

    dynamic_array<VuzadScene*> m_Scenes;
    dynamic_array<VuzadScene*> m_LoadingScenes;
    VuzadScene* m_ActiveScene = nullptr;
    dynamic_array<VuzadScene*> m_IntegratingScenes;
    VuzadScene m_DontDestroyOnLoadScene;
    SceneLoadTimingEvent m_SceneLoadTimingEvent;
    bool m_HasNotificationMethods = false;
    SceneNotificationMethods m_NotificationMethods = {};
};

// The scene manager; null before InitializeSceneManager and after CleanupSceneManager. The
// engine's ordered start-up creates it and installs it as the object model's scene interface.
RuntimeSceneManager* GetSceneManager();
void InitializeSceneManager();
void CleanupSceneManager();
