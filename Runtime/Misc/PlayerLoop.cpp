/*
 * Runs one engine frame by walking a flat pre-order table, in which a parent node is followed
 * directly by its descendants. PlayerLoop adopts a pending loop, builds the default table if it is
 * empty and hands the current root to RunSystems, which calls native step functions, invokes
 * managed delegates or descends into groups. DefaultPlayerLoop::Build lays the table out from
 * kPhases and the step slots of the player-loop callbacks. One state object is shared by all of
 * this; its current and pending roots are borrowed pointers, so the nodes behind them must outlive
 * their use.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
struct PlayerLoopState
{
    PlayerLoopTable defaultTable{kMemDynamicArray};
    const PlayerLoopSystemInternal* current = nullptr;
    // A root set during a frame waits here until the next frame starts.
    const PlayerLoopSystemInternal* pending = nullptr;
    PlayerLoopTable scriptLoops[2] = {PlayerLoopTable(kMemDynamicArray), PlayerLoopTable(kMemDynamicArray)};
    int32_t scriptLoopIndex = 0;
    bool running = false;
};

// Constructed at the first call and not during static initialisation, so the tables do not exist
// before something asks for them.
PlayerLoopState& State()
{
    static PlayerLoopState state;
    return state;
}

// The fixed-update phase's condition: one more pass while a fixed step is due.
bool StepFixedTime()
{
    // Without a time manager the answer is false, which skips the fixed phase and ends its loop.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->StepFixedTime();
}

void MarkFrame(int32_t kind)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkFrame(kind);
}

struct PhaseLayout
{
    const char* name;
    int32_t stepCount;
    PlayerLoopCondition condition;
};

// Build numbers the steps straight through, so the counts must match the step names phase by
// phase: 5 + 31 + 12 + 9 + 4 + 9 + 40 = 110, and with 7 phases and the root that gives the 118
// nodes of the table. The steps of FixedUpdate, for instance, begin at 5 + 31 = 36.
const PhaseLayout kPhases[] = {
    {"Initialization", 5, nullptr},
    {"EarlyUpdate", 31, nullptr},
    {"FixedUpdate", 12, &StepFixedTime},
    {"PreUpdate", 9, nullptr},
    {"Update", 4, nullptr},
    {"PreLateUpdate", 9, nullptr},
    {"PostLateUpdate", 40, nullptr},
};

void InvokeManagedNode(const PlayerLoopSystemInternal& node)
{
    ManagedTempMemScope scope;
    // A strong handle holds the object itself and is read directly; the other kinds have to be
    // resolved.
    ScriptingObjectPtr target = node.delegateTarget.m_Kind == kGCHandleStrong ? node.delegateTarget.m_Object : node.delegateTarget.Resolve();
    ScriptingInvocation invocation(target, node.delegateMethod);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
}

// When the source's target no longer resolves, the copy keeps an empty handle.
PlayerLoopSystemInternal::PlayerLoopSystemInternal(const PlayerLoopSystemInternal& other)
    : name(other.name)
    , subNodeCount(other.subNodeCount)
    , type(other.type)
    , delegateMethod(other.delegateMethod)
    , updateFunction(other.updateFunction)
    , loopCondition(other.loopCondition)
{
    // The target handle is not shared: a copy holds its own.
    if (ScriptingObjectPtr target = other.delegateTarget.Resolve())
        delegateTarget.Acquire(target, other.delegateTarget.m_Kind);
}

PlayerLoopSystemInternal& PlayerLoopSystemInternal::operator=(const PlayerLoopSystemInternal& other)
{
    // Without this test a self-assigned node would release its target before resolving it again.
    if (this == &other)
        return *this;
    delegateTarget.Release();
    // The empty handle is what remains when the source has no target.
    delegateTarget = ManagedGCHandle();
    name = other.name;
    subNodeCount = other.subNodeCount;
    type = other.type;
    delegateMethod = other.delegateMethod;
    updateFunction = other.updateFunction;
    loopCondition = other.loopCondition;
    if (ScriptingObjectPtr target = other.delegateTarget.Resolve())
        delegateTarget.Acquire(target, other.delegateTarget.m_Kind);
    return *this;
}

PlayerLoopSystemInternal::~PlayerLoopSystemInternal()
{
    if (delegateTarget.HasTarget())
        delegateTarget.Release();
}

void PlayerLoop()
{
    PlayerLoopState& state = State();
    if (state.running)
    {
        DebugStringToFile("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please "
                          "contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.",
                          "Runtime/Misc/PlayerLoop",
                          323,
                          kModeError);
        // The running flag stays set here: it belongs to the outer frame, which clears it at its
        // end.
        return;
    }
    state.running = true;
    MarkFrame(TimeManager::kFrameStart);
    // Comes before the steps because the fixed-step scripts test this flag.
    SetIsWorldPlaying(IsPlaying());
    // Loops are exchanged here, between two walks, since RunSystems holds raw pointers into the
    // table it is walking.
    if (state.pending != nullptr)
    {
        state.scriptLoopIndex = 1 - state.scriptLoopIndex;
        state.scriptLoops[state.scriptLoopIndex].clear();
        state.current = state.pending;
        state.pending = nullptr;
    }
    // True at the first frame and again after Cleanup. Building the default loop also makes it
    // current.
    if (state.defaultTable.empty())
        PlayerLoop::InitializeDefault();
    if (state.current != nullptr)
        PlayerLoop::RunSystems(state.current);
    MarkFrame(TimeManager::kFrameEnd);
    state.running = false;
}

void PlayerLoop::RunSystems(const PlayerLoopSystemInternal* node)
{
    // With a condition the loop ends through the return below; without one the body runs once.
    do
    {
        // Re-read at every pass and step: a step may change the condition it runs under.
        if (node->loopCondition != nullptr && !node->loopCondition())
            return;
        const PlayerLoopSystemInternal* cursor = node + 1;
        for (uint64_t k = 0; k < node->subNodeCount; ++k, ++cursor)
        {
            // A native function takes precedence over a managed delegate, and a node with neither
            // is a group.
            if (cursor->updateFunction != nullptr)
            {
                if (PlayerLoopStepFunction function = *cursor->updateFunction)
                    function();
            }
            else if (cursor->delegateMethod != nullptr)
                InvokeManagedNode(*cursor);
            else
            {
                // The count covers all descendants, so both counters must jump over a group that
                // has just run. At the root of the default table, node 1 is Initialization with 5
                // steps: the recursion runs nodes 2 to 6, k goes from 0 to 5, the cursor to node
                // 6, and the loop's own increment then reaches node 7, EarlyUpdate.
                RunSystems(cursor);
                k += cursor->subNodeCount;
                cursor += cursor->subNodeCount;
            }
        }
    } while (node->loopCondition != nullptr);
}

void PlayerLoop::InitializeDefault()
{
    PlayerLoopState& state = State();
    // Must precede Build, which writes through the data pointer and does not grow the table.
    state.defaultTable.resize_initialized(kDefaultNodeCount);
    DefaultPlayerLoop::Build();
    // Taken after the resize, which may have moved the storage.
    state.current = state.defaultTable.data();
    // Once, however often the table is rebuilt.
    GlobalCallbacks::EventArray& quitting = GlobalCallbacks::Get().playerQuitting;
    if (!quitting.IsRegistered(&PlayerLoop::Reset))
        quitting.Register(&PlayerLoop::Reset);
}

void PlayerLoop::Reset()
{
    PlayerLoopState& state = State();
    state.scriptLoops[0].clear();
    state.scriptLoops[1].clear();
    // The current root is left as it is; the change happens when the next frame starts.
    state.pending = state.defaultTable.empty() ? nullptr : state.defaultTable.data();
}

void PlayerLoop::Cleanup()
{
    // The tables' storage goes back too: the shutdown closes the memory manager after this.
    PlayerLoopState& state = State();
    state.defaultTable.free_storage();
    // Either root may point into the tables, so neither may survive their storage.
    state.current = nullptr;
    state.pending = nullptr;
    state.scriptLoops[0].free_storage();
    state.scriptLoops[1].free_storage();
    state.scriptLoopIndex = 0;
}

PlayerLoopTable& PlayerLoop::GetDefaultTable()
{
    return State().defaultTable;
}

const PlayerLoopSystemInternal* PlayerLoop::GetCurrentLoop()
{
    return State().current;
}

const PlayerLoopSystemInternal* PlayerLoop::GetPendingLoop()
{
    return State().pending;
}

void PlayerLoop::SetPendingLoop(const PlayerLoopSystemInternal* root)
{
    State().pending = root;
}

int32_t PlayerLoop::GetScriptLoopIndex()
{
    return State().scriptLoopIndex;
}

void DefaultPlayerLoop::Build()
{
    // Comes first because the nodes below copy their class out of stepTypes by value.
    PlayerLoopCallbacks::InitializeStepTypes();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    PlayerLoopSystemInternal* table = PlayerLoop::GetDefaultTable().data();
    PlayerLoopSystemInternal& root = table[0];
    // Starts at one to count the last phase, which the test at the end of the phase loop leaves
    // out: 1 + 110 steps + 6 other phases = 117 descendants.
    root.subNodeCount = 1;
    int32_t next = 1;
    int32_t step = 0;
    const int32_t phaseCount = static_cast<int32_t>(sizeof(kPhases) / sizeof(kPhases[0]));
    for (int32_t p = 0; p < phaseCount; ++p)
    {
        PlayerLoopSystemInternal& phase = table[next++];
        phase.type = classes.FindPlayerLoopType(kPhases[p].name);
        // Set explicitly because the steps below add to it, and a rebuilt table may still hold the
        // old count.
        phase.subNodeCount = 0;
        phase.loopCondition = kPhases[p].condition;
        for (int32_t i = 0; i < kPhases[p].stepCount; ++i, ++step)
        {
            PlayerLoopSystemInternal& node = table[next++];
            node.type = callbacks.stepTypes[step];
            node.updateFunction = &callbacks.stepFunctions[step];
            ++phase.subNodeCount;
            ++root.subNodeCount;
        }
        if (p + 1 < phaseCount)
            ++root.subNodeCount;
    }
}
