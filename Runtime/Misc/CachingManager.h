#pragma once
// The owner of the on-disk caches. A cache is shared by reference count: the caching manager
// holds one reference per list entry and every other holder its own, so a cache outlives the
// manager's shutdown while anyone still holds it. The last release stops the cache's worker,
// closes its open files and frees it.
#include <atomic>
#include <cstdint>
#include <map>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class Cache
{
public:
    // Runs on the cache's worker thread until IsStopRequested() turns true.
    typedef void (*WorkerRoutine)(Cache& cache);

    // A new cache with one reference, held by the caller; allocated and freed with label.
    static Cache* Create(MemLabelId label, const core::string& path, const core::string& name);

    // Reference counts change atomically with a full barrier, from any thread.
    void Retain();
    // The caller that drops the last reference destroys the cache. It must not be the worker.
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(); }

    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // Starts the worker thread; false when it could not start or one already runs.
    bool StartWorker(WorkerRoutine routine);
    bool IsStopRequested() const { return m_StopRequested.load(); }

    // The open file of the cache at path (joined to the cache's folder), opened with mode on
    // first use. It stays open, owned by the cache, until the cache is destroyed. Null when the
    // file cannot be opened. Thread-safe.
    FileAccessor* OpenFile(const char* path, FileOpenMode mode);
    size_t GetOpenFileCount() const;

private:
    typedef MemLabelAllocator<std::pair<const core::string, FileAccessor*>, kMemCachingManagerId> OpenFileAllocator;
    typedef std::map<core::string, FileAccessor*, std::less<core::string>, OpenFileAllocator> OpenFileMap;

    Cache(MemLabelId label, const core::string& path, const core::string& name);
    // Stops and joins the worker, then closes and frees every open file under the mutex.
    ~Cache();
    static void* WorkerEntry(void* cache);

    MemLabelId m_Label;
    std::atomic<int32_t> m_ReferenceCount;
    Thread m_Worker;
    WorkerRoutine m_WorkerRoutine = nullptr;
    mutable Mutex m_Mutex;
    OpenFileMap m_OpenFiles;
    core::string m_Path;
    core::string m_Name;
    std::atomic<bool> m_StopRequested;
};

class CachingManager
{
public:
    explicit CachingManager(MemLabelId label);
    // Clears, which frees the second list too.
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Each list keeps one reference on every cache it holds.
    void AddCache(Cache* cache);
    // The second list, created on first use.
    void AddSecondaryCache(Cache* cache);
    size_t GetCacheCount() const { return m_Caches.size(); }
    size_t GetSecondaryCacheCount() const { return m_SecondaryCaches != nullptr ? m_SecondaryCaches->size() : 0; }

    // Releases every cache of the second list and frees that list, then releases every cache of
    // the first and frees its storage.
    void Clear();

private:
    MemLabelId m_Label;
    dynamic_array<Cache*> m_Caches;
    dynamic_array<Cache*>* m_SecondaryCaches; // allocated with the manager's label, alignment 8
};

// The process's caching manager: a runtime static with label "CachingManager", created on first
// use and cleared and destroyed by the static clean-up pass.
CachingManager& GetCachingManager();
