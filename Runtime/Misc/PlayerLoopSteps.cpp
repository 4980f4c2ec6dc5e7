/*
 * Supplies the player's own steps of the frame and the rendering and end-of-frame routines they
 * call. InstallPlayerLoopCallbacks writes the functions of kPlayerSteps into the shared callback
 * table, from which the loop runs them; other modules attach through the hooks of that table or
 * the setters here. Drawing and presenting are separate steps that communicate through the
 * present-pending flag and the device's inside-frame state. Depending on the device, a drawn frame
 * is presented later in the same frame or at the start of the next one, so the order of the steps
 * matters.
 */
#include "Runtime/Misc/PlayerLoopSteps.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
// Temporary render textures unused for more frames than this are destroyed.
constexpr int32_t kTemporaryRenderTextureMaxAge = 15;
ProfilerMarker s_EndOfFrameMarker(kProfilerCategoryRender, "PlayerEndOfFrame");
// Null until set; the batch-mode step then does nothing.
PlayerLoopStepFunction s_RenderManagerBatchModeUpdate = nullptr;
PlayerLoopStepFunction s_SplashScreenOverlay = nullptr;
// Null means that no host was installed, in which case PlayerRender leaves the device's
// back-buffer setting untouched.
bool (*s_HostTakesFrame)() = nullptr;

PlayerLoopCallbacks& Callbacks()
{
    return GetPlayerLoopCallbacks();
}

// Hooks belong to modules that may not have installed them, so null is an ordinary value here.
void CallHook(PlayerLoopStepFunction hook)
{
    if (hook != nullptr)
        hook();
}

// The manager table hands out plain Object pointers, so the type is tested before the cast. An
// empty slot and an object of another type both give null, which callers treat as having no
// delayed calls.
DelayedCallManager* DelayedCalls()
{
    Object* manager = GetManagerFromTable(kDelayedCallManagerSlot);
    return manager != nullptr && manager->Is<DelayedCallManager>() ? static_cast<DelayedCallManager*>(manager) : nullptr;
}

// The mask selects which kind of delayed call runs; the callers here pass one mode each, according
// to their place in the frame.
void RunDelayedCalls(int32_t modeMask)
{
    if (DelayedCallManager* manager = DelayedCalls())
        manager->Update(modeMask);
}

// Whether anything reads the back buffer of the frame about to be drawn: the host, or an
// end-of-frame call (a coroutine waiting for the end of the frame may read the screen).
bool IsFrameTaken()
{
    // Called without a null test: PlayerRender asks this function only when the query is set.
    if (s_HostTakesFrame())
        return true;
    const DelayedCallManager* manager = DelayedCalls();
    return manager != nullptr && manager->HasPendingCallsOfMode(DelayedCallManager::kEndOfFrame);
}

// A static managed method of the core module with no arguments; nothing without the scripting
// runtime or when the method is missing. A thrown exception is logged by the invocation.
void InvokeCoreStatic(const char* className, const char* methodName)
{
    if (GetScriptingManager() == nullptr)
        return;
    // Looked up by name at each call, so no method pointer is kept here between calls.
    ScriptingMethodPtr method = LookupScriptingMethod("VuzadEngine.CoreModule.dll", "VuzadEngine", className, methodName);
    if (method == nullptr)
        return;
    ScriptingInvocation(method).Invoke(nullptr);
}

// Present: the projection inversion off, all displays presented, nothing pending any more.
void PresentFrame(GfxDevice& device)
{
    device.SetInvertProjectionMatrix(false);
    device.PresentFrame();
    // Keeps PresentBeforeUpdate from presenting the same image a second time.
    SetPresentPending(false);
}

// The GUI hook runs with sRGB writes off. The earlier setting is put back afterwards, because
// PlayerRender chose it from the active colour space for the whole frame.
void FinishDisplay(GfxDevice& device, int displayIndex)
{
    const bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    InvokeDisplayGUIHook(displayIndex);
    device.SetSRGBWrite(srgb);
}

// A slot that holds this behaves in the loop like an empty one.
void Nothing() {}

void PlayerUpdateTime()
{
    // Cameras with motion vectors keep last frame's view-projection.
    if (RenderManager* cameras = GetRenderManagerPtr(); cameras != nullptr && cameras->AnyCameraWantsMotionVectors())
        cameras->StorePreviousViewProjection();
    // This is the first step of the default loop, so the later steps of the frame read the new
    // time.
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void ExecuteMainThreadJobs()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

// Presents the previous frame's image on devices that do not present after drawing. With rendering
// on, frame 1 presents here because the flag starts out true, and again after its draw as the
// first present. Frame 2 finds nothing pending here, draws and leaves the flag set, and frame 3
// presents that image here.
void PresentBeforeUpdate()
{
    if (WasStartedInBatchMode() || GetGfxDevice() == nullptr)
        return;
    if (!GetGfxDevice()->PresentsAfterDraw() && IsPresentPending())
        PresentFrame(*GetGfxDevice());
}

void ProcessMouseInWindow()
{
    if (WasStartedInBatchMode())
        return;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->UpdateCursorInsideWindow();
}

// In the default order this follows the draw and PresentAfterDraw, so a size requested during a
// frame does not change the screen in the middle of drawing it.
void UpdateResolution()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyRequestedResolution();
}

// Counterpart of ProfilerEndFrame: the two test PresentsAfterDraw in opposite ways, so a device
// has its statistics reset in one of the two steps, after the place where it presents.
void ResetFrameStatsAfterPresent()
{
    if (GetGfxDevice() != nullptr && !GetGfxDevice()->PresentsAfterDraw())
        GetGfxDevice()->ResetFrameStats();
}

void PlayerCleanupCachedData()
{
    if (RenderBufferManager* renderBuffers = GetRenderBufferManagerPtr())
        renderBuffers->GarbageCollect(kTemporaryRenderTextureMaxAge);
    CallHook(Callbacks().cachedDataCleanup);
}

void ScriptRunDelayedStartupFrame()
{
    RunDelayedCalls(DelayedCallManager::kDelayedStartupFrame);
}

void ScriptRunBehaviourFixedUpdate()
{
    // The playing flag was set when the frame started. The test for the managers comes before the
    // getter, as in the other behaviour steps.
    if (IsWorldPlaying() && HasBehaviourManagers())
        GetFixedBehaviourManager().Update();
}

void ScriptRunDelayedFixedFrameRate()
{
    if (IsWorldPlaying())
        RunDelayedCalls(DelayedCallManager::kDelayedFixedFrameRate);
}

void ScriptRunBehaviourUpdate()
{
    if (HasBehaviourManagers())
        GetBehaviourManager().Update();
}

// Installed in two steps, in Update and in PostLateUpdate, so delayed calls of this mode get two
// chances to run in a frame.
void ScriptRunDelayedDynamicFrameRate()
{
    RunDelayedCalls(DelayedCallManager::kDelayedDynamicFrameRate);
}

void ScriptRunDelayedTasks()
{
    if (GetScriptingManager() != nullptr)
        InvokeScriptingExecuteTasks();
}

// The graphics device's syncs after the script update and after the script late update: the one
// at the device's sync point ends the frame's geometry jobs and returns the frame's buffers.
void EndGraphicsJobsAfterScriptUpdate()
{
    // The hook is fetched from the device side at each run, and a null one is skipped.
    CallHook(GetAfterScriptUpdateGfxHook());
}

void EndGraphicsJobsAfterScriptLateUpdate()
{
    CallHook(GetAfterScriptLateUpdateGfxHook());
}

void ScriptRunBehaviourLateUpdate()
{
    if (HasBehaviourManagers())
        GetLateBehaviourManager().Update();
}

// The call order is fixed here and differs from the order of the fields: XR, early, late and
// finally the scripts' hook, so managed before-render callbacks run after the native ones.
void PlayerSendFrameStarted()
{
    PlayerLoopCallbacks& callbacks = Callbacks();
    CallHook(callbacks.xrBeforeRender);
    CallHook(callbacks.earlyBeforeRender);
    CallHook(callbacks.lateBeforeRender);
    CallHook(callbacks.scriptsBeforeRender);
}

// Passes false because presenting is left to PresentAfterDraw or to the next frame's
// PresentBeforeUpdate. The batch-mode test is the reverse of the one in BatchModeUpdate, so at
// most one of the two steps does its work.
void FinishFrameRendering()
{
    if (IsPlayerRendering() && !WasStartedInBatchMode())
        PlayerRender(false);
}

// In batch mode this takes the place of the render step.
void BatchModeUpdate()
{
    if (IsPlayerRendering() && WasStartedInBatchMode())
        CallHook(s_RenderManagerBatchModeUpdate);
}

// Placed before PresentAfterDraw in the default order, so end-of-frame calls can still read the
// image that was just drawn.
void PlayerSendFrameComplete()
{
    if (IsPlayerRendering())
        PlayerEndOfFrame(true);
}

void PresentAfterDraw()
{
    if (!IsPlayerRendering() || WasStartedInBatchMode() || GetGfxDevice() == nullptr)
        return;
    const bool presentsAfterDraw = GetGfxDevice()->PresentsAfterDraw();
    // Closes the frame that PlayerRender(false) left open; this has to happen before presenting.
    if (GetGfxDevice()->IsInsideFrame())
        GetGfxDevice()->EndFrame();
    // The first frame is presented at once on either kind of device; later ones wait for
    // PresentBeforeUpdate if the device does not present after drawing.
    if (presentsAfterDraw || IsFirstPresent())
        PresentFrame(*GetGfxDevice());
    SetFirstPresent(false);
}

void PlayerSendFramePostPresent()
{
    if (IsPlayerRendering())
        CallHook(Callbacks().xrAfterPresent);
}

void TriggerEndOfFrameCallbacks()
{
    EndOfFrameCallback::RunAll();
}

void MemoryFrameMaintenance()
{
    GetMemoryManager().FrameMaintenance(false);
}

// The messages native code queued for named game objects.
void ProcessWebSendMessages()
{
    DeliverPluginMessages(GetPluginMessageQueue());
}

// The renderer scene's end of the previous frame: became-invisible for what no camera saw.
void RendererNotifyInvisible()
{
    if (IsPlayerRendering())
        GetRendererScene().EndFrameVisibility();
}

void ClearImmediateRenderers()
{
    GetRendererScene().ClearSceneIntermediateRenderers();
}

// The last step of the default loop, so devices that present after drawing keep their statistics
// until the frame is over.
void ProfilerEndFrame()
{
    if (GetGfxDevice() != nullptr && GetGfxDevice()->PresentsAfterDraw())
        GetGfxDevice()->ResetFrameStats();
}

// Wraps the managed call in a function without arguments, the form that the scriptsBeforeRender
// hook requires.
void InvokeOnBeforeRender()
{
    InvokeCoreStatic("Application", "InvokeOnBeforeRender");
}

struct StepEntry
{
    const char* name;
    PlayerLoopStepFunction function;
};

// The rows are matched by name, so their order here has no effect on the order of running. Steps
// without a row keep whatever their slot already holds.
const StepEntry kPlayerSteps[] = {
    {"Initialization/PlayerUpdateTime", &PlayerUpdateTime},
    {"Initialization/AsyncUploadTimeSlicedUpdate", &ApplyAsyncUploadQualitySettings},
    {"EarlyUpdate/GpuTimestamp", &Nothing},
    {"EarlyUpdate/ExecuteMainThreadJobs", &ExecuteMainThreadJobs},
    {"EarlyUpdate/ProcessMouseInWindow", &ProcessMouseInWindow},
    {"EarlyUpdate/ClearIntermediateRenderers", &RenderManager::ClearAllIntermediateRenderers},
    {"EarlyUpdate/ClearLines", &Nothing},
    {"EarlyUpdate/PresentBeforeUpdate", &PresentBeforeUpdate},
    {"EarlyUpdate/ResetFrameStatsAfterPresent", &ResetFrameStatsAfterPresent},
    {"EarlyUpdate/UpdatePreloading", &UpdatePreloadingStep},
    {"EarlyUpdate/RendererNotifyInvisible", &RendererNotifyInvisible},
    {"EarlyUpdate/SpriteAtlasManagerUpdate", &SpriteAtlasManagerUpdateStep},
    {"EarlyUpdate/PlayerCleanupCachedData", &PlayerCleanupCachedData},
    {"EarlyUpdate/ScriptRunDelayedStartupFrame", &ScriptRunDelayedStartupFrame},
    {"EarlyUpdate/UpdateInputManager", &InputUpdateStep},
    {"PreUpdate/CheckTexFieldInput", &InputCheckTextFieldStep},
    {"PreUpdate/NewInputUpdate", &NewInputUpdateStep},
    {"FixedUpdate/ClearLines", &Nothing},
    {"FixedUpdate/NewInputFixedUpdate", &NewInputFixedUpdateStep},
    {"FixedUpdate/ScriptRunBehaviourFixedUpdate", &ScriptRunBehaviourFixedUpdate},
    {"FixedUpdate/ScriptRunDelayedFixedFrameRate", &ScriptRunDelayedFixedFrameRate},
    {"Update/ScriptRunBehaviourUpdate", &ScriptRunBehaviourUpdate},
    {"Update/ScriptRunDelayedDynamicFrameRate", &ScriptRunDelayedDynamicFrameRate},
    {"Update/ScriptRunDelayedTasks", &ScriptRunDelayedTasks},
    {"PreLateUpdate/EndGraphicsJobsAfterScriptUpdate", &EndGraphicsJobsAfterScriptUpdate},
    {"PreLateUpdate/ScriptRunBehaviourLateUpdate", &ScriptRunBehaviourLateUpdate},
    {"PostLateUpdate/ProcessWebSendMessages", &ProcessWebSendMessages},
    {"PostLateUpdate/PlayerSendFrameStarted", &PlayerSendFrameStarted},
    {"PostLateUpdate/ScriptRunDelayedDynamicFrameRate", &ScriptRunDelayedDynamicFrameRate},
    {"PostLateUpdate/PlayerUpdateCanvases", &InvokeCanvasUpdateHooks},
    {"PostLateUpdate/EndGraphicsJobsAfterScriptLateUpdate", &EndGraphicsJobsAfterScriptLateUpdate},
    {"PostLateUpdate/UpdateAllRenderers", &UpdateAllRenderers},
    {"PostLateUpdate/SortingGroupsUpdate", &SortingGroupsUpdateStep},
    {"PostLateUpdate/PlayerEmitCanvasGeometry", &InvokeCanvasGeometryHooks},
    {"PostLateUpdate/FinishFrameRendering", &FinishFrameRendering},
    {"PostLateUpdate/BatchModeUpdate", &BatchModeUpdate},
    {"PostLateUpdate/PlayerSendFrameComplete", &PlayerSendFrameComplete},
    {"PostLateUpdate/PresentAfterDraw", &PresentAfterDraw},
    {"PostLateUpdate/PlayerSendFramePostPresent", &PlayerSendFramePostPresent},
    {"PostLateUpdate/UpdateResolution", &UpdateResolution},
    {"PostLateUpdate/TriggerEndOfFrameCallbacks", &TriggerEndOfFrameCallbacks},
    {"PostLateUpdate/InputEndFrame", &InputEndFrameStep},
    {"PostLateUpdate/GUIClearEvents", &GUIClearEventsStep},
    {"PostLateUpdate/ShaderHandleErrors", &Shader::RecheckScheduled},
    {"PostLateUpdate/ResetInputAxis", &InputResetAxesAfterTextStep},
    {"PostLateUpdate/ClearImmediateRenderers", &ClearImmediateRenderers},
    {"PostLateUpdate/MemoryFrameMaintenance", &MemoryFrameMaintenance},
    {"PostLateUpdate/ProfilerEndFrame", &ProfilerEndFrame},
};
}

// May run before or after the loop table is built, since the nodes refer to the slots and not to
// the functions. It overwrites the slots it names.
void InstallPlayerLoopCallbacks()
{
    PlayerLoopCallbacks& callbacks = Callbacks();
    // The index is used as returned, so each row must spell a step of the default loop exactly;
    // "EarlyUpdate/ExecuteMainThreadJobs", for example, fills slot 10.
    for (const StepEntry& entry : kPlayerSteps)
        callbacks.stepFunctions[FindPlayerLoopStep(entry.name)] = entry.function;
    callbacks.scriptsBeforeRender = &InvokeOnBeforeRender;
}

void SetRenderManagerBatchModeUpdate(void (*update)())
{
    s_RenderManagerBatchModeUpdate = update;
}

void SetSplashScreenOverlay(void (*overlay)())
{
    s_SplashScreenOverlay = overlay;
}

void SetHostTakesFrameQuery(bool (*takesFrame)())
{
    s_HostTakesFrame = takesFrame;
}

// Draws one frame: off-screen cameras first, then the main display with its overlay, GUI and
// splash screen. With present set, the frame is also ended and shown before returning; otherwise
// the device stays inside the frame for PresentAfterDraw to close.
void PlayerRender(bool present)
{
    if (GetGfxDevice() == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    // A successful recovery is followed by another test of the state, so drawing starts only on a
    // device that reports itself valid. When recovery fails, the frame is skipped and nothing
    // becomes pending.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            DebugStringToFile("Skipped rendering frame because GfxDevice is in invalid state (device lost)", "Runtime/Misc/Player", 776, kModeLog);
            return;
        }
    }
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    // Without the host's answer every frame is drawn, and nothing is asked of the device.
    if (s_HostTakesFrame != nullptr)
        device.SetBackBufferDrawsDropped(!IsFrameTaken());
    // The cameras that draw into textures go first, then those of the main display.
    RenderManager& cameras = GetRenderManager();
    if (TimeManager* time = GetTimeManagerPtr())
        cameras.SetInverseDeltaTime(time->GetInvDeltaTime());
    // Light-probe proxy volumes sample the probes before any camera reads them.
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        volumes->UpdateVolumes();
    // Once per rendered frame the runtime reflection system refreshes the probes' culling data and
    // runs their realtime refreshes.
    TickRealtimeProbes();
    cameras.RenderOffscreenCameras();
    // Unbinds the last off-screen target, so that the main cameras do not draw into it.
    RenderTexture::SetActive(nullptr);
    // The device may already be inside a frame, which must not be begun twice.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Only the main display (index 0) is drawn.
    device.SetActiveDisplay(0);
    cameras.RenderCameras(0);
    InvokeDisplayOverlayHook(0);
    FinishDisplay(device, 0);
    // Drawn after the cameras, the overlay and the GUI, and so on top of them.
    if (s_SplashScreenOverlay != nullptr)
        s_SplashScreenOverlay();
    SyncGraphicsJobsAtPoint(kGfxJobsSyncEndOfFrame);
    // Set before the optional present below, because PresentFrame clears it again.
    SetPresentPending(true);
    if (present)
    {
        device.EndFrame();
        PresentFrame(device);
    }
}

// Runs the calls that wait for the end of the frame, inside one profiler sample. The XR hook
// follows only when the loop's step is the caller, so other callers can run the delayed calls
// without it.
void PlayerEndOfFrame(bool fromStep)
{
    s_EndOfFrameMarker.BeginSample();
    RunDelayedCalls(DelayedCallManager::kEndOfFrame);
    if (fromStep)
        CallHook(Callbacks().xrEndOfFrame);
    s_EndOfFrameMarker.EndSample();
}

// The second hook runs after the first, whichever module installed them.
void InvokeCanvasUpdateHooks()
{
    CallHook(Callbacks().canvasUpdateFirst);
    CallHook(Callbacks().canvasUpdateSecond);
}

// Called by number, first and then second, although the fields are declared the other way round.
void InvokeCanvasGeometryHooks()
{
    CallHook(Callbacks().canvasGeometryFirst);
    CallHook(Callbacks().canvasGeometrySecond);
}

// The hook is read once into a local, so the pointer tested is the one called. Without a hook the
// overlay is left out.
void InvokeDisplayOverlayHook(int displayIndex)
{
    if (PlayerLoopDisplayHook hook = Callbacks().displayOverlayRender)
        hook(displayIndex);
}

// Leaves the sRGB write setting as it finds it; FinishDisplay turns it off around this call, and a
// direct caller has to do so itself if it wants the same result.
void InvokeDisplayGUIHook(int displayIndex)
{
    if (PlayerLoopDisplayHook hook = Callbacks().displayGUIRender)
        hook(displayIndex);
}
