/*
 * Holds the names of the default loop's steps and the one callback table whose slots are numbered
 * like them. A step's position in kStepNames is its number everywhere: FindPlayerLoopStep turns a
 * name into it, GetPlayerLoopStepName turns it back, and InitializeStepTypes uses it to store each
 * step's managed class. Modules that supply a step look up its number and write their function
 * into the slot of that number. Moving a name therefore moves the slot too, and the order has to
 * agree with the phase counts from which the loop table is built.
 */
#include "Runtime/Misc/PlayerLoopStepTypes.h"

#include <cstring>
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// Loop order: the order in which the default loop runs its steps, phase by phase.
const char* const kStepNames[PlayerLoopCallbacks::kStepCount] = {
    "Initialization/PlayerUpdateTime",
    "Initialization/AsyncUploadTimeSlicedUpdate",
    "Initialization/SynchronizeInputs",
    "Initialization/SynchronizeState",
    "Initialization/XREarlyUpdate",
    "EarlyUpdate/PollPlayerConnection",
    "EarlyUpdate/ProfilerStartFrame",
    "EarlyUpdate/GpuTimestamp",
    "EarlyUpdate/AnalyticsCoreStatsUpdate",
    "EarlyUpdate/VuzadWebRequestUpdate",
    "EarlyUpdate/ExecuteMainThreadJobs",
    "EarlyUpdate/ProcessMouseInWindow",
    "EarlyUpdate/ClearIntermediateRenderers",
    "EarlyUpdate/ClearLines",
    "EarlyUpdate/PresentBeforeUpdate",
    "EarlyUpdate/ResetFrameStatsAfterPresent",
    "EarlyUpdate/UpdateAsyncReadbackManager",
    "EarlyUpdate/UpdateStreamingManager",
    "EarlyUpdate/UpdateTextureStreamingManager",
    "EarlyUpdate/UpdatePreloading",
    "EarlyUpdate/RendererNotifyInvisible",
    "EarlyUpdate/PlayerCleanupCachedData",
    "EarlyUpdate/UpdateMainGameViewRect",
    "EarlyUpdate/UpdateCanvasRectTransform",
    "EarlyUpdate/XRUpdate",
    "EarlyUpdate/UpdateInputManager",
    "EarlyUpdate/ProcessRemoteInput",
    "EarlyUpdate/ScriptRunDelayedStartupFrame",
    "EarlyUpdate/UpdateKinect",
    "EarlyUpdate/DeliverIosPlatformEvents",
    "EarlyUpdate/TangoUpdate",
    "EarlyUpdate/DispatchEventQueueEvents",
    "EarlyUpdate/DirectorSampleTime",
    "EarlyUpdate/PhysicsResetInterpolatedTransformPosition",
    "EarlyUpdate/SpriteAtlasManagerUpdate",
    "EarlyUpdate/PerformanceAnalyticsUpdate",
    "FixedUpdate/ClearLines",
    "FixedUpdate/NewInputFixedUpdate",
    "FixedUpdate/DirectorFixedSampleTime",
    "FixedUpdate/AudioFixedUpdate",
    "FixedUpdate/ScriptRunBehaviourFixedUpdate",
    "FixedUpdate/DirectorFixedUpdate",
    "FixedUpdate/LegacyFixedAnimationUpdate",
    "FixedUpdate/XRFixedUpdate",
    "FixedUpdate/PhysicsFixedUpdate",
    "FixedUpdate/Physics2DFixedUpdate",
    "FixedUpdate/DirectorFixedUpdatePostPhysics",
    "FixedUpdate/ScriptRunDelayedFixedFrameRate",
    "PreUpdate/PhysicsUpdate",
    "PreUpdate/Physics2DUpdate",
    "PreUpdate/CheckTexFieldInput",
    "PreUpdate/IMGUISendQueuedEvents",
    "PreUpdate/NewInputUpdate",
    "PreUpdate/SendMouseEvents",
    "PreUpdate/AIUpdate",
    "PreUpdate/WindUpdate",
    "PreUpdate/UpdateVideo",
    "Update/ScriptRunBehaviourUpdate",
    "Update/ScriptRunDelayedDynamicFrameRate",
    "Update/ScriptRunDelayedTasks",
    "Update/DirectorUpdate",
    "PreLateUpdate/AIUpdatePostScript",
    "PreLateUpdate/DirectorUpdateAnimationBegin",
    "PreLateUpdate/LegacyAnimationUpdate",
    "PreLateUpdate/DirectorUpdateAnimationEnd",
    "PreLateUpdate/DirectorDeferredEvaluate",
    "PreLateUpdate/EndGraphicsJobsAfterScriptUpdate",
    "PreLateUpdate/ParticleSystemBeginUpdateAll",
    "PreLateUpdate/ConstraintManagerUpdate",
    "PreLateUpdate/ScriptRunBehaviourLateUpdate",
    "PostLateUpdate/PlayerSendFrameStarted",
    "PostLateUpdate/DirectorLateUpdate",
    "PostLateUpdate/ScriptRunDelayedDynamicFrameRate",
    "PostLateUpdate/PhysicsSkinnedClothBeginUpdate",
    "PostLateUpdate/UpdateRectTransform",
    "PostLateUpdate/UpdateCanvasRectTransform",
    "PostLateUpdate/PlayerUpdateCanvases",
    "PostLateUpdate/UpdateAudio",
    "PostLateUpdate/VFXUpdate",
    "PostLateUpdate/ParticleSystemEndUpdateAll",
    "PostLateUpdate/EndGraphicsJobsAfterScriptLateUpdate",
    "PostLateUpdate/UpdateCustomRenderTextures",
    "PostLateUpdate/UpdateAllRenderers",
    "PostLateUpdate/EnlightenRuntimeUpdate",
    "PostLateUpdate/UpdateAllSkinnedMeshes",
    "PostLateUpdate/ProcessWebSendMessages",
    "PostLateUpdate/SortingGroupsUpdate",
    "PostLateUpdate/UpdateVideoTextures",
    "PostLateUpdate/UpdateVideo",
    "PostLateUpdate/DirectorRenderImage",
    "PostLateUpdate/PlayerEmitCanvasGeometry",
    "PostLateUpdate/PhysicsSkinnedClothFinishUpdate",
    "PostLateUpdate/FinishFrameRendering",
    "PostLateUpdate/BatchModeUpdate",
    "PostLateUpdate/PlayerSendFrameComplete",
    "PostLateUpdate/UpdateCaptureScreenshot",
    "PostLateUpdate/PresentAfterDraw",
    "PostLateUpdate/ClearImmediateRenderers",
    "PostLateUpdate/PlayerSendFramePostPresent",
    "PostLateUpdate/UpdateResolution",
    "PostLateUpdate/InputEndFrame",
    "PostLateUpdate/TriggerEndOfFrameCallbacks",
    "PostLateUpdate/GUIClearEvents",
    "PostLateUpdate/ShaderHandleErrors",
    "PostLateUpdate/ResetInputAxis",
    "PostLateUpdate/ThreadedLoadingDebug",
    "PostLateUpdate/ProfilerSynchronizeStats",
    "PostLateUpdate/MemoryFrameMaintenance",
    "PostLateUpdate/ExecuteGameCenterCallbacks",
    "PostLateUpdate/ProfilerEndFrame",
};

// Static storage is zeroed before any code runs, so a slot that nobody has filled reads as null.
PlayerLoopCallbacks s_PlayerLoopCallbacks;
}

// Hands out the table itself and not a copy. Loop nodes keep addresses of its function slots, so
// the object has to stay in place for the whole run.
PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return s_PlayerLoopCallbacks;
}

// The range test makes any integer acceptable, including the -1 that FindPlayerLoopStep returns
// for an unknown name.
const char* GetPlayerLoopStepName(int32_t step)
{
    return step >= 0 && step < PlayerLoopCallbacks::kStepCount ? kStepNames[step] : nullptr;
}

// Compares the full "Phase/Step" text, case included, and the phase part is needed because some
// step names occur in several phases: "EarlyUpdate/ClearLines" is 13 while
// "FixedUpdate/ClearLines" is 36. The name must not be null.
int32_t FindPlayerLoopStep(const char* name)
{
    // A linear search through up to 110 strings, suited to installing functions and not to work
    // repeated within a frame. The array must have a name in each of its places, as strcmp reads
    // them one after the other.
    for (int32_t i = 0; i < PlayerLoopCallbacks::kStepCount; ++i)
        if (strcmp(kStepNames[i], name) == 0)
            return i;
    // Not usable as an index: a caller that stores into a slot has to pass a known name or test
    // for this value.
    return -1;
}

// Touches the class slots and leaves the function slots alone, so functions installed before the
// loop is built, or rebuilt, stay in place.
void PlayerLoopCallbacks::InitializeStepTypes()
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    for (int32_t i = 0; i < kStepCount; ++i)
        s_PlayerLoopCallbacks.stepTypes[i] = classes.FindPlayerLoopType(kStepNames[i]);
}
