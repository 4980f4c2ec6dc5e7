/*
 * Keeps one list of scenes and moves each through its loading states, from a queued load to the
 * notice scripts get on unload. A load creates a scene marked loading and queues an operation;
 * FinishSceneLoad later makes the integrated scene loaded and, if none is active, activates it.
 * Around a single load, MarkLoadedScenesUnloading and CleanupUnloadedScenes retire the old scenes,
 * while UnloadScene retires one at a time. The scene list owns one reference per scene and the
 * loading list a second. Changes are announced through global callbacks, which static handlers
 * here forward to managed receivers.
 */
#include "Runtime/SceneManager/SceneManager.h"

#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Camera/OcclusionSceneTable.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;

const char kFirstSceneDataFile[] = "level0";
const char kFirstSceneSharedAssets[] = "sharedassets0.assets";

// A missing scene counts as having the default mask, so moving an object between no scene and a
// scene with the default mask shows no change.
uint64_t CullingMaskOf(const VuzadScene* scene)
{
    return scene != nullptr ? scene->GetSceneCullingMask() : VuzadScene::kDefaultCullingMask;
}

// Calls a static managed receiver; a thrown exception is logged by the invocation.
void InvokeNotification(ScriptingMethodPtr method, const int32_t* handles, int32_t handleCount, const int32_t* mode)
{
    // A null receiver skips the notification, which lets a set of notification methods leave some
    // of its entries empty.
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    // The caller passes one or two handles. With one, handles[1] is not read and the second slot
    // stays 0; with more than two, the loop below would run past values.
    int32_t values[2] = {handles[0], handleCount > 1 ? handles[1] : 0};
    for (int32_t i = 0; i < handleCount; ++i)
        invocation.AddStruct(&values[i]);
    if (mode != nullptr)
        invocation.AddEnum(*mode);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
}

// The DontDestroyOnLoad scene is a member, not an entry of m_Scenes, so GetSceneCount leaves it
// out and CanUnloadScene refuses it.
RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray)
    , m_LoadingScenes(kMemDynamicArray)
    , m_IntegratingScenes(kMemDynamicArray)
    , m_DontDestroyOnLoadScene(kMemSceneManager, "DontDestroyOnLoad", "", GUID(), -1)
{
    // No load operation runs for this scene, so its state is set to loaded by hand.
    m_DontDestroyOnLoadScene.SetLoadingState(VuzadScene::kLoaded);
    // Each callback is registered with this as its user data; the destructor has to unregister the
    // same function and pointer pairs.
    GlobalCallbacks::Get().activeSceneChanged.Register(nullptr, &OnActiveSceneChanged, this);
    GlobalCallbacks::sceneUnloaded.Register(nullptr, &OnSceneUnloaded, this);
    GlobalCallbacks::collectGarbageRoots.Register(nullptr, &OnCollectGarbageRoots, this);
    SetSceneLevelManagerQuery([](VuzadScene* scene, int32_t slot) { return scene->GetLevelManager(slot); });
}

// The callbacks and the level manager query go first, so that none of them can reach the manager
// while its scenes are being released.
RuntimeSceneManager::~RuntimeSceneManager()
{
    SetSceneLevelManagerQuery(nullptr);
    GlobalCallbacks::collectGarbageRoots.Unregister(&OnCollectGarbageRoots, this);
    GlobalCallbacks::sceneUnloaded.Unregister(&OnSceneUnloaded, this);
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&OnActiveSceneChanged, this);
    // Gives back the extra reference CreateSceneAndQueueLoad took for each pending load. The same
    // scenes are still in m_Scenes, whose own reference is dropped in the next loop.
    for (VuzadScene* scene : m_LoadingScenes)
        scene->Release();
    for (VuzadScene* scene : m_Scenes)
    {
        scene->DetachRoots();
        scene->Release();
    }
    m_DontDestroyOnLoadScene.DetachRoots();
}

// ---------------------------------------------------------------------------------------------
// The object model's scene interface

VuzadScene* RuntimeSceneManager::GetSceneForNewObjects()
{
    // A scene being integrated wins over the active one, so objects created during its load land
    // in it. GetActiveScene uses the opposite order.
    return !m_IntegratingScenes.empty() ? m_IntegratingScenes.back() : m_ActiveScene;
}

VuzadScene* RuntimeSceneManager::GetCurrentScene()
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetLastScene();
}

// Last in list order, which is the order in which scenes were created, not the order in which they
// finished loading.
VuzadScene* RuntimeSceneManager::GetLastScene()
{
    return m_Scenes.empty() ? nullptr : m_Scenes.back();
}

// No scene gives -1 here, while OnActiveSceneChanged reports a missing scene to scripts as 0.
int32_t RuntimeSceneManager::GetSceneHandle(const VuzadScene* scene)
{
    return scene != nullptr ? scene->GetHandle() : -1;
}

void RuntimeSceneManager::AddRootTransform(VuzadScene& scene, Transform& transform)
{
    // A transform already linked into a list is left where it is, even if that list belongs to
    // another scene; moving a root takes a removal first, as in DontDestroyOnLoad.
    if (!transform.GetSceneRootNode().IsInList())
        scene.AddRootToScene(transform);
}

void RuntimeSceneManager::RemoveRootTransform(Transform& transform)
{
    VuzadScene::RemoveRootFromScene(transform);
}

void RuntimeSceneManager::OnGameObjectChangedScene(GameObject& gameObject, VuzadScene* newScene, VuzadScene* oldScene)
{
    GameObjectChangedScene(gameObject, newScene, oldScene);
}

namespace
{
// A scene's own 3D and 2D physics scenes go with the scene; its objects are gone by then. The
// scene's 2D handle is none afterwards.
void ReleaseLocalPhysicsScene(VuzadScene& scene)
{
    // Only a scene's own 2D physics scene is destroyed; the shared default is left alone.
    // Resetting the handle afterwards means a second call finds nothing to destroy.
    IPhysics2D* physics2D = GetIPhysics2D();
    if (physics2D != nullptr && scene.GetPhysics2DSceneHandle() != kInvalidPhysicsSceneHandle2D &&
        !physics2D->IsDefaultPhysicsScene(scene.GetPhysics2DSceneHandle()))
        physics2D->DestroyPhysicsScene(scene.GetPhysics2DSceneHandle());
    scene.SetPhysics2DSceneHandle(kInvalidPhysicsSceneHandle2D);
    IPhysics* physics = GetIPhysics();
    // A handle equal to the default means the scene never had a 3D physics scene of its own, or
    // that it was already released below.
    if (physics == nullptr || scene.GetPhysicsSceneHandle() == physics->GetDefaultPhysicsSceneHandle())
        return;
    physics->ReleasePhysicsScene(scene.GetPhysicsSceneHandle());
    scene.SetPhysicsSceneHandle(physics->GetDefaultPhysicsSceneHandle());
}
} // namespace

// Scenes in the loading state are skipped, which is what lets CleanupUnloadedScenes tell the scene
// a single load is bringing in from those it replaces.
void RuntimeSceneManager::MarkLoadedScenesUnloading()
{
    for (VuzadScene* scene : m_Scenes)
        if (scene->GetLoadingState() == VuzadScene::kLoaded)
            scene->SetLoadingState(VuzadScene::kUnloading);
}

void RuntimeSceneManager::CleanupUnloadedScenes()
{
    // Listeners hear of every unloaded scene before the second pass releases the first one, so all
    // the scenes are still in the list during these calls. Scenes not loaded or still loading are
    // not announced.
    for (VuzadScene* scene : m_Scenes)
    {
        const VuzadScene::LoadingState state = scene->GetLoadingState();
        if (state != VuzadScene::kLoaded && state != VuzadScene::kUnloading)
            continue;
        scene->SetLoadingState(VuzadScene::kUnloading);
        GlobalCallbacks::sceneUnloaded.Invoke(scene->GetHandle());
    }

    // With a list of A (loaded) and B (loading), the first pass marks A unloading and announces
    // it, this pass releases A and keeps B, and the list becomes just B. Kept scenes retain their
    // order.
    dynamic_array<VuzadScene*> kept(kMemDynamicArray);
    for (VuzadScene* scene : m_Scenes)
    {
        if (scene->GetLoadingState() == VuzadScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadingState() == VuzadScene::kUnloading)
        {
            scene->DestroyLevelManagers();
            scene->DetachRoots();
        }
        ReleaseLocalPhysicsScene(*scene);
        scene->Release();
    }
    m_Scenes.swap(kept);
    // No activeSceneChanged is raised here. FinishSceneLoad sees the null and activates the new
    // scene, so scripts then receive 0 as the previous scene's handle.
    m_ActiveScene = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queries

VuzadScene* RuntimeSceneManager::GetSceneAt(int32_t index) const
{
    return index >= 0 && index < GetSceneCount() ? m_Scenes[size_t(index)] : nullptr;
}

VuzadScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

// Also finds the DontDestroyOnLoad scene, which GetSceneAt cannot return because it is not in the
// list.
VuzadScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (VuzadScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return m_DontDestroyOnLoadScene.GetHandle() == handle ? &m_DontDestroyOnLoadScene : nullptr;
}

void RuntimeSceneManager::GetScenesInUse(dynamic_array<VuzadScene*>& scenes) const
{
    for (VuzadScene* scene : m_Scenes)
        if (scene->GetLoadingState() != VuzadScene::kNotLoaded)
            scenes.push_back(scene);
}

bool RuntimeSceneManager::GetSceneInfo(const core::string& name, int32_t buildIndex, SceneInfo& info) const
{
    // The output is cleared first so that a reused info carries nothing over from an earlier
    // query. On failure its build index may still have been set, so callers must go by the return
    // value.
    info.path.clear();
    info.dataFile.clear();
    info.sharedAssetsPath.clear();
    info.buildIndex = -1;
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return false;
    const int32_t sceneCount = int32_t(settings->scenes.size());
    const int32_t levelCount = int32_t(settings->GetLevelNames().size());
    // An index of -1 asks for a search by name; with any other index the name is ignored.
    if (buildIndex == -1)
        buildIndex = settings->FindSceneIndex(name);
    else if (buildIndex >= sceneCount)
        return false;
    info.buildIndex = buildIndex;
    // A negative index passes the checks above but fills neither string here, so the test below
    // rejects it. The level names can be fewer than the scenes, in which case an index past them
    // yields a path but no data file.
    if (buildIndex >= 0 && buildIndex < sceneCount)
    {
        info.path = settings->GetScenePathAt(buildIndex);
        if (buildIndex < levelCount)
            info.dataFile = settings->GetLevelNames()[size_t(buildIndex)];
    }
    if (info.path.empty() && info.dataFile.empty())
        return false;
    // The name follows from the index alone: build index 2 gives sharedassets2.assets.
    info.sharedAssetsPath = Format("sharedassets%d.assets", buildIndex);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsyncByNameOrIndex(const core::string& name, int32_t buildIndex,
                                                                     const LoadSceneParameters& parameters, bool mustCompleteNextFrame)
{
    SceneInfo info;
    if (!GetSceneInfo(name, buildIndex, info))
    {
        if (buildIndex >= 0)
            VZ_REPORT(kModeError,
                      "Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\nTo add a scene "
                      "to the build settings use the menu File->Build Settings...",
                      buildIndex);
        else if (!name.empty())
            VZ_REPORT(kModeError,
                      "Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
                      "loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                      name.c_str());
        else
            VZ_REPORT(kModeError, "Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
        return nullptr;
    }
    // Any mode other than additive becomes single, so a caller passing 2 gets a single load and
    // cannot reach the internal first-scene mode.
    const int32_t mode = parameters.loadSceneMode == kLoadSceneAdditive ? kLoadSceneAdditive : kLoadSceneSingle;
    return CreateSceneAndQueueLoad(info, mode, parameters.localPhysicsMode, mustCompleteNextFrame, nullptr);
}

LoadSceneOperation* RuntimeSceneManager::CreateSceneAndQueueLoad(const SceneInfo& info, int32_t internalMode, int32_t localPhysicsMode,
                                                                 bool mustCompleteNextFrame, VuzadScene** sceneOut)
{
    // The reference from Create becomes the one owned by m_Scenes; whoever removes the scene from
    // that list has to release it.
    VuzadScene* scene = VuzadScene::Create(kMemSceneLoad, info.path, info.sharedAssetsPath, info.buildIndex);
    // Bit 0 gives the scene a 2D physics scene of its own, bit 1 a 3D one (released when the scene
    // unloads).
    constexpr int32_t kLocalPhysicsMode2D = 1;
    constexpr int32_t kLocalPhysicsMode3D = 2;
    // The two bits are independent: 3 creates both a 2D and a 3D physics scene, 0 creates none. If
    // a physics module is absent, its bit has no effect.
    if ((localPhysicsMode & kLocalPhysicsMode2D) != 0)
        if (IPhysics2D* physics2D = GetIPhysics2D())
            scene->SetPhysics2DSceneHandle(physics2D->CreatePhysicsScene());
    if ((localPhysicsMode & kLocalPhysicsMode3D) != 0)
        if (IPhysics* physics = GetIPhysics())
            scene->SetPhysicsSceneHandle(physics->CreatePhysicsScene());
    m_Scenes.push_back(scene);

    LoadSceneOperation* operation = VZ_NEW(LoadSceneOperation, kMemFile)(kMemFile);
    operation->SetScene(scene);
    operation->SetScenePath(info.dataFile);
    operation->SetLoadMode(internalMode);
    operation->SetMustCompleteNextFrame(mustCompleteNextFrame);
    // Must be set before the operation is queued: CleanupUnloadedScenes keeps only scenes in the
    // loading state, and this scene has to survive the cleanup its own single load causes.
    scene->SetLoadingState(VuzadScene::kLoading);
    // A second reference, held by m_LoadingScenes until FinishSceneLoad, UnloadLoadingScenes or
    // the destructor drops it.
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    GetPreloadManager().AddToQueue(operation);

    // Queued after the load, so that assets used only by the replaced scenes can go. The returned
    // operation is released at once because nobody here waits for it. The first-scene mode skips
    // this step.
    if (internalMode == kLoadSceneSingle)
        UnloadUnusedAssets(true, false)->Release();
    if (sceneOut != nullptr)
        *sceneOut = scene;
    return operation;
}

// Waits for everything in the preload queue, not just this load. The returned scene carries no
// reference for the caller; the scene list owns it.
VuzadScene* RuntimeSceneManager::LoadSceneSynchronously(const core::string& name, int32_t buildIndex, int32_t internalMode)
{
    SceneInfo info;
    if (!GetSceneInfo(name, buildIndex, info))
        return nullptr;
    VuzadScene* scene = nullptr;
    LoadSceneOperation* operation = CreateSceneAndQueueLoad(info, internalMode, 0, true, &scene);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    return scene;
}

// Nothing is loaded from disk, so the state is set directly. It has to be loaded before
// SetActiveScene, which rejects a scene in any other state.
VuzadScene* RuntimeSceneManager::CreateEmptySceneAndActivate()
{
    VuzadScene* scene = VuzadScene::Create(kMemSceneManager, "", "", -1);
    m_Scenes.push_back(scene);
    scene->RegisterLevelManagers(nullptr);
    scene->SetLoadingState(VuzadScene::kLoaded);
    SetActiveScene(scene);
    return scene;
}

// Uses fixed file names instead of GetSceneInfo, so a load is queued even without build settings;
// only the path is then left empty.
LoadSceneOperation* RuntimeSceneManager::LoadFirstScene(bool synchronous)
{
    m_DontDestroyOnLoadScene.DetachRoots();
    SceneInfo info;
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings != nullptr)
        info.path = settings->GetScenePathAt(0);
    info.dataFile = kFirstSceneDataFile;
    info.sharedAssetsPath = kFirstSceneSharedAssets;
    info.buildIndex = 0;
    LoadSceneOperation* operation = CreateSceneAndQueueLoad(info, kLoadSceneFirstScene, 0, synchronous, nullptr);
    if (!synchronous)
        return operation;
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Changing scenes

bool RuntimeSceneManager::SetActiveScene(VuzadScene* scene)
{
    // Returning false also for the scene that is already active means a repeated call raises no
    // second activeSceneChanged.
    if (scene == nullptr || scene->GetLoadingState() != VuzadScene::kLoaded || scene == m_ActiveScene)
        return false;
    VuzadScene* previous = m_ActiveScene;
    // Stored before the level managers are activated and listeners run, so that a listener asking
    // for the active scene gets the new one.
    m_ActiveScene = scene;
    scene->ActivateLevelManagers();
    GlobalCallbacks::Get().activeSceneChanged.Invoke(previous, scene);
    return true;
}

// The scene argument only serves to find the entry in the loading list; the state change and the
// notifications concern the top of the integration stack. With an empty stack the call does
// nothing.
void RuntimeSceneManager::FinishSceneLoad(VuzadScene* scene, int32_t mode)
{
    if (m_IntegratingScenes.empty())
        return;
    VuzadScene* integrated = m_IntegratingScenes.back();
    // Has to come before SetActiveScene below, which accepts loaded scenes only.
    integrated->SetLoadingState(VuzadScene::kLoaded);
    auto loading = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene);
    if (loading != m_LoadingScenes.end())
    {
        m_LoadingScenes.erase(loading);
        // Drops the loading list's reference; the scene list still holds its own, so the scene
        // outlives this call.
        scene->Release();
    }
    m_IntegratingScenes.pop_back();
    // Done before the notifications so that sceneLoaded receivers already find an active scene. An
    // additive load leaves the current active scene in place.
    if (m_ActiveScene == nullptr)
        SetActiveScene(integrated);
    const int32_t handle = integrated->GetHandle();
    InvokeNotification(GetNotificationMethods().sceneLoaded, &handle, 1, &mode);
    LoadSceneParameters parameters;
    parameters.loadSceneMode = mode;
    GlobalCallbacks::sceneLoaded.Invoke(integrated, parameters, mode);
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    // Accepts a game object or any component, which stands for its game object. Null, or an object
    // of another type, returns false without logging.
    GameObject* gameObject = nullptr;
    if (object != nullptr && object->Is<Vuzad::Component>())
        gameObject = static_cast<Vuzad::Component*>(object)->GetGameObject();
    else if (object != nullptr && object->Is<GameObject>())
        gameObject = static_cast<GameObject*>(object);
    if (gameObject == nullptr)
        return false;

    Transform* transform = gameObject->QueryTransform();
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        VZ_REPORT(kModeError, "DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return false;
    }
    VuzadScene* oldScene = transform->GetSceneInternal();
    // Repeating the call for an object already moved succeeds and raises no callbacks.
    if (oldScene == &m_DontDestroyOnLoadScene)
        return true;
    VuzadScene::RemoveRootFromScene(*transform);
    m_DontDestroyOnLoadScene.AddRootToScene(*transform);
    GameObjectChangedScene(*gameObject, &m_DontDestroyOnLoadScene, oldScene);
    return true;
}

// Expects the root to be linked into its new scene already; this only tells the rest of the
// engine. A null scene means the object has none on that side.
void RuntimeSceneManager::GameObjectChangedScene(GameObject& gameObject, VuzadScene* newScene, VuzadScene* oldScene)
{
    if (newScene != oldScene)
        GlobalCallbacks::gameObjectSceneChanged.Invoke(&gameObject, oldScene);
    // True when the object leaves for no scene, or when either physics handle differs. For
    // example, moving from an ordinary scene to one loaded with localPhysicsMode 1 changes the 2D
    // handle. An object that had no scene before does not count as moving.
    const bool physicsMoves =
        newScene == nullptr || (oldScene != nullptr && (newScene->GetPhysicsSceneHandle() != oldScene->GetPhysicsSceneHandle() ||
                                                        newScene->GetPhysics2DSceneHandle() != oldScene->GetPhysics2DSceneHandle()));
    // Turning the object off and on again makes its components leave the old physics scene and
    // register with the new one. Inactive objects skip this.
    if (gameObject.IsActive() && physicsMoves)
    {
        constexpr int32_t kDeactivateNormal = 0;
        gameObject.Deactivate(kDeactivateNormal);
        gameObject.Activate();
    }
    if (CullingMaskOf(newScene) != CullingMaskOf(oldScene))
        GlobalCallbacks::sceneCullingMaskChanged.Invoke(&gameObject);
}

// A scene not yet loaded can go at any time, even as the last one. One that is loading or already
// unloading is refused, so a callback that unloads the same scene again during UnloadScene gets
// false.
bool RuntimeSceneManager::CanUnloadScene(VuzadScene* scene)
{
    if (!IsInSceneList(scene))
        return false;
    switch (scene->GetLoadingState())
    {
        case VuzadScene::kNotLoaded: return true;
        case VuzadScene::kLoaded: break;
        default: return false;
    }
    // The count includes the scene itself, so more than 1 means another loaded scene remains. With
    // one loaded scene and one still loading the count is 1 and the request is refused.
    int32_t loaded = 0;
    for (const VuzadScene* other : m_Scenes)
        loaded += other->GetLoadingState() == VuzadScene::kLoaded ? 1 : 0;
    if (loaded > 1)
        return true;
    VZ_REPORT(kModeError,
              "Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
              "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
              scene->GetPath().c_str(),
              scene->GetBuildIndex());
    return false;
}

bool RuntimeSceneManager::UnloadScene(VuzadScene* scene, bool destroyOwnedObjects)
{
    if (!CanUnloadScene(scene))
        return false;
    // Set before anything is destroyed, so that SetActiveScene cannot choose this scene again.
    scene->SetLoadingState(VuzadScene::kUnloading);
    if (scene == m_ActiveScene)
    {
        // The first loaded scene in list order takes over; SetActiveScene returns false for the
        // others, and the loop moves on. If none qualifies, no scene is active.
        for (VuzadScene* other : m_Scenes)
            if (other != scene && SetActiveScene(other))
                break;
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
    }
    // Takes the first root afresh each time, because destroying an object can change the list and
    // an iterator would not survive that.
    while (List<Transform>::Node* root = scene->GetRoots().first())
    {
        Transform* transform = root->GetOwner();
        GameObject* gameObject = transform->GetGameObject();
        if (gameObject != nullptr)
            DestroyObjectChecked(gameObject, false);
        // A root that refuses to go must not hold the loop.
        if (scene->GetRoots().first() == root)
            VuzadScene::RemoveRootFromScene(*transform);
    }
    // Owned objects are kept as instance IDs and looked up one by one, so those that went with the
    // roots are skipped.
    if (destroyOwnedObjects)
        for (InstanceID id : scene->GetOwnedObjects())
            if (Object* owned = FindRegisteredObject(id))
                DestroyObjectChecked(owned, false);
    // Listeners run after the objects are destroyed but while the scene is still in the list, so
    // GetSceneByHandle still finds it.
    GlobalCallbacks::sceneUnloaded.Invoke(scene->GetHandle());
    scene->DestroyLevelManagers();
    ReleaseLocalPhysicsScene(*scene);
    scene->SetLoadingState(VuzadScene::kNotLoaded);
    // Leaving the list does not release anything; the Release that follows gives up the list's
    // reference. In the other order the list could briefly hold a dead pointer.
    RemoveFromSceneList(scene);
    scene->Release();
    return true;
}

void RuntimeSceneManager::MergeScenes(VuzadScene* source, VuzadScene* destination)
{
    if (source == nullptr || destination == nullptr || source->GetHandle() == destination->GetHandle())
        return;
    // Relies on AddRootToScene taking the node out of the source's list; a root that stayed there
    // would be first again and the loop would not end.
    while (List<Transform>::Node* root = source->GetRoots().first())
    {
        Transform* transform = root->GetOwner();
        destination->AddRootToScene(*transform);
        if (GameObject* gameObject = transform->GetGameObject())
            GameObjectChangedScene(*gameObject, destination, source);
    }
    GlobalCallbacks::scenesMerged.Invoke(source, destination);
    // The source has no roots left by now. Passing false leaves the objects it owns undestroyed.
    UnloadScene(source, false);
}

void RuntimeSceneManager::UnloadLoadingScenes()
{
    // Swapping empties m_LoadingScenes before any unload callback runs. Marking each scene not
    // loaded is what gets it past CanUnloadScene, which refuses loading scenes and would otherwise
    // guard the last loaded one.
    dynamic_array<VuzadScene*> loading(kMemTempAlloc);
    loading.swap(m_LoadingScenes);
    for (VuzadScene* scene : loading)
    {
        // The scene list still holds it; unloaded here whatever its load has reached.
        scene->Release();
        scene->SetLoadingState(VuzadScene::kNotLoaded);
        UnloadScene(scene, false);
    }
}

// The struct is copied, so the caller's need not outlive the call. A struct with null members
// replaces the core receivers and silences those notifications, whereas a null pointer brings the
// core ones back.
void RuntimeSceneManager::SetNotificationMethods(const SceneNotificationMethods* methods)
{
    m_HasNotificationMethods = methods != nullptr;
    m_NotificationMethods = methods != nullptr ? *methods : SceneNotificationMethods{};
}

SceneNotificationMethods RuntimeSceneManager::GetNotificationMethods() const
{
    if (m_HasNotificationMethods)
        return m_NotificationMethods;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    return SceneNotificationMethods{core.Method(kCore_SceneManager_Internal_SceneLoaded),
                                    core.Method(kCore_SceneManager_Internal_SceneUnloaded),
                                    core.Method(kCore_SceneManager_Internal_ActiveSceneChanged)};
}

// Compares addresses without reading the scene, so it can be asked about a pointer that is no
// longer in the list. Null is never in it.
bool RuntimeSceneManager::IsInSceneList(const VuzadScene* scene) const
{
    return scene != nullptr && std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end();
}

void RuntimeSceneManager::RemoveFromSceneList(VuzadScene* scene)
{
    auto found = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (found != m_Scenes.end())
        m_Scenes.erase(found);
}

void RuntimeSceneManager::OnActiveSceneChanged(void* manager, VuzadScene* previous, VuzadScene* next)
{
    const int32_t handles[2] = {previous != nullptr ? previous->GetHandle() : 0, next != nullptr ? next->GetHandle() : 0};
    InvokeNotification(static_cast<RuntimeSceneManager*>(manager)->GetNotificationMethods().activeSceneChanged, handles, 2, nullptr);
}

void RuntimeSceneManager::OnSceneUnloaded(void* manager, int32_t handle)
{
    InvokeNotification(static_cast<RuntimeSceneManager*>(manager)->GetNotificationMethods().sceneUnloaded, &handle, 1, nullptr);
}

// Marks the level managers of the listed scenes as garbage collection roots, since they must
// survive even when no other object refers to them. Empty slots are skipped.
void RuntimeSceneManager::OnCollectGarbageRoots(void* manager, GenericSlowGarbageCollector* collector)
{
    for (const VuzadScene* scene : static_cast<RuntimeSceneManager*>(manager)->m_Scenes)
        for (int32_t i = 0; i < VuzadScene::kLevelManagerCount; ++i)
        {
            const InstanceID id = scene->GetLevelManagerID(VuzadScene::kFirstLevelManagerSlot + i);
            if (id != kInstanceIDNone)
                MarkInstanceIDAsRoot(id, collector);
        }
}

// ---------------------------------------------------------------------------------------------

RuntimeSceneManager* GetSceneManager()
{
    return s_SceneManager;
}

namespace
{
// The loaded scenes with their own occlusion culling settings, for the renderer scene's rebuild.
void ListLoadedOcclusionScenes(dynamic_array<LoadedOcclusionScene>& scenes)
{
    if (s_SceneManager == nullptr)
        return;
    // Scenes still loading or unloading are left out, so the rebuild sees occlusion settings only
    // from scenes that are fully loaded.
    for (int32_t index = 0; index < s_SceneManager->GetSceneCount(); ++index)
        if (const VuzadScene* scene = s_SceneManager->GetSceneAt(index); scene != nullptr && scene->IsLoaded())
            scenes.push_back({scene->GetGUID(), scene->GetLevelManager(kOcclusionCullingSettingsSlot)});
}
} // namespace

// A second call changes nothing. The interface and the query are installed only once the manager
// is fully constructed.
void InitializeSceneManager()
{
    if (s_SceneManager != nullptr)
        return;
    s_SceneManager = VZ_NEW(RuntimeSceneManager, kMemSceneManager)();
    SetSceneManagerInterface(s_SceneManager);
    SetLoadedOcclusionScenesQuery(&ListLoadedOcclusionScenes);
}

void CleanupSceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    // Both hooks are removed before the manager is deleted, so that the object model and the
    // renderer cannot call into it during destruction.
    SetSceneManagerInterface(nullptr);
    SetLoadedOcclusionScenesQuery(nullptr);
    VZ_DELETE(s_SceneManager, kMemSceneManager);
    s_SceneManager = nullptr;
}
