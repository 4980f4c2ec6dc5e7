#pragma once
// The finalizer path of a managed CullingGroup that was never disposed.

// Logs that the group was not disposed. The native culling group and its destruction belong to
// the culling subsystem, which has no culling group yet, so nothing is freed here.
void CullingGroupFinalizerFailure(void* group);

namespace CullingGroup_Bindings
{
inline void FinalizerFailure(void* group)
{
    CullingGroupFinalizerFailure(group);
}
}

void AddCullingGroupExportBindings();
