#pragma once
// The operation of the preload queue that unloads unused assets: the loading thread closes the
// serialized files none of whose objects is loaded any more, then waits while the main thread
// collects every asset nothing live refers to.
#include "Runtime/Misc/PreloadManager.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Queued at once; the creator keeps its reference.
    UnloadUnusedAssetsOperation(bool scanManagedHeap, bool runtimeObjectsAreRoots);

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override { return true; }
    void IntegrateMainThread() override;
    // The loading thread reads nothing until the collection has finished.
    bool CanContinueLoadingAfterPerform() override { return false; }

private:
    bool m_ScanManagedHeap;
    bool m_RuntimeObjectsAreRoots;
};

// Creates and queues the operation; the caller owns the returned reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool scanManagedHeap, bool runtimeObjectsAreRoots);

// Binds "VuzadEngine.Resources::UnloadUnusedAssets" (player library start-up).
void AddUnloadUnusedAssetsBindings();
