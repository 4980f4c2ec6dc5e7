#include "Runtime/Export/Resources/ResourcesBindings.h"

#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Scripting/AsyncOperationExport.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace Resources_Bindings
{
ScriptingObjectPtr Load(const char* path, ScriptingObjectPtr systemType, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingClassPtr requested = ScriptingClassFromSystemType(systemType);
    const ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr || requested == nullptr)
        return nullptr;
    core::string normalized(path != nullptr ? path : "", kMemTempAlloc);
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    const ResourceManager::Range range = manager->GetPathRange(normalized);
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        // The entry's dependencies (its script objects among them) are loaded before the entry.
        const InstanceID id = entry->second.GetInstanceID();
        manager->PreloadDependencies(id);
        Object* object = PPtrBase::Resolve(id);
        if (object == nullptr)
            continue;
        ScriptingObjectPtr wrapper = ScriptingWrapperFor(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), requested))
            return wrapper;
        if (!object->Is<GameObject>())
            continue;
        GetComponentsArgs args;
        args.gameObject = static_cast<GameObject*>(object);
        args.systemType = systemType;
        args.singleResult = true;
        args.includeInactive = true;
        ScriptingObjectPtr component = GetComponentsImplementation(args, exception);
        if (*exception != nullptr)
            return nullptr;
        if (component != nullptr)
            return component;
    }
    return nullptr;
}

ScriptingObjectPtr UnloadUnusedAssets()
{
    return CreateManagedAsyncOperation(::UnloadUnusedAssets(true, false));
}
}
