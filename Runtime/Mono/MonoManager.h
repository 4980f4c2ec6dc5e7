#pragma once
// The scripting manager (manager slot 5): the build's script assets and assemblies, their images
// and the name map through which managed classes are found by assembly file name, the scripting
// start that opens them, the managed counterparts of the native classes, and the registry of
// script caches (one per script class).
//
// The stored form (version 3) is the script list "m_Scripts" and the assembly list
// ("m_AssemblyNames", "m_AssemblyTypes"). The constructor makes this the process's manager and
// enters it in its table slot; the destructor withdraws it.
#include <utility>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;
class MonoScript;
struct MonoScriptCache;

class MonoManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit MonoManager(MemLabelId label = kMemManager);
    ~MonoManager() override;

    // The stored assembly list: file names and one type value per assembly.
    void SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types);

    // Opens the assemblies, sets up the scripting classes, maps the native classes to their
    // managed counterparts, installs the log stack-trace callback and tells the listeners of
    // GlobalCallbacks::scriptingRuntimeInitialized.
    void AwakeFromLoad(AwakeFromLoadMode awakeMode) override;
    // Opens the assemblies, then initializes the managed synchronization context and registers the
    // unhandled-exception catcher (class tables built before stay as they are).
    void LoadAssemblies();
    // Whether LoadAssemblies has run: script assets resolve their classes only afterwards.
    bool HasLoadedAssemblies() const { return m_AssembliesLoaded; }
    // Releases and rebuilds the class tables from the open assemblies, checks the managed layouts
    // the engine reads, and gives the managed stack traces the project folder.
    void SetupScriptingClasses();
    // Gives every native class the managed class of its own name in its module, or else that of
    // its nearest base (VuzadEngine.Object for Object), and stores in each managed class that has
    // a native namesake its ClassType (ScriptingClassGetUserData). Nothing is mapped while the
    // native classes are not numbered yet.
    void RebuildClassIDToScriptingClass();

    // The class-table entry of the native class; null when it has none.
    ScriptingClassPtr ClassIDToScriptingClass(const ClassType& type) const;
    // The entry of the class or of its nearest base that has one, below Object; null otherwise.
    ScriptingClassPtr GetScriptingClassForClassType(const ClassType& type) const;
    // The native class a managed class is the counterpart of; null when none.
    const ClassType* FindNativeTypeForClass(ScriptingClassPtr klass) const;

    int32_t GetAssemblyCount() const { return static_cast<int32_t>(m_AssemblyNames.size()); }
    // Empty unless the assembly's image is loaded.
    core::string GetAssemblyName(int32_t index) const;
    ScriptingImagePtr GetAssemblyImage(int32_t index) const;
    int32_t GetAssemblyType(int32_t index) const;
    int32_t GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    // By the listed name, its file name or its file name without extension; -1 when unknown.
    int32_t FindAssemblyIndex(const char* name) const;

    // The script assets of the build, ascending by instance ID.
    const dynamic_array<PPtr<MonoScript>>& GetScripts() const { return m_Scripts; }
    // Inserts the script's ID in order unless it is listed.
    void AddScript(InstanceID script);

    // The registry of script caches, keyed by the complement of the class pointer. Loading
    // threads reach it too (script hosts and script assets read there), so every operation takes
    // the registry's lock.
    MonoScriptCache* FindScriptCache(ScriptingClassPtr klass) const;
    // Stores the cache under its class unless a cache is stored there.
    void RegisterScriptCache(MonoScriptCache& cache);
    // Unless a reference besides the registry's holds the class's cache, the registry lets it
    // go and the cache is freed.
    void ReleaseScriptCache(ScriptingClassPtr klass);
    // Finding and retaining as one step: the class's registered cache with a reference added
    // (its execution order set to executionOrder when that is not 0), so that no release frees
    // it in between. When none is registered, built (when given) is stored and retained instead.
    // Null when neither.
    MonoScriptCache* RetainScriptCache(ScriptingClassPtr klass, int32_t executionOrder, MonoScriptCache* built);

    CommonScriptingClasses& GetCommonScriptingClasses() { return m_CommonScriptingClasses; }
    bool IsDestroying() const { return m_Destroying; }

    // Version 3: "m_Scripts" (a "set" of "PPtr<MonoScript>"), then the names and the types of
    // the assemblies, each array aligned to 4.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The two halves of LoadAssemblies, between which a scripting start builds the class tables.
    void OpenAssemblies();
    void StartManagedEntryPoints();

    CommonScriptingClasses m_CommonScriptingClasses = {};
    dynamic_array<PPtr<MonoScript>> m_Scripts;
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    dynamic_array<ScriptingImagePtr> m_Images;
    hash_map<core::string, int32_t> m_AssemblyNameToIndex;
    // By runtime type index.
    dynamic_array<ScriptingClassPtr> m_ClassIDToClass;
    // Sorted by class pointer, one entry per class.
    dynamic_array<std::pair<ScriptingClassPtr, const ClassType*>> m_NativeTypeMap;
    struct RegistryKeyHash
    {
        uint32_t operator()(uint64_t key) const;
    };
    hash_map<uint64_t, MonoScriptCache*, RegistryKeyHash> m_ScriptCaches;
    mutable Mutex m_ScriptCachesMutex;
    bool m_AssembliesLoaded = false;
    bool m_Destroying = false;
};

MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();
