/*
 * Keeps the profiler's markers, the observers of categories, markers and frames, and the recorders
 * that time markers. Markers arrive from the static list walked by the constructor or later
 * through RegisterMarker. A recorder hangs on a marker's callback chain, where events feed its
 * running totals; ClosePeriod moves these to the last totals that readers get. Observers run with
 * their list's mutex held, while the name index and the callback chains have a spin lock each.
 */
#include "Runtime/Profiler/ProfilerManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// constinit gives the pointer its null before dynamic initialisers run, so code in other static
// constructors can already ask for the manager.
constinit std::atomic<ProfilerManager*> s_Manager{nullptr};

StaticInitCleanupRegistration s_ManagerRegistration([](void*) { CreateProfilerManager(); }, [](void*) { DestroyProfilerManager(); }, -200);
}

ProfilerManager* GetProfilerManagerPtr()
{
    return s_Manager.load(std::memory_order_acquire);
}

void CreateProfilerManager()
{
    if (GetProfilerManagerPtr() != nullptr)
        return;
    void* memory = AllocateWithLabel(sizeof(ProfilerManager), alignof(ProfilerManager), kMemProfiler, kAllocateOptionNone, VZ_SOURCE_UNIT, 72);
    // The release store pairs with the acquire load in GetProfilerManagerPtr, so a thread that
    // sees the pointer sees a fully built manager. The null check above is a separate step, so two
    // threads must not create at once.
    s_Manager.store(new (memory) ProfilerManager(kMemProfiler), std::memory_order_release);
}

void DestroyProfilerManager()
{
    // Takes the pointer out first, so new lookups get null while the destructor runs. Pointers
    // fetched earlier become invalid.
    ProfilerManager* manager = s_Manager.exchange(nullptr, std::memory_order_acq_rel);
    VZ_DELETE(manager, kMemProfiler);
}

// Thread observers are not kept: registering and unregistering both answer false whatever is
// passed.
bool RegisterNewThreadCallback(ProfilerNewThreadCallback, void*)
{
    return false;
}

bool UnregisterNewThreadCallback(ProfilerNewThreadCallback, void*)
{
    return false;
}

// ---------------------------------------------------------------------------------------------

MarkerRecorder::MarkerRecorder(ProfilerMarkerCallbackChain* chain)
    : m_Chain(chain)
{
    m_Callback.callback = &OnMarkerEvent;
    // The static handler finds its recorder through this pointer, so a recorder must stay at its
    // address while it is linked.
    m_Callback.userData = this;
}

uint64_t MarkerRecorder::CurrentTicks()
{
    return GetHighResolutionTicks();
}

void MarkerRecorder::SetFilterThread(ThreadId thread)
{
    m_FilterThread = thread;
    // Set after the thread id with release order, so a handler that reads true with acquire order
    // also sees the id.
    m_HasFilterThread.store(true, std::memory_order_release);
}

void MarkerRecorder::ClearFilterThread()
{
    m_HasFilterThread.store(false, std::memory_order_release);
}

void MarkerRecorder::OnMarkerEvent(const ProfilerMarker*, uint16_t event, uint16_t, const void*, void* userData)
{
    MarkerRecorder* recorder = static_cast<MarkerRecorder*>(userData);
    if (!recorder->IsEnabled())
        return;
    if (recorder->m_HasFilterThread.load(std::memory_order_acquire) && !IsCurrentThread(recorder->m_FilterThread))
        return;
    recorder->HandleEvent(event, CurrentTicks());
}

void MarkerRecorder::HandleEvent(uint16_t event, uint64_t ticks)
{
    AutoLockT<ReadWriteSpinLock> lock(m_RunningLock);
    if (event == kProfilerMarkerEventBegin)
    {
        // Subtracting begin ticks and adding end ticks gives the elapsed time without storing each
        // start: 100 to 130 gives -100 + 130 = 30. Nested samples add up, so an inner one from 110
        // to 120 makes the total 40.
        m_RunningElapsed -= int64_t(ticks);
        ++m_RunningCount;
        ++m_Depth;
    }
    else if (m_Depth > 0)
    {
        // Reached only with a sample open. An end whose begin came before the recorder was enabled
        // is dropped, as it would add a whole timestamp to the total.
        m_RunningElapsed += int64_t(ticks);
        --m_Depth;
    }
}

// Ends a period at the given ticks and splits samples still open across the boundary. With one
// sample begun at 100 and a close at 150, the running total is -100, so the period gets 50 and the
// next one starts at -150; an end at 170 then yields 20. The open sample counts in both periods,
// since the new count starts at the depth.
void MarkerRecorder::ClosePeriod(uint64_t ticks)
{
    int64_t elapsed, count;
    {
        AutoLockT<ReadWriteSpinLock> lock(m_RunningLock);
        elapsed = m_RunningElapsed;
        count = m_RunningCount;
        m_RunningElapsed = 0;
        m_RunningCount = m_Depth;
        if (m_Depth != 0)
        {
            const int64_t open = int64_t(ticks) * m_Depth;
            m_RunningElapsed = -open;
            elapsed += open;
        }
    }
    // The running lock is already released here, so the two locks are not nested and readers of
    // the last totals don't hold up event handling.
    AutoLockT<ReadWriteSpinLock> lock(m_LastLock);
    m_LastElapsed = elapsed;
    m_LastCount = count;
}

void MarkerRecorder::SetEnabledAt(bool enabled, uint64_t ticks)
{
    // Without this, disabling twice would close an empty period and overwrite the last totals with
    // zeros.
    if (enabled == IsEnabled())
        return;
    if (!enabled)
    {
        // Must come before the lock below, because ClosePeriod takes the same lock itself. It
        // keeps the totals gathered so far readable after the recorder stops.
        ClosePeriod(ticks);
        AutoLockT<ReadWriteSpinLock> lock(m_RunningLock);
        // Ends of samples still open won't be seen while disabled, so a depth kept from now would
        // never return to zero after enabling again.
        m_Depth = 0;
        m_RunningElapsed = 0;
        m_RunningCount = 0;
    }
    m_Enabled.store(enabled, std::memory_order_release);
}

int64_t MarkerRecorder::GetLastElapsed()
{
    AutoLockT<ReadWriteSpinLock> lock(m_LastLock);
    return m_LastElapsed;
}

int64_t MarkerRecorder::GetLastCount()
{
    AutoLockT<ReadWriteSpinLock> lock(m_LastLock);
    return m_LastCount;
}

int32_t MarkerRecorder::GetDepth()
{
    AutoLockT<ReadWriteSpinLock> lock(m_RunningLock);
    return m_Depth;
}

// ---------------------------------------------------------------------------------------------

template<typename Function>
void ProfilerManager::ObserverList<Function>::Add(Function function, void* userData)
{
    entries.push_back(std::make_pair(function, userData));
}

template<typename Function>
void ProfilerManager::ObserverList<Function>::Remove(Function function, void* userData)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Function and user data must both match, and only the first match goes: a pair added
        // twice needs two removals.
        if (entries[i].first == function && entries[i].second == userData)
        {
            entries.erase(entries.begin() + i);
            return;
        }
    }
}

ProfilerManager::ProfilerManager(MemLabelId label)
    : m_Label(label)
    , m_NameIndex(label)
    , m_Markers(label)
    , m_CategoryObservers(label)
    , m_MarkerObservers(label)
    , m_FrameObservers(label)
    , m_Recorders(label)
    , m_Released(label)
{
    AutoLockT<ReadWriteSpinLock> lock(m_Lock);
    for (ProfilerMarker* marker = ProfilerMarker::GetFirstMarker(); marker != nullptr; marker = marker->m_Next)
    {
        // Markers built before the manager share one id per name, whatever their category, and
        // each is listed. RegisterMarker is stricter on both points.
        IndexMarker(marker, true);
        AppendToMarkerList(marker);
    }
}

ProfilerManager::~ProfilerManager()
{
    for (MarkerRecorder* recorder : m_Released)
        VZ_DELETE(recorder, m_Label);
    for (MarkerRecorder* recorder : m_Recorders)
    {
        // A live recorder is still linked, so it leaves the chain before deletion or the marker
        // would call into freed memory. Released recorders were unlinked earlier.
        RemoveMarkerCallback(&recorder->m_Callback, recorder->m_Chain);
        VZ_DELETE(recorder, m_Label);
    }
    AutoLockT<ReadWriteSpinLock> lock(m_Lock);
    m_NameIndex.clear();
    m_Markers.clear();
}

// Gives the marker an id and returns true when that id is new. A known name shares the id of its
// first marker if sharing is asked for or the categories match; otherwise the marker gets its own
// id, while the name keeps leading to the first marker.
bool ProfilerManager::IndexMarker(ProfilerMarker* marker, bool shareAcrossCategories)
{
    core::string name(marker->m_Name, m_Label);
    auto found = m_NameIndex.find(name);
    if (found == m_NameIndex.end())
    {
        m_NameIndex.insert(std::make_pair(name, marker));
        marker->m_Id = ++m_NextId;
        return true;
    }
    if (shareAcrossCategories || found->second->m_Category == marker->m_Category)
    {
        marker->m_Id = found->second->m_Id;
        return false;
    }
    marker->m_Id = ++m_NextId;
    return true;
}

void ProfilerManager::AppendToMarkerList(ProfilerMarker* marker)
{
    // The tag occupies address bits that alignment leaves zero, so entries must be masked before
    // use as pointers.
    m_Markers.push_back(reinterpret_cast<uintptr_t>(marker) | kNotOwnedTag);
}

void ProfilerManager::RegisterMarker(ProfilerMarker* marker)
{
    // Held from indexing to notification, so an observer registering meanwhile gets the marker
    // either from its replay or from the loop below, not from both. The spin lock is released
    // before the observers run, which lets them call FindMarker.
    MutexAutoLock observerLock(m_MarkerObservers.mutex);
    {
        AutoLockT<ReadWriteSpinLock> lock(m_Lock);
        // A marker that shares an existing id is neither listed nor announced.
        if (!IndexMarker(marker, false))
            return;
        AppendToMarkerList(marker);
    }
    for (size_t i = 0; i < m_MarkerObservers.entries.size(); ++i)
        m_MarkerObservers.entries[i].first(marker, m_MarkerObservers.entries[i].second);
}

ProfilerMarker* ProfilerManager::FindMarker(const char* name)
{
    ReadWriteSpinLockReadScope lock(m_Lock);
    auto found = m_NameIndex.find(core::string(name, kMemTempAlloc));
    return found != m_NameIndex.end() ? found->second : nullptr;
}

void ProfilerManager::RegisterNewCategoryCallback(CategoryCallback function, void* userData)
{
    MutexAutoLock lock(m_CategoryObservers.mutex);
    m_CategoryObservers.Add(function, userData);
    // The replay goes to the whole list, so observers registered earlier hear of each category
    // again and must accept repeats.
    for (uint16_t category = 0; category < kProfilerCategoryCount; ++category)
        for (size_t i = 0; i < m_CategoryObservers.entries.size(); ++i)
            m_CategoryObservers.entries[i].first(category, m_CategoryObservers.entries[i].second);
}

void ProfilerManager::UnregisterNewCategoryCallback(CategoryCallback function, void* userData)
{
    MutexAutoLock lock(m_CategoryObservers.mutex);
    m_CategoryObservers.Remove(function, userData);
}

void ProfilerManager::RegisterNewMarkerCallback(MarkerCallback function, void* userData)
{
    // The marker list only grows under this mutex, so it is stable while the observers run.
    MutexAutoLock lock(m_MarkerObservers.mutex);
    m_MarkerObservers.Add(function, userData);
    for (size_t m = 0; m < m_Markers.size(); ++m)
    {
        const ProfilerMarker* marker = reinterpret_cast<const ProfilerMarker*>(m_Markers[m] & ~kNotOwnedTag);
        // As with categories, earlier observers are told of the known markers again.
        for (size_t i = 0; i < m_MarkerObservers.entries.size(); ++i)
            m_MarkerObservers.entries[i].first(marker, m_MarkerObservers.entries[i].second);
    }
}

void ProfilerManager::UnregisterNewMarkerCallback(MarkerCallback function, void* userData)
{
    MutexAutoLock lock(m_MarkerObservers.mutex);
    m_MarkerObservers.Remove(function, userData);
}

void ProfilerManager::RegisterFrameCallback(FrameCallback function, void* userData)
{
    MutexAutoLock lock(m_FrameObservers.mutex);
    m_FrameObservers.Add(function, userData);
}

void ProfilerManager::UnregisterFrameCallback(FrameCallback function, void* userData)
{
    MutexAutoLock lock(m_FrameObservers.mutex);
    m_FrameObservers.Remove(function, userData);
}

void ProfilerManager::AddMarkerCallback(ProfilerMarkerCallback* record, ProfilerMarkerCallbackChain* chain)
{
    AutoLockT<ReadWriteSpinLock> lock(m_MarkerCallbackLock);
    // The record gets its successor before the release store publishes it, so a thread walking the
    // chain without the lock never meets a half-linked record. New records go to the front.
    record->next.store(chain->load(std::memory_order_relaxed), std::memory_order_relaxed);
    chain->store(record, std::memory_order_release);
}

void ProfilerManager::RemoveMarkerCallback(ProfilerMarkerCallback* record, ProfilerMarkerCallbackChain* chain)
{
    AutoLockT<ReadWriteSpinLock> lock(m_MarkerCallbackLock);
    // link is the pointer that leads to current, either the chain head or the previous record's
    // next, so removing the first record needs no special case.
    for (ProfilerMarkerCallbackChain* link = chain; ProfilerMarkerCallback* current = link->load(std::memory_order_relaxed); link = &current->next)
    {
        if (current == record)
        {
            // The removed record keeps its own next, so a thread standing on it can still walk on.
            // For the same reason its memory must not be freed at once.
            link->store(record->next.load(std::memory_order_relaxed), std::memory_order_release);
            return;
        }
    }
}

MarkerRecorder* ProfilerManager::CreateRecorder(ProfilerMarkerCallbackChain* chain)
{
    void* memory = AllocateWithLabel(sizeof(MarkerRecorder), alignof(MarkerRecorder), m_Label, kAllocateOptionNone, VZ_SOURCE_UNIT, 370);
    MarkerRecorder* recorder = new (memory) MarkerRecorder(chain);
    {
        MutexAutoLock lock(m_RecorderMutex);
        m_Recorders.push_back(recorder);
    }
    AddMarkerCallback(&recorder->m_Callback, chain);
    return recorder;
}

void ProfilerManager::ReleaseRecorder(MarkerRecorder* recorder)
{
    // fetch_sub returns the count before the subtraction, so only the caller that finds 1 goes on;
    // one that finds 2 just drops its reference.
    if (recorder == nullptr || recorder->m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    recorder->SetEnabled(false);
    RemoveMarkerCallback(&recorder->m_Callback, recorder->m_Chain);
    {
        MutexAutoLock lock(m_RecorderMutex);
        for (size_t i = 0; i < m_Recorders.size(); ++i)
        {
            if (m_Recorders[i] == recorder)
            {
                // The last entry fills the gap, so the list's order is not kept.
                m_Recorders[i] = m_Recorders.back();
                m_Recorders.pop_back();
                break;
            }
        }
    }
    MutexAutoLock lock(m_ReleasedMutex);
    // Parked until the manager is destroyed rather than deleted, because another thread may still
    // be inside this recorder's handler.
    m_Released.push_back(recorder);
}

size_t ProfilerManager::GetMarkerListSize()
{
    ReadWriteSpinLockReadScope lock(m_Lock);
    return m_Markers.size();
}

const ProfilerMarker* ProfilerManager::GetMarkerListEntry(size_t index)
{
    ReadWriteSpinLockReadScope lock(m_Lock);
    // The index must be below GetMarkerListSize. Entries are only appended until the manager is
    // destroyed, so an index stays valid between the two calls.
    return reinterpret_cast<const ProfilerMarker*>(m_Markers[index] & ~kNotOwnedTag);
}

// Counts recorders still referenced; released ones have moved to the other list.
size_t ProfilerManager::GetRecorderCount()
{
    MutexAutoLock lock(m_RecorderMutex);
    return m_Recorders.size();
}

size_t ProfilerManager::GetFrameCallbackCount()
{
    MutexAutoLock lock(m_FrameObservers.mutex);
    return m_FrameObservers.entries.size();
}
