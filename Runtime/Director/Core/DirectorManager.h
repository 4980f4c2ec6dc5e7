#pragma once
// The director manager: the one process-wide driver of every playable graph. It fills ten steps of
// the player loop (two clock steps, seven stage steps, one deferred-evaluation step), keeps the
// playing and stopped graphs, applies the graph commands in the order they were queued, owns the
// pools of connection records, handle nodes and record blocks, and resolves and calls the managed
// behaviour callbacks of scripted playables.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/dynamic_array.h"

class PlayableOutput;
struct PlayableConnections;

struct DirectorClock
{
    float m_DeltaTime = 0.0f;
    float m_UnscaledDeltaTime = 0.0f;
    float m_AudioDeltaTime = 0.0f;
    uint64_t m_AudioPosition = 0;
    double m_AudioPositionFraction = 0.0;
    double m_Drift = 0.0;
    uint64_t m_ExpectedPosition = 0;
    double m_ExpectedFraction = 0.0;
    uint32_t m_SampleRate = 0;
    uint32_t m_BufferSize = 0;
    uint64_t m_LastTick = 0;

    // The delta and clock position a graph of that update mode takes from this clock.
    double SelectDelta(int32_t updateMode) const;
    uint64_t SelectPosition(int32_t updateMode) const;
};

struct DirectorStageEntry
{
    DirectorClock clock;
    PlayableGraph* graph;
};

typedef void (*PlayableOutputProcessFunction)(const dynamic_array<PlayableOutput*>& outputs);

// The managed behaviour callbacks of one script class, in the table's order; null for a method the
// class lacks.
struct ScriptCallbacks
{
    enum Method : int32_t
    {
        kPrepareData = 0,
        kPrepareFrame,
        kProcessFrame,
        kOnPlayableDestroy,
        kOnPlayableCreate,
        kOnBehaviourDelay,
        kOnBehaviourPlay,
        kOnBehaviourPause,
        kOnGraphStart,
        kOnGraphStop,
        kMethodCount
    };
    ScriptingMethodPtr methods[kMethodCount] = {};
};

// The frame record a script callback receives by value.
struct ScriptFrameData
{
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    int32_t flags;
    int32_t reserved;
    HPlayableOutput output;
};
static_assert(sizeof(ScriptFrameData) == 64, "the managed frame record is 64 bytes");

enum DirectorCommandType : int32_t
{
    kCommandPlay = 0,
    kCommandStop = 1,
    kCommandDestroy = 2,
    kCommandUpdateThreadSafety = 3,
    kCommandClearThreadSafety = 4,
    kCommandProcessDestroys = 5,
};

// Where the director reads the audio output's clock; the engine's audio interface unless a test
// installs another.
class DirectorAudioClockSource
{
public:
    virtual bool IsAvailable() = 0;
    virtual uint64_t GetSampleCounter() = 0;
    virtual uint32_t GetSampleRate() = 0;
    virtual uint32_t GetBufferLength() = 0;

protected:
    ~DirectorAudioClockSource() = default;
};

class DirectorManager
{
public:
    static constexpr int32_t kStageCount = PlayableGraph::kStageCount;
    static constexpr int32_t kMaxCommandBatches = 10;
    static constexpr int32_t kInitialPlayableNodes = 128;

    explicit DirectorManager(MemLabelId label);
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    // Graphs.
    PlayableGraph* CreateGraph(const char* name);
    void DestroyGraph(const HPlayableGraph& handle);
    void QueueCommand(int32_t command, const HPlayableGraph& handle);
    void ProcessCommands();
    void OnPlayerPause(bool paused);
    // The time manager reset its clocks: so do both director clocks, and the next frame's deltas are 0.
    void OnTimeReset();

    // The steps.
    void SampleFrameTime();
    void SampleFixedTime();
    void ExecuteStage(int32_t stage);
    void DeferredEvaluate();
    void DeferredNotify();

    // Clocks: the frame clock's deltas and the audio clock steered by the audio output.
    void UpdateClock(DirectorClock& clock, float delta, float unscaledDelta, bool withAudio);
    void UpdateAudioClock(DirectorClock& clock);
    static void ResetClock(DirectorClock& clock);
    const DirectorClock& GetFrameClock() const { return m_FrameClock; }
    const DirectorClock& GetFixedClock() const { return m_FixedClock; }
    // Null restores the engine's audio interface.
    void SetAudioClockSource(DirectorAudioClockSource* source);

    // Pools.
    PlayableConnections* AcquireConnections(int32_t sizeClass);
    void ReleaseConnections(PlayableConnections* record);
    PlayableConnections* GrowConnections(PlayableConnections* record);
    void RefillConnectionPool();
    HandleNode* AcquirePlayableNode() { return AcquireNode(m_PlayableNodes); }
    HandleNode* AcquireGraphNode() { return AcquireNode(m_GraphNodes); }
    HandleNode* AcquireOutputNode() { return AcquireNode(m_OutputNodes); }
    // Version + 2, target cleared, back to its pool.
    void ReleasePlayableNode(HandleNode* node) { ReleaseNode(m_PlayableNodes, node); }
    void ReleaseGraphNode(HandleNode* node) { ReleaseNode(m_GraphNodes, node); }
    void ReleaseOutputNode(HandleNode* node) { ReleaseNode(m_OutputNodes, node); }
    void* AllocateRecord(size_t size);
    void FreeRecord(void* memory);
    // Blocks the director took from the memory manager under "Director" since it was created.
    uint64_t GetAllocationCount() const { return m_AllocationCount.load(std::memory_order_relaxed); }

    // Script callbacks.
    int32_t ResolveScriptCallbacks(ScriptingClassPtr klass);
    const ScriptCallbacks& GetScriptCallbacks(int32_t index) const;
    void ClearScriptCallbackCache();
    // Calls the method of the playable's callbacks with the handle and, when given, the frame
    // record (and the player data for ProcessFrame).
    void InvokeScriptCallback(Playable& playable, int32_t method, const ScriptFrameData* frame, ScriptingObjectPtr playerData = nullptr);

    // Deferred requests.
    dynamic_array<HPlayableGraph>& GetEvaluateRequests() { return m_EvaluateRequests; }
    dynamic_array<HPlayableGraph>& GetNotifyRequests() { return m_NotifyRequests; }

    const List<PlayableGraph>& GetPlayingGraphs() const { return m_PlayingGraphs; }
    const List<PlayableGraph>& GetStoppedGraphs() const { return m_StoppedGraphs; }
    bool IsPlayerPaused() const { return m_PlayerPaused; }

private:
    struct OutputCallbackGroup
    {
        PlayableOutputProcessFunction callback;
        dynamic_array<PlayableOutput*> outputs;
    };
    struct ConnectionPool
    {
        float growthFactor = 1.0f;
        std::atomic<int32_t> refill{0};
        std::atomic<int32_t> total[PlayableConnections::kSizeClassCount] = {};
        std::atomic<int32_t> inUse[PlayableConnections::kSizeClassCount] = {};
        AtomicStack free[PlayableConnections::kSizeClassCount];
    };
    // Block sizes the record pool keeps, in steps of 16 bytes.
    static constexpr size_t kRecordStep = 16;
    static constexpr size_t kRecordClassCount = 64;

    void* AllocateCounted(size_t size, size_t alignment);
    HandleNode* AcquireNode(AtomicStack& pool);
    void ReleaseNode(AtomicStack& pool, HandleNode* node);
    PlayableConnections* CreateConnections(int32_t sizeClass);
    void ProcessCommandBatch(AtomicNode* commands, bool& changed);
    void ApplyCommand(PlayableGraph& graph, int32_t command, bool& changed);
    void AdvanceFrameIds(int32_t firstStage, int32_t lastStage);
    void RebuildStageLists();
    void PrepareStage(int32_t stage);
    // Stores the delta a pass would store and returns true when the graph is settled.
    static bool SkipSettledGraph(PlayableGraph& graph, const DirectorClock& clock);
    void RunOutputCallbacks(int32_t stage);
    void RebuildOutputCallbacks();
    void InstallSteps(bool install);
    void RegisterEngineEvents(bool install);

    DirectorClock m_FrameClock;
    DirectorClock m_FixedClock;
    dynamic_array<DirectorStageEntry> m_WorkerLists[kStageCount];
    dynamic_array<DirectorStageEntry> m_MainLists[kStageCount];
    // The worker-list entries of the stage being prepared whose graphs have work this frame.
    dynamic_array<DirectorStageEntry*> m_PendingWorkerEntries;
    dynamic_array<OutputCallbackGroup> m_OutputCallbacks[kStageCount];
    std::map<ScriptingClassPtr, uint16_t> m_ScriptClassIndex;
    dynamic_array<ScriptCallbacks> m_ScriptCallbackTable;
    List<PlayableGraph> m_PlayingGraphs;
    List<PlayableGraph> m_StoppedGraphs;
    dynamic_array<HPlayableGraph> m_NotifyRequests;
    dynamic_array<HPlayableGraph> m_EvaluateRequests;
    ScriptCallbacks m_NoCallbacks;
    uint8_t m_CallbackGeneration = 0;
    bool m_PlayerPaused = false;
    bool m_ProcessingCommands = false;
    bool m_ResetClocks = false;
    bool m_StageListsDirty = true;
    bool m_OutputCallbacksDirty = true;
    ConnectionPool m_ConnectionPool;
    AtomicStack m_Commands;
    AtomicStack m_PlayableNodes;
    AtomicStack m_GraphNodes;
    AtomicStack m_OutputNodes;
    AtomicStack m_RecordBlocks[kRecordClassCount];
    std::atomic<uint64_t> m_AllocationCount{0};
    DirectorAudioClockSource* m_AudioClockSource = nullptr;
    MemLabelId m_Label;
};

// The instance, created at engine start (or on first use).
DirectorManager& GetDirectorManager();
DirectorManager* GetDirectorManagerIfCreated();

// Binds the director's internal calls; called before the scripting runtime starts.
void RegisterDirectorLibrary();
