/*
 * Chooses up to two probes for a renderer and fills its block with their boxes, textures,
 * positions and blend factor. BlendRendererReflectionProbes gathers candidates from the node's
 * list, measures each with ProbeOverlapVolume, sorts them and hands the first two to
 * ProbeBlendFactor. A node with an anchor probe skips the choice and takes that probe at full
 * weight. When no candidate is left, the default block is copied whole, its blend included.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeBlending.h"
#include <algorithm>
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/BaseRenderer.h"

namespace
{
constexpr int32_t kUsageBlendWithSky = 2;
constexpr int32_t kUsageSimple = 3;
constexpr float kMinimumVolume = 1e-5f;
// Overlaps closer than about 0.00316 count as equal.
constexpr float kOverlapTieSquared = 1e-5f;

struct Candidate
{
    // Index into the visible array, not a cull record index; the anchor test compares recordIndex
    // instead.
    int32_t visibleIndex;
    float overlap;
    int32_t importance;
};

ReflectionProbeBlock::Probe MakeEntry(const VisibleProbeRecord& visible)
{
    ReflectionProbeBlock::Probe entry;
    entry.boxCenter = visible.bounds.GetCenter();
    entry.boxExtents = visible.bounds.GetExtent();
    entry.cube = visible.record.texture;
    entry.hdr = visible.record.decodeValues;
    const Matrix4x4f& m = visible.record.probeMatrix;
    // w carries the box projection flag, which GrowToContain reads back from the entry.
    entry.position = Vector4f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3), visible.record.boxProjection ? 1.0f : 0.0f);
    return entry;
}

// A box-projected entry's box grows to hold the renderer, so that projection never samples from
// outside the renderer.
void GrowToContain(ReflectionProbeBlock::Probe& entry, const AABB& renderer)
{
    // Entries without box projection keep their box. With it, a box from -0.25 to 0.75 in x around
    // a renderer from -1 to 1 becomes -1 to 1.
    if (entry.position.w <= 0.0f)
        return;
    MinMaxAABB box(entry.boxCenter - entry.boxExtents, entry.boxCenter + entry.boxExtents);
    box.Encapsulate(renderer.GetMin());
    box.Encapsulate(renderer.GetMax());
    entry.boxCenter = box.GetCenter();
    entry.boxExtents = box.GetExtent();
}

float RendererVolume(const AABB& renderer)
{
    const Vector3f& e = renderer.GetExtent();
    // Extents are half sizes, hence the 8. The floor keeps the divisions in ProbeBlendFactor
    // finite for a flat renderer, whose volume is 0.
    return std::max(8.0f * e.x * e.y * e.z, kMinimumVolume);
}
}

float ProbeOverlapVolume(const AABB& renderer, const AABB& probe)
{
    if (!IntersectAABBAABB(renderer, probe))
        return -1.0f;
    const Vector3f rendererMin = renderer.GetMin(), rendererMax = renderer.GetMax();
    const Vector3f probeMin = probe.GetMin(), probeMax = probe.GetMax();
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
        volume *= std::min(rendererMax[axis], probeMax[axis]) - std::max(rendererMin[axis], probeMin[axis]);
    // Raised to the floor so that intersecting boxes give a positive result, which callers tell
    // from the -1 of separate ones by testing for > 0.
    return std::max(volume, kMinimumVolume);
}

float ProbeBlendFactor(const ProbeBlendCandidate& first, const ProbeBlendCandidate& second, const AABB& renderer, int32_t usageMode)
{
    const float volume = RendererVolume(renderer);
    const float d1 = first.overlap;
    const float d2 = second.overlap;
    // A positive second overlap means there is a second probe. The more important probe, or the
    // one inside the other, gets its share of the renderer's volume and the other gets the rest.
    // Otherwise the overlaps are weighed against each other: 3 and 1 give 0.75.
    if (d2 > 0.0f)
    {
        if (second.importance < first.importance)
            return d1 / volume;
        if (second.importance > first.importance)
            return 1.0f - d2 / volume;
        if (IsAABBInsideAABB(first.bounds, second.bounds))
            return d1 / volume;
        if (!IsAABBInsideAABB(second.bounds, first.bounds))
            return d1 / (d1 + d2);
        return 1.0f - d2 / volume;
    }
    // Only a lone probe gets here. Covering 2 of a renderer's volume of 8, it weighs 0.25 and the
    // second entry takes the rest.
    if (usageMode == kUsageBlendWithSky)
        return std::clamp(d1 / volume, 0.0f, 1.0f);
    return 1.0f;
}

void BlendRendererReflectionProbes(const ReflectionProbeBlock& defaultBlock, const VisibleProbeRecord* visible, const RenderNode& node,
                                   const int32_t* indices, int32_t count, ReflectionProbeBlock& out)
{
    if (indices == nullptr || count <= 0)
    {
        out = defaultBlock;
        return;
    }
    int32_t mode = int32_t((node.flags & kRendererReflectionProbeUsageMask) >> kRendererReflectionProbeUsageShift);
    // The probe lookup's box: the renderer's bounds, or its anchor's box.
    const AABB& renderer = node.reflectionProbeBounds;
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    if (node.reflectionProbeA != -1)
    {
        // The anchor's probe alone, unblended, when the camera sees it.
        for (int32_t i = 0; i < count && candidates.empty(); ++i)
            if (visible[indices[i]].recordIndex == node.reflectionProbeA)
                candidates.push_back({indices[i], ProbeOverlapVolume(renderer, visible[indices[i]].bounds), node.reflectionProbeB});
        mode = kUsageSimple;
    }
    else
        for (int32_t i = 0; i < count; ++i)
        {
            const VisibleProbeRecord& probe = visible[indices[i]];
            const float overlap = ProbeOverlapVolume(renderer, probe.bounds);
            if (overlap > 0.0f)
                candidates.push_back({indices[i], overlap, probe.record.importance});
        }
    if (candidates.empty())
    {
        out = defaultBlock;
        return;
    }
    // Insertion sort: few candidates, stable, and no scratch allocation.
    const Vector3f center = renderer.GetCenter();
    const auto before = [&](const Candidate& a, const Candidate& b) {
        // The order is strict, so candidates equal in all three tests keep their list order.
        if (a.importance != b.importance)
            return a.importance > b.importance;
        const float difference = a.overlap - b.overlap;
        if (difference * difference > kOverlapTieSquared)
            return a.overlap > b.overlap;
        return SqrMagnitude(visible[a.visibleIndex].bounds.GetCenter() - center) < SqrMagnitude(visible[b.visibleIndex].bounds.GetCenter() - center);
    };
    for (size_t i = 1; i < candidates.size(); ++i)
        for (size_t j = i; j > 0 && before(candidates[j], candidates[j - 1]); --j)
            std::swap(candidates[j], candidates[j - 1]);
    const VisibleProbeRecord& firstProbe = visible[candidates[0].visibleIndex];
    out.probes[0] = MakeEntry(firstProbe);
    ProbeBlendCandidate first{candidates[0].importance, firstProbe.bounds, candidates[0].overlap};
    // Overlap 0 tells ProbeBlendFactor that there is no second probe.
    ProbeBlendCandidate second{-1, AABB(), 0.0f};
    if (candidates.size() > 1)
    {
        const VisibleProbeRecord& secondProbe = visible[candidates[1].visibleIndex];
        out.probes[1] = MakeEntry(secondProbe);
        second = {candidates[1].importance, secondProbe.bounds, candidates[1].overlap};
    }
    else
        out.probes[1] = defaultBlock.probes[1];
    // The factor is worked out from the records' own bounds; the boxes grown below are only for
    // projection.
    out.blend = mode == kUsageSimple ? 1.0f : ProbeBlendFactor(first, second, renderer, mode);
    GrowToContain(out.probes[0], renderer);
    GrowToContain(out.probes[1], renderer);
}
