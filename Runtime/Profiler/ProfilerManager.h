#pragma once
// The profiler manager: gives every marker an id (one id per name and category), keeps a name
// index, tells registered observers about categories and markers, and owns the per-marker
// recorders that count samples and time. It exists between the init and cleanup passes of the
// static registrations; before and after, GetProfilerManagerPtr is null and callers do nothing.
#include <atomic>
#include <cstdint>
#include <utility>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

class ProfilerManager;

// Counts the samples of one marker and the ticks spent in them, period by period.
class alignas(64) MarkerRecorder
{
public:
    explicit MarkerRecorder(ProfilerMarkerCallbackChain* chain);
    MarkerRecorder(const MarkerRecorder&) = delete;
    MarkerRecorder& operator=(const MarkerRecorder&) = delete;

    // Enabling starts a period; disabling closes it at the current tick count and clears the
    // running values.
    void SetEnabled(bool enabled) { SetEnabledAt(enabled, CurrentTicks()); }
    void SetEnabledAt(bool enabled, uint64_t ticks);
    bool IsEnabled() const { return m_Enabled.load(std::memory_order_acquire); }
    // Only events of this thread count from now on.
    void SetFilterThread(ThreadId thread);
    void ClearFilterThread();

    // A marker event stamped with ticks (the raw high-resolution tick count).
    void HandleEvent(uint16_t event, uint64_t ticks);

    int64_t GetLastElapsed();
    int64_t GetLastCount();
    int32_t GetDepth();

private:
    friend class ProfilerManager;
    static uint64_t CurrentTicks();
    static void OnMarkerEvent(const ProfilerMarker* marker, uint16_t event, uint16_t metadataCount, const void* metadata, void* userData);
    // Closes the period at ticks: open samples count up to ticks and carry on into the next.
    void ClosePeriod(uint64_t ticks);

    ProfilerMarkerCallback m_Callback;
    std::atomic<bool> m_Enabled{false};
    std::atomic<bool> m_HasFilterThread{false};
    ThreadId m_FilterThread{};
    int32_t m_Depth = 0;
    int64_t m_RunningElapsed = 0;
    int64_t m_RunningCount = 0;
    int64_t m_LastElapsed = 0;
    int64_t m_LastCount = 0;
    ReadWriteSpinLock m_RunningLock;
    ReadWriteSpinLock m_LastLock;
    ProfilerMarkerCallbackChain* m_Chain;
    std::atomic<int32_t> m_ReferenceCount{1};
};

class alignas(64) ProfilerManager
{
public:
    typedef void (*CategoryCallback)(uint16_t category, void* userData);
    typedef void (*MarkerCallback)(const ProfilerMarker* marker, void* userData);
    typedef void (*FrameCallback)(void* userData);

    // Registers every marker of the global list, newest first.
    explicit ProfilerManager(MemLabelId label);
    // Frees every recorder, released or not.
    ~ProfilerManager();
    ProfilerManager(const ProfilerManager&) = delete;
    ProfilerManager& operator=(const ProfilerManager&) = delete;

    // The marker registered first under the name, or null.
    ProfilerMarker* FindMarker(const char* name);
    // Gives a marker constructed while the manager exists its id; new markers are announced.
    void RegisterMarker(ProfilerMarker* marker);

    // Registration replays the past: every observer is called for all categories (resp. every
    // marker) known so far. Unregistering removes the first equal pair.
    void RegisterNewCategoryCallback(CategoryCallback function, void* userData);
    void UnregisterNewCategoryCallback(CategoryCallback function, void* userData);
    void RegisterNewMarkerCallback(MarkerCallback function, void* userData);
    void UnregisterNewMarkerCallback(MarkerCallback function, void* userData);
    void RegisterFrameCallback(FrameCallback function, void* userData);
    void UnregisterFrameCallback(FrameCallback function, void* userData);

    // Links a caller-owned record at the head of a marker's chain, or unlinks the first equal one.
    void AddMarkerCallback(ProfilerMarkerCallback* record, ProfilerMarkerCallbackChain* chain);
    void RemoveMarkerCallback(ProfilerMarkerCallback* record, ProfilerMarkerCallbackChain* chain);

    // A disabled recorder listening on the chain, with one reference.
    MarkerRecorder* CreateRecorder(ProfilerMarkerCallbackChain* chain);
    // Drops a reference; the last one disables and unlinks the recorder. Its memory stays until
    // the manager goes, since a sample in flight may still be reading its record.
    void ReleaseRecorder(MarkerRecorder* recorder);

    // Entries of the marker list (one per id handed out, plus repeated names at creation).
    size_t GetMarkerListSize();
    const ProfilerMarker* GetMarkerListEntry(size_t index);
    size_t GetRecorderCount();
    size_t GetFrameCallbackCount();

private:
    template<typename Function>
    struct ObserverList
    {
        explicit ObserverList(MemLabelId label)
            : entries(label)
        {
        }
        void Add(Function function, void* userData);
        void Remove(Function function, void* userData);
        Mutex mutex;
        dynamic_array<std::pair<Function, void*>> entries;
    };

    // Marks markers the manager does not own in the marker list.
    static constexpr uintptr_t kNotOwnedTag = 1;

    // With the write lock held: the marker's id from the index, or a new one. True when new.
    bool IndexMarker(ProfilerMarker* marker, bool shareAcrossCategories);
    void AppendToMarkerList(ProfilerMarker* marker);

    MemLabelId m_Label;
    int32_t m_NextId = -1;
    ReadWriteSpinLock m_Lock;
    hash_map<core::string, ProfilerMarker*> m_NameIndex;
    dynamic_block_array<uintptr_t, 1024> m_Markers;
    ObserverList<CategoryCallback> m_CategoryObservers;
    ObserverList<MarkerCallback> m_MarkerObservers;
    ObserverList<FrameCallback> m_FrameObservers;
    ReadWriteSpinLock m_MarkerCallbackLock;
    Mutex m_RecorderMutex;
    dynamic_array<MarkerRecorder*> m_Recorders;
    Mutex m_ReleasedMutex;
    dynamic_array<MarkerRecorder*> m_Released;
};

ProfilerManager* GetProfilerManagerPtr();
// Run by the static registration of the manager (order -200).
void CreateProfilerManager();
void DestroyProfilerManager();

// The new-thread observer registry does not exist in this system: both report failure.
typedef void (*ProfilerNewThreadCallback)(uint64_t threadId, const char* name, const char* groupName, void* userData);
bool RegisterNewThreadCallback(ProfilerNewThreadCallback function, void* userData);
bool UnregisterNewThreadCallback(ProfilerNewThreadCallback function, void* userData);
