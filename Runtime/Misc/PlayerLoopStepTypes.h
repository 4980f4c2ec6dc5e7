#pragma once
// The process-wide table of the default player loop's 110 steps, in the order the loop runs them:
// slot i holds the managed type of step i, slot 110 + i the native function that runs it. A
// subsystem that supplies a step stores its function into the step's slot; a null slot makes the
// step do nothing. Zero at start.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

typedef void (*PlayerLoopStepFunction)();

struct PlayerLoopCallbacks
{
    static constexpr int32_t kStepCount = 110;

    ScriptingClassPtr stepTypes[kStepCount];
    PlayerLoopStepFunction stepFunctions[kStepCount];

    // The first step of building the default loop: slot i gets the class that the core
    // scripting-class table holds for step i's managed type (null while the runtime is not up).
    static void InitializeStepTypes();
};
static_assert(sizeof(PlayerLoopCallbacks) == 2 * PlayerLoopCallbacks::kStepCount * sizeof(void*), "220 pointer-sized slots");

PlayerLoopCallbacks& GetPlayerLoopCallbacks();

// The managed type name of step i, "Phase/Step"; null outside 0-109.
const char* GetPlayerLoopStepName(int32_t step);
// The number of the step of that name; -1 for a name that is no step of the default loop.
int32_t FindPlayerLoopStep(const char* name);
