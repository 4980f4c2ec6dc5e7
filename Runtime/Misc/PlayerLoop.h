#pragma once
// The engine's frame: one flat table of nodes in pre-order (a root, the seven phases and the 110
// steps), walked once per frame. A step node keeps the address of its function slot in the
// player-loop callbacks, so functions installed after the table was built still run. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef bool (*PlayerLoopCondition)();

struct PlayerLoopSystemInternal
{
    PlayerLoopSystemInternal() = default;
    PlayerLoopSystemInternal(const PlayerLoopSystemInternal& other);
    PlayerLoopSystemInternal& operator=(const PlayerLoopSystemInternal& other);
    // Releases the delegate target's handle.
    ~PlayerLoopSystemInternal();

    core::string name;
    // Nodes that follow this one and belong to it: all descendants, 0 for a step.
    uint64_t subNodeCount = 0;
    ScriptingClassPtr type = nullptr;
    ManagedGCHandle delegateTarget;
    ScriptingMethodPtr delegateMethod = nullptr;
    PlayerLoopStepFunction* updateFunction = nullptr;
    // Set: the sub-nodes run as long as it answers true, asked before each pass.
    PlayerLoopCondition loopCondition = nullptr;
};

typedef dynamic_array<PlayerLoopSystemInternal> PlayerLoopTable;

// Runs one frame. A call from inside a frame is refused with an error.
void PlayerLoop();

struct PlayerLoop
{
    static constexpr int32_t kDefaultNodeCount = 118;

    // Runs the sub-nodes of the node: once without a loop condition, else while it answers true.
    static void RunSystems(const PlayerLoopSystemInternal* node);
    // Builds the default table, makes it current and registers the reset for a quit.
    static void InitializeDefault();
    // When a quit goes ahead: empties the script loops and makes the default table pending.
    static void Reset();
    // At shutdown: empties every table and clears the current and pending loops.
    static void Cleanup();

    static PlayerLoopTable& GetDefaultTable();
    static const PlayerLoopSystemInternal* GetCurrentLoop();
    // The root that replaces the current loop at the start of the next frame; null for none.
    static const PlayerLoopSystemInternal* GetPendingLoop();
    static void SetPendingLoop(const PlayerLoopSystemInternal* root);
    // Which of the two script-loop tables is in use (0 or 1).
    static int32_t GetScriptLoopIndex();
};

struct DefaultPlayerLoop
{
    // Fills the 118 nodes of the default table, which must already hold them.
    static void Build();
};
