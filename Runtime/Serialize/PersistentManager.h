#pragma once
// The owner of every loaded serialized file and the link between run-time instance IDs and the
// objects stored in those files. Each path ever named has a global file index (given by the
// path-name manager, PathNamePersistentManager.h) and a stream slot that holds the file once
// opened; each file has maps between its local file IDs (0 the file itself, i its external i)
// and global file indexes; the remapper gives every stored object, named by (global file index,
// path ID), its instance ID.
//
// Loading turns stored objects into live ones: an object is produced empty under its instance
// ID, read from its file and parked in the activation queue until it is integrated (registered
// with the object registry and awoken as loaded from a file). The loading thread loads; the
// main thread integrates, one object at a time (TryLockIntegration, IntegrateObjectAndUnlock) or
// all at once (IntegrateAllThreadedObjects). What the manager needs of the object model reaches
// it through PersistentManagerHooks.h.
//
// Locks: the recursive manager mutex guards the streams, the maps, the remapper and every read;
// the integration mutex guards the activation queue; the manager mutex is taken first when both
// are needed. Operations with a lock-flags word take only the locks the word says the caller
// does not hold, and release exactly those.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

class AwakeFromLoadQueue;
class Object;
struct PersistentManagerObjectHooks;
class SerializedFileWriter;
class TypeTree;
struct ClassType;

// The manager's locks a caller holds.
enum PersistentManagerLockFlags : int32_t
{
    kLockFlagNone = 0,
    kMutexLock = 1,            // the manager mutex
    kIntegrationMutexLock = 2, // the integration mutex
    kAllLocks = kMutexLock | kIntegrationMutexLock,
};

// Options of PersistentManager::LoadFileCompletelyThreaded.
enum LoadFileOptions : int32_t
{
    kLoadFileDefault = 0,
    // The file's objects get IDs from one range reserved for the file (first + 2 x path ID) and
    // are read as not persistent.
    kLoadFilePreallocateIDs = 1,
    // A reference met while reading produces its object at once; it is read before the load returns.
    kLoadFileReferencesImmediately = 2,
};

// Flag of GetPathIndex: a path not known yet gets a new index.
inline constexpr int32_t kCreatePathIndex = 1;

// Mode of MakeObjectUnpersistent: the object's path ID joins its file's unpersistent list, so
// the object is never read from the file again.
inline constexpr int32_t kDestroyFromFile = 1;

// The progress of one or more loads: each loaded object advances done by 1 and writes
// weight x done / total (1 when the total is 0) to the float; the callbacks see each loaded object.
struct LoadProgress
{
    typedef void (*Callback)(void* userData, Object& object);
    struct CallbackEntry
    {
        Callback callback;
        void* userData;
    };

    explicit LoadProgress(float* progressOut = nullptr, float loadWeight = 1.0f);

    void AddCallback(Callback callback, void* userData);
    void Step();
    void Report(Object& object) const;

    float* progress;
    float weight;
    int32_t done = 0;
    int32_t total = 0;
    dynamic_array<CallbackEntry> callbacks;
};

// A global file index's file: null until opened and after unloading.
struct StreamSlot
{
    StreamSlot();

    SerializedFile* file = nullptr;
    // The largest highest path ID any opening of the file has seen.
    int64_t highestPathID = 0;
    // Path IDs of objects destroyed with kDestroyFromFile, ascending: never read again.
    dynamic_array<int64_t> unpersistent;
    // The load-error code of the last open (serialized_file::LoadError).
    int32_t openResult = 0;
};

// A produced object waiting in the activation queue.
struct ThreadedObjectEntry
{
    Object* object = nullptr;
    // The file's stored tree of the object's type; null until read.
    const TypeTree* storedTree = nullptr;
    bool readTolerantly = false;
    bool isRead = false;
    // False while the object was only produced as the target of a reference.
    bool loadRequested = false;
};

class PersistentManager
{
public:
    // Called for each produced object with its ID, class and the object. For an object of a
    // class that hosts a managed object and names a script, scriptID is the script's instance
    // ID and script the loaded script object (registered or queued, and a script class); both
    // are empty otherwise. Called before the script host binding of PersistentManagerScriptHooks.
    typedef void (*ObjectCreatedHook)(void* userData, InstanceID id, const ClassType* type, Object& object, InstanceID scriptID, Object* script);

    explicit PersistentManager(MemLabelId label);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Path names and global file indexes; callers hold the manager mutex.
    // flags: kCreatePathIndex gives an unknown path a new index; without it, -1.
    virtual int32_t GetPathIndex(core::string_ref path, int32_t flags) = 0;
    virtual int32_t GetPathIndexInternal(core::string_ref path, bool create) = 0;
    // A copy of the path as first given (the stored string's label); empty for an unknown index.
    virtual core::string GetPathNameInternal(int32_t index) = 0;
    // The same copy under the label "String".
    virtual core::string GetPathName(int32_t index) = 0;

    // ---- Files and paths ----

    // The slot of the file index with its file opened when it holds none (an empty slot when the
    // file cannot be opened; every later request tries again). The caller holds the manager mutex.
    StreamSlot& GetStream(int32_t fileIndex);
    // The opened file of the index; null for -1, an unknown index or a file that does not open.
    SerializedFile* GetSerializedFile(int32_t fileIndex, int32_t lockFlags = kLockFlagNone);
    SerializedFile* GetSerializedFile(core::string_ref path, bool create, int32_t lockFlags = kLockFlagNone);
    // An empty slot and empty maps for a new index (the path-name manager calls it).
    void AddStreamSlot();
    size_t GetStreamCount() const { return m_Streams.size(); }

    // The file at path is opened under replacement. A path keeps its first replacement; an empty
    // replacement removes the path's. Paths compare without regard to ASCII letter case.
    void SetPathRemap(core::string_ref path, core::string_ref replacement);
    // The replacement of the path, or the path made absolute through the virtual file system.
    core::string ResolvePath(core::string_ref path);
    // Releases the path's loaded file and empties its maps; dropUnpersistent also forgets the
    // slot's destroyed objects.
    void UnloadStream(core::string_ref path, bool dropUnpersistent);
    bool IsStreamPathKept(core::string_ref path);
    // Releases every loaded file except those kept loaded and those holding destroyed objects,
    // and prints how many went and how many stay.
    void UnloadUnusedStreams();

    // ---- Identities ----

    // The instance ID of the object pathID of the file at path (path and ID made when new).
    InstanceID GetInstanceIDFromPathAndFileID(core::string_ref path, int64_t pathID);
    // The instance ID of a reference stored in file fileIndex (-1: the file being read now).
    // Path ID 0 and an unknown local file ID give 0. While references load at once, the
    // referenced object is produced too.
    void LocalFileObjectIDToInstanceID(int32_t fileIndex, const LocalFileObjectID& local, InstanceID& id, int32_t lockFlags = kLockFlagNone);
    // LocalFileObjectIDToInstanceID of a reference of the file being read, with no lock held. In
    // line: every reference an object's read meets comes here, and on the reading thread it goes
    // straight to its look-up.
    InstanceID ReadReferenceToInstanceID(const LocalFileObjectID& local);
    // The reference to write for id into the file of the write name space (WriteNameSpaceScope):
    // objects of other files become externals of it. {0, 0} for ID 0, an ID without a file, or
    // when no file is being written.
    void InstanceIDToLocalFileObjectID(InstanceID id, LocalFileObjectID& local);
    // The class of the stored object (its file is opened when needed); null when unknown.
    const ClassType* GetClassTypeFromInstanceID(InstanceID id);
    // Whether the ID names a stored object that can be loaded: known, its file opens, not
    // destroyed from the file, of a registered class that is not abstract.
    bool IsObjectAvailable(InstanceID id);
    // Forgets the object's file identity when it is destroyed; a registered object that is not
    // persistent is left alone. kDestroyFromFile also records it as destroyed in its file.
    void MakeObjectUnpersistent(InstanceID id, int32_t mode);
    void MarkObjectUnpersistentOnDisk(InstanceID id);

    // One file's map between local file IDs and global file indexes (either way round).
    typedef std::map<int32_t, int32_t, std::less<int32_t>, MemLabelAllocator<std::pair<const int32_t, int32_t>, kMemSerializationId>> IndexMap;

    // While it lives, references written with the serialized-file option are written relative to
    // the file at path, which writer builds: an object of another file becomes an external of
    // writer, added the first time it is referenced. The file's maps are set aside for the scope.
    class WriteNameSpaceScope
    {
    public:
        WriteNameSpaceScope(PersistentManager& manager, core::string_ref path, SerializedFileWriter& writer);
        ~WriteNameSpaceScope();
        WriteNameSpaceScope(const WriteNameSpaceScope&) = delete;
        WriteNameSpaceScope& operator=(const WriteNameSpaceScope&) = delete;

    private:
        PersistentManager& m_Manager;
        int32_t m_PreviousNameSpace;
        SerializedFileWriter* m_PreviousWriter;
        int32_t m_FileIndex;
        IndexMap m_SavedGlobalToLocal;
        IndexMap m_SavedLocalToGlobal;
    };

    // ---- Loading ----

    // The object of a reference being dereferenced: integrated at once when the loading thread
    // has read it, else read now together with what it references and integrated. Null for an
    // ID without an object, and (with an error) when called while an object is being read.
    Object* ReadObject(InstanceID id);
    // Produces (or finds in the activation queue) and reads one object. Without a file, the
    // object's stream is opened; an object absent from it, or destroyed from it, gives null.
    Object* LoadObject(InstanceID id, const FileObjectID& identifier, SerializedFile* file, bool persistent, int32_t lockFlags);
    // The queued or registered object, else one produced from its file and queued unread.
    Object* FindOrProduceObject(InstanceID id, int32_t lockFlags);
    // Loads the objects (IDs already queued or registered are skipped but count in the progress),
    // sorted by file and path ID when sort is set, then what they reference; stops between
    // objects when aborted.
    void LoadObjects(const InstanceID* ids, size_t count, LoadProgress* progress, bool sort, int32_t lockFlags);
    // Loads objects of the file at path: the path IDs given (count of them), or with count -1 every
    // loadable object. outIDs, when given, receives each object's instance ID (0 for one skipped
    // because it is already queued or registered; with preallocated IDs none is). options:
    // LoadFileOptions. 1 when the file cannot be opened, else 0.
    int32_t LoadFileCompletelyThreaded(core::string_ref path, const int64_t* pathIDs, dynamic_array<InstanceID>* outIDs, int32_t count,
                                       int32_t options, LoadProgress* progress, int32_t lockFlags);
    // Every object of the file, loaded and integrated; 1 when the file cannot be opened, else 0.
    int32_t LoadFileCompletely(core::string_ref path);
    // Appends the path IDs of the file's objects that can be produced and are not destroyed.
    void GetLoadableObjectIDs(core::string_ref path, dynamic_array<int64_t>& pathIDs);
    // The same with each object's class.
    void GetLoadableObjectIDs(core::string_ref path, dynamic_array<int64_t>& pathIDs, dynamic_array<const ClassType*>& classes);
    // Reads the object's data again from its file and awakens it. False, with an error, when it
    // is not stored or its file no longer holds it.
    bool ReloadFromDisk(Object& object);

    // Loops of batch and whole-file loads stop between two objects while aborted.
    void SetAbortLoading(bool abort) { m_Abort.store(abort ? 1 : 0); }
    bool IsLoadingAborted() const { return m_Abort.load() != 0; }
    void SetObjectCreatedHook(ObjectCreatedHook hook, void* userData);

    // ---- Activation queue and integration ----

    Object* FindInActivationQueue(InstanceID id, int32_t lockFlags = kLockFlagNone);
    // The queued object only when it is read.
    Object* FindReadInActivationQueue(InstanceID id);
    // A read queued object taken out of the queue and registered; null when not queued or not read.
    Object* TakeReadObject(InstanceID id);
    // Takes the integration mutex when it is free.
    bool TryLockIntegration();
    // With the integration mutex held: takes the read object out of the queue and registers it,
    // releases the mutex, then awakens the object as loaded from its file. An object not read yet
    // stays queued.
    void IntegrateObjectAndUnlock(InstanceID id);
    // Moves the listed queued objects into queue (registering and awakening are the caller's).
    // While the loading thread may load, hold the manager mutex until they are registered, so
    // that none is produced again meanwhile.
    void ExtractAwakeQueue(const InstanceID* ids, size_t count, AwakeFromLoadQueue& queue, int32_t lockFlags);
    // Appends the IDs of all queued objects, grouped by the awake queue's type groups in order.
    void CollectQueuedInstanceIDs(dynamic_array<InstanceID>& ids, int32_t lockFlags);
    // Registers every read queued object, empties them out of the queue and awakens them group by
    // group; the number integrated.
    size_t IntegrateAllThreadedObjects();
    // Reads the objects produced only as reference targets, until none is left or loading is aborted.
    void LoadRemainingReferencedObjects(int32_t lockFlags);
    // Reads and integrates until nothing read is left to integrate.
    void LoadRemainingAndIntegrateAll(int32_t lockFlags);
    size_t GetActivationQueueSize();
    // The buckets the queue's table holds; 0 while it allocates nothing (as once emptied).
    size_t GetActivationQueueBucketCount();

    // Takes the locks of flags (the manager mutex first); Unlock releases them.
    void Lock(int32_t flags);
    void Unlock(int32_t flags);
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    // The caller holds the manager mutex.
    Remapper& GetRemapper() { return *m_Remapper; }

private:
    struct CaseInsensitiveLess
    {
        bool operator()(const core::string& a, const core::string& b) const;
    };
    typedef std::map<core::string, core::string, CaseInsensitiveLess,
                     MemLabelAllocator<std::pair<const core::string, core::string>, kMemSerializationId>>
        PathRemapMap;
    typedef std::set<core::string, std::less<core::string>, MemLabelAllocator<core::string, kMemSerializationId>> PathSet;
    typedef hash_map<InstanceID, ThreadedObjectEntry> ActivationQueue;

    // Takes the locks of needed that flags does not hold and adds them to flags while it lives.
    class LockScope
    {
    public:
        LockScope(PersistentManager& manager, int32_t needed, int32_t& flags)
            : m_Manager(manager)
            , m_Flags(flags)
            , m_Taken(needed & ~flags)
        {
            // Mostly the caller holds them all already: nothing to call then.
            if (m_Taken != 0)
                m_Manager.Lock(m_Taken);
            m_Flags |= m_Taken;
        }
        ~LockScope()
        {
            m_Flags &= ~m_Taken;
            if (m_Taken != 0)
                m_Manager.Unlock(m_Taken);
        }
        LockScope(const LockScope&) = delete;
        LockScope& operator=(const LockScope&) = delete;

    private:
        PersistentManager& m_Manager;
        int32_t& m_Flags;
        int32_t m_Taken;
    };

    typedef std::pair<FileObjectID, InstanceID> LoadRecord;

    void ReleaseSlot(int32_t fileIndex, bool dropUnpersistent);
    // In line: every load of an object asks, and mostly no object of its file was destroyed.
    bool IsUnpersistent(const StreamSlot& slot, int64_t pathID) const
    {
        return !slot.unpersistent.empty() && std::binary_search(slot.unpersistent.begin(), slot.unpersistent.end(), pathID);
    }
    static void AddUnpersistent(StreamSlot& slot, int64_t pathID);
    // The loadable objects' path IDs, and their classes when classes is not null.
    void AppendLoadableObjectIDs(core::string_ref path, dynamic_array<int64_t>& pathIDs, dynamic_array<const ClassType*>* classes);
    void LearnLocalFileID(int32_t fileIndex, int32_t localFileID, int32_t globalIndex);
    // Whether this thread's read set the active read name space (and so holds the manager mutex).
    bool IsReadingThread() const { return IsCurrentThread(m_ReadingThread.load(std::memory_order_relaxed)); }
    // LocalFileObjectIDToInstanceID with the manager mutex held (in lockFlags).
    InstanceID ResolveLocalFileObjectID(int32_t fileIndex, const LocalFileObjectID& local, int32_t lockFlags);
    // The global index of local file ID localFileIndex (not 0) of the file; -1 when unknown.
    int32_t GlobalFileIndex(int32_t file, int32_t localFileIndex) const;
    // An activation-queue entry as found or made, with the queue's move count then: it is the
    // entry of its ID for as long as that count is unchanged.
    struct HeldQueueEntry
    {
        ThreadedObjectEntry* entry = nullptr;
        uint64_t moves = 0;
    };
    // Creates the object of the file's record under id and queues it unread; null (after an
    // error) when its class cannot be produced. namesScript, when given, receives whether the
    // record's stored type names a script; queued, when given, the entry made.
    Object* ProduceObject(const PersistentManagerObjectHooks& hooks, SerializedFile& file, int32_t fileIndex, const SerializedObjectRecord& record,
                          InstanceID id, bool loadRequested, bool* namesScript = nullptr, HeldQueueEntry* queued = nullptr);
    // The error of a class that cannot be produced (type null when the record names none).
    static void ReportUnproducible(const ClassType* type);
    // The record of the path ID in the slot's file, null when the file (or the record) is absent
    // or the object was destroyed from the file.
    const SerializedObjectRecord* LoadableRecord(const StreamSlot& slot, const SerializedFile* file, int64_t pathID) const;
    // The loaded script object of the ID (queued or registered), when it is of the script class.
    Object* FindScriptObject(InstanceID scriptID);
    // The instance ID of the script an object of the class names in its stored type; none for
    // classes that host no managed object.
    InstanceID StoredScriptOfHost(const ClassType& type, int32_t fileIndex, const LocalFileObjectID& script);
    // A script host whose script is not read yet (stored after it, or in a file not loaded):
    // the script is read first and the host bound, so that the host's own read takes its
    // script's stored fields.
    void LoadScriptAheadOfHost(Object& host, SerializedFile& file, const FileObjectID& identifier, bool persistent, int32_t lockFlags);
    // Sets the active read name space (-1 when the read ends) and the thread reading (the
    // calling thread, which holds the manager mutex; none when the read ends).
    void SetActiveRead(int32_t fileIndex, ThreadId reader);
    // Sets to 0 the IDs already queued, then those registered.
    void ClearQueuedAndRegistered(InstanceID* ids, size_t count);
    // LoadObject; unqueued says that the activation queue holds no entry of id, which then is
    // not searched for.
    Object* LoadObject(InstanceID id, const FileObjectID& identifier, SerializedFile* file, bool persistent, int32_t lockFlags, bool unqueued);
    // The same once the object's file and loadable record are found (the manager mutex held);
    // reader is the calling thread.
    Object* LoadFromRecord(const PersistentManagerObjectHooks& hooks, InstanceID id, const FileObjectID& identifier, SerializedFile& file,
                           const SerializedObjectRecord& record, bool persistent, int32_t lockFlags, bool unqueued, ThreadId reader);
    // The objects one load goes through: records, or (a whole-file load, which needs no copy of
    // its file index per object) the path IDs of one file with their IDs.
    struct LoadList
    {
        const LoadRecord* records = nullptr;
        // The one file of a list of path IDs; -1 for a list of records.
        int32_t fileIndex = -1;
        const int64_t* pathIDs = nullptr;
        const InstanceID* ids = nullptr;
        size_t count = 0;

        InstanceID IDAt(size_t i) const { return records != nullptr ? records[i].second : ids[i]; }
        FileObjectID KeyAt(size_t i) const { return records != nullptr ? records[i].first : FileObjectID{fileIndex, pathIDs[i]}; }
        // Starts loading the list's memory of items [first, first + items), all in the list.
        void PrefetchAt(size_t first, size_t items) const;
    };
    // Loads each object of the list (0 IDs only advance the progress) until loading is aborted.
    // Unqueued says that no ID of the list has an entry in the activation queue as the loop
    // starts and that no two share an ID. A list of path IDs comes with its file, opened.
    void LoadRecords(const LoadList& list, SerializedFile* file, bool persistent, LoadProgress* progress, int32_t lockFlags, bool unqueued);
    // Starts loading the activation-queue and registry buckets of the list's objects [first, last),
    // at most one prefetch run (16) of them.
    void PrefetchLookupBuckets(const LoadList& list, size_t first, size_t last);
    // Takes an object that will never be read out of the queue and frees it.
    void DropFromQueue(InstanceID id);
    // Erases the entry (the integration mutex held); the entry after it.
    ActivationQueue::iterator EraseFromQueue(ActivationQueue::iterator entry);
    // The entry of id, made when absent (the integration mutex held).
    ThreadedObjectEntry& QueueEntryFor(InstanceID id);
    // Room in the activation queue for count entries in all (the integration mutex held).
    void ReserveQueue(size_t count);
    // Empties the activation queue (the integration mutex held).
    void ClearQueue();
    // The entry held, while the queue moved none since; else the entry of id, made when absent
    // (the integration mutex held).
    ThreadedObjectEntry& HeldOrQueueEntryFor(const HeldQueueEntry& held, InstanceID id);

    dynamic_block_array<StreamSlot, 64> m_Streams;
    dynamic_block_array<IndexMap, 64> m_GlobalToLocal;
    dynamic_block_array<IndexMap, 64> m_LocalToGlobal;
    Remapper* m_Remapper;
    PathRemapMap m_PathRemaps;
    int32_t m_ActiveReadNameSpace = -1;
    // The thread whose read set the active read name space (it holds the manager mutex), else
    // none: its read's references are resolved without taking the mutex again.
    std::atomic<ThreadId> m_ReadingThread{ThreadId()};
    int32_t m_WriteNameSpace = -1;
    SerializedFileWriter* m_WriteNameSpaceWriter = nullptr;
    PathSet m_KeptStreamPaths;
    ActivationQueue m_ActivationQueue;
    // False when no entry of the activation queue waits for its load to be requested, so that
    // looking for reference targets needs no walk of the queue. Set by every entry made without
    // a request, cleared by a walk that finds none; under the integration mutex.
    bool m_QueueMayHoldUnrequested = false;
    // The number of entries made in the activation queue by producing objects; under the manager
    // mutex, which every production holds.
    uint64_t m_ProducedEntryCount = 0;
    // Counts the changes of the activation queue that may end or move an entry: every erase,
    // clear and rebuild of its table. Under the integration mutex.
    uint64_t m_QueueMoves = 0;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_KeptPathsMutex;
    bool m_LoadReferencesImmediately = false;
    std::atomic<int32_t> m_Abort{0};
    MemLabelId m_MemLabel;
    ObjectCreatedHook m_ObjectCreatedHook = nullptr;
    void* m_ObjectCreatedHookData = nullptr;
};

// In line: the reference of every object read resolves through it. A reference to another file
// looks its global index up out of line; file index -1 (an unknown one) gives ID 0.
inline InstanceID PersistentManager::ResolveLocalFileObjectID(int32_t fileIndex, const LocalFileObjectID& local, int32_t lockFlags)
{
    const int32_t file = fileIndex == -1 ? m_ActiveReadNameSpace : fileIndex;
    const int32_t global = local.localFileIndex == 0 ? file : GlobalFileIndex(file, local.localFileIndex);
    const InstanceID id = m_Remapper->FileObjectToInstanceID(FileObjectID{global, local.pathID});
    // The manager mutex stays held: this thread's read is in progress, and its read name space
    // must not be seen by another thread's dereference.
    if (id != kInstanceIDNone && m_LoadReferencesImmediately)
        FindOrProduceObject(id, lockFlags);
    return id;
}

inline InstanceID PersistentManager::ReadReferenceToInstanceID(const LocalFileObjectID& local)
{
    if (local.pathID != 0 && IsReadingThread())
        return ResolveLocalFileObjectID(-1, local, kMutexLock);
    InstanceID id = kInstanceIDNone;
    LocalFileObjectIDToInstanceID(-1, local, id);
    return id;
}

namespace persistent_manager_detail
{
// The global instance; changed by SetPersistentManager and DestroyPersistentManager only.
extern PersistentManager* s_Instance;
}

// The global instance: null before start-up creates it and after DestroyPersistentManager. In
// line: every reference an object's read meets asks it.
inline PersistentManager* GetPersistentManager()
{
    return persistent_manager_detail::s_Instance;
}
// Destroys and frees the global instance (allocated under the label "Manager").
void DestroyPersistentManager();
// The creation of the concrete manager installs it here.
void SetPersistentManager(PersistentManager* manager);
