#pragma once
// A playable graph: owns its playables and outputs and runs the prepare pass that walks from every
// output's source through the inputs, advancing each node's clock by its share of the frame time.
// State changes that concern the director's lists (play, stop, destruction, thread safety) are
// queued as commands and applied by the director manager.
#include <cstddef>
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Utilities/dynamic_array.h"

class PlayableOutput;

enum PlayableUpdateMode : int32_t
{
    kUpdateAudioClock = 0,
    kUpdateGameTime = 1,
    kUpdateUnscaledTime = 2,
    kUpdateManual = 3,
};

enum PlayableGraphFlags : uint8_t
{
    kGraphPlaying = 1u << 0,
    kGraphEvaluateRequested = 1u << 1,
    kGraphThreadSafe = 1u << 2,
    kGraphOutputsDirty = 1u << 3,
    kGraphCheckCycles = 1u << 5,
    kGraphHasCycle = 1u << 6,
    kGraphNotificationsPending = 1u << 7,
};

// One traversal's state: whether every node met so far was thread-safe, and the depth of the
// current path (a path longer than the graph's playable count repeats a node).
struct PlayableTraverser
{
    bool m_AllThreadSafe = true;
    int32_t m_Depth = 0;
};

class PlayableGraph : public ListNode<PlayableGraph>
{
public:
    static constexpr uint64_t kInitialFrameId = 0xdeadbeef;
    static constexpr int32_t kStageCount = 7;

    // A null name gives an empty one.
    explicit PlayableGraph(const char* name);
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    HPlayableGraph GetHandle();

    // Allocates a playable of class T (extra bytes after it), adopts it and returns it.
    template<typename T, typename... Args>
    T* CreatePlayable(size_t extraBytes, Args&&... args);
    void AddPlayable(Playable& playable);
    void MarkTopologyDirty()
    {
        m_GraphFlags |= kGraphOutputsDirty | kGraphCheckCycles;
        NoteChange();
    }
    // Counts a change that may alter what a visit does to some playable; every settled mark taken
    // before it stops holding.
    void NoteChange() { ++m_ChangeCount; }

    void Play();
    void Stop();
    bool IsPlaying() const { return (m_GraphFlags & kGraphPlaying) != 0; }
    void SetUpdateMode(int32_t mode);
    // Only while stopped.
    void SetStage(int32_t stage);
    void MarkNotThreadSafe();
    void RequestThreadSafetyUpdate();
    void RecomputeThreadSafety();

    void DestroyPlayable(const HPlayable& handle);
    void DestroySubgraph(const HPlayable& handle);
    void ProcessPendingDestroys();
    void DestroyContents();

    // Links an output made by its subclass into the output list.
    void AddOutput(PlayableOutput& output);

    void PrepareFrame(int32_t evaluationType, uint64_t clockPosition, int32_t sampleRate, bool onWorker, double delta);
    // True while the last frame pass found every output's tree settled, nothing in the graph has
    // changed since and no output or cycle work is pending: a further frame pass would only set
    // the last delta time, so the director leaves the pass out.
    bool IsSettledForFrame() const
    {
        return m_FrameSettledChangeCount == m_ChangeCount && (m_GraphFlags & (kGraphOutputsDirty | kGraphCheckCycles)) == 0;
    }
    void Evaluate(uint64_t clockPosition, int32_t sampleRate, double delta);
    void CheckCycles();
    bool HasCycle();
    void FlushDirtyOutputs();
    void DeliverNotifications();

    bool HasFlag(uint8_t flag) const { return (m_GraphFlags & flag) != 0; }
    const List<Playable>& GetPlayables() const { return m_Playables; }
    const List<PlayableOutput>& GetOutputs() const { return m_OutputList; }
    const core::string& GetName() const { return m_Name; }

    HandleNode* m_HandleNode = nullptr;
    int32_t m_UpdateMode = kUpdateAudioClock;
    uint64_t m_FrameId = kInitialFrameId;
    int32_t m_Stage = 2;
    int32_t m_PlayableCount = 0;
    uint64_t m_ChangeCount = 0;
    // The change count at the end of the last frame pass that found the whole graph settled;
    // kNotSettled after a pass that did something.
    static constexpr uint64_t kNotSettled = ~uint64_t(0);
    uint64_t m_FrameSettledChangeCount = kNotSettled;
    double m_LastDeltaTime = 0.0;
    List<Playable> m_Playables;
    dynamic_array<HPlayable> m_PendingDestroy;
    // The cycle search's path of (playable, port) pairs, kept between searches.
    typedef dynamic_array<std::pair<Playable*, int32_t>> CyclePath;
    CyclePath m_CyclePath;
    List<PlayableOutput> m_OutputList;
    uint8_t m_GraphFlags = kGraphThreadSafe;
    ManagedGCHandle m_ScriptObject;
    bool m_IsEvaluating = false;
    core::string m_Name;

private:
    // Returns whether the output's tree was settled and the pass changed nothing in it.
    bool PrepareOutput(PlayableOutput& output, PlayableFrameData& frameData, int32_t index);
    // Both return whether the subtree was settled: the visits of its playables changed nothing.
    bool Traverse(PlayableTraverser& traverser, PlayableVisit& visit);
    bool TraverseInput(PlayableTraverser& traverser, PlayableVisit& parentVisit, const PlayableInput& input, int32_t state, float speed, float weight,
                       double delay);
    bool VisitNode(PlayableVisit& visit);
    void ScheduleDestroy(const HPlayable& handle);
    void ScheduleSubgraphDestroy(Playable& playable);
    void DestroyNow(Playable& playable);
    void DestroyOutputs();
    void ClearStaleOutputSources();
    void QueueCommand(int32_t command);
};

// The memory of the director's graphs, playables and outputs (label "Director", alignment 16):
// freed blocks are kept by size and served again, so that building and destroying graphs
// allocates nothing in a steady state.
void* AllocateDirectorRecord(size_t size);
void FreeDirectorRecord(void* memory);
// Destructs and frees a record made with AllocateDirectorRecord.
template<typename T>
void DeleteDirectorRecord(T* record)
{
    record->~T();
    FreeDirectorRecord(record);
}

template<typename T, typename... Args>
T* PlayableGraph::CreatePlayable(size_t extraBytes, Args&&... args)
{
    T* playable = new (AllocateDirectorRecord(sizeof(T) + extraBytes)) T(std::forward<Args>(args)...);
    if (!playable->IsEffectivelyThreadSafe())
        MarkNotThreadSafe();
    AddPlayable(*playable);
    return playable;
}
