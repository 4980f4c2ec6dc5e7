#include "Runtime/Director/Core/DirectorManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Audio/IAudio.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/Bindings/InternalCallsDirector.gen.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<DirectorManager> s_DirectorManager(kMemDirector, 16, "Director", "DirectorManager", true);

// The engine's audio interface as the director's audio clock.
class EngineAudioClock final : public DirectorAudioClockSource
{
public:
    bool IsAvailable() override { return GetIAudio() != nullptr; }
    uint64_t GetSampleCounter() override { return GetIAudio()->GetDSPClock(); }
    uint32_t GetSampleRate() override { return uint32_t(GetIAudio()->GetOutputSampleRate()); }
    uint32_t GetBufferLength() override { return uint32_t(GetIAudio()->GetDSPBufferLength()); }
};
EngineAudioClock s_EngineAudioClock;

const char* const kScriptCallbackNames[ScriptCallbacks::kMethodCount] = {
    "PrepareData",
    "PrepareFrame",
    "ProcessFrame",
    "OnPlayableDestroy",
    "OnPlayableCreate",
    "OnBehaviourDelay",
    "OnBehaviourPlay",
    "OnBehaviourPause",
    "OnGraphStart",
    "OnGraphStop",
};

// A freed record block: its size and the link of its free stack, in front of the record.
struct RecordHeader
{
    AtomicNode* link;
    size_t size;
};
static_assert(sizeof(RecordHeader) == 16, "records keep 16-byte alignment");

// Adds whole samples and carries the fraction, as both audio positions count.
void AdvanceSamples(uint64_t& position, double& fraction, double samples)
{
    const double whole = std::floor(samples);
    position += uint64_t(whole);
    fraction += samples - whole;
    if (fraction > 1.0)
    {
        position += 1;
        fraction -= std::floor(fraction);
    }
}

// The steps.
void SampleTimeStep()
{
    GetDirectorManager().SampleFrameTime();
}
void FixedSampleTimeStep()
{
    GetDirectorManager().SampleFixedTime();
}
void FixedUpdateStep()
{
    GetDirectorManager().ExecuteStage(0);
}
void FixedUpdatePostPhysicsStep()
{
    GetDirectorManager().ExecuteStage(1);
}
void UpdateStep()
{
    GetDirectorManager().ExecuteStage(2);
}
void UpdateAnimationBeginStep()
{
    GetDirectorManager().ExecuteStage(3);
}
void UpdateAnimationEndStep()
{
    GetDirectorManager().ExecuteStage(4);
}
void DeferredEvaluateStep()
{
    DirectorManager& manager = GetDirectorManager();
    manager.DeferredEvaluate();
    manager.DeferredNotify();
}
void LateUpdateStep()
{
    DirectorManager& manager = GetDirectorManager();
    manager.ExecuteStage(5);
    manager.ProcessCommands();
}
void RenderImageStep()
{
    GfxDevice* device = GetGfxDevice();
    if (IsPlayerRendering() && (device == nullptr || device->IsValidState()))
        GetDirectorManager().ExecuteStage(6);
}

struct StepBinding
{
    const char* name;
    PlayerLoopStepFunction function;
};
const StepBinding kSteps[] = {
    {"EarlyUpdate/DirectorSampleTime", &SampleTimeStep},
    {"FixedUpdate/DirectorFixedSampleTime", &FixedSampleTimeStep},
    {"FixedUpdate/DirectorFixedUpdate", &FixedUpdateStep},
    {"FixedUpdate/DirectorFixedUpdatePostPhysics", &FixedUpdatePostPhysicsStep},
    {"Update/DirectorUpdate", &UpdateStep},
    {"PreLateUpdate/DirectorUpdateAnimationBegin", &UpdateAnimationBeginStep},
    {"PreLateUpdate/DirectorUpdateAnimationEnd", &UpdateAnimationEndStep},
    {"PreLateUpdate/DirectorDeferredEvaluate", &DeferredEvaluateStep},
    {"PostLateUpdate/DirectorLateUpdate", &LateUpdateStep},
    {"PostLateUpdate/DirectorRenderImage", &RenderImageStep},
};

// Engine events: the shutdown clean-up's two lists and the domain unload apply what is queued and
// drop the callback cache; a reset of the time manager resets the clocks; the player's pause.
void FlushAndClearCallbacks()
{
    if (DirectorManager* manager = GetDirectorManagerIfCreated())
    {
        manager->ProcessCommands();
        manager->ClearScriptCallbackCache();
    }
}
void ResetClocksEvent()
{
    if (DirectorManager* manager = GetDirectorManagerIfCreated())
        manager->OnTimeReset();
}
void PlayerPauseEvent(bool paused)
{
    if (DirectorManager* manager = GetDirectorManagerIfCreated())
        manager->OnPlayerPause(paused);
}

template<typename Array, typename Function>
void RegisterOnce(Array& array, Function function, bool install)
{
    if (!install)
        array.Unregister(function);
    else if (!array.IsRegistered(function))
        array.Register(function);
}

// One job per worker-list entry with work: its graph's prepare pass on the entry's clock.
void PrepareEntryJob(void* userData, uint32_t index)
{
    DirectorStageEntry& entry = *static_cast<DirectorStageEntry**>(userData)[index];
    PlayableGraph& graph = *entry.graph;
    graph.PrepareFrame(kEvaluateFrame,
                       entry.clock.SelectPosition(graph.m_UpdateMode),
                       int32_t(entry.clock.m_SampleRate),
                       true,
                       entry.clock.SelectDelta(graph.m_UpdateMode));
}

// The worker-list entries with work, in ranges of at least the square root of their count (at
// most 16 ranges): each job prepares its own range's graphs, then those left in the others.
struct PendingEntryRanges
{
    static constexpr int32_t kMaxRanges = 16;
    JobRange ranges[kMaxRanges];
    int32_t rangeCount = 0;
    DirectorStageEntry** entries = nullptr;
};

void PrepareEntryRangeJob(void* userData, uint32_t rangeIndex)
{
    PendingEntryRanges& work = *static_cast<PendingEntryRanges*>(userData);
    for (int32_t k = 0; k < work.rangeCount; ++k)
    {
        JobRange& range = work.ranges[(int32_t(rangeIndex) + k) % work.rangeCount];
        for (int64_t entry = TakeFromJobRange(range); entry >= 0; entry = TakeFromJobRange(range))
            PrepareEntryJob(work.entries, uint32_t(entry));
    }
}

void PrepareOnMainThread(PlayableGraph& graph, const DirectorClock& clock)
{
    graph.PrepareFrame(
        kEvaluateFrame, clock.SelectPosition(graph.m_UpdateMode), int32_t(clock.m_SampleRate), false, clock.SelectDelta(graph.m_UpdateMode));
}

template<typename Function>
void ForEachGraph(const List<PlayableGraph>& graphs, Function function)
{
    for (const ListNode<PlayableGraph>* node = graphs.first(); node != nullptr;)
    {
        const ListNode<PlayableGraph>* next = graphs.next(node);
        function(*node->GetOwner());
        node = next;
    }
}

// A queued command, read off its node.
struct QueuedCommand
{
    HPlayableGraph handle;
    int32_t command;
};
}

double DirectorClock::SelectDelta(int32_t updateMode) const
{
    switch (updateMode)
    {
        case kUpdateAudioClock: return m_AudioDeltaTime;
        case kUpdateGameTime: return m_DeltaTime;
        case kUpdateUnscaledTime: return m_UnscaledDeltaTime;
        default: return 0.0;
    }
}

uint64_t DirectorClock::SelectPosition(int32_t updateMode) const
{
    return updateMode == kUpdateAudioClock ? m_AudioPosition : m_ExpectedPosition;
}

DirectorManager& GetDirectorManager()
{
    return *s_DirectorManager.Get();
}

DirectorManager* GetDirectorManagerIfCreated()
{
    return s_DirectorManager.GetIfCreated();
}

DirectorManager::DirectorManager(MemLabelId label)
    : m_ScriptCallbackTable(label)
    , m_NotifyRequests(label)
    , m_EvaluateRequests(label)
    , m_Label(label)
{
    m_PendingWorkerEntries.set_memory_label(label);
    for (int32_t stage = 0; stage < kStageCount; ++stage)
    {
        m_WorkerLists[stage].set_memory_label(label);
        m_MainLists[stage].set_memory_label(label);
        m_OutputCallbacks[stage].set_memory_label(label);
    }
    m_AudioClockSource = &s_EngineAudioClock;
    for (int32_t i = 0; i < kInitialPlayableNodes; ++i)
    {
        HandleNode* node = static_cast<HandleNode*>(AllocateCounted(sizeof(HandleNode), alignof(HandleNode)));
        *node = HandleNode{nullptr, 2, nullptr};
        m_PlayableNodes.Push(reinterpret_cast<AtomicNode*>(node));
    }
    m_NotifyRequests.reserve(10);
    m_EvaluateRequests.reserve(10);
    InstallSteps(true);
    RegisterEngineEvents(true);
}

DirectorManager::~DirectorManager()
{
    InstallSteps(false);
    RegisterEngineEvents(false);
    ProcessCommands();
    while (AtomicNode* command = m_Commands.Pop())
        FreeWithLabel(command, kMemTempJobAlloc);
    ForEachGraph(m_PlayingGraphs, [](PlayableGraph& graph) {
        graph.DestroyContents();
        DeleteDirectorRecord(&graph);
    });
    ForEachGraph(m_StoppedGraphs, [](PlayableGraph& graph) {
        graph.DestroyContents();
        DeleteDirectorRecord(&graph);
    });
    for (AtomicStack& stack : m_ConnectionPool.free)
        while (AtomicNode* node = stack.Pop())
        {
            PlayableConnections* record = reinterpret_cast<PlayableConnections*>(node);
            record->~PlayableConnections();
            FreeWithLabel(record, m_Label);
        }
    for (AtomicStack* stack : {&m_PlayableNodes, &m_GraphNodes, &m_OutputNodes})
        while (AtomicNode* node = stack->Pop())
            FreeWithLabel(node, m_Label);
    for (AtomicStack& stack : m_RecordBlocks)
        while (AtomicNode* node = stack.Pop())
            FreeWithLabel(node, m_Label);
}

void DirectorManager::InstallSteps(bool install)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (const StepBinding& step : kSteps)
        callbacks.stepFunctions[FindPlayerLoopStep(step.name)] = install ? step.function : nullptr;
}

void DirectorManager::RegisterEngineEvents(bool install)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    RegisterOnce(GlobalCallbacks::playerQuitting, &FlushAndClearCallbacks, install);
    RegisterOnce(callbacks.engineShutdown, &FlushAndClearCallbacks, install);
    RegisterOnce(callbacks.beforeDomainUnload, &FlushAndClearCallbacks, install);
    RegisterOnce(callbacks.timeManagerReset, &ResetClocksEvent, install);
    RegisterOnce(callbacks.playerPauseChanged, &PlayerPauseEvent, install);
}

void* DirectorManager::AllocateCounted(size_t size, size_t alignment)
{
    m_AllocationCount.fetch_add(1, std::memory_order_relaxed);
    return NewWithLabel(size, m_Label, alignment, VZ_SOURCE_UNIT, __LINE__);
}

void* DirectorManager::AllocateRecord(size_t size)
{
    const size_t rounded = (size + kRecordStep - 1) / kRecordStep * kRecordStep;
    const size_t sizeClass = rounded / kRecordStep;
    AtomicNode* block = sizeClass < kRecordClassCount ? m_RecordBlocks[sizeClass].Pop() : nullptr;
    if (block == nullptr)
        block = static_cast<AtomicNode*>(AllocateCounted(sizeof(RecordHeader) + rounded, 16));
    reinterpret_cast<RecordHeader*>(block)->size = rounded;
    return reinterpret_cast<char*>(block) + sizeof(RecordHeader);
}

void DirectorManager::FreeRecord(void* memory)
{
    if (memory == nullptr)
        return;
    RecordHeader* header = reinterpret_cast<RecordHeader*>(static_cast<char*>(memory) - sizeof(RecordHeader));
    const size_t sizeClass = header->size / kRecordStep;
    if (sizeClass < kRecordClassCount)
        m_RecordBlocks[sizeClass].Push(reinterpret_cast<AtomicNode*>(header));
    else
        FreeWithLabel(header, m_Label);
}

HandleNode* DirectorManager::AcquireNode(AtomicStack& pool)
{
    if (AtomicNode* node = pool.Pop())
        return reinterpret_cast<HandleNode*>(node);
    HandleNode* node = static_cast<HandleNode*>(AllocateCounted(sizeof(HandleNode), alignof(HandleNode)));
    *node = HandleNode{nullptr, 0, nullptr};
    return node;
}

void DirectorManager::ReleaseNode(AtomicStack& pool, HandleNode* node)
{
    node->m_Version += 2;
    node->m_Target = nullptr;
    pool.Push(reinterpret_cast<AtomicNode*>(node));
}

PlayableConnections* DirectorManager::CreateConnections(int32_t sizeClass)
{
    m_ConnectionPool.total[sizeClass].fetch_add(1, std::memory_order_relaxed);
    return new (AllocateCounted(sizeof(PlayableConnections), alignof(PlayableConnections))) PlayableConnections(sizeClass);
}

PlayableConnections* DirectorManager::AcquireConnections(int32_t sizeClass)
{
    PlayableConnections* record = reinterpret_cast<PlayableConnections*>(m_ConnectionPool.free[sizeClass].Pop());
    if (record == nullptr)
    {
        record = CreateConnections(sizeClass);
        m_ConnectionPool.refill.store(1, std::memory_order_relaxed);
    }
    m_ConnectionPool.inUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    record->m_Inputs.clear();
    record->m_Outputs.clear();
    return record;
}

void DirectorManager::ReleaseConnections(PlayableConnections* record)
{
    m_ConnectionPool.inUse[record->m_SizeClass].fetch_sub(1, std::memory_order_relaxed);
    m_ConnectionPool.free[record->m_SizeClass].Push(reinterpret_cast<AtomicNode*>(record));
}

PlayableConnections* DirectorManager::GrowConnections(PlayableConnections* record)
{
    if (record->m_SizeClass >= PlayableConnections::kSizeClassCount - 1)
    {
        record->m_Inputs.reserve(record->m_Inputs.capacity() * 2);
        record->m_Outputs.reserve(record->m_Outputs.capacity() * 2);
        return record;
    }
    PlayableConnections* grown = AcquireConnections(record->m_SizeClass + 1);
    grown->m_Inputs.assign(record->m_Inputs.begin(), record->m_Inputs.end());
    grown->m_Outputs.assign(record->m_Outputs.begin(), record->m_Outputs.end());
    ReleaseConnections(record);
    return grown;
}

void DirectorManager::RefillConnectionPool()
{
    if (m_ConnectionPool.refill.load(std::memory_order_relaxed) == 0)
        return;
    for (int32_t sizeClass = 0; sizeClass < PlayableConnections::kSizeClassCount; ++sizeClass)
    {
        const int32_t total = m_ConnectionPool.total[sizeClass].load(std::memory_order_relaxed);
        if (total <= 0 || !m_ConnectionPool.free[sizeClass].IsEmpty())
            continue;
        const int32_t count = int32_t(m_ConnectionPool.growthFactor * float(total));
        for (int32_t i = 0; i < count; ++i)
            m_ConnectionPool.free[sizeClass].Push(reinterpret_cast<AtomicNode*>(CreateConnections(sizeClass)));
    }
    m_ConnectionPool.refill.store(0, std::memory_order_relaxed);
}

PlayableGraph* DirectorManager::CreateGraph(const char* name)
{
    PlayableGraph* graph = new (AllocateRecord(sizeof(PlayableGraph))) PlayableGraph(name);
    m_StoppedGraphs.push_back(*graph);
    return graph;
}

void DirectorManager::DestroyGraph(const HPlayableGraph& handle)
{
    PlayableGraph* graph = handle.Get();
    if (graph == nullptr)
        return;
    graph->m_ScriptObject.Release();
    graph->m_ScriptObject = ManagedGCHandle();
    HandleNode* node = graph->m_HandleNode;
    node->m_Version += 2;
    node->m_Target = nullptr;
    QueueCommand(kCommandDestroy, graph->GetHandle());
}

void DirectorManager::QueueCommand(int32_t command, const HPlayableGraph& handle)
{
    AtomicNode* node = static_cast<AtomicNode*>(NewWithLabel(sizeof(AtomicNode), kMemTempJobAlloc, alignof(AtomicNode), VZ_SOURCE_UNIT, __LINE__));
    AtomicNodeSetData(node, 0, handle.m_Node);
    AtomicNodeSetData(node, 1, reinterpret_cast<void*>(intptr_t(handle.m_Version)));
    AtomicNodeSetData(node, 2, reinterpret_cast<void*>(intptr_t(command)));
    m_Commands.Push(node);
}

void DirectorManager::ProcessCommands()
{
    if (m_ProcessingCommands)
        return;
    m_ProcessingCommands = true;
    bool changed = false;
    // Commands queued while the tenth batch runs stay on the stack for the next call.
    for (int32_t batch = 0; batch < kMaxCommandBatches; ++batch)
    {
        AtomicNode* commands = m_Commands.PopAll();
        if (commands == nullptr)
            break;
        ProcessCommandBatch(commands, changed);
    }
    if (changed)
    {
        m_StageListsDirty = true;
        m_OutputCallbacksDirty = true;
    }
    m_ProcessingCommands = false;
}

void DirectorManager::ProcessCommandBatch(AtomicNode* commands, bool& changed)
{
    dynamic_array<QueuedCommand> batch(kMemTempAlloc);
    while (commands != nullptr)
    {
        AtomicNode* next = AtomicNodeNext(commands);
        QueuedCommand& entry = batch.emplace_back();
        entry.handle = HPlayableGraph{static_cast<HandleNode*>(AtomicNodeData(commands, 0)), int32_t(intptr_t(AtomicNodeData(commands, 1)))};
        entry.command = int32_t(intptr_t(AtomicNodeData(commands, 2)));
        FreeWithLabel(commands, kMemTempJobAlloc);
        commands = next;
    }
    // The stack hands the newest command first: applied from the end, in the order queued.
    for (size_t i = batch.size(); i-- > 0;)
        if (PlayableGraph* graph = batch[i].handle.Get())
            ApplyCommand(*graph, batch[i].command, changed);
}

void DirectorManager::ApplyCommand(PlayableGraph& graph, int32_t command, bool& changed)
{
    ++graph.m_FrameId;
    switch (command)
    {
        case kCommandPlay:
            graph.RemoveFromList();
            graph.PrepareFrame(kEvaluatePlay, 0, 0, false, 0.0);
            ++graph.m_FrameId;
            m_PlayingGraphs.push_back(graph);
            changed = true;
            break;
        case kCommandStop:
            graph.RemoveFromList();
            graph.PrepareFrame(kEvaluateStop, 0, 0, false, 0.0);
            graph.DeliverNotifications();
            m_StoppedGraphs.push_back(graph);
            changed = true;
            break;
        case kCommandDestroy:
            graph.RemoveFromList();
            graph.PrepareFrame(kEvaluateDestroy, 0, 0, false, 0.0);
            graph.DeliverNotifications();
            graph.DestroyContents();
            DeleteDirectorRecord(&graph);
            changed = true;
            break;
        case kCommandUpdateThreadSafety:
        {
            const bool before = graph.HasFlag(kGraphThreadSafe);
            graph.RecomputeThreadSafety();
            changed = changed || before != graph.HasFlag(kGraphThreadSafe);
            break;
        }
        case kCommandClearThreadSafety:
            graph.m_GraphFlags &= ~kGraphThreadSafe;
            changed = true;
            break;
        case kCommandProcessDestroys: graph.ProcessPendingDestroys(); break;
        default: break;
    }
}

void DirectorManager::OnPlayerPause(bool paused)
{
    m_PlayerPaused = paused;
    ForEachGraph(m_PlayingGraphs, [paused](PlayableGraph& graph) {
        for (ListNode<Playable>* node = graph.m_Playables.first(); node != nullptr; node = graph.m_Playables.next(node))
            node->GetOwner()->OnPlayerPause(paused);
    });
    if (!paused)
    {
        ResetClock(m_FrameClock);
        ResetClock(m_FixedClock);
    }
}

void DirectorManager::OnTimeReset()
{
    m_ResetClocks = true;
    ResetClock(m_FrameClock);
    ResetClock(m_FixedClock);
}

void DirectorManager::ResetClock(DirectorClock& clock)
{
    const float delta = clock.m_DeltaTime;
    const float unscaled = clock.m_UnscaledDeltaTime;
    clock = DirectorClock();
    clock.m_DeltaTime = delta;
    clock.m_UnscaledDeltaTime = unscaled;
}

void DirectorManager::SetAudioClockSource(DirectorAudioClockSource* source)
{
    m_AudioClockSource = source != nullptr ? source : &s_EngineAudioClock;
}

void DirectorManager::UpdateClock(DirectorClock& clock, float delta, float unscaledDelta, bool withAudio)
{
    clock.m_DeltaTime = delta;
    clock.m_UnscaledDeltaTime = unscaledDelta;
    if (withAudio)
        UpdateAudioClock(clock);
}

void DirectorManager::UpdateAudioClock(DirectorClock& clock)
{
    DirectorAudioClockSource& audio = *m_AudioClockSource;
    if (!audio.IsAvailable())
    {
        ResetClock(clock);
        return;
    }
    if (clock.m_SampleRate == 0)
        clock.m_SampleRate = audio.GetSampleRate();
    if (clock.m_BufferSize == 0)
        clock.m_BufferSize = audio.GetBufferLength();
    // An output that reports no rate yet has no clock to follow.
    if (clock.m_SampleRate == 0)
    {
        ResetClock(clock);
        return;
    }
    const uint64_t counter = audio.GetSampleCounter();
    if (clock.m_LastTick == 0)
        clock.m_LastTick = counter;
    double samples = double(clock.m_SampleRate) * double(clock.m_UnscaledDeltaTime);
    AdvanceSamples(clock.m_ExpectedPosition, clock.m_ExpectedFraction, samples);
    const int64_t expectedGap = int64_t(counter - clock.m_ExpectedPosition);
    if (uint64_t(expectedGap < 0 ? -expectedGap : expectedGap) > 2 * uint64_t(clock.m_BufferSize))
    {
        clock.m_ExpectedPosition = counter;
        clock.m_ExpectedFraction = 0.0;
    }
    if (clock.m_AudioPosition == 0)
    {
        clock.m_AudioPositionFraction = 0.0;
        clock.m_Drift = 0.0;
        samples = 0.0;
        clock.m_AudioPosition = counter;
    }
    if (counter != clock.m_LastTick)
        clock.m_Drift = 0.5 * clock.m_Drift + 0.5 * double(int32_t(uint32_t(counter - clock.m_AudioPosition)));
    const double correction = std::fabs(clock.m_Drift) > double(clock.m_BufferSize / 2) ? clock.m_Drift * clock.m_UnscaledDeltaTime * 0.5 : 0.0;
    const double advance = std::fmax(samples + correction, 0.0);
    AdvanceSamples(clock.m_AudioPosition, clock.m_AudioPositionFraction, advance);
    clock.m_AudioDeltaTime = float(advance / double(clock.m_SampleRate));
    clock.m_LastTick = counter;
}

void DirectorManager::SampleFrameTime()
{
    RefillConnectionPool();
    const TimeManager* time = GetTimeManagerPtr();
    UpdateClock(m_FrameClock, time != nullptr ? time->GetDeltaTime() : 0.0f, time != nullptr ? time->GetFrameClock().unscaledDelta : 0.0f, true);
    if (m_ResetClocks)
    {
        m_FrameClock.m_DeltaTime = 0.0f;
        m_FrameClock.m_UnscaledDeltaTime = 0.0f;
        m_ResetClocks = false;
    }
    AdvanceFrameIds(2, 6);
}

void DirectorManager::SampleFixedTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    UpdateClock(
        m_FixedClock, time != nullptr ? time->GetFixedDeltaTime() : 0.0f, time != nullptr ? time->GetFrameClock().unscaledDelta : 0.0f, false);
    AdvanceFrameIds(0, 1);
}

void DirectorManager::AdvanceFrameIds(int32_t firstStage, int32_t lastStage)
{
    if (m_StageListsDirty)
        RebuildStageLists();
    for (int32_t stage = firstStage; stage <= lastStage; ++stage)
        for (dynamic_array<DirectorStageEntry>* list : {&m_WorkerLists[stage], &m_MainLists[stage]})
            for (DirectorStageEntry& entry : *list)
                ++entry.graph->m_FrameId;
}

void DirectorManager::RebuildStageLists()
{
    for (int32_t stage = 0; stage < kStageCount; ++stage)
    {
        m_WorkerLists[stage].clear();
        m_MainLists[stage].clear();
    }
    ForEachGraph(m_PlayingGraphs, [this](PlayableGraph& graph) {
        const int32_t stage = graph.m_Stage >= 0 && graph.m_Stage < kStageCount ? graph.m_Stage : 2;
        dynamic_array<DirectorStageEntry>& list = graph.HasFlag(kGraphThreadSafe) ? m_WorkerLists[stage] : m_MainLists[stage];
        list.push_back(DirectorStageEntry{DirectorClock(), &graph});
    });
    m_StageListsDirty = false;
}

void DirectorManager::ExecuteStage(int32_t stage)
{
    ProcessCommands();
    PrepareStage(stage);
    RunOutputCallbacks(stage);
}

void DirectorManager::PrepareStage(int32_t stage)
{
    if (m_StageListsDirty)
        RebuildStageLists();
    const DirectorClock& clock = stage <= 1 ? m_FixedClock : m_FrameClock;
    // A settled graph's pass would do nothing but store its delta: it is stored here and the pass
    // left out, so that a frame in which no graph needs work schedules no job.
    dynamic_array<DirectorStageEntry*>& pending = m_PendingWorkerEntries;
    pending.clear();
    for (DirectorStageEntry& entry : m_WorkerLists[stage])
    {
        entry.clock = clock;
        if (!SkipSettledGraph(*entry.graph, clock))
            pending.push_back(&entry);
    }
    if (!pending.empty())
    {
        if (JobSystemExists())
        {
            PendingEntryRanges work;
            work.entries = pending.data();
            const int32_t count = int32_t(pending.size());
            const int32_t minimum = std::max(int32_t(std::ceil(std::sqrt(double(count)))), 1);
            work.rangeCount = SplitWorkIntoJobRanges(work.ranges, count, minimum);
            JobFence fence;
            ScheduleParallelForJob(fence, &PrepareEntryRangeJob, &work, work.rangeCount, nullptr);
            CompleteJobFence(fence);
        }
        else
            for (uint32_t i = 0; i < pending.size(); ++i)
                PrepareEntryJob(pending.data(), i);
    }
    for (DirectorStageEntry& entry : m_MainLists[stage])
        if (!SkipSettledGraph(*entry.graph, clock))
            PrepareOnMainThread(*entry.graph, clock);
    // Without pending output or cycle work (every output's dirty mark comes with the flag) there
    // is nothing to flush or check.
    for (dynamic_array<DirectorStageEntry>* list : {&m_WorkerLists[stage], &m_MainLists[stage]})
        for (DirectorStageEntry& entry : *list)
        {
            PlayableGraph& graph = *entry.graph;
            if (!graph.HasFlag(uint8_t(kGraphOutputsDirty | kGraphCheckCycles)))
                continue;
            if (graph.HasFlag(kGraphOutputsDirty))
                m_OutputCallbacksDirty = true;
            graph.CheckCycles();
            if (!graph.HasFlag(kGraphHasCycle))
                graph.FlushDirtyOutputs();
        }
}

bool DirectorManager::SkipSettledGraph(PlayableGraph& graph, const DirectorClock& clock)
{
    if (!graph.IsSettledForFrame())
        return false;
    graph.m_LastDeltaTime = clock.SelectDelta(graph.m_UpdateMode);
    return true;
}

void DirectorManager::RebuildOutputCallbacks()
{
    for (int32_t stage = 0; stage < kStageCount; ++stage)
        m_OutputCallbacks[stage].clear();
    dynamic_array<PlayableOutputCallback> callbacks(kMemTempAlloc);
    ForEachGraph(m_PlayingGraphs, [&](PlayableGraph& graph) {
        graph.CheckCycles();
        if (graph.HasFlag(kGraphHasCycle))
            return;
        for (ListNode<PlayableOutput>* node = graph.m_OutputList.first(); node != nullptr; node = graph.m_OutputList.next(node))
        {
            callbacks.clear();
            node->GetOwner()->GetProcessCallbacks(callbacks);
            for (const PlayableOutputCallback& pair : callbacks)
            {
                if (pair.stage < 0 || pair.stage >= kStageCount)
                    continue;
                dynamic_array<OutputCallbackGroup>& groups = m_OutputCallbacks[pair.stage];
                OutputCallbackGroup* group = nullptr;
                for (OutputCallbackGroup& candidate : groups)
                    if (candidate.callback == pair.callback)
                        group = &candidate;
                if (group == nullptr)
                {
                    group = &groups.emplace_back();
                    group->callback = pair.callback;
                }
                group->outputs.push_back(node->GetOwner());
            }
        }
    });
    m_OutputCallbacksDirty = false;
}

void DirectorManager::RunOutputCallbacks(int32_t stage)
{
    if (m_OutputCallbacksDirty)
        RebuildOutputCallbacks();
    for (const OutputCallbackGroup& group : m_OutputCallbacks[stage])
        group.callback(group.outputs);
}

void DirectorManager::DeferredEvaluate()
{
    for (const HPlayableGraph& handle : m_EvaluateRequests)
    {
        PlayableGraph* graph = handle.Get();
        if (graph != nullptr && graph->HasFlag(kGraphEvaluateRequested))
            graph->Evaluate(m_FrameClock.SelectPosition(graph->m_UpdateMode), int32_t(m_FrameClock.m_SampleRate), 0.0);
    }
    m_EvaluateRequests.clear();
    ProcessCommands();
}

void DirectorManager::DeferredNotify()
{
    for (const HPlayableGraph& handle : m_NotifyRequests)
        if (PlayableGraph* graph = handle.Get())
            graph->DeliverNotifications();
    m_NotifyRequests.clear();
    ProcessCommands();
}

int32_t DirectorManager::ResolveScriptCallbacks(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return -1;
    const auto found = m_ScriptClassIndex.find(klass);
    if (found != m_ScriptClassIndex.end())
        return found->second == 0xffff ? -1 : int32_t(found->second);
    ScriptingClassPtr stop = GetCoreScriptingClasses().Class(kCore_PlayableBehaviour);
    ScriptCallbacks entry;
    bool any = false;
    for (int32_t i = 0; i < ScriptCallbacks::kMethodCount; ++i)
        for (ScriptingClassPtr search = klass; search != nullptr && search != stop && entry.methods[i] == nullptr;
             search = ScriptingClassGetParent(search))
        {
            entry.methods[i] = ScriptingClassFindMethod(search, kScriptCallbackNames[i], -1);
            any = any || entry.methods[i] != nullptr;
        }
    if (!any)
    {
        m_ScriptClassIndex[klass] = 0xffff;
        return -1;
    }
    m_ScriptCallbackTable.push_back(entry);
    const int32_t index = m_CallbackGeneration | int32_t(m_ScriptCallbackTable.size() << 2);
    m_ScriptClassIndex[klass] = uint16_t(index);
    return index;
}

const ScriptCallbacks& DirectorManager::GetScriptCallbacks(int32_t index) const
{
    const int32_t entry = (index >> 2) & 0x3fff;
    if (index <= 0 || (index & 3) != m_CallbackGeneration || entry == 0 || size_t(entry) > m_ScriptCallbackTable.size())
        return m_NoCallbacks;
    return m_ScriptCallbackTable[entry - 1];
}

void DirectorManager::ClearScriptCallbackCache()
{
    m_ScriptClassIndex.clear();
    m_ScriptCallbackTable.clear();
    m_CallbackGeneration = uint8_t((m_CallbackGeneration + 1) & 3);
}

void DirectorManager::InvokeScriptCallback(Playable& playable, int32_t method, const ScriptFrameData* frame, ScriptingObjectPtr playerData)
{
    ScriptingMethodPtr function = GetScriptCallbacks(playable.m_ScriptCallbacks).methods[method];
    ScriptingObjectPtr target = function != nullptr ? playable.GetScriptObject() : nullptr;
    if (target == nullptr)
        return;
    HPlayable handle = playable.GetHandle();
    ScriptFrameData data = frame != nullptr ? *frame : ScriptFrameData();
    ScriptingInvocation invocation(target, function);
    invocation.AddStruct(&handle);
    if (frame != nullptr)
        invocation.AddStruct(&data);
    if (method == ScriptCallbacks::kProcessFrame)
        invocation.AddObject(playerData);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void RegisterDirectorLibrary()
{
    AddDirectorBindings();
}
