/*
 * Takes the player from process start to exit: memory and file system, engine without graphics,
 * graphics, first scene, pause and focus changes, quit and teardown. The start stages build on
 * each other in the order PlayerStaticInitialize, PlayerInitEngineNoGraphics,
 * PlayerInitEngineGraphics, PlayerLoadFirstScene; PlayerCleanup and then PlayerStaticCleanup take
 * them down. Two flags keep the runtime and graphics stages from running twice until their cleanup
 * clears them. Platform hooks and managed Application methods sit in replaceable tables of
 * pointers, where a null entry means the call is skipped.
 */
#include "Runtime/Misc/Player.h"
#include <time.h>
#include <algorithm>
#include "Modules/Audio/IAudio.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchSource.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbes/RealtimeProbeRendering.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LoadOperation.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/VuzadVersion.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

// The pause and focus messages carry one boolean; SendToAllGameObjects takes the parameter type
// from the identifier when it packs the value.
MessageIdentifier kOnApplicationPause("OnApplicationPause", MessageIdentifier::kSendToScripts, "bool");
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", MessageIdentifier::kSendToScripts, "bool");
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts);

namespace
{
bool s_EngineRuntimeInitialized = false;
bool s_GraphicsInitialized = false;
// Starts true, so a first report of gained focus counts as no change and sends nothing unless it
// is forced.
bool s_Focused = true;
PlayerPlatformServices s_Platform;
PlayerApplicationMethods s_Application;

const char kGlobalManagersFile[] = "globalgamemanagers";
const char kGlobalManagersAssetsFile[] = "globalgamemanagers.assets";
// The file of the assets that scripts load by path (the Resources container's).
const char kResourcesFile[] = "resources.assets";

// Calls a managed Application method without arguments or with one boolean; a thrown exception
// is logged by the invocation.
void InvokeApplication(ScriptingMethodPtr method, const bool* argument = nullptr)
{
    // Callers pass table entries unchecked and rely on this test for the ones that are not set.
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    if (argument != nullptr)
        invocation.AddBoolean(*argument);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Stand-ins installed by SetPlayerApplicationMethods replace the core module's entry points.
bool s_ApplicationMethodsInstalled = false;

// Whether the core module's entry point can be called: scripting runs and the table found it.
bool HasCoreApplicationMethod(CoreScriptingSlot slot)
{
    // The manager is tested first: without scripting the && stops there and the class table is not
    // read.
    return GetScriptingManager() != nullptr && GetCoreScriptingClasses().Method(slot) != nullptr;
}

// Whether scripts let the application quit; without the query they do.
bool ApplicationWantsToQuit()
{
    if (!s_ApplicationMethodsInstalled)
        return !HasCoreApplicationMethod(kCore_Application_Internal_ApplicationWantsToQuit) || InvokeScriptingWantsToQuit();
    if (s_Application.wantsToQuit == nullptr)
        return true;
    ScriptingExceptionPtr exception = nullptr;
    const bool wants = ScriptingInvocation(s_Application.wantsToQuit).InvokeBoolean(&exception);
    // An exception counts as consent, whatever the call returned, so a query that throws cannot
    // hold up the quit.
    return exception != nullptr || wants;
}

void NotifyApplicationFocus(bool focused)
{
    if (s_ApplicationMethodsInstalled)
        InvokeApplication(s_Application.focusChanged, &focused);
    else if (HasCoreApplicationMethod(kCore_Application_InvokeFocusChanged))
        InvokeScriptingFocusChanged(focused);
}

void NotifyApplicationQuit()
{
    if (s_ApplicationMethodsInstalled)
        InvokeApplication(s_Application.quit);
    else if (HasCoreApplicationMethod(kCore_Application_Internal_ApplicationQuit))
        InvokeScriptingApplicationQuit();
}

void SendToAllGameObjects(const MessageIdentifier& message, const bool* argument)
{
    // Sent as constructed for a message without a parameter, such as quit.
    MessageData data;
    if (argument != nullptr)
        data = MessageData(message.parameterType, *argument);
    SendMessageToAllActiveGameObjects(message, data);
}

// A game object without a transform does not count as a root, so CleanupAllObjects tests for those
// separately.
bool HasRootTransform(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    return transform != nullptr && transform->GetParent() == nullptr;
}

// The registered objects of the type, as instance IDs: destroying one may destroy others, so
// each is looked up again before it is destroyed.
dynamic_array<InstanceID> LiveInstanceIDs(const ClassType& type)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(type, objects, true);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}

// Destroys the game objects that are not persistent and that the filter accepts, with the
// destroy checks.
template<typename Filter>
void DestroyGameObjects(Filter accept)
{
    for (InstanceID id : LiveInstanceIDs(GameObject::GetClassTypeStatic()))
    {
        Object* object = FindRegisteredObject(id);
        if (object == nullptr || object->IsPersistent())
            continue;
        GameObject& gameObject = static_cast<GameObject&>(*object);
        if (accept(gameObject))
            DestroyObjectChecked(&gameObject, true);
    }
}

// Destroys outright every registered object the filter accepts.
template<typename Filter>
void DestroyObjectsOutright(Filter accept)
{
    for (InstanceID id : LiveInstanceIDs(Object::GetClassTypeStatic()))
    {
        Object* object = FindRegisteredObject(id);
        // Persistent objects are not passed over here, unlike in DestroyGameObjects.
        if (object != nullptr && accept(*object))
            DestroySingleObject(object);
    }
}

bool IsManager(const Object& object)
{
    return object.Is<GameManager>();
}

bool IsKeptByHideFlags(const Object& object)
{
    return (object.GetHideFlags() & Object::kHideFlagsDontUnloadWithScene) != 0;
}

// Script components not in their behaviour manager (scriptable objects, inactive or disabled
// components) get their managed side's shutdown calls, in execution order, before the objects
// are destroyed outright.
void SendShutdownMessagesOfUnregisteredScripts()
{
    dynamic_array<InstanceID> ids = LiveInstanceIDs(MonoBehaviour::GetClassTypeStatic());
    // The sort is stable, so scripts of equal execution order keep the sequence in which they were
    // found.
    std::stable_sort(ids.begin(), ids.end(), &CompareExecutionOrder);
    for (InstanceID id : ids)
    {
        // A shutdown call runs managed code that may destroy other scripts, so each ID is resolved
        // again when its turn comes.
        Object* object = FindRegisteredObject(id);
        if (object == nullptr || !object->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
        if (!behaviour.IsRegistered())
            behaviour.GetScriptReference().WillDestroyInstance(behaviour);
    }
}

// The hidden camera that renders realtime reflection probes.
Camera* CreateReflectionProbesCamera()
{
    // The null entry ends the list, since no count is passed along.
    static const char* const kComponents[] = {"Camera", nullptr};
    return CreateGameObjectWithHideFlags("Reflection Probes Camera", true, 61, kComponents).QueryComponent<Camera>();
}

// The viewport of the back buffer outside camera rendering.
bool ScreenSizeOfScreenManager(int32_t& width, int32_t& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager both outputs stay untouched, so the caller must look at the result
    // before using them.
    if (screen == nullptr)
        return false;
    width = screen->GetWidth();
    height = screen->GetHeight();
    return true;
}
}

// Every object in its order: the scene's roots, then the kept roots, the shutdown calls of the
// script components left, then everything but the managers, the managers from the last slot
// down, then the rest.
void CleanupAllObjects()
{
    // Only roots and game objects without a transform are picked; children go with their root.
    // Anything the hide flags protect waits for the next pass.
    DestroyGameObjects([](GameObject& gameObject) {
        return !IsKeptByHideFlags(gameObject) && (gameObject.QueryTransform() == nullptr || HasRootTransform(gameObject));
    });
    // Takes the roots that the hide flags held back in the pass above; persistent ones are still
    // skipped.
    DestroyGameObjects(&HasRootTransform);
    SendShutdownMessagesOfUnregisteredScripts();
    // Runs after the shutdown calls, because the scripts that received them are destroyed here as
    // well.
    DestroyObjectsOutright([](const Object& object) { return !IsManager(object) && !IsKeptByHideFlags(object); });
    if (RenderBufferManager* renderBuffers = GetRenderBufferManagerPtr())
        renderBuffers->ReleaseAll();
    DestroyObjectsOutright([](const Object& object) { return !IsManager(object); });
    PersistentManager* persistent = GetPersistentManager();
    // Going from the highest slot down leaves the managers in lower slots in place while a higher
    // one is destroyed. Slot 0 is not visited.
    for (int32_t slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromTable(slot);
        if (manager == nullptr)
            continue;
        // Detaching from the file needs the manager's instance ID, so it has to come before the
        // destroy.
        if (persistent != nullptr)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), kDestroyFromFile);
        // Emptied before the object dies, so a table lookup made during its destruction finds
        // nothing instead of a half-destroyed manager.
        SetManagerPtrInTable(slot, nullptr);
        DestroySingleObject(manager);
    }
    // From here on PlayerQuit returns true at its first check, as it finds no player settings.
    SetManagerPtrInTable(kPlayerSettingsSlot, nullptr);
    DestroyObjectsOutright([](const Object&) { return true; });
}

void SetPlayerPlatformServices(const PlayerPlatformServices* services)
{
    // The table is copied, so the caller's struct may go away afterwards; null puts back a default
    // one.
    s_Platform = services != nullptr ? *services : PlayerPlatformServices();
}

void HidePlatformKeyboard()
{
    if (s_Platform.hideKeyboard != nullptr)
        s_Platform.hideKeyboard();
}

void SetPlayerApplicationMethods(const PlayerApplicationMethods* methods)
{
    s_Application = methods != nullptr ? *methods : PlayerApplicationMethods();
    // Depends on the pointer, not on the entries: a table with only null entries still counts as
    // installed and silences the core module's methods.
    s_ApplicationMethodsInstalled = methods != nullptr;
}

void PlayerStaticInitialize()
{
    if (s_EngineRuntimeInitialized)
        return;
    SetCurrentThreadAsMainThread();
    // Set before the work below, so a nested call returns at once.
    s_EngineRuntimeInitialized = true;
    // Memory comes up before the file system and the static initialisations, which may allocate;
    // PlayerStaticCleanup releases it last.
    InitializeMemory();
    CreateVirtualFileSystem();
    ExecuteStaticInitializations();
}

bool IsEngineRuntimeInitialized()
{
    return s_EngineRuntimeInitialized;
}

// Returns false, after a console message, when the engine does not start or when the global
// managers file is missing, is a directory or fails to load. Steps already done are not undone
// here.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder)
{
    if (s_Platform.waitForNativeDebugger != nullptr)
        s_Platform.waitForNativeDebugger();
    VirtualFileSystem::SetCurrentDirectory(dataFolder.c_str());
    CreatePathNamePersistentManager();
    // The built-in resource files behind their path names.
    GetPersistentManager()->SetPathRemap("library/vuzad default resources", AppendPathName(applicationFolder, "Data/vuzad default resources"));
    const char* const extraResources = "Resources/vuzad_builtin_extra";
    // The key is the lower-case form, resources/vuzad_builtin_extra, while the target keeps its
    // capital R, which matters on a file system that tells case apart.
    GetPersistentManager()->SetPathRemap(ToLower(extraResources), extraResources);

    if (!InitializeEngineNoGraphics())
    {
        PrintConsoleMessage("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Mounted before the check below, because the global managers file may exist only inside the
    // archive.
    GetVirtualFileSystem()->MountPlayerDataArchive(dataFolder.c_str(), AppendPathName(dataFolder, "data.vuzad3d").c_str());

    FileEntryData managers(AppendPathName(dataFolder, kGlobalManagersFile).c_str());
    if (!managers.Exists() || managers.IsDirectory())
    {
        PrintConsoleMessage(kNoGlobalGameManagersFormat, dataFolder.c_str());
        return false;
    }
    const core::string error = LoadGlobalManagersNoGraphics(kGlobalManagersFile);
    if (!error.empty())
    {
        PrintConsoleMessage("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // Listeners run after the settings are loaded, and not at all when one of the checks above
    // failed.
    GlobalCallbacks::Get().engineInitializedWithoutGraphics.Invoke();
    return true;
}

namespace
{
// This and the next two functions answer zero while there is no time manager, so renderers can ask
// at any stage of start or shutdown.
double CurrentTimeOfTimeManager()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

float DeltaTimeOfTimeManager()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

int32_t FrameCountOfTimeManager()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Filled by position, so the entries must follow the order of the struct's fields; the two time
// functions with different return types are not next to each other.
const RendererPlayerServices kRendererPlayerServices = {
    &CurrentTimeOfTimeManager, &DestroyObjectDelayed, &DeltaTimeOfTimeManager, &FrameCountOfTimeManager};
}

bool InitializeEngineNoGraphics()
{
    SetCurrentThreadAsMainThread();
    InitializeJobSystem();
    InitializeBatchDelete();
    // Classes are registered before InitializeAllTypes works on them, and the message handler, the
    // manager types and the modules below build on the finished type table.
    RegisterAllClasses();
    TypeManager& types = GetTypeManager();
    types.InitializeAllTypes();
    ExecutionOrderManager::Create();
    ManagedAttributeManager::Create();
    ClassIDRemap::Build();
    CreateAsyncReadManager();
    GetMessageHandler().Initialize(Object::GetClassTypeStatic());
    GetManagerContext().ResolveManagerTypes();
    GetModuleRegistry().InitializeModules();
    // InitializeModules only collects these callbacks, so they are invoked as a separate step once
    // every bound module has registered. Modules are thus initialised before the classes are,
    // further down.
    GetModuleRegistry().GetInitializeCallbacks().Invoke();
    if (s_Platform.createScreenManager != nullptr)
        s_Platform.createScreenManager();
    RenderBufferManager::Create();
    // These calls only hand over pointers; the probe camera, for one, is made when the factory is
    // called.
    SetScreenSizeQuery(&ScreenSizeOfScreenManager);
    SetProbeCameraFactory(&CreateReflectionProbesCamera);
    SetRendererPlayerServices(&kRendererPlayerServices);
    types.CallInitializeClass();
    // Stands between the two class phases: after the initialisers, which may register message
    // callbacks, and before the post-initialisers, which may count on them being resolved.
    GetMessageHandler().ResolveCallbacks();
    types.CallPostInitializeClass();
    InitializeSceneManager();
    InstallPlayerLoopCallbacks();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsoleMessage("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    if (!CheckGraphicsSupportedForPlayer())
        return false;
    if (s_Platform.waitForManagedDebugger != nullptr)
        s_Platform.waitForManagedDebugger();
    // Shifting 1 by n and subtracting 1 sets the n lowest bits, one for each global manager slot:
    // with 4 slots, 16 - 1 = 15, binary 1111. The mask therefore asks for every global manager.
    const core::string error = LoadGlobalManagers(kGlobalManagersFile, kGlobalManagersAssetsFile, (1 << kGlobalManagerSlotCount) - 1);
    if (!error.empty())
    {
        PrintConsoleMessage("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The Resources assets are read only when a script loads one: their file is opened now, so
    // that one that cannot be read is reported at the start as the other data files are.
    GetPersistentManager()->GetSerializedFile(kResourcesFile, true);
    // InitializeEngineGraphics has applied this once, but the managers loaded since may have
    // changed the active colour space, so it is applied again.
    if (GfxDevice* device = GetGfxDevice())
        device->SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    GlobalCallbacks::Get().engineGraphicsInitialized.Invoke();
    return true;
}

namespace
{
// The times the built-in shader time values are made of.
ShaderTimeValues ShaderTimes()
{
    // Without a time manager the values go back as the struct initialises them.
    ShaderTimeValues times;
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        times.sinceSceneLoad = float(time->GetTimeSinceLevelLoad());
        times.delta = time->GetDeltaTime();
        times.smoothDelta = time->GetSmoothDeltaTime();
    }
    return times;
}

// The built-in shaders the shader runtime asks for by path.
Shader* FindBuiltinShader(const char* path)
{
    Object* found = GetBuiltinResourceManager().GetResource(&Shader::GetClassTypeStatic(), core::string(path, kMemString));
    // The class is checked before the cast, so a resource of another type gives null instead of a
    // wrongly typed pointer.
    return found != nullptr && found->Is<Shader>() ? static_cast<Shader*>(found) : nullptr;
}

// The built-in compute shaders GPU skinning and blend shapes dispatch; null (looked up again on
// the next call) for a path the built-in resources do not list.
BuiltinComputeShader* FindBuiltinComputeShader(const char* path)
{
    const core::string name(path, kMemString);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // Asking for the ID first means GetResource is not called for a path without an entry.
    if (resources.GetResourceInstanceID(&ComputeShader::GetClassTypeStatic(), name) == kInstanceIDNone)
        return nullptr;
    Object* found = resources.GetResource(&ComputeShader::GetClassTypeStatic(), name);
    return found != nullptr && found->Is<ComputeShader>() ? static_cast<ComputeShader*>(found) : nullptr;
}

// The built-in 2D textures the render settings name, by instance ID (nothing is loaded).
InstanceID FindBuiltinTextureID(const char* name)
{
    return GetBuiltinResourceManager().GetResourceInstanceID(&Texture2D::GetClassTypeStatic(), core::string(name, kMemString));
}
}

namespace
{
// The upload in flight of a texture's or a streamed mesh's data.
uint64_t GetAsyncUploadTicket(Object& object, void*& request)
{
    // Splits the handle into a request pointer and a sequence number, which IsAsyncUploadFinished
    // joins again. Ticket 0 tells the caller that there is no upload to wait for.
    const AsyncUploadHandle handle = GetAsyncUploadHandle(object);
    request = handle.request;
    return handle.IsValid() ? handle.sequence : 0;
}

bool IsAsyncUploadFinished(void* request, uint64_t ticket)
{
    AsyncUploadHandle handle;
    handle.request = static_cast<AsyncUploadRequest*>(request);
    // The ticket was widened from the handle's sequence number, so narrowing it gives back the
    // value the handle had.
    handle.sequence = static_cast<uint32_t>(ticket);
    return GetAsyncUploadManager().IsRequestDone(handle);
}

const AsyncUploadHooks kAsyncUploadHooks = {&GetAsyncUploadTicket, &IsAsyncUploadFinished, &ApplyAsyncUploadQualitySettings};
}

namespace
{
void WarmUpPreloadedShadersOfSettings()
{
    // Looked up when the callback runs, not when it is registered, so it uses whichever settings
    // exist just before the first scene and does nothing if there are none.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmUpPreloadedShaders();
}
} // namespace

void RegisterPreloadedShaderWarmUp()
{
    // InitializeEngineGraphics calls this, and other code may too; the test keeps the warm-up from
    // being registered, and so run, twice.
    if (!GlobalCallbacks::beforeFirstSceneLoad.IsRegistered(&WarmUpPreloadedShadersOfSettings))
        GlobalCallbacks::beforeFirstSceneLoad.Register(&WarmUpPreloadedShadersOfSettings);
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    PrintConsoleMessage("Initialize engine version: %s\n", GetVuzadVersionFullText());
    ResolveStaticVertexFormats();
    Shader::InitializeGlobalMaximumLOD();
    CreateGlobalPassContext();
    InitializeBuiltinResources();
    Shader::SetBuiltinShaderLookup(&FindBuiltinShader);
    SetBuiltinComputeShaderLookup(&FindBuiltinComputeShader);
    RenderSettings::SetBuiltinTextureLookup(&FindBuiltinTextureID);
    // The result is dropped: the call fetches the error shader now, and it has to follow the
    // installation of the built-in shader lookup.
    Shader::GetErrorShader();
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        RegisterPreloadedShaderWarmUp();
        settings->SelectPlatformShaderDefines();
    }
    SetShaderTimeSource(&ShaderTimes);
    SetAsyncUploadHooks(&kAsyncUploadHooks);
    // CleanupEngineGraphics does nothing while this is clear, so it is set once the lookups and
    // hooks it has to take back are in place.
    s_GraphicsInitialized = true;
    // Without a device the function still succeeds; the lookups and hooks are installed, but no
    // built-in textures are created.
    if (GfxDevice* device = GetGfxDevice())
    {
        device->SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
        BuiltinTextures::Create();
        SetShaderTimeParams(-1.0f);
    }
    return true;
}

AsyncOperation* PlayerLoadFirstScene(bool async)
{
    // The player plays from its start: the first scene's objects wake into a playing world (its
    // play-on-awake sources start), as the scenes the player loop loads later do.
    SetIsWorldPlaying(IsPlaying());
    RuntimeSceneManager* scenes = GetSceneManager();
    // The empty scene is active before the callbacks run, so objects they create have a scene to
    // go into.
    scenes->CreateEmptySceneAndActivate();
    GlobalCallbacks::beforeFirstSceneLoad.Invoke();
    // Reset after the callbacks, so the time they took, shader warm-up for one, lies before the
    // reset.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    // The scene manager's argument has the opposite sense: async true passes false.
    return scenes->LoadFirstScene(!async);
}

// State 0 is running, 1 and 2 are both paused, and 2 is the stronger. A request for 1 while the
// state is 2 is dropped, whereas 2 after 1 goes through, and 0 ends either of them.
void SetPlayerPause(int32_t state, bool notify)
{
    const int32_t current = GetPlayerPause();
    if (state == current || (state == 1 && current == 2))
        return;
    // Before the build settings exist a request is dropped, not kept for later.
    if (GetBuildSettingsPtr() == nullptr)
        return;
    if (IAudio* audio = GetIAudio())
        audio->SetPlayerPaused(state != 0);
    if (TimeManager* time = GetTimeManagerPtr())
        time->OnPauseChanged();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        if (state == 2)
            screen->SetCursorInsideWindow(false);
        // True goes with the running player here, as it goes with focus in SetPlayerFocus; states
        // 1 and 2 both pass false. The reason passed along keeps the two sources apart.
        screen->SetCursorLockSuppressed(state == 0, kCursorLockSuppressedByPause);
    }
    // Stored after the managers were told, so code they run still reads the old state from
    // GetPlayerPause.
    SetPlayerPauseState(state);
    // State 1 is not announced, while 2 sends true and 0 sends false. Going 0, 1, 0 therefore
    // sends a single false, and going 0, 2, 0 sends true and then false.
    if (state != 1 && notify)
        GlobalCallbacks::Get().playerPauseChanged.Invoke(state == 2);
}

void SetPlayerFocus(bool focused, bool force)
{
    // Placed ahead of the checks below, so the cursor lock follows every report, even an unchanged
    // one or one that comes before the build settings are loaded.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetCursorLockSuppressed(focused, kCursorLockSuppressedByFocus);
    // The force argument lifts only the test for a change. Without build settings nothing is sent
    // and s_Focused keeps its old value.
    if (GetBuildSettingsPtr() == nullptr || (focused == s_Focused && !force))
        return;
    s_Focused = focused;
    // Releases that happen while another window has the focus may not arrive here, so held keys
    // and touches are dropped before scripts hear of the change.
    if (!focused)
    {
        if (InputManager* input = GetInputManagerPtr())
            input->ResetInputState();
        ResetTouchInput();
    }
    NotifyApplicationFocus(focused);
    SendToAllGameObjects(kOnApplicationFocus, &focused);
}

void PlayerSendApplicationPause(bool paused)
{
    SendToAllGameObjects(kOnApplicationPause, &paused);
}

bool GetPlayerFocus()
{
    return s_Focused;
}

void PlayerSendLowMemory()
{
    // InvokeApplication ignores a null method, so neither choice has to be checked. The manager is
    // tested first because the core class table is read only while scripting runs.
    if (GetScriptingManager() != nullptr)
        InvokeApplication(s_ApplicationMethodsInstalled ? s_Application.lowMemory
                                                        : GetCoreScriptingClasses().MethodToInvoke(kCore_Application_CallLowMemory));
}

// Returns whether the player may go down. The quit request is set first, then every active game
// object gets the quit message, and then scripts are asked. With an input manager its request flag
// decides in the end, so a cancel made during the message stops an unforced quit even when the
// query agrees.
bool PlayerQuit(bool force)
{
    // Without player settings there is no running game to ask, either because none was loaded or
    // because the cleanup has already run.
    if (!IsManagerPresent(kPlayerSettingsSlot))
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->RequestQuit(0);
    SendToAllGameObjects(kOnApplicationQuit, nullptr);
    // The query stands on the left of the &&, so scripts are asked even on a forced quit; force
    // only discards a refusal.
    const bool refused = !ApplicationWantsToQuit() && !force;
    if (refused && input != nullptr)
        input->CancelQuit();
    // Without an input manager there are no flags to clear: the scripts' answer decides.
    const bool requested = input != nullptr ? input->IsQuitRequested() : !refused;
    if (!force && !requested)
        return false;

    // From here on the quit is final, so this event fires only for a quit that goes through,
    // unlike the message above, which also goes out before a refusal.
    NotifyApplicationQuit();
    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        // Hands the cursor back to the desktop: visible, free to leave the window and no longer
        // locked.
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(0);
        screen->SetCursorLockSuppressed(true, kCursorLockSuppressedByPause);
    }
    // Preloading stops before the scenes still loading are unloaded, so it does not go on working
    // for them.
    GetPreloadManager().Stop();
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->UnloadLoadingScenes();
    return true;
}

bool PlayerCleanup(bool force)
{
    // Stored directly instead of through SetPlayerPause, so neither the managers nor the pause
    // callback hear of it. A refused quit sets the state back to running.
    SetPlayerPauseState(2);
    if (!PlayerQuit(force))
    {
        SetPlayerPauseState(0);
        return false;
    }
    GlobalCallbacks::playerQuitting.Invoke();
    ReleasePreloadManager();
    if (s_Platform.syncPreferences != nullptr)
        s_Platform.syncPreferences();
    CleanupEngine();
    // CleanupAllObjects uses the persistent manager to detach the managers from their files, so it
    // can go only after CleanupEngine.
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    // Scripting outlives the objects, because destroying them still makes managed shutdown calls.
    if (IsScriptingRuntimeInitialized())
        ShutdownScriptingRuntime();
    // Started ahead of the other engine systems in InitializeEngineNoGraphics, and so stopped
    // after them.
    ShutdownJobSystem();
    return true;
}

void CleanupEngine()
{
    // Lets the device finish its rendering before the objects it may be drawing with are
    // destroyed.
    if (GfxDevice* device = GetGfxDevice())
        device->FinishRendering();
    CleanupAllObjects();
    CleanupSceneManager();
    ClassIDRemap::Clear();
    ManagedAttributeManager::Destroy();
    ExecutionOrderManager::Destroy();
    GetMessageHandler().Cleanup();
    GetTypeManager().CallCleanupClass();
    // Mirrors the start, where modules were initialised before the classes; here they are cleaned
    // up after them.
    GetModuleRegistry().GetCleanupCallbacks().Invoke();
    RenderBufferManager::Destroy();
    SetScreenSizeQuery(nullptr);
    SetRendererPlayerServices(nullptr);
    CleanupEngineGraphics();
    CleanupBatchDelete();
    // ScreenSizeOfScreenManager reads this manager, so the query was taken back above before the
    // manager is released.
    ReleaseScreenManager();
}

void CleanupEngineGraphics()
{
    // Also reached when graphics were never initialised; there is nothing to take back then.
    if (!s_GraphicsInitialized)
        return;
    // The built-in compute shaders found so far go with the built-in resources.
    SetBuiltinComputeShaderLookup(nullptr);
    // The lookup is already gone at this point, so a shader forgotten here cannot be found again
    // before the built-in resources are destroyed.
    ResetBuiltinComputeShaders();
    GetBuiltinResourceManager().DestroyAllResources();
    BuiltinTextures::Release();
    SetShaderTimeSource(nullptr);
    SetAsyncUploadHooks(nullptr);
    Shader::UnloadDefaultResources();
    Shader::SetBuiltinShaderLookup(nullptr);
    RenderSettings::SetBuiltinTextureLookup(nullptr);
    DestroyGlobalPassContext();
    ClearStaticVertexFormats();
    // Lets a later InitializeEngineGraphics run in full again.
    s_GraphicsInitialized = false;
}

void PlayerStaticCleanup()
{
    if (!s_EngineRuntimeInitialized)
        return;
    s_EngineRuntimeInitialized = false;
    // Static cleanups run while the file system and the memory manager still exist, the reverse of
    // PlayerStaticInitialize.
    ExecuteStaticCleanups();
    DestroyVirtualFileSystem();
    VirtualFileSystem::SetCurrentDirectory("");
    PlayerLoop::Cleanup();
    GetMemoryManager().FrameMaintenance(true);
    // Stays last, since each step above may still free memory.
    CleanupMemory();
}

void PlayerAfterSceneLoad()
{
    // Free temporaries do not outlive the scene they were made for.
    if (RenderBufferManager* renderBuffers = GetRenderBufferManagerPtr())
        renderBuffers->GarbageCollect(0);
    UpdateAllRenderers();
    // Reached through the table as a plain Object, so this code needs no type from the physics
    // library and skips the step when the slot is empty.
    if (Object* physics = GetManagerPtrFromTable(kPhysicsManagerSlot))
        physics->AwakeFromLoad(kAwakeFromLoadDefault);
    // Presence is tested separately, because the getter's result is used directly and cannot tell
    // of an empty slot.
    if (IsManagerPresent(kDelayedCallManagerSlot))
        GetDelayedCallManager().Update(DelayedCallManager::kAfterSceneLoad);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

// Appends to the list without clearing it. Children are collected as well as roots, unlike in the
// first pass of CleanupAllObjects, which uses the same tests for persistence and hide flags.
void CollectSceneGameObjectIDs(dynamic_array<InstanceID>& out)
{
    for (InstanceID id : LiveInstanceIDs(GameObject::GetClassTypeStatic()))
    {
        Object* object = FindRegisteredObject(id);
        if (object != nullptr && !object->IsPersistent() && !IsKeptByHideFlags(*object))
            out.push_back(id);
    }
}

void PlayerSleepBriefly()
{
    // The second field counts nanoseconds: 10 * 1000 * 1000 is 10 milliseconds. A signal can end
    // the sleep sooner, and the result is not looked at, so callers must not treat this as an
    // exact delay.
    const timespec interval = {0, 10 * 1000 * 1000};
    nanosleep(&interval, nullptr);
}
