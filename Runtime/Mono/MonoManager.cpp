/*
 * Keeps the process-wide record of managed assemblies and the lookups that rest on it: assembly
 * name to index, native type to managed class and back, and managed class to shared script cache.
 * Serialized assembly names and types come in first; AwakeFromLoad then opens the images, resolves
 * classes, calls the managed start-up methods and builds the type tables, in that order because
 * the later steps look classes up in the opened images. An assembly's index means the same entry
 * in the name, type and image arrays. Script caches are counted by reference and guarded by a
 * mutex, while the other tables take no lock here.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <unistd.h>
#include "Platform/Host/Host.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Set by the constructor and reset by the destructor if it still points to the manager being
// destroyed, so it is null outside a manager's lifetime.
MonoManager* s_MonoManager = nullptr;

// The script list is kept as a sorted array and stored as a "set" of references.
struct StoredScriptSet
{
    // A reference, so a transfer reads into and writes from the manager's own array without a
    // copy.
    dynamic_array<PPtr<MonoScript>>& scripts;
};

bool ByInstanceID(const PPtr<MonoScript>& a, const PPtr<MonoScript>& b)
{
    return a.GetInstanceID() < b.GetInstanceID();
}

// The engine reads the native pointer of every engine wrapper at this fixed place.
void CheckEngineObjectLayout()
{
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().Class(kCore_Object);
    // An absent class is passed over in silence, whereas a class without the field is reported
    // like one with a wrong offset.
    if (engineObject == nullptr)
        return;
    ScriptingFieldPtr cachedPtr = ScriptingClassGetField(engineObject, "m_CachedPtr");
    if (cachedPtr == nullptr || ScriptingFieldGetOffset(cachedPtr) != static_cast<int32_t>(kScriptingCachedPtrOffset))
        ErrorString("VuzadEngine.Object must keep its native pointer m_CachedPtr at offset 16 (sequential layout, first field).");
}

// Managed records the engine reads and writes in place by their layout: a size that differs from
// the engine's is reported at start-up instead of corrupting memory later.
struct ManagedRecordSize
{
    CoreScriptingSlot slot;
    int32_t bytes;
};
const ManagedRecordSize kManagedRecordSizes[] = {
    {kCore_LightDataGI, 88},
};

void CheckManagedRecordSizes()
{
    for (const ManagedRecordSize& record : kManagedRecordSizes)
    {
        ScriptingClassPtr klass = GetCoreScriptingClasses().Class(record.slot);
        if (klass != nullptr && ScriptingClassValueSize(klass) != record.bytes)
            VZ_REPORT(kModeError,
                      "%s must be %d bytes, as the engine reads it; it is %d.",
                      ScriptingClassGetName(klass),
                      record.bytes,
                      ScriptingClassValueSize(klass));
    }
}

// Managed classes that stand for the engine's non-object message parameter types.
struct MessageParameterMapping
{
    const char* module; // null: a core-library class of namespace "System"
    const char* className;
    const char* typeName;
};
// A row takes effect only when both its managed class and its native type are found; for example
// System.Int32 is paired with the native type named "int".
const MessageParameterMapping kMessageParameterMappings[] = {
    {"Physics", "Collision", "Collision"},
    {"Physics2D", "Collision2D", "Collision2D"},
    {nullptr, "Boolean", "bool"},
    {nullptr, "Int32", "int"},
    {nullptr, "Single", "float"},
};
}

template<>
struct SerializeTraits<StoredScriptSet> : serialize_detail::ArrayTraitsBase<PPtr<MonoScript>>
{
    static const char* GetTypeString() { return kCommonString.set; }
    template<typename TransferFunction>
    static void Transfer(StoredScriptSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.scripts);
    }
};

VZ_DEFINE_OBJECT_CLASS(MonoManager)
VZ_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<MonoManager>(row, false));
}

uint32_t MonoManager::RegistryKeyHash::operator()(uint64_t key) const
{
    // Folds both halves of the 64-bit key into 32 bits before hashing, so each half affects the
    // bucket: key 0x0000000100000002 gives 2 ^ 1 = 3 as the hash input.
    return HashInteger32(static_cast<uint32_t>(key) ^ static_cast<uint32_t>(key >> 32));
}

MonoManager::MonoManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_Scripts(label)
    , m_AssemblyNames(label)
    , m_AssemblyTypes(label)
    , m_Images(label)
    , m_AssemblyNameToIndex(label)
    , m_ClassIDToClass(label)
    , m_NativeTypeMap(label)
    , m_ScriptCaches(kMemScriptManager)
{
    s_MonoManager = this;
    SetManagerPtrInTable(kScriptingManagerSlot, this);
}

MonoManager::~MonoManager()
{
    m_Destroying = true;
    // Unhooks the callback installed by AwakeFromLoad before the classes are cleared.
    SetScriptingStackTraceProvider(nullptr);
    m_CommonScriptingClasses.Clear();
    m_AssemblyNameToIndex.clear();
    // The registry lets its references go; caches still retained elsewhere live on without it.
    dynamic_array<MonoScriptCache*> caches(kMemTempAlloc);
    {
        // The pointers are only copied out under the lock. Their release waits until the lock is
        // free and the global pointers no longer lead to this manager.
        MutexAutoLock lock(m_ScriptCachesMutex);
        for (const auto& entry : m_ScriptCaches)
            caches.push_back(entry.second);
        m_ScriptCaches.clear();
    }
    if (s_MonoManager == this)
        s_MonoManager = nullptr;
    // The slot is cleared only if it still holds this manager, so a newer manager that has taken
    // it over stays registered.
    if (GetManagerPtrFromTable(kScriptingManagerSlot) == this)
        SetManagerPtrInTable(kScriptingManagerSlot, nullptr);
    for (MonoScriptCache* cache : caches)
        cache->Release();
}

template<typename TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // The order of the fields and the two alignments are part of the stored layout, so a change to
    // either alters how existing data is read.
    StoredScriptSet scripts{m_Scripts};
    transfer.Transfer(scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
    // Kept ascending, so that scripts made at run time are inserted by binary search.
    if (transfer.IsReading())
    {
        // Sorting must come first, because std::unique drops only neighbouring duplicates: IDs 7,
        // 3, 7 become 3, 7, 7 and then 3, 7.
        std::sort(m_Scripts.begin(), m_Scripts.end(), ByInstanceID);
        m_Scripts.erase(std::unique(m_Scripts.begin(), m_Scripts.end()), m_Scripts.end());
    }
}

void MonoManager::SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types)
{
    // Only the lists change here. Images and the name index describe the former list until
    // OpenAssemblies runs, so load again before using indexes. The arguments must not be the
    // manager's own arrays, which are emptied before the copy.
    m_AssemblyNames.clear();
    m_AssemblyTypes.clear();
    for (const core::string& name : names)
        m_AssemblyNames.push_back(core::string(name, kMemManager));
    for (int32_t type : types)
        m_AssemblyTypes.push_back(type);
}

void MonoManager::AwakeFromLoad(AwakeFromLoadMode awakeMode)
{
    // The class tables are built once, from the assemblies just opened, before the first managed
    // call reads them.
    OpenAssemblies();
    SetupScriptingClasses();
    StartManagedEntryPoints();
    TransferFunctionScriptingTraitsCache::Initialize();
    RebuildClassIDToScriptingClass();
    SetScriptingStackTraceProvider(LogStackTraceCallback);
    // Comes last, so that listeners find the images, classes and type tables ready.
    GlobalCallbacks::Get().scriptingRuntimeInitialized.Invoke();
}

void MonoManager::LoadAssemblies()
{
    // Unlike AwakeFromLoad, this leaves the class and type tables as they were.
    OpenAssemblies();
    StartManagedEntryPoints();
}

namespace
{
// The runtime opens an assembly with a blocking open and maps it: a FIFO, a device or a folder in
// its place is refused first, so that it never hangs the start-up. A missing file is left to the
// runtime, which reports none.
bool IsReadableAssemblyFile(const core::string& path)
{
    size_t size = 0;
    HostFileFault fault = HostFileFault::kNone;
    // The file is opened only to learn its fault and is closed at once; the size is not used.
    // Failures other than the two tested below still return true and leave the outcome to the
    // runtime.
    const int file = HostOpenRegularFile(path.c_str(), kHostFileMax, size, fault);
    if (file >= 0)
        close(file);
    if (fault == HostFileFault::kNotRegularFile || fault == HostFileFault::kTooLarge)
    {
        VZ_REPORT(kModeError, "The assembly '%s' %s; it is not loaded.", path.c_str(), HostFileFaultText(fault));
        return false;
    }
    return true;
}
}

void MonoManager::OpenAssemblies()
{
    // Every entry is opened anew: a reloaded list keeps no image of the previous one.
    m_Images.clear();
    // One slot per listed name, null until its image opens, so skipped or failed entries do not
    // shift the indexes of those after them.
    m_Images.resize_initialized(m_AssemblyNames.size(), nullptr);
    m_AssemblyNameToIndex.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.size() == 0)
            continue;
        // A name that starts with a slash is used as it stands; others are taken relative to the
        // scripting assembly folder.
        const core::string path = name[0] == '/' ? name : AppendPathName(GetScriptingAssemblyFolder(), name);
        if (!IsReadableAssemblyFile(path))
            continue;
        m_Images[i] = ScriptingLoadAssemblyImage(path.c_str());
        // insert keeps an existing key, so of two equal names the first one opened wins.
        if (m_Images[i] != nullptr)
            m_AssemblyNameToIndex.insert(std::make_pair(name, static_cast<int32_t>(i)));
    }
    // Then by file name and by that without extension, where no listed name (or earlier entry)
    // has it: an assembly listed by its path stands for the assembly of its file name.
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_Images[i] == nullptr)
            continue;
        // This needs its own pass so that full listed names take precedence. With "/a/Foo.dll" at
        // 0 and "Foo.dll" at 1, the first pass maps "Foo.dll" to 1; here entry 0 cannot replace
        // that, but it does claim "Foo".
        const core::string fileName = GetLastPathNameComponent(m_AssemblyNames[i]);
        m_AssemblyNameToIndex.insert(std::make_pair(fileName, static_cast<int32_t>(i)));
        m_AssemblyNameToIndex.insert(std::make_pair(DeletePathNameExtension(fileName), static_cast<int32_t>(i)));
    }

    // Set even when some images failed to open: it says that the list was processed, not that each
    // assembly is present.
    m_AssembliesLoaded = true;
}

void MonoManager::StartManagedEntryPoints()
{
    InvokeScriptingInitializeSynchronizationContext();
    ScriptingInvocation catcher("VuzadEngine.dll", "VuzadEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    catcher.InvokeChecked();
}

void MonoManager::SetupScriptingClasses()
{
    // Cleared before the new setup, so a repeated awake does not keep classes resolved from
    // earlier images.
    m_CommonScriptingClasses.Clear();
    m_CommonScriptingClasses.Setup();
    CheckEngineObjectLayout();
    CheckManagedRecordSizes();
    // Core-library fields the engine reads by name: a missing one is reported now, at start-up.
    SetupManagedListLayout();
    SetupAttributeUsageFields();

    if (ScriptingMethodPtr setProjectFolder = GetCoreScriptingClasses().MethodToInvoke(kCore_StackTraceUtility_SetProjectFolder))
    {
        core::string folder = VirtualFileSystem::GetCurrentDirectoryPath();
        // The separator is added only to a real path: "/home/game" becomes "/home/game/", while an
        // empty result stays empty instead of turning into the root folder.
        if (folder.size() != 0)
            folder += "/";
        ScriptingInvocation invocation(setProjectFolder);
        invocation.AddString(folder.c_str());
        invocation.Invoke(nullptr, false);
    }
}

void MonoManager::RebuildClassIDToScriptingClass()
{
    // Both tables are emptied before the early return, so without a type manager the lookups give
    // null rather than stale classes.
    m_ClassIDToClass.clear();
    m_NativeTypeMap.clear();
    const ClassType& objectType = Object::GetClassTypeStatic();
    if (!IsTypeManagerCreated() || !objectType.HasRuntimeTypeIndex())
        return;
    m_ClassIDToClass.resize_initialized(static_cast<size_t>(GetTypeManager().GetRuntimeTypes().count), nullptr);

    dynamic_array<const ClassType*> types(kMemTempAlloc);
    GetTypeManager().FindAllDerivedClasses(objectType, types, false);
    ScriptingClassPtr engineObject = GetScriptingClassByName("VuzadEngine.dll", "VuzadEngine", "Object");
    // Runtime type index order visits every base before its descendants.
    for (const ClassType* type : types)
    {
        ScriptingClassPtr own = type == &objectType ? engineObject : FindManagedClassForNativeType(type->className, type->module);
        ScriptingClassPtr entry = own;
        // A type without a managed class of its own takes its base's entry, which is already final
        // because bases come first. If B has a class and C derives from B without one, C's entry
        // is B's class.
        if (entry == nullptr && type->base != nullptr && type->base->HasRuntimeTypeIndex())
            entry = m_ClassIDToClass[type->base->runtimeTypeIndex];
        m_ClassIDToClass[type->runtimeTypeIndex] = entry;
        if (own != nullptr)
        {
            // Only a type's own class enters the reverse table. Inherited entries stay out, so B's
            // class leads back to B and not to C.
            m_NativeTypeMap.push_back(std::make_pair(own, type));
            ScriptingClassSetUserData(own, type);
        }
    }

    for (const MessageParameterMapping& mapping : kMessageParameterMappings)
    {
        ScriptingClassPtr klass = mapping.module != nullptr ? FindClassInModuleAssembly(mapping.className, mapping.module)
                                                            : ScriptingGetCorlibClass("System", mapping.className);
        const ClassType* type = GetTypeManager().FindByName(mapping.typeName);
        if (klass != nullptr && type != nullptr)
            m_NativeTypeMap.push_back(std::make_pair(klass, type));
    }

    // Sorted by class pointer for the binary search in FindNativeTypeForClass. The sort is stable,
    // so when a class occurs twice the pair added first survives: a base before its descendants,
    // and engine types before message parameter types.
    std::stable_sort(m_NativeTypeMap.begin(), m_NativeTypeMap.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto last = std::unique(m_NativeTypeMap.begin(), m_NativeTypeMap.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
    m_NativeTypeMap.resize_uninitialized(static_cast<size_t>(last - m_NativeTypeMap.begin()));
}

ScriptingClassPtr MonoManager::ClassIDToScriptingClass(const ClassType& type) const
{
    // The index is checked against the table because the table is empty before the first rebuild
    // and has a slot only for types counted at that time.
    if (!type.HasRuntimeTypeIndex() || type.runtimeTypeIndex >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[type.runtimeTypeIndex];
}

ScriptingClassPtr MonoManager::GetScriptingClassForClassType(const ClassType& type) const
{
    // Climbs to the nearest ancestor with an entry, which helps types that have no runtime index.
    // The walk stops before Object, so passing Object itself gives null even if the table has a
    // class for it.
    for (const ClassType* current = &type; current != nullptr && current != &Object::GetClassTypeStatic(); current = current->base)
        if (ScriptingClassPtr klass = ClassIDToScriptingClass(*current))
            return klass;
    return nullptr;
}

const ClassType* MonoManager::FindNativeTypeForClass(ScriptingClassPtr klass) const
{
    auto found = std::lower_bound(
        m_NativeTypeMap.begin(), m_NativeTypeMap.end(), klass, [](const auto& entry, ScriptingClassPtr key) { return entry.first < key; });
    // Only an exact match counts: lower_bound may stop at the next larger pointer, and a managed
    // subclass of a mapped class gives null.
    return found != m_NativeTypeMap.end() && found->first == klass ? found->second : nullptr;
}

core::string MonoManager::GetAssemblyName(int32_t index) const
{
    // Tested against the images, so a listed assembly that did not open yields an empty name.
    if (index < 0 || static_cast<size_t>(index) >= m_Images.size() || m_Images[index] == nullptr)
        return core::string(kMemString);
    return m_AssemblyNames[index];
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Images.size())
        return nullptr;
    return m_Images[index];
}

int32_t MonoManager::GetAssemblyType(int32_t index) const
{
    // An index out of range gives 0, which a caller cannot tell from a stored type of 0.
    if (index < 0 || static_cast<size_t>(index) >= m_AssemblyTypes.size())
        return 0;
    return m_AssemblyTypes[index];
}

int32_t MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (image != nullptr && m_Images[i] == image)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t MonoManager::FindAssemblyIndex(const char* name) const
{
    // Matches the listed name, the file name or the file name without extension. Assemblies that
    // did not open are not in the index and give -1.
    auto found = m_AssemblyNameToIndex.find(core::string(name, kMemTempAlloc));
    return found != m_AssemblyNameToIndex.end() ? found->second : -1;
}

void MonoManager::AddScript(InstanceID script)
{
    const PPtr<MonoScript> reference(script);
    // Relies on the ascending order set up by Transfer. With 3, 7, 9 stored, adding 8 stops at 9
    // and inserts before it; adding 7 stops at the equal entry and changes nothing.
    auto position = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), reference, ByInstanceID);
    if (position == m_Scripts.end() || position->GetInstanceID() != script)
        m_Scripts.insert(position, reference);
}

MonoScriptCache* MonoManager::FindScriptCache(ScriptingClassPtr klass) const
{
    // The lock covers only the lookup and the count is not raised, so a caller that keeps the
    // cache should obtain it through RetainScriptCache.
    MutexAutoLock lock(m_ScriptCachesMutex);
    auto found = m_ScriptCaches.find(ScriptCacheRegistryKey(klass));
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void MonoManager::RegisterScriptCache(MonoScriptCache& cache)
{
    MutexAutoLock lock(m_ScriptCachesMutex);
    // Indexing creates a null entry for a new key. The first cache registered for a key stays; a
    // later one is not stored and remains the caller's. No count is added, so the stored cache
    // must arrive with the one that the registry later releases.
    MonoScriptCache*& stored = m_ScriptCaches[cache.registryKey];
    if (stored == nullptr)
        stored = &cache;
}

void MonoManager::ReleaseScriptCache(ScriptingClassPtr klass)
{
    // The count is checked and the entry erased under the lock that finding and retaining take,
    // so a cache is never freed while another thread retains it.
    MutexAutoLock lock(m_ScriptCachesMutex);
    auto found = m_ScriptCaches.find(ScriptCacheRegistryKey(klass));
    if (found == m_ScriptCaches.end() || found->second == nullptr)
        return;
    MonoScriptCache* cache = found->second;
    // A count of 1 is the registry's own reference, so the cache can go; at 2 or more someone else
    // holds it and the entry stays.
    if (cache->refCount.load(std::memory_order_acquire) > 1)
        return;
    m_ScriptCaches.erase(found);
    cache->Release();
}

MonoScriptCache* MonoManager::RetainScriptCache(ScriptingClassPtr klass, int32_t executionOrder, MonoScriptCache* built)
{
    MutexAutoLock lock(m_ScriptCachesMutex);
    const uint64_t key = ScriptCacheRegistryKey(klass);
    auto found = m_ScriptCaches.find(key);
    // An existing entry wins over the one passed in, so when two threads build a cache for the
    // same class both receive the first one stored. The caller must use the returned pointer and
    // still owns its own build if the two differ.
    MonoScriptCache* cache = found != m_ScriptCaches.end() ? found->second : nullptr;
    if (cache != nullptr)
    {
        // An order of 0 means no change, so an order set earlier is kept.
        if (executionOrder != 0)
            cache->executionOrder = executionOrder;
    }
    else if (built != nullptr)
        m_ScriptCaches[key] = cache = built;
    else
        return nullptr;
    // Raised under the lock, so ReleaseScriptCache cannot see the old count and drop the entry in
    // between. A new cache that arrives with a count of 1 leaves with 2: one for the registry and
    // one for the caller.
    cache->refCount.fetch_add(1, std::memory_order_acq_rel);
    return cache;
}

MonoManager* GetMonoManagerPtr()
{
    return s_MonoManager;
}

MonoManager& GetMonoManager()
{
    // Requires a live manager; where there may be none, use GetMonoManagerPtr and test for null.
    return *s_MonoManager;
}
