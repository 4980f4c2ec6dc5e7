#pragma once
// Batch deletion: objects leave the registry on the main thread, under the object-creation lock,
// in batches of at most 256, and their destructors run on the "BatchDeleteObjects" thread, in the
// order they were handed over. The stream buffer between the two threads is the only channel.
// Without the thread (InitializeBatchDelete not called) the objects are deleted on the calling
// thread right after they were unregistered.
#include <cstddef>
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"

class Object;

// Collects objects and deletes them batch by batch: Add commits a full batch and opens the next
// one; Commit deletes what was added since the last commit. Main thread.
class BatchDelete
{
public:
    static constexpr size_t kMaxBatchObjects = 256;

    BatchDelete() = default;
    // Commits what is still open.
    ~BatchDelete() { Commit(); }
    BatchDelete(const BatchDelete&) = delete;
    BatchDelete& operator=(const BatchDelete&) = delete;

    // Null is skipped at commit.
    void Add(Object* object);
    // Unregisters every object of the open batch under the object-creation lock and hands them to
    // the deletion thread (or deletes them here without it). An object that is no longer
    // registered by the time of the commit (added twice, or unregistered meanwhile) is skipped.
    void Commit();
    size_t GetOpenCount() const { return m_Count; }

private:
    Object* m_Objects[kMaxBatchObjects];
    size_t m_Count = 0;
};

// Deletes the registered objects of the IDs, in batches of at most 256; IDs that name no
// registered object are skipped. Main thread.
void BatchDeleteObjects(const InstanceID* instanceIDs, size_t count);

// Creates and starts the deletion thread (engine start). A second call does nothing.
void InitializeBatchDelete();
// Stops the thread after every batch handed over so far was deleted, and frees it (engine clean-up).
void CleanupBatchDelete();
