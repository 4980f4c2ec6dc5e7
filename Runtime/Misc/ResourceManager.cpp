/*
 * Answers path lookups in the Resources container and loads the objects an asset depends on.
 * Reading sorts the dependency records by instance ID, and the binary search in FindDependency
 * relies on that order. PreloadDependencies walks those records twice, scripts first, and resolves
 * what it meets. Scripts come in through Resources_Load, which passes the work to the bindings and
 * raises any exception at the end.
 */
#include "Runtime/Misc/ResourceManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Export/Resources/ResourcesBindings.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(ResourceManager)
VZ_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager::ResourceManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_DependentAssets(label)
{
}

template<typename TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the transfers is the stored layout, so reading and writing have to share it.
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    transfer.Align();
    // Instance IDs are only known once the references are read, so the order in the file cannot be
    // relied on.
    if (transfer.IsReading())
        SortDependentAssets();
}

// Has to run again after the records are changed through GetDependentAssets, or lookups may miss
// existing records.
void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

ResourceManager::Range ResourceManager::GetPathRange(core::string_ref path) const
{
    // Only the argument is lowered, so keys must already be stored in lower case: "UI/Icon" finds
    // the entries under "ui/icon".
    return m_Container.equal_range(ToLower(path));
}

const ResourceManager_Dependency* ResourceManager::FindDependency(InstanceID id) const
{
    const ResourceManager_Dependency* found =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id, [](const ResourceManager_Dependency& record, InstanceID key) {
            return record.m_Object.GetInstanceID() < key;
        });
    // lower_bound gives the first record not below the ID: among records 10, 20 and 30, ID 25
    // stops at 30, which does not match and yields null.
    return found != m_DependentAssets.end() && found->m_Object.GetInstanceID() == id ? found : nullptr;
}

namespace
{
// The class of the object without loading it: the loaded object's, else the one its file records.
const ClassType* ClassWithoutLoading(InstanceID id)
{
    // The loaded object is asked first; with neither an object nor a persistent manager the class
    // is null, which never equals MonoScript, so the script pass skips it.
    if (Object* loaded = FindRegisteredObject(id))
        return loaded->GetClassType();
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->GetClassTypeFromInstanceID(id) : nullptr;
}
}

void ResourceManager::PreloadDependencies(InstanceID id) const
{
    // Each pass keeps its own visited set, so the second walks the whole graph again and also
    // meets the scripts that are already loaded.
    PreloadDependenciesPass(id, true);
    PreloadDependenciesPass(id, false);
}

// Depth first in stored order, each record visited once: every dependency is loaded before the
// pass descends into it. The walk keeps its own stack, so a long chain of records cannot exhaust
// the thread's stack.
void ResourceManager::PreloadDependenciesPass(InstanceID id, bool scriptsOnly) const
{
    struct Frame
    {
        const ResourceManager_Dependency* record;
        size_t next;
    };
    hash_set<InstanceID> visited(kMemTempAlloc);
    dynamic_array<Frame> stack(kMemTempAlloc);
    const auto enter = [&](InstanceID entered) {
        if (visited.contains(entered))
            return;
        const ResourceManager_Dependency* record = FindDependency(entered);
        if (record == nullptr)
            return;
        // Marked on entry, before its list is walked, so records that refer to each other end the
        // walk. IDs without a record are not marked and are resolved wherever they are listed.
        visited.insert(entered);
        stack.push_back(Frame{record, 0});
    };

    // The starting ID is entered but not resolved, unless a record reached from it lists it again.
    enter(id);
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next == top.record->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The ID is copied and the index advanced before enter is called, because its push_back
        // may move the frames and leave top dangling.
        const InstanceID dependency = top.record->m_Dependencies[top.next++].GetInstanceID();
        if (!scriptsOnly || ClassWithoutLoading(dependency) == &MonoScript::GetClassTypeStatic())
            PPtrBase::Resolve(dependency);
        // Descends even when the script pass did not load the object, so scripts below other
        // assets are found. If 1 lists 2 and 3, and 2 lists 4, the full pass loads 2, 4, 3.
        enter(dependency);
    }
}

void ResourceManager::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<ResourceManager>(row, false);
    // Agrees with HoldsNoObjectReferences and has to be set before the registration is handed
    // over.
    MarkNoReferenceScan(registration);
    RegisterClassType(registration);
}

ResourceManager* GetResourceManagerPtr()
{
    Object* manager = GetManagerFromTable(kResourceManagerSlot);
    // An object of another class in the slot counts as no manager.
    return manager != nullptr && manager->Is<ResourceManager>() ? static_cast<ResourceManager*>(manager) : nullptr;
}

ResourceManager& GetResourceManager()
{
    // Requires a filled slot; code that may run before the global managers are read needs the
    // pointer form.
    return *GetResourceManagerPtr();
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr managedPath, ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
    {
        ScriptingRaiseException(CreateArgumentNullException("systemTypeInstance"));
        return nullptr;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result;
    {
        // The block ends the string's life before the raise below, so its memory is released even
        // if the raise does not return here.
        const core::string path = ScriptingStringToCoreString(managedPath);
        // A null managed string is passed on as null and not as an empty path, so Load can tell
        // the two apart.
        result = Resources_Bindings::Load(managedPath != nullptr ? path.c_str() : nullptr, systemType, &exception);
    }
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return result;
}
