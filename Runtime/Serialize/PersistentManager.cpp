/*
 * Keeps the files known by global index and translates object references between a file's own
 * numbering and run-time instance IDs, in both directions. An index selects a stream slot and two
 * index maps; the slot's file opens on the first request that needs it and fills the maps from its
 * externals. Reading goes from local file ID to global index to instance ID, and writing goes back
 * the same way, adding externals to the writer as it meets them. The manager mutex guards this
 * shared state. Until the object hooks are installed, no stored object counts as available.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManagerHooks.h"
#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"
#include "Runtime/Serialize/SerializedFileHooks.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/Word.h"

// Constant initialization makes the pointer null before any dynamic initializer runs, so static
// constructors in other units can already test it.
constinit PersistentManager* persistent_manager_detail::s_Instance = nullptr;

namespace
{
// Null until installed, so the uses below test it before calling through it.
const PersistentManagerObjectHooks* s_ObjectHooks = nullptr;
const PersistentManagerScriptHooks* s_ScriptHooks = nullptr;

// Serialized files are read through blocks of this size, without read-ahead.
constexpr size_t kStreamBlockSize = 7168;
// Compared without regard to letter case, so the lower-case spelling matches any casing of the
// path.
constexpr char kEditorResourcesPath[] = "library/vuzad editor resources";
// Companion files whose whole content objects of the file may refer to, by resource-image slot.
constexpr const char* kResourceImageExtensions[] = {"resG", "res"};
}

void SetPersistentManagerObjectHooks(const PersistentManagerObjectHooks* hooks)
{
    s_ObjectHooks = hooks;
}

const PersistentManagerObjectHooks* GetPersistentManagerObjectHooks()
{
    return s_ObjectHooks;
}

void SetPersistentManagerScriptHooks(const PersistentManagerScriptHooks* hooks)
{
    s_ScriptHooks = hooks;
}

const PersistentManagerScriptHooks* GetPersistentManagerScriptHooks()
{
    return s_ScriptHooks;
}

void SetPersistentManager(PersistentManager* manager)
{
    persistent_manager_detail::s_Instance = manager;
}

void DestroyPersistentManager()
{
    PersistentManager* manager = persistent_manager_detail::s_Instance;
    if (manager == nullptr)
        return;
    // The global is cleared before the destructor runs, so code reached from the destruction gets
    // null from GetPersistentManager instead of a half-destroyed manager.
    persistent_manager_detail::s_Instance = nullptr;
    // The destructor is called by hand because the memory goes back separately under its label;
    // being virtual, it runs the concrete manager's part too.
    manager->~PersistentManager();
    FreeWithLabel(manager, kMemManager);
}

// ---------------------------------------------------------------------------------------------
// Records

LoadProgress::LoadProgress(float* progressOut, float loadWeight)
    : progress(progressOut)
    , weight(loadWeight)
    , callbacks(kMemTempAlloc)
{
}

void LoadProgress::AddCallback(Callback callback, void* userData)
{
    callbacks.push_back(CallbackEntry{callback, userData});
}

void LoadProgress::Step()
{
    // Clamping keeps surplus steps from pushing the value past the weight. With weight 0.5 and
    // total 4, the third step writes 0.5 x 3 / 4 = 0.375, and a fifth step still writes 0.5. With
    // total 0, done stays 0 and the test below avoids the division, writing 1 whatever the weight.
    done = std::min(done + 1, total);
    if (progress != nullptr)
        *progress = total == 0 ? 1.0f : weight * static_cast<float>(done) / static_cast<float>(total);
}

void LoadProgress::Report(Object& object) const
{
    for (const CallbackEntry& entry : callbacks)
        entry.callback(entry.userData, object);
}

StreamSlot::StreamSlot()
    : unpersistent(kMemSerialization)
{
}

bool PersistentManager::CaseInsensitiveLess::operator()(const core::string& a, const core::string& b) const
{
    // Two paths that differ only in letter case are equivalent here, so they share one entry in
    // the remap table.
    return StrICmp(a.c_str(), b.c_str()) < 0;
}

// ---------------------------------------------------------------------------------------------
// Life cycle and locks

PersistentManager::PersistentManager(MemLabelId label)
    : m_Streams(label)
    , m_GlobalToLocal(label)
    , m_LocalToGlobal(label)
    , m_Remapper(VZ_NEW(Remapper, kMemSerialization)())
    , m_ActivationQueue(label)
    , m_MemLabel(label)
{
}

PersistentManager::~PersistentManager()
{
    // The lock is local to the body, so it is released before the mutex member itself is
    // destroyed.
    MutexAutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
        ReleaseSlot(static_cast<int32_t>(i), true);
    // Objects produced but never integrated belong to nobody else.
    if (s_ObjectHooks != nullptr)
        for (auto& entry : m_ActivationQueue)
            s_ObjectHooks->destroyUnregistered(*entry.second.object);
    m_ActivationQueue.clear();
    VZ_DELETE(m_Remapper, kMemSerialization);
    m_Remapper = nullptr;
}

// Taking the manager mutex first is the order every caller must follow when it needs both; a
// thread taking them the other way round could deadlock with one that is in here.
void PersistentManager::Lock(int32_t flags)
{
    if (flags & kMutexLock)
        m_Mutex.Lock();
    if (flags & kIntegrationMutexLock)
        m_IntegrationMutex.Lock();
}

void PersistentManager::Unlock(int32_t flags)
{
    if (flags & kIntegrationMutexLock)
        m_IntegrationMutex.Unlock();
    if (flags & kMutexLock)
        m_Mutex.Unlock();
}

void PersistentManager::SetObjectCreatedHook(ObjectCreatedHook hook, void* userData)
{
    // The function and its data change together under the mutex that every object production
    // holds, so a production cannot pair a new hook with old data.
    MutexAutoLock lock(m_Mutex);
    m_ObjectCreatedHook = hook;
    m_ObjectCreatedHookData = userData;
}

// ---------------------------------------------------------------------------------------------
// Streams

void PersistentManager::AddStreamSlot()
{
    // The three arrays grow together, so a global index that is valid for one is valid for all,
    // and a range check against one of them is enough.
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

void PersistentManager::LearnLocalFileID(int32_t fileIndex, int32_t localFileID, int32_t globalIndex)
{
    // Both directions are overwritten when already present. If two local IDs lead to the same
    // global index, both still resolve, while the way back gives the one learned last.
    m_LocalToGlobal[fileIndex][localFileID] = globalIndex;
    m_GlobalToLocal[fileIndex][globalIndex] = localFileID;
}

StreamSlot& PersistentManager::GetStream(int32_t fileIndex)
{
    // The index is not checked here, so callers must have ruled out -1 and indexes past the end.
    StreamSlot& slot = m_Streams[fileIndex];
    if (slot.file != nullptr)
        return slot;
    const core::string path = GetPathNameInternal(fileIndex);
    if (path.empty())
        return slot;
    const core::string resolved = ResolvePath(path);
    // A missing file leaves openResult as it was: the code describes the last attempt that got as
    // far as Init, not the last request.
    if (!FileExists(resolved))
        return slot;

    // The path is compared as it was named, before any remapping, so built-in resources opened
    // under a replacement still get the built-in option.
    const bool builtin = StrICmp(path.c_str(), serialized_file::kDefaultResourcesPath) == 0 || StrICmp(path.c_str(), kEditorResourcesPath) == 0;
    const uint32_t options = serialized_file::kOptionAlwaysSet | (builtin ? serialized_file::kOptionBuiltinResources : 0u);
    ResourceImageGroup images;
    for (size_t i = 0; i < std::size(kResourceImageExtensions); ++i)
    {
        // The extension is appended to the whole resolved name: for "data/a.assets" the companions
        // looked for are "data/a.assets.resG" in slot 0 and "data/a.assets.res" in slot 1. A slot
        // without a companion keeps its default.
        const core::string imagePath = resolved + "." + kResourceImageExtensions[i];
        if (FileExists(imagePath))
            images.resourceImages[i] = VZ_NEW(ResourceImage, kMemFile)(imagePath);
    }
    SerializedFile* file = VZ_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    slot.openResult = file->Init(resolved, images, kStreamBlockSize, false, options);
    if (slot.openResult != serialized_file::kLoadSucceeded)
    {
        // The slot never received the file, so its pointer stays null and a later request starts a
        // fresh attempt.
        file->Release();
        return slot;
    }

    slot.file = file;
    // The maximum only grows, so reopening a file that now holds fewer objects does not lower it.
    slot.highestPathID = std::max(slot.highestPathID, file->GetHighestPathID());
    // Naming an external may add slots; the block array keeps this one in place.
    for (size_t i = 0; i < file->GetExternalCount(); ++i)
    {
        // Externals are stored from 0 but referred to from 1, since local ID 0 is the file itself.
        // If the file has global index 5 and its first external gets index 2, then local 1 maps to
        // 2 and global 2 maps back to 1.
        const int32_t global = GetPathIndex(file->GetExternal(i).pathName, kCreatePathIndex);
        LearnLocalFileID(fileIndex, static_cast<int32_t>(i + 1), global);
    }
    // Learned last, so that a file listing itself among its externals still maps its own global
    // index back to 0.
    LearnLocalFileID(fileIndex, 0, fileIndex);
    return slot;
}

SerializedFile* PersistentManager::GetSerializedFile(int32_t fileIndex, int32_t lockFlags)
{
    // The scope adds the mutex to this function's own copy of the flags, and it releases only what
    // it took itself.
    LockScope lock(*this, kMutexLock, lockFlags);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    return GetStream(fileIndex).file;
}

SerializedFile* PersistentManager::GetSerializedFile(core::string_ref path, bool create, int32_t lockFlags)
{
    LockScope lock(*this, kMutexLock, lockFlags);
    // By now lockFlags includes the manager mutex, so the inner call takes and releases nothing.
    // An unknown path without create gives -1, which the inner call turns into null.
    return GetSerializedFile(GetPathIndexInternal(path, create), lockFlags);
}

// Index, slot, highest path ID and last open result survive; only the file and its maps go. The
// maps must be emptied because the next opening may bring a different list of externals.
void PersistentManager::ReleaseSlot(int32_t fileIndex, bool dropUnpersistent)
{
    StreamSlot& slot = m_Streams[fileIndex];
    if (slot.file != nullptr)
        slot.file->Release();
    slot.file = nullptr;
    if (dropUnpersistent)
        slot.unpersistent.free_storage();
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

void PersistentManager::AddUnpersistent(StreamSlot& slot, int64_t pathID)
{
    // Kept sorted, so that destroying many objects of a file and every later load check only
    // search it; objects destroyed in path order append at the end.
    int64_t* position = std::lower_bound(slot.unpersistent.begin(), slot.unpersistent.end(), pathID);
    if (position == slot.unpersistent.end() || *position != pathID)
        slot.unpersistent.insert(position, pathID);
}

void PersistentManager::SetPathRemap(core::string_ref path, core::string_ref replacement)
{
    MutexAutoLock lock(m_Mutex);
    core::string key(path, kMemSerialization);
    // Inserting leaves an existing entry untouched, so changing a replacement takes two calls: an
    // empty one to remove it, then the new one.
    if (replacement.empty())
        m_PathRemaps.erase(key);
    else
        m_PathRemaps.emplace(std::move(key), core::string(replacement, kMemSerialization));
}

core::string PersistentManager::ResolvePath(core::string_ref path)
{
    // GetStream calls this with the mutex already held, which works because the mutex is
    // recursive.
    MutexAutoLock lock(m_Mutex);
    const auto found = m_PathRemaps.find(core::string(path, kMemTempAlloc));
    if (found != m_PathRemaps.end())
        return found->second;
    return PathToAbsolutePath(path);
}

void PersistentManager::UnloadStream(core::string_ref path, bool dropUnpersistent)
{
    MutexAutoLock lock(m_Mutex);
    // The path is looked up without creating it, so unloading an unknown path adds no slot.
    const int32_t index = GetPathIndexInternal(path, false);
    if (index < 0 || m_Streams[index].file == nullptr)
        return;
    ReleaseSlot(index, dropUnpersistent);
    MutexAutoLock kept(m_KeptPathsMutex);
    m_KeptStreamPaths.erase(core::string(path, kMemTempAlloc));
}

bool PersistentManager::IsStreamPathKept(core::string_ref path)
{
    // This set has its own mutex, so the question does not wait for a long read that holds the
    // manager mutex.
    MutexAutoLock kept(m_KeptPathsMutex);
    return m_KeptStreamPaths.count(core::string(path, kMemTempAlloc)) != 0;
}

void PersistentManager::UnloadUnusedStreams()
{
    MutexAutoLock lock(m_Mutex);
    int32_t unloaded = 0;
    int32_t kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        const StreamSlot& slot = m_Streams[i];
        if (slot.file == nullptr)
            continue;
        // A file holding destroyed objects stays: its list keeps them from being read again.
        if (slot.file->IsKeptLoaded() || !slot.unpersistent.empty())
        {
            ++kept;
            continue;
        }
        // Dropping the list loses nothing: only slots whose list is empty reach this line.
        ReleaseSlot(static_cast<int32_t>(i), true);
        ++unloaded;
    }
    // The second number counts the files that stay. With five files loaded and two of them kept,
    // it prints 3 and 2.
    PrintConsoleMessage("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
}

// ---------------------------------------------------------------------------------------------
// Identities

InstanceID PersistentManager::GetInstanceIDFromPathAndFileID(core::string_ref path, int64_t pathID)
{
    MutexAutoLock lock(m_Mutex);
    return m_Remapper->FileObjectToInstanceID(FileObjectID{GetPathIndex(path, kCreatePathIndex), pathID});
}

int32_t PersistentManager::GlobalFileIndex(int32_t file, int32_t localFileIndex) const
{
    // A reference resolved while no file is being read arrives with file -1 and ends here. The
    // look-up below uses find, so asking for an unknown local ID does not insert it.
    if (file < 0 || static_cast<size_t>(file) >= m_LocalToGlobal.size())
        return -1;
    const IndexMap& map = m_LocalToGlobal[file];
    const auto found = map.find(localFileIndex);
    return found != map.end() ? found->second : -1;
}

void PersistentManager::LocalFileObjectIDToInstanceID(int32_t fileIndex, const LocalFileObjectID& local, InstanceID& id, int32_t lockFlags)
{
    // Set first, so a null reference leaves a defined result.
    id = kInstanceIDNone;
    if (local.pathID == 0)
        return;
    // The references of an object being read come from inside its transfer, on the reading
    // thread, which holds the manager mutex: it is not taken again. Only that thread finds
    // itself as the reading thread.
    if ((lockFlags & kMutexLock) != 0 || (fileIndex == -1 && IsReadingThread()))
    {
        id = ResolveLocalFileObjectID(fileIndex, local, lockFlags | kMutexLock);
        return;
    }
    MutexAutoLock lock(m_Mutex);
    id = ResolveLocalFileObjectID(fileIndex, local, lockFlags | kMutexLock);
}

void PersistentManager::InstanceIDToLocalFileObjectID(InstanceID id, LocalFileObjectID& local)
{
    // Each early return below leaves this null reference in place.
    local = LocalFileObjectID{0, 0};
    if (id == kInstanceIDNone)
        return;
    MutexAutoLock lock(m_Mutex);
    FileObjectID key;
    if (m_WriteNameSpace < 0 || m_WriteNameSpaceWriter == nullptr || !m_Remapper->InstanceIDToFileObject(id, key))
        return;
    IndexMap& globalToLocal = m_GlobalToLocal[m_WriteNameSpace];
    // The file being written maps to 0 from the start of its scope, so its own objects never
    // become externals. With name space 4, an object of file 4 with path ID 10 gives {0, 10}. The
    // first object of file 9 adds an external; if that gets local ID 1, path ID 20 gives {1, 20},
    // and later references to file 9 find the 1 in the map.
    const auto found = globalToLocal.find(key.fileIndex);
    int32_t localFileID;
    if (found != globalToLocal.end())
        localFileID = found->second;
    else
    {
        ExternalReference external;
        external.pathName = GetPathNameInternal(key.fileIndex);
        // The built-in resources are also known by their GUID.
        if (StrICmp(external.pathName.c_str(), serialized_file::kDefaultResourcesPath) == 0)
            external.guid = serialized_file::kDefaultResourcesGUID;
        localFileID = m_WriteNameSpaceWriter->AddExternal(external);
        LearnLocalFileID(m_WriteNameSpace, localFileID, key.fileIndex);
    }
    local = LocalFileObjectID{localFileID, key.pathID};
}

PersistentManager::WriteNameSpaceScope::WriteNameSpaceScope(PersistentManager& manager, core::string_ref path, SerializedFileWriter& writer)
    : m_Manager(manager)
{
    // Held only during construction, not for the life of the scope. Until the scope ends, local
    // file IDs of this file resolve through the writer's maps.
    MutexAutoLock lock(manager.m_Mutex);
    m_FileIndex = manager.GetPathIndex(path, kCreatePathIndex);
    // Remembering the previous name space lets scopes nest; they must end in the reverse order of
    // their creation, or an outer file's name space would be restored wrongly.
    m_PreviousNameSpace = manager.m_WriteNameSpace;
    m_PreviousWriter = manager.m_WriteNameSpaceWriter;
    // The writer starts without externals: the file's maps start again from "0 is this file".
    m_SavedGlobalToLocal.swap(manager.m_GlobalToLocal[m_FileIndex]);
    // The saved maps were empty, so each swap both sets the old content aside and leaves the
    // manager with an empty map, without copying.
    m_SavedLocalToGlobal.swap(manager.m_LocalToGlobal[m_FileIndex]);
    manager.LearnLocalFileID(m_FileIndex, 0, m_FileIndex);
    manager.m_WriteNameSpace = m_FileIndex;
    manager.m_WriteNameSpaceWriter = &writer;
}

PersistentManager::WriteNameSpaceScope::~WriteNameSpaceScope()
{
    MutexAutoLock lock(m_Manager.m_Mutex);
    // The swap puts the old maps back and leaves those built while writing in the scope's members,
    // which are destroyed with it.
    m_Manager.m_GlobalToLocal[m_FileIndex].swap(m_SavedGlobalToLocal);
    m_Manager.m_LocalToGlobal[m_FileIndex].swap(m_SavedLocalToGlobal);
    m_Manager.m_WriteNameSpace = m_PreviousNameSpace;
    m_Manager.m_WriteNameSpaceWriter = m_PreviousWriter;
}

const ClassType* PersistentManager::GetClassTypeFromInstanceID(InstanceID id)
{
    // The scope writes the mutex bit into this variable, so GetSerializedFile sees that the lock
    // is held. It must be declared before the scope, whose destructor still changes it.
    int32_t flags = kLockFlagNone;
    LockScope lock(*this, kMutexLock, flags);
    FileObjectID key;
    if (!m_Remapper->InstanceIDToFileObject(id, key))
        return nullptr;
    SerializedFile* file = GetSerializedFile(key.fileIndex, flags);
    return file != nullptr ? file->GetClassTypeOfObject(key.pathID) : nullptr;
}

bool PersistentManager::IsObjectAvailable(InstanceID id)
{
    MutexAutoLock lock(m_Mutex);
    FileObjectID key;
    // The range check has to come before GetStream, which indexes without one. Asking about an
    // object can open its file.
    if (!m_Remapper->InstanceIDToFileObject(id, key) || key.fileIndex < 0 || static_cast<size_t>(key.fileIndex) >= m_Streams.size())
        return false;
    const StreamSlot& slot = GetStream(key.fileIndex);
    if (slot.file == nullptr || IsUnpersistent(slot, key.pathID))
        return false;
    const ClassType* type = slot.file->GetClassTypeOfObject(key.pathID);
    return type != nullptr && s_ObjectHooks != nullptr && !s_ObjectHooks->isAbstract(*type);
}

void PersistentManager::MakeObjectUnpersistent(InstanceID id, int32_t mode)
{
    MutexAutoLock lock(m_Mutex);
    // Without object hooks nothing is found registered, and the stored identity is still forgotten
    // below.
    Object* registered = s_ObjectHooks != nullptr ? s_ObjectHooks->findRegistered(id) : nullptr;
    if (registered != nullptr && !s_ObjectHooks->isPersistent(*registered))
        return;
    FileObjectID key;
    if (m_Remapper->InstanceIDToFileObject(id, key))
    {
        if (mode == kDestroyFromFile && key.fileIndex >= 0 && static_cast<size_t>(key.fileIndex) < m_Streams.size())
        {
            // The list belongs to the slot, not to the open file, so the destruction is recorded
            // even while the file is closed and still holds when it opens later.
            AddUnpersistent(m_Streams[key.fileIndex], key.pathID);
        }
        // The key was copied out beforehand, so it remains usable after the mapping is gone.
        m_Remapper->RemoveInstanceID(id);
    }
    if (registered != nullptr && GetSerializedFileObjectHooks() != nullptr)
        GetSerializedFileObjectHooks()->setPersistent(*registered, false);
}

// Unlike MakeObjectUnpersistent, this keeps the instance ID mapping and the object's persistent
// flag: the ID still names the stored object, but IsObjectAvailable now answers false for it.
void PersistentManager::MarkObjectUnpersistentOnDisk(InstanceID id)
{
    MutexAutoLock lock(m_Mutex);
    FileObjectID key;
    if (!m_Remapper->InstanceIDToFileObject(id, key) || key.fileIndex < 0 || static_cast<size_t>(key.fileIndex) >= m_Streams.size())
        return;
    AddUnpersistent(m_Streams[key.fileIndex], key.pathID);
}
