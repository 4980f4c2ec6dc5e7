#pragma once
// A playable: one node of a playable graph, with a local clock (time, speed, duration, wrap mode,
// start delay, play state) and weighted inputs that are other playables. Nodes are reached through
// pooled handles and are created, connected and destroyed through their graph.
#include <cstdint>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Director/Core/PlayableFrameData.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class PlayableGraph;

enum PlayableKind : int32_t
{
    kPlayableKindAnimation = 0,
    kPlayableKindAudio = 1,
    kPlayableKindAny = 3,
};

enum PlayableWrapMode : int32_t
{
    kWrapHold = 0,
    kWrapLoop = 1,
    kWrapOnce = 2,
};

enum PlayableFlags : uint32_t
{
    kPlayableThreadSafe = 1u << 0,
    kPlayableDestroyed = 1u << 1,
    kPlayableTimeSet = 1u << 2,
    kPlayablePropagateSetTime = 1u << 3,
    kPlayableGraphStartSent = 1u << 4,
    kPlayableGraphStopSent = 1u << 5,
    kPlayableDone = 1u << 6,
    kPlayableTimeAdvanced = 1u << 7,
    kPlayableChanged = 1u << 8,
    kPlayableLooped = 1u << 9,
    kPlayableHeld = 1u << 10,
    kPlayablePassthrough = 1u << 11,
};

// One input slot: the source (null for an empty slot), its blend weight and the source's output
// port that feeds it (-1 when none).
struct PlayableInput
{
    Playable* source;
    float weight;
    int32_t sourcePort;
};

// The connections of one playable, pooled by size class: a record of class c is made with room for
// 4 << c inputs and outputs.
struct PlayableConnections
{
    static constexpr int32_t kSizeClassCount = 5;

    explicit PlayableConnections(int32_t sizeClass);

    AtomicNode* m_Link = nullptr;
    void* m_Reserved = nullptr;
    dynamic_array<PlayableInput> m_Inputs;
    dynamic_array<Playable*> m_Outputs;
    int32_t m_SizeClass;
};

// Evaluates animated fields of a playable's script object at a time; nothing in this system
// creates one, so the prepare step that applies it stays a hook.
class PlayableAnimatedProperties
{
public:
    virtual void Apply(ScriptingObjectPtr target, float time) = 0;
    virtual void Destroy() = 0;

protected:
    ~PlayableAnimatedProperties() = default;
};

class Playable : public ListNode<Playable>
{
public:
    explicit Playable(int32_t kind);
    // Returns the connection record to its pool and releases the handle node.
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // A negative count is ignored; new slots are zero (no source, weight 0, port 0); shrinking does
    // not disconnect the removed sources.
    virtual void SetInputCount(int32_t count);
    // Stored only for a weight that is not negative and an existing index.
    virtual void SetInputWeight(int32_t index, float weight);
    // Applies the animated properties, then the script's PrepareFrame.
    virtual void PrepareFrame(const PlayableVisit& visit);
    virtual void SetTime(double time);
    virtual Object* GetAsset() const { return nullptr; }
    // The script's ProcessFrame.
    virtual void ProcessFrame(const PlayableFrameData& frameData);
    // The bound script object's class, else the engine's "Playable" class.
    virtual ScriptingClassPtr GetScriptClass() const;
    virtual bool IsScriptClass(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    virtual void OnPlayerPause(bool paused) {}
    virtual void OnPlayStateChanged(int32_t reportedState) {}
    // Called by the graph just before deletion: the last script callbacks, the script object
    // released, and every handle to the playable invalid from here on.
    virtual void Destroy();
    virtual void AdvanceTime(double delta);
    virtual bool ConnectInput(Playable* source, int32_t index, int32_t sourcePort);
    virtual void DisconnectOutput(int32_t port);

    // Connects source's port to destination's input (index -1 appends). Without a destination it
    // does nothing and succeeds.
    static bool Connect(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationInput);
    bool ConnectOutput(Playable* destination, int32_t port);
    void ClearInput(int32_t index);
    // Safe on a null playable.
    static void DisconnectInput(Playable* playable, int32_t index);
    void DisconnectAllInputs();
    void DisconnectFromConsumers();

    float GetInputWeight(int32_t index) const;
    // Both note a change of the state only when it differs.
    void Play();
    void Pause();
    void SetDelay(double delay);
    int32_t GetPlayState() const { return m_Delay > 0.0 ? kPlayStateDelayed : m_PlayState; }
    void SetThreadSafe(bool threadSafe);
    // Thread-safe only while the flag is set and no script callbacks are bound.
    bool IsEffectivelyThreadSafe() const { return (m_Flags & kPlayableThreadSafe) != 0 && m_ScriptCallbacks == 0; }
    HPlayable GetHandle();
    ScriptingObjectPtr GetScriptType() const;

    // Binds a managed object (a strong handle) and resolves its callbacks on first use.
    void SetScriptObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject.Resolve(); }

    // The play-state notifications of one visit, the start and stop notifications, and the
    // script's PrepareData.
    void UpdatePlayState(const PlayableVisit& visit);
    void SendGraphStart();
    void SendGraphStop();
    void SendPrepareData(const PlayableVisit& visit);

    int32_t GetInputCount() const { return int32_t(m_Connections->m_Inputs.size()); }
    int32_t GetOutputCount() const { return int32_t(m_Connections->m_Outputs.size()); }
    const PlayableInput& GetInput(int32_t index) const { return m_Connections->m_Inputs[index]; }
    Playable* GetOutput(int32_t port) const { return m_Connections->m_Outputs[port]; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }

    // Tells the graph that something a visit reads has changed, so that the prepare pass walks
    // every subtree again. Code that writes the clock or state fields below directly, after the
    // playable took part in a pass, calls it.
    void NoteStateChange();

    int32_t m_Kind;
    PlayableGraph* m_Graph = nullptr;
    HandleNode* m_HandleNode = nullptr;
    PlayableConnections* m_Connections;
    uint32_t m_Flags;
    int32_t m_WrapMode = kWrapOnce;
    uint64_t m_LastVisitedFrame = ~uint64_t(0);
    double m_Delay = 0.0;
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration;
    double m_Speed = 1.0;
    float m_PrepareDataLead = 0.0f;
    int32_t m_PlayState = kPlayStatePlaying;
    int8_t m_LastEffectiveState = -1;
    int8_t m_LastReportedState = -1;
    // The effective state under which every input subtree of this playable was last found settled
    // (-1: not settled), and the graph's change count at that time; see PlayableGraph::Traverse.
    int8_t m_SettledState = -1;
    uint64_t m_SettledChangeCount = 0;
    ManagedGCHandle m_ScriptObject;
    uint16_t m_ScriptCallbacks = 0;
    PlayableAnimatedProperties* m_AnimatedProperties = nullptr;

private:
    void MarkChanged();
    void ReleaseHandleNode();
};

// The managed faces' validation of a playable handle: true for a valid handle and for the null
// handle (ValidateNotNull refuses the null handle); a failure creates the managed exception into
// the slot when one is given.
namespace PlayableHandleChecks
{
bool Validate(const HPlayable& handle, ScriptingExceptionPtr* exception);
bool ValidateNotNull(const HPlayable& handle, ScriptingExceptionPtr* exception);
// The managed System.Type of the target's script class; null after a failed check.
ScriptingObjectPtr GetPlayableType(const HPlayable& handle, ScriptingExceptionPtr* exception);
}
