/*
 * Runs the unloading of unused assets as an operation of the preload queue: Perform drops idle
 * file streams, then IntegrateMainThread collects the objects. The two flags given at creation are
 * stored until that second step.
 */
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"

#include "Runtime/Export/Resources/ResourcesBindings.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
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
    // Without a persistent manager there are no streams to close, and the collection still
    // follows.
    if (PersistentManager* manager = GetPersistentManager())
        manager->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(m_ScanManagedHeap, m_RuntimeObjectsAreRoots);
    // Full progress is reported after the collection has returned, not before.
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool scanManagedHeap, bool runtimeObjectsAreRoots)
{
    UnloadUnusedAssetsOperation* operation = VZ_NEW(UnloadUnusedAssetsOperation, kMemDefault)(scanManagedHeap, runtimeObjectsAreRoots);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// Takes no flags, so the bindings function it forwards to settles them.
ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    return Resources_Bindings::UnloadUnusedAssets();
}
