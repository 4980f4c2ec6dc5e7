#pragma once
// Which two probes shade a renderer and the blend factor between them: of the visible probes that
// touch the renderer (or its anchor probe alone), the two most important, larger overlap and
// nearer centre breaking ties. Runs inside culling-output jobs and the render loops on any
// thread; reads only its arguments.
#include <cstdint>
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCulling.h"

struct RenderNode;

// Writes the node's block from the visible records its list names (indices into visible, count
// of them; none or 0 gives the default block).
void BlendRendererReflectionProbes(const ReflectionProbeBlock& defaultBlock, const VisibleProbeRecord* visible, const RenderNode& node,
                                   const int32_t* indices, int32_t count, ReflectionProbeBlock& out);
// -1 when the boxes do not intersect, else the volume they share, at least 1e-5.
float ProbeOverlapVolume(const AABB& renderer, const AABB& probe);

struct ProbeBlendCandidate
{
    int32_t importance;
    AABB bounds;
    float overlap;
};
// The weight of the first probe against the second (importance -1 and overlap 0 without one) for
// the renderer's bounds in the usage mode (1 blend probes, 2 blend with the sky, 3 simple).
float ProbeBlendFactor(const ProbeBlendCandidate& first, const ProbeBlendCandidate& second, const AABB& renderer, int32_t usageMode);
