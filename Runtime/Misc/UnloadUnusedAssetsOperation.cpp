#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"

#include <iterator>
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/PersistentManager.h"

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(bool scanManagedHeap, bool runtimeObjectsAreRoots)
    : PreloadManagerOperation(kMemDefault)
    , m_ScanManagedHeap(scanManagedHeap)
    , m_RuntimeObjectsAreRoots(runtimeObjectsAreRoots)
{
}

void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* manager = GetPersistentManager())
        manager->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(m_ScanManagedHeap, m_RuntimeObjectsAreRoots);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool scanManagedHeap, bool runtimeObjectsAreRoots)
{
    UnloadUnusedAssetsOperation* operation = VZ_NEW(UnloadUnusedAssetsOperation, kMemDefault)(scanManagedHeap, runtimeObjectsAreRoots);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

namespace
{
// The managed operation names the native one in its first field and owns the creator's reference.
ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = UnloadUnusedAssets(true, false);
    ScriptingClassPtr klass = GetCoreScriptingClasses().asyncOperation;
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = operation;
    operation->SetManagedWrapper(wrapper);
    return wrapper;
}

const InternalCallBinding kBindings[] = {
    {"VuzadEngine.Resources::UnloadUnusedAssets", reinterpret_cast<const void*>(&Resources_UnloadUnusedAssets)},
};
}

void AddUnloadUnusedAssetsBindings()
{
    AddInternalCallBindings(kBindings, std::size(kBindings));
}
