/*
 * Connects the player loop to the XR callback lists. The installed functions are static and carry
 * no context, so each fetches the hub and runs the list or lists that belong to it. The GPU wait
 * is separate from the frame-started hook, so other code can ask for it directly.
 */
#include "Modules/XR/XRFrameCallbacks.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRFrameCallbacks> s_FrameCallbacks(kMemVR, 16, "XR", "XRFrameCallbacks", true, -100);

// The fence inserted for the wait before onGpuIdle; 0 when none is pending.
uint64_t s_PendingGpuFence = 0;

const char* const kEarlyUpdateStep = "Initialization/XREarlyUpdate";
const char* const kUpdateStep = "EarlyUpdate/XRUpdate";
const char* const kFixedUpdateStep = "FixedUpdate/XRFixedUpdate";

void InstallStep(const char* name, PlayerLoopStepFunction function)
{
    // The result indexes the table unchecked, so the name must be a step the player loop knows.
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)] = function;
}

// Clears a slot only while it still holds the hub's function.
void RemoveStep(const char* name, PlayerLoopStepFunction function)
{
    PlayerLoopStepFunction& slot = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)];
    if (slot == function)
        slot = nullptr;
}

// Takes the slot by reference, so a function that someone else has put there since stays in place.
void RemoveHook(PlayerLoopStepFunction& hook, PlayerLoopStepFunction function)
{
    if (hook == function)
        hook = nullptr;
}
}

XRFrameCallbacks::XRFrameCallbacks()
{
    InstallStep(kEarlyUpdateStep, &EarlyUpdate);
    InstallStep(kUpdateStep, &Update);
    InstallStep(kFixedUpdateStep, &FixedUpdate);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // These hooks hold a single function each, so assigning replaces the previous one; the pause
    // event below is registered with instead.
    callbacks.xrBeforeRender = &FrameStarted;
    callbacks.xrEndOfFrame = &FrameComplete;
    callbacks.xrAfterPresent = &FramePostPresent;
    GlobalCallbacks::Get().playerPauseChanged.Register(&PauseChanged);
}

XRFrameCallbacks::~XRFrameCallbacks()
{
    RemoveStep(kEarlyUpdateStep, &EarlyUpdate);
    RemoveStep(kUpdateStep, &Update);
    RemoveStep(kFixedUpdateStep, &FixedUpdate);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    RemoveHook(callbacks.xrBeforeRender, &FrameStarted);
    RemoveHook(callbacks.xrEndOfFrame, &FrameComplete);
    RemoveHook(callbacks.xrAfterPresent, &FramePostPresent);
    GlobalCallbacks::Get().playerPauseChanged.Unregister(&PauseChanged);
}

void XRFrameCallbacks::EarlyUpdate()
{
    XRFrameCallbacks& hub = GetXRFrameCallbacks();
    hub.onXREarlyUpdate.Invoke();
    hub.onXREarlyUpdateLate.Invoke();
}

void XRFrameCallbacks::Update()
{
    GetXRFrameCallbacks().onXRUpdate.Invoke();
}

void XRFrameCallbacks::FixedUpdate()
{
    GetXRFrameCallbacks().onXRFixedUpdate.Invoke();
}

void XRFrameCallbacks::FrameStarted()
{
    XRFrameCallbacks& hub = GetXRFrameCallbacks();
    // Waiting stalls the main thread, so a frame without idle callbacks skips it. With some, they
    // finish before the onFrameStarted callbacks begin.
    if (hub.onGpuIdle.GetCount() != 0)
        WaitForGpuAndRunGpuIdle();
    hub.onFrameStarted.Invoke();
}

void XRFrameCallbacks::FrameComplete()
{
    GetXRFrameCallbacks().onFrameComplete.Invoke();
}

void XRFrameCallbacks::FramePostPresent()
{
    GetXRFrameCallbacks().onFramePostPresent.Invoke();
}

void XRFrameCallbacks::PauseChanged(bool paused)
{
    GetXRFrameCallbacks().onPauseChanged.Invoke(paused);
}

XRFrameCallbacks& GetXRFrameCallbacks()
{
    return *s_FrameCallbacks.Get();
}

XRFrameCallbacks* GetXRFrameCallbacksIfCreated()
{
    return s_FrameCallbacks.GetIfCreated();
}

void WaitForGpuAndRunGpuIdle()
{
    // The jobs complete before the fence goes in, so the fence comes after the work they submit.
    SyncGraphicsJobsAtPoint(3);
    // Without a device there is nothing to wait for, but the idle callbacks still run.
    if (GfxDevice* device = GetGfxDevice())
    {
        if (s_PendingGpuFence == 0)
            s_PendingGpuFence = device->InsertCPUFence();
        device->WaitOnCPUFence(static_cast<uint32_t>(s_PendingGpuFence));
    }
    // Cleared before the callbacks run, so one that calls this function again gets a new fence
    // rather than the one already waited on.
    s_PendingGpuFence = 0;
    GetXRFrameCallbacks().onGpuIdle.Invoke();
}
