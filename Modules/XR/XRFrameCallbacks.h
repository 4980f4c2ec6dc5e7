#pragma once
// The hub of the XR module's per-frame work: nine callback lists that the player loop's XR steps
// and its frame hooks run. Creating the hub installs its functions into the three XR step slots
// and the frame-started, frame-complete and post-present hooks, and its pause function into the
// engine's pause-changed event; destroying it takes them out again. All lists run on the main
// thread; a list holds at most 128 callbacks (a further registration is reported and dropped).
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"

struct XRFrameCallbacks
{
    typedef CallbackArray<> FrameList;

    XRFrameCallbacks();
    ~XRFrameCallbacks();
    XRFrameCallbacks(const XRFrameCallbacks&) = delete;
    XRFrameCallbacks& operator=(const XRFrameCallbacks&) = delete;

    FrameList onXREarlyUpdate;          // Initialization/XREarlyUpdate, first
    FrameList onXREarlyUpdateLate;      // Initialization/XREarlyUpdate, second
    FrameList onXRUpdate;               // EarlyUpdate/XRUpdate
    FrameList onXRFixedUpdate;          // FixedUpdate/XRFixedUpdate, once per fixed step
    FrameList onGpuIdle;                // the frame-started hook, after waiting for the GPU, when not empty
    FrameList onFrameStarted;           // the frame-started hook
    FrameList onFrameComplete;          // the frame-complete hook (only while the player renders)
    FrameList onFramePostPresent;       // the post-present hook (only while the player renders)
    CallbackArray<bool> onPauseChanged; // true when the player pauses, false when it resumes

    // The hub's step and hook bodies, as the player loop calls them.
    static void EarlyUpdate();
    static void Update();
    static void FixedUpdate();
    static void FrameStarted();
    static void FrameComplete();
    static void FramePostPresent();
    static void PauseChanged(bool paused);
};

// The process's hub, created first among the XR module's objects.
XRFrameCallbacks& GetXRFrameCallbacks();
XRFrameCallbacks* GetXRFrameCallbacksIfCreated();

// Completes the graphics jobs at sync point 3, inserts a GPU fence unless one is pending, waits
// on it, clears it and runs onGpuIdle.
void WaitForGpuAndRunGpuIdle();
