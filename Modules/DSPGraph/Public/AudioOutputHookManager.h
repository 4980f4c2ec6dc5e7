#pragma once
// The table of output jobs: script job structs (each named by its job reflection data) that run on
// the audio output. The main thread posts add and remove commands; whoever applies them (the
// audio side, or the main thread itself while the inline flag is set) changes the table; removed
// jobs travel back to the main thread, where their dispose entry runs and their leftover
// allocations are reported. Four engine events flush the jobs and dispose every audio graph.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "Modules/DSPGraph/Public/DSPHandles.h"
#include "Runtime/Utilities/dynamic_array.h"

struct JobReflectionData;

enum AudioOutputHookCommand : int32_t
{
    kAudioOutputAddJob = 0,
    kAudioOutputRemoveJob = 1,
    kAudioOutputRemoveAllJobs = 2,
};

class AudioOutputHookManager
{
public:
    struct Slot
    {
        const JobReflectionData* reflection = nullptr; // null: a free slot
        void* jobData = nullptr;
        DSPAllocationRecord* allocations = nullptr;
        void* spare = nullptr;
        DSPHandleNode* handle = InvalidDSPHandleNode();
        int32_t version = -1;
    };
    // Handed to the jobs when they are added: the remove-all semaphore.
    struct Context
    {
        AudioOutputHookManager* manager;
    };

    // Joins the four engine events.
    AudioOutputHookManager();
    ~AudioOutputHookManager();
    AudioOutputHookManager(const AudioOutputHookManager&) = delete;
    AudioOutputHookManager& operator=(const AudioOutputHookManager&) = delete;

    // Main thread: the recording side posts commands (the payload records, label "TempJobAlloc",
    // are made by these two).
    DSPHandle PostAddJob(const JobReflectionData* reflection, void* jobData);
    void PostRemoveJob(const DSPHandle& job);
    void PostCommand(int32_t command, void* payload);

    // The audio side (or inline).
    void ApplyCommands();
    void AddJobInternal(const DSPHandle& job, const JobReflectionData* reflection, void* jobData);
    void RemoveJobInternal(const DSPHandle& job);

    // Main thread.
    void RemoveAllJobs();
    void FreeRemovedJobs();
    // RemoveAllJobs, FreeRemovedJobs twice over, then every graph of the factory disposed.
    void Flush();

    bool IsInline() const { return m_Inline; }
    void SetInline(bool applyInline) { m_Inline = applyInline; }
    const dynamic_array<Slot>& GetSlots() const { return m_Slots; }

private:
    struct AddJobRecord
    {
        DSPHandle job;
        const JobReflectionData* reflection;
        void* jobData;
    };
    struct RemoveJobRecord
    {
        DSPHandle job;
    };

    void RemoveSlot(size_t index);
    AtomicNode* NewQueueNode();
    static void FlushAll();

    dynamic_array<Slot> m_Slots;
    AtomicQueue* m_Commands;
    AtomicQueue* m_Removed;
    AtomicQueue* m_SpareNodes;
    DSPHandleFreeList m_Handles;
    Context m_Context;
    // The remove-all semaphore.
    std::mutex m_SignalMutex;
    std::condition_variable m_SignalCondition;
    int32_t m_SignalCount;
    bool m_Inline;
    dynamic_array<void*> m_Unused;
};

// The engine's manager, made by the audio module at start-up; null before and after.
AudioOutputHookManager* GetAudioOutputHookManager();
void CreateAudioOutputHookManager();
void DestroyAudioOutputHookManager();
