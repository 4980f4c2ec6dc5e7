// The persistent manager's loading: producing and reading objects, batch and whole-file loads,
// and the activation queue from which read objects are integrated.
#include <algorithm>
#include <iterator>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerHooks.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializedFileHooks.h"
#include "Runtime/Threads/CacheLine.h"
#include "Runtime/Utilities/RadixSort.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Serialize/PersistentManager"

namespace
{
constexpr int32_t kScriptClassID = 115;
// Whole-file loads read through blocks of this size with read-ahead.
constexpr size_t kWholeFileBlockSize = 1024 * 1024;
// A file's objects take IDs from one reserved range only when its path IDs lie in [0, this]
// and are not much sparser than its objects: the range's size comes from the file's data.
constexpr int64_t kMaximumReservedPathID = int64_t(1) << 24;
constexpr int64_t kMaximumPathIDsPerObject = 16;
// The records whose activation-queue and registry buckets a load asks for at once.
constexpr size_t kPrefetchRun = 16;

bool ByFileAndPathID(const std::pair<FileObjectID, InstanceID>& a, const std::pair<FileObjectID, InstanceID>& b)
{
    return a.first < b.first;
}

const PersistentManagerObjectHooks* Hooks()
{
    return GetPersistentManagerObjectHooks();
}
}

void PersistentManager::LoadList::PrefetchAt(size_t first, size_t items) const
{
    if (records != nullptr)
        PrefetchRange(records + first, items * sizeof(LoadRecord));
    else
    {
        PrefetchRange(pathIDs + first, items * sizeof(int64_t));
        PrefetchRange(ids + first, items * sizeof(InstanceID));
    }
}

// ---------------------------------------------------------------------------------------------
// Producing and reading

// The table's elements stay where they are until erased or until the table is rebuilt, and a
// rebuild takes a new bucket array while the old one is still held: an end that changed across
// one insert or reserve tells a rebuild. In line: every production makes an entry.
inline ThreadedObjectEntry& PersistentManager::QueueEntryFor(InstanceID id)
{
    const auto end = m_ActivationQueue.end();
    ThreadedObjectEntry& entry = m_ActivationQueue[id];
    m_QueueMoves += m_ActivationQueue.end() != end;
    return entry;
}

inline ThreadedObjectEntry& PersistentManager::HeldOrQueueEntryFor(const HeldQueueEntry& held, InstanceID id)
{
    return held.entry != nullptr && held.moves == m_QueueMoves ? *held.entry : QueueEntryFor(id);
}

Object* PersistentManager::ReadObject(InstanceID id)
{
    if (Hooks() == nullptr)
        return nullptr;
    // An object the loading thread has read is integrated without waiting for the manager mutex.
    if (Object* taken = TakeReadObject(id))
    {
        Hooks()->awakeObjects(&taken, 1);
        return taken;
    }

    int32_t flags = kLockFlagNone;
    LockScope lock(*this, kMutexLock, flags);
    if (m_ActiveReadNameSpace != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load "
                    "objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = nullptr;
    {
        MutexAutoLock integration(m_IntegrationMutex);
        const auto found = m_ActivationQueue.find(id);
        if (found != m_ActivationQueue.end() && found->second.loadRequested)
            object = found->second.object;
    }
    if (object == nullptr)
    {
        FileObjectID key;
        if (!m_Remapper->InstanceIDToFileObject(id, key))
            return nullptr;
        object = LoadObject(id, key, nullptr, true, flags);
    }
    if (object != nullptr)
        LoadRemainingAndIntegrateAll(flags);
    return object;
}

// In line: the production of every loaded object; its failure's report stays out of the way.
[[gnu::always_inline]] inline Object* PersistentManager::ProduceObject(const PersistentManagerObjectHooks& hooks, SerializedFile& file,
                                                                       int32_t fileIndex, const SerializedObjectRecord& record, InstanceID id,
                                                                       bool loadRequested, bool* namesScript, HeldQueueEntry* queued)
{
    const ClassType* type = nullptr;
    LocalFileObjectID script;
    MemLabelId label = kMemSerialization;
    file.GetObjectInfo(record, type, script, label);
    if (namesScript != nullptr)
        *namesScript = script.pathID != 0;
    Object* object = type != nullptr ? hooks.produce(*type, id, label) : nullptr;
    if (object == nullptr)
    {
        ReportUnproducible(type);
        return nullptr;
    }

    const InstanceID scriptID = StoredScriptOfHost(*type, fileIndex, script);
    Object* scriptObject = scriptID != kInstanceIDNone ? FindScriptObject(scriptID) : nullptr;
    if (m_ObjectCreatedHook != nullptr)
        m_ObjectCreatedHook(m_ObjectCreatedHookData, id, type, *object, scriptID, scriptObject);
    // A script host gets its script and managed instance now, whatever the order of the file's
    // objects: a reference to it read before its own data then finds the instance.
    if (scriptID != kInstanceIDNone)
        if (const PersistentManagerScriptHooks* scripts = GetPersistentManagerScriptHooks())
            scripts->bindProducedHost(*object, scriptID, scriptObject);

    MutexAutoLock integration(m_IntegrationMutex);
    ThreadedObjectEntry& entry = QueueEntryFor(id);
    entry = ThreadedObjectEntry();
    entry.object = object;
    entry.loadRequested = loadRequested;
    m_QueueMayHoldUnrequested |= !loadRequested;
    ++m_ProducedEntryCount;
    if (queued != nullptr)
        *queued = HeldQueueEntry{&entry, m_QueueMoves};
    return object;
}

void PersistentManager::ReportUnproducible(const ClassType* type)
{
    if (type != nullptr)
        VZ_REPORT(kModeError,
                  "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it is "
                  "needed. Try disabling 'Strip Engine Code' in Player Settings.",
                  GetSerializedFileObjectHooks()->getClassID(*type));
    else
        ErrorString("Could not produce class with NULL type.");
}

// In line: every load asks, and mostly no object of the file was destroyed.
inline const SerializedObjectRecord* PersistentManager::LoadableRecord(const StreamSlot& slot, const SerializedFile* file, int64_t pathID) const
{
    // An object destroyed from its file is refused however it is asked for.
    const SerializedObjectRecord* record = file != nullptr ? file->GetObjectRecord(pathID) : nullptr;
    return record != nullptr && !IsUnpersistent(slot, pathID) ? record : nullptr;
}

// In line: the whole-file load's loop makes it its own, with the look-ups that LoadObject makes
// per object done once for the file.
[[gnu::always_inline]] inline Object* PersistentManager::LoadFromRecord(const PersistentManagerObjectHooks& hooks, InstanceID id,
                                                                        const FileObjectID& identifier, SerializedFile& file,
                                                                        const SerializedObjectRecord& record, bool persistent, int32_t lockFlags,
                                                                        bool unqueued, ThreadId reader)
{
    Object* object = nullptr;
    bool isRead = false;
    // The object's entry, found now or made by its production: marked read after the read
    // without a second search unless the queue moved entries meanwhile (a reference target
    // produced during the read may grow the table; another thread may take entries out).
    HeldQueueEntry held;
    if (!unqueued)
    {
        MutexAutoLock integration(m_IntegrationMutex);
        const auto found = m_ActivationQueue.find(id);
        if (found != m_ActivationQueue.end())
        {
            found->second.loadRequested = true;
            object = found->second.object;
            isRead = found->second.isRead;
            held = HeldQueueEntry{&found->second, m_QueueMoves};
        }
    }
    // Read once per load: a script read ahead of its host is not read again at its own record.
    if (isRead)
        return object;
    // An object produced here from a record that names no script has none to read ahead.
    bool namesScript = true;
    if (object == nullptr)
        object = ProduceObject(hooks, file, identifier.fileIndex, record, id, true, &namesScript, &held);
    if (object == nullptr)
        return nullptr;
    if (namesScript)
        LoadScriptAheadOfHost(*object, file, identifier, persistent, lockFlags);

    const TypeTree* storedTree = nullptr;
    bool readTolerantly = false;
    SetActiveRead(identifier.fileIndex, reader);
    file.ReadObject(record, serialized_file::kReadModeLoading, persistent, &storedTree, &readTolerantly, *object);
    SetActiveRead(-1, ThreadId());
    hooks.didReadFromFile(*object);

    MutexAutoLock integration(m_IntegrationMutex);
    ThreadedObjectEntry& entry = HeldOrQueueEntryFor(held, id);
    entry.storedTree = storedTree;
    entry.readTolerantly = readTolerantly;
    entry.isRead = true;
    m_QueueMayHoldUnrequested |= !entry.loadRequested;
    return object;
}

Object* PersistentManager::LoadObject(InstanceID id, const FileObjectID& identifier, SerializedFile* file, bool persistent, int32_t lockFlags)
{
    return LoadObject(id, identifier, file, persistent, lockFlags, false);
}

Object* PersistentManager::LoadObject(InstanceID id, const FileObjectID& identifier, SerializedFile* file, bool persistent, int32_t lockFlags,
                                      bool unqueued)
{
    const PersistentManagerObjectHooks* hooks = Hooks();
    if (hooks == nullptr)
        return nullptr;
    LockScope lock(*this, kMutexLock, lockFlags);
    if (identifier.fileIndex < 0 || static_cast<size_t>(identifier.fileIndex) >= m_Streams.size())
        return nullptr;
    const StreamSlot& slot = m_Streams[identifier.fileIndex];
    if (file == nullptr)
        file = GetStream(identifier.fileIndex).file;
    const SerializedObjectRecord* record = LoadableRecord(slot, file, identifier.pathID);
    return record != nullptr ? LoadFromRecord(*hooks, id, identifier, *file, *record, persistent, lockFlags, unqueued, GetCurrentThreadID())
                             : nullptr;
}

// In line: every production asks, and mostly the record names no script.
inline InstanceID PersistentManager::StoredScriptOfHost(const ClassType& type, int32_t fileIndex, const LocalFileObjectID& script)
{
    InstanceID scriptID = kInstanceIDNone;
    if (script.pathID != 0 && GetSerializedFileObjectHooks()->hostsManagedObject(type))
        LocalFileObjectIDToInstanceID(fileIndex, script, scriptID, kMutexLock);
    return scriptID;
}

void PersistentManager::LoadScriptAheadOfHost(Object& host, SerializedFile& file, const FileObjectID& identifier, bool persistent, int32_t lockFlags)
{
    // Most objects host nothing: their class tells before the file's records are searched.
    const PersistentManagerScriptHooks* scripts = GetPersistentManagerScriptHooks();
    const ClassType* hostType = Hooks()->getClassType(host);
    if (scripts == nullptr || hostType == nullptr || !GetSerializedFileObjectHooks()->hostsManagedObject(*hostType))
        return;
    const ClassType* type = nullptr;
    LocalFileObjectID script;
    MemLabelId label = kMemSerialization;
    if (!file.GetObjectInfo(identifier.pathID, type, script, label) || type == nullptr)
        return;
    const InstanceID scriptID = StoredScriptOfHost(*type, identifier.fileIndex, script);
    FileObjectID key;
    if (scriptID == kInstanceIDNone || Hooks()->findRegistered(scriptID) != nullptr || FindReadInActivationQueue(scriptID) != nullptr ||
        !m_Remapper->InstanceIDToFileObject(scriptID, key))
        return;
    // Only a script is read ahead: its class hosts nothing, so this never recurses further.
    SerializedFile* scriptFile = key.fileIndex == identifier.fileIndex ? &file : GetSerializedFile(key.fileIndex, lockFlags);
    const ClassType* scriptType = scriptFile != nullptr ? scriptFile->GetClassTypeOfObject(key.pathID) : nullptr;
    if (scriptType == nullptr || GetSerializedFileObjectHooks()->getClassID(*scriptType) != kScriptClassID)
        return;
    const bool scriptPersistent = key.fileIndex == identifier.fileIndex ? persistent : true;
    if (Object* loaded = LoadObject(scriptID, key, scriptFile, scriptPersistent, lockFlags))
        scripts->bindProducedHost(host, scriptID, loaded);
}

Object* PersistentManager::FindScriptObject(InstanceID scriptID)
{
    Object* script = FindInActivationQueue(scriptID, kMutexLock);
    if (script == nullptr)
        script = Hooks()->findRegistered(scriptID);
    if (script == nullptr)
        return nullptr;
    const ClassType* type = Hooks()->getClassType(*script);
    return type != nullptr && GetSerializedFileObjectHooks()->getClassID(*type) == kScriptClassID ? script : nullptr;
}

Object* PersistentManager::FindOrProduceObject(InstanceID id, int32_t lockFlags)
{
    const PersistentManagerObjectHooks* hooks = Hooks();
    if (hooks == nullptr || id == kInstanceIDNone)
        return nullptr;
    LockScope lock(*this, kMutexLock, lockFlags);
    // The queue before the registry: integration registers an object before it leaves the queue,
    // so an object moving from one to the other is always found in one of them.
    if (Object* queued = FindInActivationQueue(id, lockFlags))
        return queued;
    if (Object* registered = hooks->findRegistered(id))
        return registered;
    FileObjectID key;
    if (!m_Remapper->InstanceIDToFileObject(id, key))
        return nullptr;
    SerializedFile* file = GetSerializedFile(key.fileIndex, lockFlags);
    const SerializedObjectRecord* record = file != nullptr ? LoadableRecord(m_Streams[key.fileIndex], file, key.pathID) : nullptr;
    return record != nullptr ? ProduceObject(*hooks, *file, key.fileIndex, *record, id, false) : nullptr;
}

// In line: set and cleared around every object's read.
inline void PersistentManager::SetActiveRead(int32_t fileIndex, ThreadId reader)
{
    m_ActiveReadNameSpace = fileIndex;
    m_ReadingThread.store(reader, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Batch and whole-file loads

void PersistentManager::ClearQueuedAndRegistered(InstanceID* ids, size_t count)
{
    {
        MutexAutoLock integration(m_IntegrationMutex);
        for (size_t i = 0; i < count; ++i)
            if (m_ActivationQueue.find(ids[i]) != m_ActivationQueue.end())
                ids[i] = kInstanceIDNone;
    }
    Hooks()->clearRegistered(ids, count);
}

void PersistentManager::PrefetchLookupBuckets(const LoadList& list, size_t first, size_t last)
{
    InstanceID ids[kPrefetchRun];
    const size_t count = std::min(last - first, kPrefetchRun);
    for (size_t i = 0; i < count; ++i)
        ids[i] = list.IDAt(first + i);
    {
        MutexAutoLock integration(m_IntegrationMutex);
        for (size_t i = 0; i < count; ++i)
            m_ActivationQueue.prefetch(ids[i]);
    }
    Hooks()->prefetchRegistered(ids, count);
}

void PersistentManager::LoadRecords(const LoadList& list, SerializedFile* file, bool persistent, LoadProgress* progress, int32_t lockFlags,
                                    bool unqueued)
{
    const PersistentManagerObjectHooks* hooks = Hooks();
    if (hooks == nullptr)
        return;
    // Every load holds the manager mutex: it is taken once for all of them.
    LockScope lock(*this, kMutexLock, lockFlags);
    // A whole-file load's objects are all of its one file, opened already: its slot is looked up
    // once, and each object's load goes on from its record, in line with this loop.
    const StreamSlot* wholeFile = list.fileIndex != -1 ? &m_Streams[list.fileIndex] : nullptr;
    const ThreadId reader = GetCurrentThreadID();
    // Another thread only takes entries out of the queue; entries come in only by productions,
    // which hold the manager mutex, as this loop does. While each one made since the loop began
    // is the object of an earlier record, a record's ID has none, and its load does not search
    // the queue for it. Any other entry made (a script read ahead, a reference target) ends that.
    // Each load first searches the activation queue for its ID, at a bucket of its own in a table
    // larger than the caches; an object that references one of the records further on (a game
    // object its components) searches the queue and then the registry for that record's ID. The
    // buckets of both for the records a run ahead are asked for before, under one hold of each
    // table's lock per run, so that those searches find their buckets in the cache.
    // The list and a whole file's records are walked in order, a few bytes of each per object,
    // between loads that touch memory far apart: their lines a stretch of objects ahead are asked
    // for every kLineRun objects (the path IDs of one line), so that they wait in the cache.
    constexpr size_t kListAhead = 64;
    constexpr size_t kLineRun = kCacheLineSize / sizeof(int64_t);
    const size_t count = list.count;
    const SerializedObjectRecord* recordsEnd = wholeFile != nullptr ? file->GetObjects().end() : nullptr;
    PrefetchLookupBuckets(list, 0, std::min(count, kPrefetchRun));
    for (size_t i = 0; i < count; ++i)
    {
        if (IsLoadingAborted())
            break;
        if (i % kPrefetchRun == 0 && i + kPrefetchRun < count)
            PrefetchLookupBuckets(list, i + kPrefetchRun, std::min(count, i + 2 * kPrefetchRun));
        if (i % kLineRun == 0 && i + kListAhead + kLineRun <= count)
            list.PrefetchAt(i + kListAhead, kLineRun);
        if (progress != nullptr)
            progress->Step();
        const InstanceID id = list.IDAt(i);
        if (id == kInstanceIDNone)
            continue;
        const uint64_t producedBefore = m_ProducedEntryCount;
        const FileObjectID key = list.KeyAt(i);
        Object* object = nullptr;
        if (wholeFile == nullptr)
            object = LoadObject(id, key, file, persistent, lockFlags, unqueued);
        else if (const SerializedObjectRecord* record = LoadableRecord(*wholeFile, file, key.pathID))
        {
            // Ascending path IDs walk the records in order too.
            if (i % kLineRun == 0 && static_cast<size_t>(recordsEnd - record) >= kListAhead + kLineRun)
                PrefetchRange(record + kListAhead, kLineRun * sizeof(SerializedObjectRecord));
            object = LoadFromRecord(*hooks, id, key, *file, *record, persistent, lockFlags, unqueued, reader);
        }
        unqueued = unqueued && m_ProducedEntryCount == producedBefore + (object != nullptr ? 1 : 0);
        if (object != nullptr && progress != nullptr)
            progress->Report(*object);
    }
}

void PersistentManager::LoadObjects(const InstanceID* ids, size_t count, LoadProgress* progress, bool sort, int32_t lockFlags)
{
    if (Hooks() == nullptr)
        return;
    LockScope lock(*this, kMutexLock, lockFlags);
    dynamic_array<InstanceID> todo(ids, ids + count, kMemTempAlloc);
    ClearQueuedAndRegistered(todo.data(), todo.size());

    dynamic_array<LoadRecord> records(kMemTempAlloc);
    records.reserve(count);
    size_t loadable = 0;
    for (InstanceID id : todo)
    {
        FileObjectID key;
        if (id == kInstanceIDNone || !m_Remapper->InstanceIDToFileObject(id, key))
            id = kInstanceIDNone;
        loadable += id != kInstanceIDNone;
        records.push_back(LoadRecord(key, id));
    }
    if (loadable != 0)
    {
        // Every object loaded enters the activation queue: it grows once, not at each doubling.
        MutexAutoLock integration(m_IntegrationMutex);
        ReserveQueue(m_ActivationQueue.size() + loadable);
    }
    if (sort)
        std::stable_sort(records.begin(), records.end(), &ByFileAndPathID);
    LoadList list;
    list.records = records.data();
    list.count = records.size();
    LoadRecords(list, nullptr, true, progress, lockFlags, false);
    LoadRemainingReferencedObjects(lockFlags);
}

int32_t PersistentManager::LoadFileCompletelyThreaded(core::string_ref path, const int64_t* pathIDs, dynamic_array<InstanceID>* outIDs, int32_t count,
                                                      int32_t options, LoadProgress* progress, int32_t lockFlags)
{
    if (Hooks() == nullptr)
        return 1;
    LockScope lock(*this, kMutexLock, lockFlags);
    const bool loadedReferencesImmediately = m_LoadReferencesImmediately;
    if (options & kLoadFileReferencesImmediately)
        m_LoadReferencesImmediately = true;

    const int32_t fileIndex = GetPathIndex(path, kCreatePathIndex);
    StreamSlot& slot = GetStream(fileIndex);
    if (slot.file == nullptr)
    {
        m_LoadReferencesImmediately = loadedReferencesImmediately;
        return 1;
    }
    SerializedFile& file = *slot.file;
    // The whole file is read in order: larger blocks, the next one read ahead.
    FileCacherRead wholeFileReader(kMemTempAlloc, ResolvePath(GetPathNameInternal(fileIndex)), kWholeFileBlockSize, true);
    CacheReaderBase* ownReader = file.ExchangeReader(&wholeFileReader);
    file.BeginSequentialReads();

    dynamic_array<int64_t> loadable(kMemTempAlloc);
    if (count < 0 || pathIDs == nullptr)
    {
        GetLoadableObjectIDs(path, loadable);
        pathIDs = loadable.data();
        count = static_cast<int32_t>(loadable.size());
        if (progress != nullptr)
            progress->total += count;
    }

    const dynamic_array<SerializedObjectRecord>& stored = file.GetObjects();
    const int64_t highest = slot.highestPathID;
    const bool preallocate = (options & kLoadFilePreallocateIDs) != 0 && !stored.empty() && stored.front().m_PathID >= 0 &&
                             highest <= kMaximumReservedPathID && highest <= kMaximumPathIDsPerObject * static_cast<int64_t>(stored.size());
    if (preallocate)
    {
        InstanceID first, last;
        m_Remapper->ReserveRangeForFile(static_cast<int32_t>(highest), fileIndex, first, last);
    }
    {
        // Every object of the file enters the activation queue: it grows once, not at each doubling.
        MutexAutoLock integration(m_IntegrationMutex);
        ReserveQueue(m_ActivationQueue.size() + static_cast<size_t>(count));
    }
    // One ID per object, from the remapper. An ID the remapper makes now was never handed out,
    // so no object queued or registered has it: only the IDs up to the highest one before are
    // checked, and cleared when queued or registered.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.resize_uninitialized(static_cast<size_t>(count), true);
    dynamic_array<size_t> known(kMemTempAlloc);
    const InstanceID highestBefore = m_Remapper->GetHighestInstanceID();
    for (int32_t i = 0; i < count; ++i)
    {
        const InstanceID id = m_Remapper->FileObjectToInstanceID(FileObjectID{fileIndex, pathIDs[i]});
        if (!preallocate && id <= highestBefore)
            known.push_back(static_cast<size_t>(i));
        ids[i] = id;
    }
    if (!known.empty())
    {
        dynamic_array<InstanceID> knownIDs(kMemTempAlloc);
        knownIDs.reserve(known.size());
        for (size_t i : known)
            knownIDs.push_back(ids[i]);
        ClearQueuedAndRegistered(knownIDs.data(), knownIDs.size());
        for (size_t k = 0; k < known.size(); ++k)
            ids[known[k]] = knownIDs[k];
    }
    if (outIDs != nullptr)
        outIDs->assign(ids.begin(), ids.end());

    // No ID is queued now (those handed out before were cleared, the others are new), and path
    // IDs in ascending order are of distinct objects.
    const bool ascending = std::adjacent_find(pathIDs, pathIDs + count, [](int64_t a, int64_t b) { return a >= b; }) == pathIDs + count;
    LoadList list;
    list.fileIndex = fileIndex;
    list.pathIDs = pathIDs;
    list.ids = ids.data();
    list.count = ids.size();
    LoadRecords(list, &file, (options & kLoadFilePreallocateIDs) == 0, progress, lockFlags, ascending);
    LoadRemainingReferencedObjects(lockFlags);
    if (preallocate)
        m_Remapper->EndReservedRange();
    file.EndSequentialReads();
    file.ExchangeReader(ownReader);
    m_LoadReferencesImmediately = loadedReferencesImmediately;
    return 0;
}

int32_t PersistentManager::LoadFileCompletely(core::string_ref path)
{
    const int32_t result = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, kLoadFileDefault, nullptr, kLockFlagNone);
    IntegrateAllThreadedObjects();
    return result;
}

void PersistentManager::GetLoadableObjectIDs(core::string_ref path, dynamic_array<int64_t>& pathIDs)
{
    AppendLoadableObjectIDs(path, pathIDs, nullptr);
}

void PersistentManager::GetLoadableObjectIDs(core::string_ref path, dynamic_array<int64_t>& pathIDs, dynamic_array<const ClassType*>& classes)
{
    AppendLoadableObjectIDs(path, pathIDs, &classes);
}

void PersistentManager::AppendLoadableObjectIDs(core::string_ref path, dynamic_array<int64_t>& pathIDs, dynamic_array<const ClassType*>* classes)
{
    int32_t flags = kLockFlagNone;
    LockScope lock(*this, kMutexLock, flags);
    const int32_t index = GetPathIndexInternal(path, true);
    SerializedFile* file = GetSerializedFile(index, flags);
    if (file == nullptr)
        return;
    // Mostly no object of the file was destroyed: every producible object is loadable, and the
    // file appends them itself.
    if (m_Streams[index].unpersistent.empty())
    {
        if (classes != nullptr)
            file->GetProducibleObjectIDs(pathIDs, *classes);
        else
            file->GetProducibleObjectIDs(pathIDs);
        return;
    }
    dynamic_array<int64_t> producible(kMemTempAlloc);
    dynamic_array<const ClassType*> producibleClasses(kMemTempAlloc);
    if (classes != nullptr)
        file->GetProducibleObjectIDs(producible, producibleClasses);
    else
        file->GetProducibleObjectIDs(producible);
    pathIDs.reserve(pathIDs.size() + producible.size());
    if (classes != nullptr)
        classes->reserve(classes->size() + producible.size());
    for (size_t i = 0; i < producible.size(); ++i)
    {
        if (IsUnpersistent(m_Streams[index], producible[i]))
            continue;
        pathIDs.push_back(producible[i]);
        if (classes != nullptr)
            classes->push_back(producibleClasses[i]);
    }
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    if (Hooks() == nullptr)
        return false;
    int32_t flags = kLockFlagNone;
    LockScope lock(*this, kMutexLock, flags);
    const InstanceID id = Hooks()->getInstanceID(object);
    FileObjectID key;
    if (!m_Remapper->InstanceIDToFileObject(id, key))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", id);
        return false;
    }
    SerializedFile* file = GetSerializedFile(key.fileIndex, flags);
    const SerializedObjectRecord* record = file != nullptr ? LoadableRecord(m_Streams[key.fileIndex], file, key.pathID) : nullptr;
    if (record == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", id);
        return false;
    }
    SetActiveRead(key.fileIndex, GetCurrentThreadID());
    file->ReadObject(*record, serialized_file::kReadModeLoading, true, nullptr, nullptr, object);
    Hooks()->didReadFromFile(object);
    SetActiveRead(-1, ThreadId());
    Object* awoken = &object;
    Hooks()->awakeObjects(&awoken, 1);
    LoadRemainingAndIntegrateAll(flags);
    return true;
}

void PersistentManager::LoadRemainingReferencedObjects(int32_t lockFlags)
{
    if (Hooks() == nullptr)
        return;
    LockScope lock(*this, kMutexLock, lockFlags);
    dynamic_array<LoadRecord> records(kMemTempAlloc);
    while (!IsLoadingAborted())
    {
        records.clear();
        {
            MutexAutoLock integration(m_IntegrationMutex);
            if (m_QueueMayHoldUnrequested)
                for (const auto& entry : m_ActivationQueue)
                    if (!entry.second.loadRequested)
                    {
                        FileObjectID key;
                        m_Remapper->InstanceIDToFileObject(entry.first, key);
                        records.push_back(LoadRecord(key, entry.first));
                    }
            m_QueueMayHoldUnrequested = !records.empty();
        }
        if (records.empty())
            break;
        std::sort(records.begin(), records.end(), &ByFileAndPathID);
        for (const LoadRecord& record : records)
        {
            if (IsLoadingAborted())
                break;
            // A target that cannot be read now never will be: it leaves the queue, so the loop ends.
            if (LoadObject(record.second, record.first, nullptr, true, lockFlags) == nullptr)
                DropFromQueue(record.second);
        }
    }
}

void PersistentManager::DropFromQueue(InstanceID id)
{
    Object* object = nullptr;
    {
        MutexAutoLock integration(m_IntegrationMutex);
        const auto found = m_ActivationQueue.find(id);
        if (found == m_ActivationQueue.end())
            return;
        object = found->second.object;
        EraseFromQueue(found);
    }
    Hooks()->destroyUnregistered(*object);
}

void PersistentManager::LoadRemainingAndIntegrateAll(int32_t lockFlags)
{
    // Awakening may dereference and so queue more objects: repeat until a pass integrates nothing.
    do
        LoadRemainingReferencedObjects(lockFlags);
    while (IntegrateAllThreadedObjects() != 0);
}

// ---------------------------------------------------------------------------------------------
// Activation queue

Object* PersistentManager::FindInActivationQueue(InstanceID id, int32_t lockFlags)
{
    LockScope lock(*this, kIntegrationMutexLock, lockFlags);
    const auto found = m_ActivationQueue.find(id);
    return found != m_ActivationQueue.end() ? found->second.object : nullptr;
}

Object* PersistentManager::FindReadInActivationQueue(InstanceID id)
{
    MutexAutoLock integration(m_IntegrationMutex);
    const auto found = m_ActivationQueue.find(id);
    return found != m_ActivationQueue.end() && found->second.isRead ? found->second.object : nullptr;
}

Object* PersistentManager::TakeReadObject(InstanceID id)
{
    MutexAutoLock integration(m_IntegrationMutex);
    const auto found = m_ActivationQueue.find(id);
    if (found == m_ActivationQueue.end() || !found->second.isRead)
        return nullptr;
    Object* object = found->second.object;
    // Registered before it leaves the queue, so that it is never in neither.
    Hooks()->registerObjects(&object, 1);
    EraseFromQueue(found);
    return object;
}

bool PersistentManager::TryLockIntegration()
{
    return m_IntegrationMutex.TryLock();
}

void PersistentManager::IntegrateObjectAndUnlock(InstanceID id)
{
    Object* object = Hooks() != nullptr ? TakeReadObject(id) : nullptr;
    m_IntegrationMutex.Unlock();
    if (object != nullptr)
        Hooks()->awakeObjects(&object, 1);
}

void PersistentManager::ExtractAwakeQueue(const InstanceID* ids, size_t count, AwakeFromLoadQueue& queue, int32_t lockFlags)
{
    if (Hooks() == nullptr)
        return;
    LockScope lock(*this, kIntegrationMutexLock, lockFlags);
    // Each ID is searched at a bucket of its own in a table that a large load makes larger than
    // the caches: the buckets of the next run are asked for while this run is taken out, and a
    // run's objects go into the awake queue together, which asks for their memory ahead itself.
    // Entries leave without the search for the next live bucket an erase also answers.
    constexpr size_t kRunLength = 32;
    Object* objects[kRunLength];
    for (size_t i = 0; i < std::min(count, kRunLength); ++i)
        m_ActivationQueue.prefetch(ids[i]);
    for (size_t first = 0; first < count; first += kRunLength)
    {
        const size_t last = std::min(count, first + kRunLength);
        for (size_t i = last; i < std::min(count, last + kRunLength); ++i)
            m_ActivationQueue.prefetch(ids[i]);
        size_t taken = 0;
        for (size_t i = first; i < last; ++i)
        {
            const auto found = m_ActivationQueue.find(ids[i]);
            if (found == m_ActivationQueue.end())
                continue;
            objects[taken++] = found->second.object;
            ++m_QueueMoves;
            m_ActivationQueue.erase(found);
        }
        Hooks()->addToAwakeQueue(queue, objects, taken);
    }
    // As EraseFromQueue does: the queue emptied gives its deleted buckets back.
    if (m_ActivationQueue.empty())
        ClearQueue();
}

void PersistentManager::CollectQueuedInstanceIDs(dynamic_array<InstanceID>& ids, int32_t lockFlags)
{
    if (Hooks() == nullptr)
        return;
    LockScope lock(*this, kIntegrationMutexLock, lockFlags);
    dynamic_array<std::pair<int32_t, InstanceID>> grouped(kMemTempAlloc);
    grouped.reserve(m_ActivationQueue.size());
    for (const auto& entry : m_ActivationQueue)
        grouped.push_back(std::make_pair(Hooks()->awakeQueueIndex(*Hooks()->getClassType(*entry.second.object)), entry.first));
    std::sort(grouped.begin(), grouped.end());
    for (const auto& item : grouped)
        ids.push_back(item.second);
}

size_t PersistentManager::IntegrateAllThreadedObjects()
{
    if (Hooks() == nullptr)
        return 0;
    dynamic_array<Object*> objects(kMemTempAlloc);
    {
        MutexAutoLock integration(m_IntegrationMutex);
        // Objects not read yet stay: their load has not finished. The table holds the others in
        // the order of their hashes; in instance-ID order instead (that of their loading, and so
        // mostly of their memory), registering and awakening them walk their memory in order,
        // and the awake queue finds its groups sorted already.
        dynamic_array<std::pair<InstanceID, Object*>> read(kMemTempAlloc);
        read.resize_uninitialized(m_ActivationQueue.size(), true);
        size_t readCount = 0;
        for (const auto& entry : m_ActivationQueue)
            if (entry.second.isRead)
                read[readCount++] = std::make_pair(entry.first, entry.second.object);
        read.resize_uninitialized(readCount);
        if (read.empty())
            return 0;
        dynamic_array<std::pair<InstanceID, Object*>> scratch(kMemTempAlloc);
        scratch.resize_uninitialized(read.size(), true);
        RadixSortByInt32Key(read.data(), scratch.data(), read.size(), [](const std::pair<InstanceID, Object*>& entry) { return entry.first; });
        objects.resize_uninitialized(read.size(), true);
        for (size_t i = 0; i < read.size(); ++i)
            objects[i] = read[i].second;
        Hooks()->registerObjects(objects.data(), objects.size());
        // The same entries again, in one walk of the table rather than a search per object; none
        // when every entry was read, as after a whole load: the table goes at once.
        if (read.size() == m_ActivationQueue.size())
            ClearQueue();
        for (auto entry = m_ActivationQueue.begin(); entry != m_ActivationQueue.end();)
            entry = entry->second.isRead ? EraseFromQueue(entry) : std::next(entry);
    }
    Hooks()->awakeObjects(objects.data(), objects.size());
    return objects.size();
}

size_t PersistentManager::GetActivationQueueSize()
{
    MutexAutoLock integration(m_IntegrationMutex);
    return m_ActivationQueue.size();
}

size_t PersistentManager::GetActivationQueueBucketCount()
{
    MutexAutoLock integration(m_IntegrationMutex);
    return m_ActivationQueue.uses_shared_empty_bucket() ? 0 : m_ActivationQueue.bucket_count();
}

PersistentManager::ActivationQueue::iterator PersistentManager::EraseFromQueue(ActivationQueue::iterator entry)
{
    ++m_QueueMoves;
    entry = m_ActivationQueue.erase(entry);
    // Erased buckets stay in the table, marked deleted. The queue emptied gives them back: else
    // the largest load so far would size every later load's walks and probes of the queue.
    if (!m_ActivationQueue.empty())
        return entry;
    m_ActivationQueue.clear();
    return m_ActivationQueue.end();
}

void PersistentManager::ReserveQueue(size_t count)
{
    const auto end = m_ActivationQueue.end();
    m_ActivationQueue.reserve(count);
    m_QueueMoves += m_ActivationQueue.end() != end;
}

void PersistentManager::ClearQueue()
{
    ++m_QueueMoves;
    m_ActivationQueue.clear();
}
