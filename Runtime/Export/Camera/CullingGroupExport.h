#pragma once
// The finalizer path of a managed CullingGroup that was never disposed.

// Logs that the group was not disposed and, for a native group, hands its destruction to the
// main thread: the collector's finalizer thread must not touch the culling-group manager, which
// only the main thread changes. Without a job system to queue to, the group is destroyed at once.
void CullingGroupFinalizerFailure(void* group);

namespace CullingGroup_Bindings
{
inline void FinalizerFailure(void* group)
{
    CullingGroupFinalizerFailure(group);
}
}

void AddCullingGroupExportBindings();
