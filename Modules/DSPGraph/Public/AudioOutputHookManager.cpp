/*
 * Moves output jobs through three queues: posted commands travel in one, removed jobs come back in
 * another, and the third recycles the queue nodes. ApplyCommands is where the slot table changes;
 * a job's added entry runs there, while its dispose entry waits for FreeRemovedJobs. RemoveAllJobs
 * returns once the table has been emptied, which is why Flush can call FreeRemovedJobs straight
 * after it. A shared list of live managers lets one static callback flush them together.
 */
#include "Modules/DSPGraph/Public/AudioOutputHookManager.h"
#include <new>
#include "Modules/DSPGraph/Public/DSPGraphFactory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/JobReflectionData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kSlotGrowth = 4;
// Entry numbers handed to ExecuteJobReflectionData; they must agree with the order in which an
// output job's reflection data lists its entries.
constexpr int32_t kAddedEntry = 4;
constexpr int32_t kDisposeEntry = 3;

AudioOutputHookManager* s_Manager = nullptr;
// The managers alive, for the engine events (the engine's one and any a test makes).
dynamic_array<AudioOutputHookManager*>& LiveManagers()
{
    static dynamic_array<AudioOutputHookManager*> managers(kMemAudio);
    return managers;
}

// The four event lists the flush joins: the two that also carry the sound manager's exit-play-mode
// and before-domain-unload handlers, the engine's shutdown and the player's quit.
template<typename Operation>
void ForEachFlushEvent(Operation operation)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    operation(callbacks.exitPlayMode);
    operation(callbacks.beforeDomainUnload);
    operation(callbacks.engineShutdown);
    operation(GlobalCallbacks::playerQuitting);
}

// The version must still match, so that a handle node issued again for another job is not mistaken
// for the slot's own.
bool IsLive(const DSPHandleNode* node, int32_t version)
{
    return node != nullptr && node != InvalidDSPHandleNode() && node->version == version && node->id != -1;
}
}

AudioOutputHookManager::AudioOutputHookManager()
    : m_Slots(kMemAudio)
    , m_Commands(CreateAtomicQueue(kMemAudio))
    , m_Removed(CreateAtomicQueue(kMemAudio))
    , m_SpareNodes(CreateAtomicQueue(kMemAudio))
    , m_Handles(kMemAudio)
    , m_Context{this}
    , m_SignalCount(0)
    , m_Inline(true)
    , m_Unused(kMemAudio)
{
    // The first manager registers the callback and later ones find the list non-empty, so an event
    // calls FlushAll once however many managers live.
    if (LiveManagers().empty())
        ForEachFlushEvent([](GlobalCallbacks::EventArray& event) { event.Register(&AudioOutputHookManager::FlushAll); });
    LiveManagers().push_back(this);
}

// Leaves the list first, so that an empty list means no manager remains to flush. Dispose entries
// run in FreeRemovedJobs and not here, so jobs still in the table need a Flush beforehand.
AudioOutputHookManager::~AudioOutputHookManager()
{
    dynamic_array<AudioOutputHookManager*>& managers = LiveManagers();
    for (size_t i = 0; i < managers.size(); ++i)
        if (managers[i] == this)
        {
            managers.erase(managers.begin() + i);
            break;
        }
    // The last one out also frees the list's storage while the engine's allocators still serve
    // its label: the list is a static, destroyed only after memory has been cleaned up.
    if (managers.empty())
    {
        ForEachFlushEvent([](GlobalCallbacks::EventArray& event) { event.Unregister(&AudioOutputHookManager::FlushAll); });
        managers.free_storage();
    }
    DrainAndDestroyAtomicQueue(m_Commands, kMemAudio);
    DrainAndDestroyAtomicQueue(m_Removed, kMemAudio);
    DrainAndDestroyAtomicQueue(m_SpareNodes, kMemAudio);
    m_Slots.free_storage();
}

void AudioOutputHookManager::FlushAll()
{
    for (AudioOutputHookManager* manager : LiveManagers())
        manager->Flush();
}

// Reuses a spent node or allocates one. The data words are not cleared in either case, so the
// caller must set each word the receiver reads: two for a command, three for a removed job.
AtomicNode* AudioOutputHookManager::NewQueueNode()
{
    if (AtomicNode* node = m_SpareNodes->Dequeue())
        return node;
    return static_cast<AtomicNode*>(VZ_MALLOC(kMemAudio, sizeof(AtomicNode)));
}

// ---- Commands -----------------------------------------------------------------------------------

void AudioOutputHookManager::PostCommand(int32_t command, void* payload)
{
    AtomicNode* node = NewQueueNode();
    // The command number itself is stored in the pointer-sized word; ApplyCommands narrows it back
    // the same way.
    AtomicNodeSetData(node, 0, reinterpret_cast<void*>(intptr_t(command)));
    AtomicNodeSetData(node, 1, payload);
    m_Commands->Enqueue(node);
}

// The handle is issued here so the caller has it at once, but its slot index is written when
// AddJobInternal runs. Ownership of jobData passes to the manager: FreeRemovedJobs frees it under
// kMemAudio, so it must come from that label.
DSPHandle AudioOutputHookManager::PostAddJob(const JobReflectionData* reflection, void* jobData)
{
    const DSPHandle job = m_Handles.Issue();
    AddJobRecord* record = static_cast<AddJobRecord*>(VZ_MALLOC(kMemTempJobAlloc, sizeof(AddJobRecord)));
    *record = AddJobRecord{job, reflection, jobData};
    PostCommand(kAudioOutputAddJob, record);
    return job;
}

void AudioOutputHookManager::PostRemoveJob(const DSPHandle& job)
{
    RemoveJobRecord* record = static_cast<RemoveJobRecord*>(VZ_MALLOC(kMemTempJobAlloc, sizeof(RemoveJobRecord)));
    *record = RemoveJobRecord{job};
    PostCommand(kAudioOutputRemoveJob, record);
}

void AudioOutputHookManager::ApplyCommands()
{
    while (AtomicNode* node = m_Commands->Dequeue())
    {
        const int32_t command = int32_t(intptr_t(AtomicNodeData(node, 0)));
        void* payload = AtomicNodeData(node, 1);
        switch (command)
        {
            case kAudioOutputAddJob:
            {
                // The record is read by reference, so it must stay allocated until AddJobInternal
                // has returned.
                const AddJobRecord& record = *static_cast<AddJobRecord*>(payload);
                AddJobInternal(record.job, record.reflection, record.jobData);
                VZ_FREE(kMemTempJobAlloc, payload);
                break;
            }
            case kAudioOutputRemoveJob:
                RemoveJobInternal(static_cast<RemoveJobRecord*>(payload)->job);
                VZ_FREE(kMemTempJobAlloc, payload);
                break;
            case kAudioOutputRemoveAllJobs:
            {
                for (size_t i = 0; i < m_Slots.size(); ++i)
                    RemoveSlot(i);
                // Counting and notifying under the mutex keeps the signal from slipping between
                // the waiting thread's test and its sleep.
                std::lock_guard<std::mutex> lock(m_SignalMutex);
                ++m_SignalCount;
                m_SignalCondition.notify_all();
                break;
            }
            default: VZ_REPORT(kModeError, "Unknown job command %d", command); break;
        }
        m_SpareNodes->Enqueue(node);
    }
}

void AudioOutputHookManager::AddJobInternal(const DSPHandle& job, const JobReflectionData* reflection, void* jobData)
{
    if (!job.IsValid())
    {
        ErrorString("Invalid handle passed to AudioOutputHookManager::AddJobInternal");
        return;
    }
    // The scan runs backwards and takes the highest free slot; with none free, index stays at the
    // old size and the table grows by four. Starting empty, five jobs land in slots 0, 3, 2, 1 and
    // 4, the last after growth to eight.
    size_t index = m_Slots.size();
    for (size_t i = m_Slots.size(); i-- > 0;)
        if (m_Slots[i].reflection == nullptr)
        {
            index = i;
            break;
        }
    if (index == m_Slots.size())
        m_Slots.resize_initialized(m_Slots.size() + kSlotGrowth);
    job.node->id = int32_t(index);
    Slot& slot = m_Slots[index];
    slot.reflection = reflection;
    slot.jobData = jobData;
    slot.handle = job.node;
    slot.version = job.version;
    // What the added entry allocates is tracked in the slot's list, which RemoveSlot later sends
    // along with the job.
    ScopedDSPAllocationList allocations(slot.allocations);
    const JobReflectionItem item = {jobData, reflection};
    ExecuteJobReflectionData(&item, 1, kAddedEntry, &m_Context, nullptr);
}

// Passes the job's pointers to the removed queue and resets the slot. A free slot is skipped,
// which lets remove-all call this for the whole table.
void AudioOutputHookManager::RemoveSlot(size_t index)
{
    if (index >= m_Slots.size() || m_Slots[index].reflection == nullptr)
        return;
    Slot& slot = m_Slots[index];
    AtomicNode* node = NewQueueNode();
    AtomicNodeSetData(node, 0, const_cast<JobReflectionData*>(slot.reflection));
    AtomicNodeSetData(node, 1, slot.jobData);
    AtomicNodeSetData(node, 2, slot.allocations);
    if (IsLive(slot.handle, slot.version))
        InvalidateDSPHandleNode(*slot.handle);
    slot = Slot();
    m_Removed->Enqueue(node);
}

void AudioOutputHookManager::RemoveJobInternal(const DSPHandle& job)
{
    if (!job.IsValid() || job.node->id == -1)
    {
        ErrorString("Invalid handle passed to AudioOutputHookManager::RemoveJobInternal");
        return;
    }
    // The index is read before RemoveSlot invalidates the node, and the node goes back to the free
    // list last, because from then on it can be issued for another job.
    RemoveSlot(size_t(job.node->id));
    m_Handles.Push(job.node);
}

// ---- Main thread --------------------------------------------------------------------------------

void AudioOutputHookManager::RemoveAllJobs()
{
    {
        // The count is reset before the command is posted; the other way round, a signal already
        // given could be wiped out and the wait below would not end.
        std::lock_guard<std::mutex> lock(m_SignalMutex);
        m_SignalCount = 0;
    }
    PostCommand(kAudioOutputRemoveAllJobs, nullptr);
    // Inline, this thread is the one that gives the signal, so it must apply the commands instead
    // of waiting for them.
    if (m_Inline)
    {
        ApplyCommands();
        return;
    }
    std::unique_lock<std::mutex> lock(m_SignalMutex);
    m_SignalCondition.wait(lock, [this] { return m_SignalCount > 0; });
}

// The dispose entry runs while the job data and allocations still exist; then the leftover
// allocations are freed and counted, and the job data goes last.
void AudioOutputHookManager::FreeRemovedJobs()
{
    while (AtomicNode* node = m_Removed->Dequeue())
    {
        const JobReflectionData* reflection = static_cast<const JobReflectionData*>(AtomicNodeData(node, 0));
        void* jobData = AtomicNodeData(node, 1);
        DSPAllocationRecord* allocations = static_cast<DSPAllocationRecord*>(AtomicNodeData(node, 2));
        if (reflection != nullptr)
        {
            ScopedDSPAllocationList current(allocations);
            const JobReflectionItem item = {jobData, reflection};
            ExecuteJobReflectionData(&item, 1, kDisposeEntry, nullptr, nullptr);
        }
        if (const uint32_t leaked = FreeDSPAllocations(allocations); leaked > 0)
            VZ_REPORT(kModeWarning, "%u leaked output job allocations", leaked);
        if (jobData != nullptr)
            VZ_FREE(kMemAudio, jobData);
        m_SpareNodes->Enqueue(node);
    }
}

// The second round picks up jobs posted or removed while the first was running, for instance by a
// dispose entry.
void AudioOutputHookManager::Flush()
{
    RemoveAllJobs();
    FreeRemovedJobs();
    RemoveAllJobs();
    FreeRemovedJobs();
    if (DSPGraphFactory* factory = GetDSPGraphFactoryIfCreated())
        factory->DisposeAll();
}

AudioOutputHookManager* GetAudioOutputHookManager()
{
    return s_Manager;
}

void CreateAudioOutputHookManager()
{
    if (s_Manager == nullptr)
        s_Manager = VZ_NEW(AudioOutputHookManager, kMemAudio)();
}

// Clearing the pointer makes the getter return null again and lets a later create call build a new
// manager.
void DestroyAudioOutputHookManager()
{
    if (s_Manager != nullptr)
        VZ_DELETE(s_Manager, kMemAudio);
    s_Manager = nullptr;
}
