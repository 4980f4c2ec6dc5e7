#pragma once
// The process-wide table of the default player loop's 110 steps, in the order the loop runs them:
// slot i holds the managed type of step i, slot 110 + i the native function that runs it; the
// frame hooks follow. A subsystem that supplies a step stores its function into the step's slot; a
// null slot makes the step do nothing. Zero at start.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

typedef void (*PlayerLoopStepFunction)();
typedef void (*PlayerLoopDisplayHook)(int32_t displayIndex);

struct PlayerLoopCallbacks
{
    static constexpr int32_t kStepCount = 110;
    static constexpr int32_t kFrameHookCount = 13;

    ScriptingClassPtr stepTypes[kStepCount];
    PlayerLoopStepFunction stepFunctions[kStepCount];

    // Frame hooks: filled by other modules, called by the player's own steps and the screen
    // capture. A null hook is skipped.
    PlayerLoopStepFunction canvasUpdateFirst;
    PlayerLoopStepFunction canvasUpdateSecond;
    PlayerLoopStepFunction canvasGeometrySecond;
    PlayerLoopStepFunction canvasGeometryFirst;
    PlayerLoopDisplayHook displayOverlayRender;
    PlayerLoopDisplayHook displayGUIRender;
    PlayerLoopStepFunction xrBeforeRender;
    PlayerLoopStepFunction xrEndOfFrame;
    PlayerLoopStepFunction xrAfterPresent;
    PlayerLoopStepFunction lateBeforeRender;
    PlayerLoopStepFunction scriptsBeforeRender;
    PlayerLoopStepFunction earlyBeforeRender;
    PlayerLoopStepFunction cachedDataCleanup;

    // The first step of building the default loop: slot i gets the class that the core
    // scripting-class table holds for step i's managed type (null while the runtime is not up).
    static void InitializeStepTypes();
};
static_assert(sizeof(PlayerLoopCallbacks) == (2 * PlayerLoopCallbacks::kStepCount + PlayerLoopCallbacks::kFrameHookCount) * sizeof(void*),
              "220 step slots, then the frame hooks");
static_assert(offsetof(PlayerLoopCallbacks, canvasUpdateFirst) == 2 * PlayerLoopCallbacks::kStepCount * sizeof(void*) &&
                  offsetof(PlayerLoopCallbacks, displayOverlayRender) == (2 * PlayerLoopCallbacks::kStepCount + 4) * sizeof(void*) &&
                  offsetof(PlayerLoopCallbacks, scriptsBeforeRender) == (2 * PlayerLoopCallbacks::kStepCount + 10) * sizeof(void*) &&
                  offsetof(PlayerLoopCallbacks, cachedDataCleanup) == (2 * PlayerLoopCallbacks::kStepCount + 12) * sizeof(void*),
              "the frame hooks keep their order after the step slots");

PlayerLoopCallbacks& GetPlayerLoopCallbacks();

// The managed type name of step i, "Phase/Step"; null outside 0-109.
const char* GetPlayerLoopStepName(int32_t step);
// The number of the step of that name; -1 for a name that is no step of the default loop.
int32_t FindPlayerLoopStep(const char* name);
