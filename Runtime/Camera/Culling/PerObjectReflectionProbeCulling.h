#pragma once
// Per visible render node, the reflection probes that touch it, in probe-list order, computed on
// jobs of about 2000 node-probe pairs and appended to the per-object lists.
#include <cstdint>
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"

// A reflection probe as the probe pass reads it.
struct CullingReflectionProbe
{
    int32_t id;
    AABB bounds;
};

// Schedules the probe pass after the dependency (nothing when there are no nodes or no probes): a
// node whose reflection-probe usage (its flags) is 0 gets none; one whose override id (overrideIDs,
// null: none; -1 none) names a probe gets the first such probe alone; otherwise every probe whose
// box overlaps the node's world box by a positive volume, in list order.
void CullPerObjectReflectionProbes(const RenderNode* nodes, int32_t count, const int32_t* overrideIDs, const CullingReflectionProbe* probes,
                                   int32_t probeCount, PerObjectLightLists& lists, JobFence& fence, const JobFence& dependency);
