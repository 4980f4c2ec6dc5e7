/*
 * Keeps reference-counted on-disk caches, each with a worker thread and a map of open files, and a
 * manager that holds them in two lists. A list entry costs one reference, taken on adding and
 * given back by Clear, so a creator must still release its own. The Release that drops the last
 * reference runs the destructor on the calling thread.
 */
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
typedef dynamic_array<Cache*> CacheList;
static_assert(alignof(CacheList) == 8, "the second list's slot has alignment 8");

RuntimeStatic<CachingManager> s_CachingManager(kMemCachingManager);

void ReleaseAll(dynamic_array<Cache*>& caches)
{
    // A cache added twice was retained twice, so releasing once per entry balances it.
    for (Cache* cache : caches)
        cache->Release();
    caches.free_storage();
}
}

Cache* Cache::Create(MemLabelId label, const core::string& path, const core::string& name)
{
    return VZ_NEW(Cache, label)(label, path, name);
}

Cache::Cache(MemLabelId label, const core::string& path, const core::string& name)
    : m_Label(label)
    , m_ReferenceCount(1)
    , m_Path(path, label)
    , m_Name(name, label)
    , m_StopRequested(false)
{
}

Cache::~Cache()
{
    // The flag goes up before the wait, because the worker routine ends by polling it; the other
    // way round the join would not return.
    m_StopRequested.store(true);
    m_Worker.WaitForExit(false);

    // Taken only after the join: a worker inside OpenFile needs this mutex to finish.
    MutexAutoLock lock(m_Mutex);
    for (auto& entry : m_OpenFiles)
    {
        entry.second->Close();
        VZ_DELETE(entry.second, kMemFile);
    }
    m_OpenFiles.clear();
}

void Cache::Retain()
{
    m_ReferenceCount.fetch_add(1, std::memory_order_seq_cst);
}

void Cache::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference; going
    // from 2 to 1 returns 2 and leaves early.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    // Copied out because the member no longer exists once the destructor has run.
    const MemLabelId label = m_Label;
    this->~Cache();
    FreeWithLabel(this, label);
}

bool Cache::StartWorker(WorkerRoutine routine)
{
    if (m_Worker.IsRunning())
        return false;
    // Stored before the thread starts, since WorkerEntry reads it straight away.
    m_WorkerRoutine = routine;
    return m_Worker.Run(&WorkerEntry, this);
}

void* Cache::WorkerEntry(void* cache)
{
    Cache* self = static_cast<Cache*>(cache);
    self->m_WorkerRoutine(*self);
    return nullptr;
}

FileAccessor* Cache::OpenFile(const char* path, FileOpenMode mode)
{
    // One lock covers lookup, opening and insertion, so two threads asking for the same path
    // cannot open it twice.
    MutexAutoLock lock(m_Mutex);
    const core::string fullPath = AppendPathName(m_Path, path);
    // The key is the joined path alone; a later request with another mode gets the accessor opened
    // first.
    OpenFileMap::iterator found = m_OpenFiles.find(fullPath);
    if (found != m_OpenFiles.end())
        return found->second;

    FileAccessor* file = VZ_NEW(FileAccessor, kMemFile)();
    if (!file->OpenPath(fullPath.c_str(), mode))
    {
        VZ_DELETE(file, kMemFile);
        return nullptr;
    }
    m_OpenFiles.emplace(fullPath, file);
    return file;
}

size_t Cache::GetOpenFileCount() const
{
    MutexAutoLock lock(m_Mutex);
    return m_OpenFiles.size();
}

// ------------------------------------------------------------------------------------------

CachingManager::CachingManager(MemLabelId label)
    : m_Label(label)
    , m_Caches(label)
    , m_SecondaryCaches(nullptr)
{
}

CachingManager::~CachingManager()
{
    Clear();
}

void CachingManager::AddCache(Cache* cache)
{
    cache->Retain();
    m_Caches.push_back(cache);
}

void CachingManager::AddSecondaryCache(Cache* cache)
{
    if (m_SecondaryCaches == nullptr)
        m_SecondaryCaches = VZ_NEW(CacheList, m_Label)(m_Label);
    cache->Retain();
    m_SecondaryCaches->push_back(cache);
}

void CachingManager::Clear()
{
    if (m_SecondaryCaches != nullptr)
    {
        ReleaseAll(*m_SecondaryCaches);
        VZ_DELETE(m_SecondaryCaches, m_Label);
        // Null again, so that the next AddSecondaryCache builds a fresh list.
        m_SecondaryCaches = nullptr;
    }
    ReleaseAll(m_Caches);
}

CachingManager& GetCachingManager()
{
    return *s_CachingManager.Get();
}
