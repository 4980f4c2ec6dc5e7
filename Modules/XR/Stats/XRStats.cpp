/*
 * Carries stat values from the threads that set them to an array the main thread fills once per
 * frame. SetStatFloat stamps a value with its thread's frame count and queues it; ConsolidateStats
 * drains the queue and stores what belongs to the processed frame. The object pointer, the last id
 * and the per-thread counts live outside the XRStats object, so TeardownXRStats resets them
 * separately. A source must be registered before stats can be defined under it.
 */
#include "Modules/XR/Stats/XRStats.h"

#include <cstring>
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Modules/XR/Stats/XRStats"

namespace
{
std::atomic<XRStats*> s_Stats{nullptr};
Mutex s_CreateMutex;
// Ids are shared by all sources and index m_Values directly, so the last id plus one is the
// array's size; -1 gives an empty array.
std::atomic<int32_t> s_LastStatId{-1};
// Each thread's frame count: 0 in a new thread.
ThreadSpecificValue s_StatFrame;

int32_t StatFrame()
{
    // The count is kept in the pointer value itself, so a thread's slot needs no allocation and a
    // null slot reads as 0.
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(s_StatFrame.GetValue()));
}

void SetStatFrame(int32_t frame)
{
    s_StatFrame.SetValue(reinterpret_cast<void*>(static_cast<intptr_t>(frame)));
}

XRStats& GetOrCreateStats()
{
    if (XRStats* stats = s_Stats.load(std::memory_order_acquire))
        return *stats;
    MutexAutoLock lock(s_CreateMutex);
    // Another thread may have created the object between the first load and taking the lock, so
    // the pointer is read again. The release store below pairs with the acquire loads: whoever
    // sees the pointer sees a constructed object.
    if (XRStats* stats = s_Stats.load(std::memory_order_acquire))
        return *stats;
    XRStats* stats = VZ_NEW(XRStats, kMemVR)();
    s_Stats.store(stats, std::memory_order_release);
    return *stats;
}

void MainThreadTick(void*)
{
    SetStatFrame(StatFrame() + 1);
}

void AdvanceExecutingThreadFrame(int32_t, void*)
{
    SetStatFrame(StatFrame() + 1);
}

void ResetExecutingThreadFrame(int32_t, void*)
{
    SetStatFrame(0);
}

// The rendering thread's count moves as the device runs its commands: on the rendering thread
// when the device is threaded, at once on the main thread otherwise.
void RenderThreadTick(void*)
{
    if (GfxDevice* device = GetGfxDevice())
        device->IssuePluginEventAndData(&AdvanceExecutingThreadFrame, 0, nullptr, 0);
}

void Consolidate(void* stats)
{
    static_cast<XRStats*>(stats)->ConsolidateStats();
}

// The interface table plug-ins receive: static storage, so it stays valid for the process and is
// no allocation the registry would have to free.
IXRStatsInterface s_StatsTable;

// The interface registration at start-up.
struct StatsInterfaceRegistration
{
    StatsInterfaceRegistration()
    {
        IXRStatsInterface* table = &s_StatsTable;
        table->RegisterStatSource = &XRStatsRegisterStatSource;
        table->RegisterStatDefinition = &XRStatsRegisterStatDefinition;
        table->SetStatFloat = &XRStatsSetStatFloat;
        table->IncrementStatFrame = &XRStatsIncrementStatFrame;
        table->UnregisterStatSource = &XRStatsUnregisterStatSource;
        GetPluginInterfaceRegistry().AddInterfaceByWords(kXRStatsInterfaceFirst, kXRStatsInterfaceSecond, table);
    }
};
RuntimeStatic<StatsInterfaceRegistration> s_Interface(kMemVR, 16, "XR", "XRStatsInterface", true, 0);
}

uint32_t XRStatsNameHash::operator()(const core::string& name) const
{
    return HashBytes(name.c_str(), name.size());
}

// The processed frame starts at 0, while the main thread's first tick makes its count 1, so
// consolidation runs one frame behind. The reserve is 32768 / 16 = 2048 records, 16 bytes being a
// 12-byte Record and its length word.
XRStats::XRStats()
    : m_Sources(kMemVR)
    , m_Queue(kXRStatsQueueBytes)
    , m_Values(kMemVR)
    , m_ClearEachFrame(kMemDynamicArray)
    , m_SetAside(kMemVR)
    , m_ProcessedFrame(0)
{
    // Every record the queue can hold fits aside without growing.
    m_SetAside.reserve(kXRStatsQueueBytes / 16);
    XRFrameCallbacks& hub = GetXRFrameCallbacks();
    hub.onXREarlyUpdate.Register(nullptr, &MainThreadTick, this);
    hub.onFrameStarted.Register(nullptr, &RenderThreadTick, this);
    hub.onFrameComplete.Register(nullptr, &Consolidate, this);
}

XRStats::~XRStats()
{
    // Asks only for an existing hub, so that destruction does not create one.
    if (XRFrameCallbacks* hub = GetXRFrameCallbacksIfCreated())
    {
        hub->onXREarlyUpdate.Unregister(&MainThreadTick, this);
        hub->onFrameStarted.Unregister(&RenderThreadTick, this);
        hub->onFrameComplete.Unregister(&Consolidate, this);
    }
}

uint32_t XRStats::RegisterStatDefinition(uint64_t handle, const char* name, uint32_t flags)
{
    // Names of up to 127 characters pass. The scan stops after 128 bytes, so a text without a NUL
    // is not read further.
    if (name == nullptr || strnlen(name, 128) >= 128)
    {
        DebugStringToFile("XRStats::RegisterStatDefinition Failed. The name was invalid.", VZ_REPORT_UNIT, __LINE__, kModeWarningNoStack, -1);
        return kXRStatInvalidId;
    }
    SourceMap::iterator source = m_Sources.find(handle);
    if (source == m_Sources.end())
    {
        DebugStringToFile("XRStats::RegisterStatDefinition failed. Subsystem handle was invalid", VZ_REPORT_UNIT, __LINE__, kModeWarningNoStack, -1);
        return kXRStatInvalidId;
    }
    const core::string key(name, kMemVR);
    NameMap& names = source->second;
    NameMap::iterator found = names.find(key);
    // A known name keeps its first id, and the flags of the repeated call are not looked at.
    if (found != names.end())
        return found->second;
    // fetch_add returns the old value, so the first id is -1 + 1 = 0.
    const uint32_t id = static_cast<uint32_t>(s_LastStatId.fetch_add(1, std::memory_order_acq_rel) + 1);
    names[key] = id;
    if ((flags & kXRStatClearEachFrame) != 0)
        m_ClearEachFrame.push_back(id);
    return id;
}

bool XRStats::Queue(const Record& record)
{
    void* message = m_Queue.ReserveSpaceForData(sizeof(Record));
    // A full queue writes nothing and leaves the reaction to the caller: SetStatFloat warns,
    // ConsolidateStats drops the record silently.
    if (message == nullptr)
        return false;
    m_Queue.CommitWrite(message, &record, 0, sizeof(Record));
    return true;
}

int32_t XRStats::SetStatFloat(uint32_t statId, float value)
{
    const int32_t last = s_LastStatId.load(std::memory_order_acquire);
    // The negative test must come before the cast: -1 as unsigned is 0xFFFFFFFF, and no id would
    // exceed it.
    if (statId == kXRStatInvalidId || last < 0 || statId > static_cast<uint32_t>(last))
        return 2;
    if (!Queue({statId, value, StatFrame()}))
    {
        DebugStringToFile(
            "XRStats::SetStatFloat failed. Stats queue full! Stats for this frame will be lost.", VZ_REPORT_UNIT, __LINE__, kModeWarningNoStack, -1);
        return 1;
    }
    return 0;
}

void XRStats::ConsolidateStats()
{
    const int32_t last = s_LastStatId.load(std::memory_order_acquire);
    m_Values.resize_initialized(static_cast<size_t>(last + 1), 0.0f);
    m_SetAside.clear();
    Record record;
    // Later records go aside instead of straight back into the queue, where this loop would keep
    // reading them again.
    while (m_Queue.ReadNextMessage(&record))
    {
        // With processed frame 1, a record of frame 1 is stored, one of frame 2 waits and one of
        // frame 0 is dropped. Of several records for one stat, the last one read wins.
        if (record.frame == m_ProcessedFrame)
        {
            // An id can be handed out and set after the array was sized above; the bound keeps
            // such a record from writing past the end.
            if (record.statId < m_Values.size())
                m_Values[record.statId] = record.value;
        }
        else if (record.frame > m_ProcessedFrame)
            m_SetAside.push_back(record);
    }
    // A record without room is dropped.
    for (uint32_t id : m_ClearEachFrame)
        Queue({id, 0.0f, m_ProcessedFrame + 1});
    // The waiting records go in after the zeros so that a set value wins. At processed frame 3, a
    // zero and a waiting 4.0 are both stamped 4; the next call reads the zero first, then stores
    // 4.0.
    for (const Record& waiting : m_SetAside)
        Queue(waiting);
    m_SetAside.clear();
    ++m_ProcessedFrame;
}

int32_t XRStatsRegisterStatSource(uint64_t handle)
{
    XRStats& stats = GetOrCreateStats();
    // Registering a handle again keeps its names and is not counted, so one unregistration removes
    // it.
    if (stats.GetSources().find(handle) == stats.GetSources().end())
        stats.GetSources()[handle];
    return 0;
}

uint32_t XRStatsRegisterStatDefinition(uint64_t handle, const char* name, uint32_t flags)
{
    return GetOrCreateStats().RegisterStatDefinition(handle, name, flags);
}

int32_t XRStatsSetStatFloat(uint32_t statId, float value)
{
    return GetOrCreateStats().SetStatFloat(statId, value);
}

void XRStatsIncrementStatFrame()
{
    GetOrCreateStats();
    SetStatFrame(StatFrame() + 1);
}

int32_t XRStatsUnregisterStatSource(uint64_t handle)
{
    XRStats& stats = GetOrCreateStats();
    XRStats::SourceMap::iterator source = stats.GetSources().find(handle);
    if (source == stats.GetSources().end())
        return 2;
    stats.GetSources().erase(source);
    // The teardown destroys the object that stats refers to, so nothing may use it after this
    // call.
    if (stats.GetSources().size() == 0)
        TeardownXRStats();
    return 0;
}

XRStats* GetXRStatsIfCreated()
{
    return s_Stats.load(std::memory_order_acquire);
}

void TeardownXRStats()
{
    XRStats* stats = s_Stats.load(std::memory_order_acquire);
    if (stats == nullptr)
        return;
    s_LastStatId.store(-1, std::memory_order_release);
    SetStatFrame(0);
    // The reset takes the same route as RenderThreadTick and so reaches the thread whose count
    // that tick advanced. Without a device it is skipped.
    if (GfxDevice* device = GetGfxDevice())
        device->IssuePluginEventAndData(&ResetExecutingThreadFrame, 0, nullptr, 0);
    // Cleared before the delete, so that a lookup from here on gets null instead of an object
    // being destroyed.
    s_Stats.store(nullptr, std::memory_order_release);
    VZ_DELETE(stats, kMemVR);
}

int32_t GetXRStatFrame()
{
    return StatFrame();
}

int32_t GetXRLastStatId()
{
    return s_LastStatId.load(std::memory_order_acquire);
}
