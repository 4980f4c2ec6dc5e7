#pragma once
// Unloading unused assets: a mark-and-sweep over every registered object. Roots are objects with
// the hide flag 32, run-time components, the global managers, what the collectGarbageRoots
// listeners mark and (with heap scanning) what managed code still holds; every object they reach
// through their references survives, every other one is deleted in batches.
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"

class GenericSlowGarbageCollector;

// The hide flag of objects that are never unloaded as unused.
inline constexpr uint32_t kHideFlagDontUnloadUnusedAsset = 32;

// Main thread; two collections never overlap.
void GarbageCollectSharedAssets(bool scanManagedHeap, bool runtimeObjectsAreRoots);

// For collectGarbageRoots listeners: keeps the object alive with what it references. 0 and IDs
// of objects the collection does not know are ignored.
void MarkInstanceIDAsRoot(InstanceID instanceID, GenericSlowGarbageCollector* collector);
