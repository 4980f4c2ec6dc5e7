#include "Runtime/SceneManager/LoadSceneOperation.h"

#include <set>
#include "Modules/Audio/IAudio.h"
#include "Runtime/BaseClasses/CollectDependencies.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"

MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, "int");

namespace
{
// Assets of these classes are awoken in time slices; every other scene object at activation.
// Classes of modules not linked stay null.
struct TimeSlicedAwakeClasses
{
    const ClassType* types[6];

    TimeSlicedAwakeClasses()
    {
        const char* const names[] = {"Material", "Sprite", "AnimationClip", "Texture", "AudioClip", "Mesh"};
        for (size_t i = 0; i < 6; ++i)
        {
            const ClassType* type = IsTypeManagerCreated() ? GetTypeManager().FindByName(names[i]) : nullptr;
            types[i] = type != nullptr && type->HasRuntimeTypeIndex() ? type : nullptr;
        }
    }

    bool Contains(const ClassType& type) const
    {
        for (const ClassType* sliced : types)
            if (sliced != nullptr && type.IsDerivedFrom(*sliced))
                return true;
        return false;
    }
};

}

LoadSceneOperation::LoadSceneOperation(MemLabelId label)
    : LoadOperation(label)
    , m_ScenePath(kMemString)
    , m_AwakeGroups(label)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::SetScene(VuzadScene* scene)
{
    if (scene != nullptr)
        scene->Retain();
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_Scene = scene;
}

void LoadSceneOperation::ReportTimings(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs)
{
    RuntimeSceneManager* manager = GetSceneManager();
    if (manager == nullptr || m_Scene == nullptr)
        return;
    const SceneLoadTimings timings = {m_Scene->GetBuildIndex(), performMs, integrateMainThreadMs, timeSlicedMs, totalMs};
    manager->GetSceneLoadTimingEvent().Invoke(timings, m_Scene->GetName().c_str());
}

// ---------------------------------------------------------------------------------------------
// Loading thread

void LoadSceneOperation::ReadPreloadList(dynamic_array<InstanceID>& preload)
{
    PersistentManager& manager = *GetPersistentManager();
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    if (sharedAssets.empty())
        return;
    const InstanceID id = manager.GetInstanceIDFromPathAndFileID(sharedAssets, 1);
    Object* object = nullptr;
    {
        ObjectCreationLock lock;
        object = FindRegisteredObject(id);
    }
    if (object == nullptr)
    {
        manager.LoadObjects(&id, 1, nullptr, false, kLockFlagNone);
        object = manager.FindReadInActivationQueue(id);
    }
    if (object == nullptr || !object->Is<PreloadData>())
        return;
    for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->GetPreloadList())
        preload.push_back(asset.GetInstanceID());
}

namespace
{
// A scene or shared-assets file that is missing or cannot be opened as a serialized file (a
// folder in its place): the load goes on without its objects, and says so.
void ReportUnreadableFile(const core::string& path)
{
    VZ_REPORT(kModeError, "Could not open file %s for read", path.c_str());
}
}

void LoadSceneOperation::Perform()
{
    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager == nullptr || m_Scene == nullptr)
    {
        SetProgress(kPerformedProgress);
        return;
    }
    PersistentManager& manager = *persistentManager;
    static const TimeSlicedAwakeClasses kTimeSliced;
    IEnlighten* gi = GetIEnlighten();
    if (gi != nullptr)
        gi->SuspendUpdates();

    dynamic_array<InstanceID> preload(kMemTempAlloc);
    ReadPreloadList(preload);

    // Classify the scene file's objects.
    dynamic_array<int64_t> fileIDs(kMemTempAlloc);
    dynamic_array<const ClassType*> classes(kMemTempAlloc);
    manager.GetLoadableObjectIDs(m_ScenePath, fileIDs, classes);
    dynamic_array<int64_t> readList(kMemTempAlloc);
    dynamic_array<size_t> sceneOwned(kMemTempAlloc);
    dynamic_array<size_t> mainThreadAwake(kMemTempAlloc);
    readList.reserve(fileIDs.size());
    mainThreadAwake.reserve(fileIDs.size());
    for (size_t i = 0; i < fileIDs.size(); ++i)
    {
        const ClassType* type = classes[i];
        if (type != nullptr && type->IsDerivedFrom(GlobalGameManager::GetClassTypeStatic()))
            continue;
        const size_t index = readList.size();
        readList.push_back(fileIDs[i]);
        if (type == nullptr)
            continue;
        if (!type->IsDerivedFrom(GameObject::GetClassTypeStatic()) && !type->IsDerivedFrom(Vuzad::Component::GetClassTypeStatic()) &&
            !type->IsDerivedFrom(LevelGameManager::GetClassTypeStatic()))
            sceneOwned.push_back(index);
        if (!kTimeSliced.Contains(*type))
            mainThreadAwake.push_back(index);
    }

    // The progress the persistent manager writes, shown to other threads after each object read.
    struct ProgressMirror
    {
        float written;
        LoadSceneOperation* operation;
    } mirror{0.0f, this};
    LoadProgress progress(&mirror.written, kPerformedProgress);
    progress.total = int32_t(preload.size() + readList.size());
    progress.AddCallback(
        [](void* userData, Object&) {
            const ProgressMirror& shown = *static_cast<const ProgressMirror*>(userData);
            shown.operation->SetProgress(shown.written);
        },
        &mirror);
    progress.AddCallback(&TimeSliceAwakeFromLoadQueue::SortObject, &GetAwakeQueue());

    manager.LoadObjects(preload.data(), preload.size(), &progress, false, kLockFlagNone);
    if (!m_Scene->GetSharedAssetsPath().empty() &&
        manager.LoadFileCompletelyThreaded(m_Scene->GetSharedAssetsPath(), nullptr, nullptr, -1, kLoadFileDefault, &progress, kLockFlagNone) != 0)
        ReportUnreadableFile(m_Scene->GetSharedAssetsPath());
    dynamic_array<InstanceID> queued(kMemTempAlloc);
    manager.CollectQueuedInstanceIDs(queued, kLockFlagNone);
    for (InstanceID id : queued)
        GetAwakeQueue().PushInstanceID(id);

    // From the scene file's read to the end the manager mutex stays held. A main-thread
    // dereference takes it and then integrates every read object of the activation queue: let in
    // between the read and the hand-over to the awake groups, it would awaken the scene's objects
    // outside the scene's activation, in the scene that a single load then destroys.
    manager.Lock(kMutexLock);
    dynamic_array<InstanceID> sceneIDs(kMemTempAlloc);
    if (manager.LoadFileCompletelyThreaded(
            m_ScenePath, readList.data(), &sceneIDs, int32_t(readList.size()), kLoadFilePreallocateIDs, &progress, kMutexLock) != 0)
        ReportUnreadableFile(m_ScenePath);

    // The scene's own objects wait for activation in the awake groups.
    dynamic_array<InstanceID> awakeAtActivation(kMemTempAlloc);
    awakeAtActivation.reserve(mainThreadAwake.size());
    for (size_t index : mainThreadAwake)
        if (index < sceneIDs.size() && sceneIDs[index] != kInstanceIDNone)
            awakeAtActivation.push_back(sceneIDs[index]);
    manager.ExtractAwakeQueue(awakeAtActivation.data(), awakeAtActivation.size(), m_AwakeGroups, kMutexLock);
    dynamic_array<InstanceID>& owned = m_Scene->GetOwnedObjects();
    owned.clear();
    for (size_t index : sceneOwned)
        if (index < sceneIDs.size() && sceneIDs[index] != kInstanceIDNone)
            owned.push_back(sceneIDs[index]);
    queued.clear();
    manager.CollectQueuedInstanceIDs(queued, kMutexLock);
    for (InstanceID id : queued)
        GetAwakeQueue().PushInstanceID(id);

    // Scripted objects that are not components belong to the scene too.
    for (const AwakeFromLoadQueue::Item& item : m_AwakeGroups.GetQueue(AwakeFromLoadQueue::kManagedObjectHostQueue))
        if (item.object != nullptr && item.object->Is<MonoBehaviour>() && static_cast<MonoBehaviour*>(item.object)->IsScriptableObjectKind())
            owned.push_back(item.instanceID);

    // The realtime GI reads the scene's GI data on this thread, for the systems and probe sets the
    // scene's lighting settings name.
    if (gi != nullptr)
    {
        for (const AwakeFromLoadQueue::Item& item : m_AwakeGroups.GetQueue(0))
        {
            if (item.object == nullptr || !item.object->Is<LightmapSettings>())
                continue;
            LightmapSettings& settings = *static_cast<LightmapSettings*>(item.object);
            core::string folder;
            gi->GetSceneGIFolder(m_Scene->GetPath().c_str(), folder);
            gi->LoadSceneData(m_Scene->GetHandle(), folder.c_str(), settings.GetEnlightenSceneMapping());
            // The render pipeline's half of the realtime GI test asks managed code, which this
            // thread does not run; the per-frame update tests it in full.
            if (settings.GetSharedData().giSettings.m_EnableRealtimeLightmaps)
            {
                gi->QueueAllAlbedoUpdates();
                gi->InvalidateEnvironment();
            }
            break;
        }
    }

    // The file data goes; the objects stay loaded.
    manager.UnloadStream(m_ScenePath, false);
    if (!m_Scene->GetSharedAssetsPath().empty() && !manager.IsStreamPathKept(m_Scene->GetSharedAssetsPath()))
        manager.UnloadStream(m_Scene->GetSharedAssetsPath(), false);
    SetProgress(kPerformedProgress);
    manager.Unlock(kMutexLock);
}

// ---------------------------------------------------------------------------------------------
// Main thread

bool LoadSceneOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    if (m_IntegrationDelayed || GetState() != kPerformed)
        return true;
    // The scene activates in a later frame than the one its time slices ended in.
    m_IntegrationDelayed = true;
    return false;
}

void LoadSceneOperation::RegisterSceneObjects()
{
    m_AwakeGroups.RegisterAllObjects();
}

void LoadSceneOperation::AwakeScene()
{
    m_Scene->RegisterLevelManagers(&m_AwakeGroups);
    if (m_LoadMode != kLoadSceneAdditive)
        m_Scene->ActivateLevelManagers();
    GlobalCallbacks::sceneWillAwake.Invoke(m_Scene->GetHandle(), m_AwakeGroups, m_LoadMode);
    m_AwakeGroups.AwakeAll();
    GlobalCallbacks::sceneDidAwake.Invoke(m_Scene->GetHandle(), m_AwakeGroups, m_LoadMode);
}

void LoadSceneOperation::SingleLoad()
{
    HidePlatformKeyboard();
    // What the DontDestroyOnLoad scene reaches survives the destruction of the loaded scenes;
    // objects that already carried the survival flag keep it afterwards.
    dynamic_array<Object*> marked(kMemTempAlloc);
    if (RuntimeSceneManager* sceneManager = GetSceneManager())
    {
        InstanceIDSet reachable;
        List<Transform>& roots = sceneManager->GetDontDestroyOnLoadScene().GetRoots();
        for (List<Transform>::Node* root = roots.first(); root != nullptr; root = roots.next(root))
            if (GameObject* gameObject = root->GetOwner()->GetGameObject())
                CollectDependencies(gameObject, reachable);
        for (InstanceID id : reachable)
        {
            Object* object = FindRegisteredObject(id);
            if (object == nullptr || (object->GetHideFlags() & Object::kHideFlagsDontUnloadWithScene) != 0)
                continue;
            object->SetHideFlags(object->GetHideFlags() | Object::kHideFlagsDontUnloadWithScene);
            marked.push_back(object);
        }
    }
    GlobalCallbacks::preloadActivityChanged.Invoke(true);
    // Video textures pause before the scenes that may hold them go.
    if (IAudio* audio = GetIAudio())
        audio->PauseVideoTextures();

    DestroyObjectsOfUnloadedScenes();
    for (Object* object : marked)
        object->SetHideFlags(object->GetHideFlags() & ~Object::kHideFlagsDontUnloadWithScene);

    ResetTouchInput();
    RegisterSceneObjects();
    AwakeScene();
    PlayerAfterSceneLoad();
    GlobalCallbacks::preloadActivityChanged.Invoke(true);

    if (m_LoadMode != kLoadSceneFirstScene)
    {
        MessageData data(kLevelWasLoaded.parameterType, int32_t(m_Scene->GetBuildIndex()));
        SendMessageToAllActiveGameObjects(kLevelWasLoaded, data);
    }
    GlobalCallbacks::Get().levelLoaded.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->OnLevelLoaded();
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* sceneManager = GetSceneManager();
    LoadOperation::IntegrateMainThread();
    if (sceneManager == nullptr || m_Scene == nullptr)
    {
        m_AwakeGroups.Clear();
        SetProgress(1.0f);
        return;
    }
    sceneManager->PushIntegratingScene(m_Scene);
    GlobalCallbacks::preloadActivityChanged.Invoke(true);

    if (m_LoadMode == kLoadSceneAdditive)
    {
        RegisterSceneObjects();
        AwakeScene();
        GlobalCallbacks::preloadActivityChanged.Invoke(true);
    }
    else
    {
        SingleLoad();
        if (m_LoadMode == kLoadSceneFirstScene)
            if (Object* physics = GetManagerPtrFromTable(kPhysicsManagerSlot))
                physics->AwakeFromLoad(kAwakeFromLoadDefault);
    }

    sceneManager->FinishSceneLoad(m_Scene, m_LoadMode);
    if (m_LoadMode == kLoadSceneFirstScene)
        if (RuntimeInitializeOnLoadManager* methods = GetRuntimeInitializeOnLoadManagerPtr())
            methods->ExecuteInitializeOnLoad(kRuntimeInitializeAfterSceneLoad);

    m_AwakeGroups.Clear();
    LoadOperation::IntegrateMainThread();
    SetProgress(1.0f);
}
