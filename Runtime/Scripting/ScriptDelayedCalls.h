#pragma once
// The delayed calls of script components (their first start call and their invokes), kept by the
// player's delayed-call manager. The player library installs the table; without one nothing is
// scheduled and nothing is pending.
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"

class Object;

struct ScriptDelayedCalls
{
    // Runs the call; false when the entry no longer owns its user data.
    typedef bool (*Call)(Object* object, void* userData);
    typedef void (*Cleanup)(void* userData);
    typedef bool (*Match)(void* callUserData, void* matchData);

    // The delayed-call manager's mode bits the script calls use.
    static constexpr int32_t kFrameModes = 3;          // fixed-step and frame clocks
    static constexpr int32_t kStartModes = 7;          // and the early start-of-frame pass
    static constexpr float kAsSoonAsPossible = -10.0f; // a due time already passed

    void (*schedule)(Call call, InstanceID object, void* userData, Cleanup cleanup, int32_t mode, float delay, float repeatRate);
    // Removes the object's entries of the call that match accepts (all of them for a null match).
    void (*cancel)(InstanceID object, Call call, Match match, void* matchData);
    bool (*hasPending)(InstanceID object, Call call, Match match, void* matchData);
};

// Null removes the table; it must outlive its installation.
void SetScriptDelayedCalls(const ScriptDelayedCalls* calls);
const ScriptDelayedCalls* GetScriptDelayedCalls();
