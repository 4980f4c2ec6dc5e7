/*
 * Orders forward draw items and runs that sort as a job. ScheduleForwardSort packs the item range,
 * a copy of the context and the choice of order into one block; the job picks the matching
 * comparator, sorts in place and frees the block. Both comparators walk a chain of three-way keys,
 * each consulted only while the earlier ones tie. Items refer to objects and nodes by index, so
 * those arrays must stay unchanged while the sort runs.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// -1, 0 or 1 for a before b, tie, b before a.
template<typename T>
int32_t Ascending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

int32_t CompareFirstPass(const ForwardDrawItem& a, const ForwardDrawItem& b)
{
    const bool firstA = (a.flags & ForwardDrawItem::kFirstPass) != 0;
    const bool firstB = (b.flags & ForwardDrawItem::kFirstPass) != 0;
    return firstA == firstB ? 0 : (firstA ? -1 : 1);
}

int32_t CompareDistanceBucket(const ForwardSortContext& context, const RenderObjectData& a, const RenderObjectData& b)
{
    if (!context.distanceBuckets)
        return 0;
    // The top byte holds the sign and the upper seven exponent bits, so a bucket of normal values
    // spans a factor of four: -2 and -7.9 both give 0xC0, while -8 gives 0xC1 and sorts later.
    return Ascending(FloatBits(a.sortDistance) >> 24, FloatBits(b.sortDistance) >> 24);
}

uint16_t CanvasBatchOrder(const RenderNode& node)
{
    return uint16_t(node.typeData);
}

int32_t ShaderID(const Shader* shader)
{
    return shader != nullptr ? int32_t(shader->GetInstanceID()) : 0;
}

// Static batches first and together; then lightmaps, shader, material and pass. withTail adds the
// opaque order's instancing key, nearer first and canvas batch order.
int32_t CompareState(const ForwardSortContext& context, const ForwardDrawItem& ia, const ForwardDrawItem& ib, bool withTail)
{
    const RenderObjectData& a = context.objects[ia.objectIndex];
    const RenderObjectData& b = context.objects[ib.objectIndex];
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    const bool staticA = na.staticBatchSubMeshCount != 0;
    const bool staticB = nb.staticBatchSubMeshCount != 0;
    if (staticA != staticB)
        return staticA ? -1 : 1;
    int32_t order = 0;
    // Static items are settled by material, geometry batch and first sub-mesh alone; the lightmap,
    // shader and pass keys below are not reached.
    if (staticA)
    {
        if ((order = Ascending(a.materialKey, b.materialKey)) != 0)
            return order;
        if ((order = Ascending(int32_t(na.geometryBatchID), int32_t(nb.geometryBatchID))) != 0)
            return order;
        return Ascending(na.staticBatchFirstSubMesh, nb.staticBatchFirstSubMesh);
    }
    // The lightmap index takes the high half and so dominates: indices 1 and 2 pack to 0x00010002,
    // which sorts before 2 and 0 at 0x00020000.
    const uint32_t lightmapsA = (uint32_t(na.lightmapIndex) << 16) | na.dynamicLightmapIndex;
    const uint32_t lightmapsB = (uint32_t(nb.lightmapIndex) << 16) | nb.dynamicLightmapIndex;
    if ((order = Ascending(lightmapsA, lightmapsB)) != 0)
        return order;
    if (a.shader != b.shader && (order = Ascending(ShaderID(a.shader), ShaderID(b.shader))) != 0)
        return order;
    if ((order = Ascending(a.materialKey, b.materialKey)) != 0)
        return order;
    if ((order = Ascending(ia.GetPassIndex(), ib.GetPassIndex())) != 0)
        return order;
    if (withTail)
    {
        if ((order = Ascending(b.instancingKey, a.instancingKey)) != 0)
            return order;
        // sortDistance grows toward the camera, so the swapped arguments put the nearer item
        // first: with a at -2 and b at -5, Ascending(-5, -2) is -1 and a leads.
        if ((order = Ascending(b.sortDistance, a.sortDistance)) != 0)
            return order;
        if ((order = Ascending(CanvasBatchOrder(nb), CanvasBatchOrder(na))) != 0)
            return order;
    }
    // IntroSort is not stable, so items that tie on state need the object index to get a
    // repeatable order.
    if ((order = Ascending(ia.objectIndex, ib.objectIndex)) != 0)
        return order;
    // An object's additive passes in the order of its lights.
    return Ascending(ia.GetLightSlot(), ib.GetLightSlot());
}

int32_t CompareLayerAndQueue(const RenderObjectData& a, const RenderObjectData& b)
{
    // Sorting values compare unsigned but queues compare as signed 16-bit numbers, so queue -1
    // comes before queue 0.
    int32_t order = Ascending(uint32_t(a.sortingValue), uint32_t(b.sortingValue));
    return order != 0 ? order : Ascending(int16_t(a.renderQueue), int16_t(b.renderQueue));
}

// Groups from this value up all count as having no group.
constexpr uint32_t kNoSortingGroup = 0xFFFFF000u;

struct ForwardSortJobData
{
    ForwardDrawItem* first;
    ForwardDrawItem* end;
    uint32_t count;
    ForwardSortContext context;
    bool opaque;
};

void ForwardSortJob(void* userData)
{
    ForwardSortJobData* data = static_cast<ForwardSortJobData*>(userData);
    if (data->opaque)
        IntroSort(data->first, data->end, ForwardOpaqueLess{data->context});
    else
        IntroSort(data->first, data->end, ForwardTransparentLess{data->context});
    VZ_FREE(kMemTempJobAlloc, data);
}
}

bool ForwardOpaqueLess::operator()(const ForwardDrawItem& ia, const ForwardDrawItem& ib) const
{
    const RenderObjectData& a = context.objects[ia.objectIndex];
    const RenderObjectData& b = context.objects[ib.objectIndex];
    int32_t order = CompareLayerAndQueue(a, b);
    if (order == 0)
        order = CompareFirstPass(ia, ib);
    if (order == 0)
        order = CompareDistanceBucket(context, a, b);
    if (order == 0)
        order = CompareState(context, ia, ib, true);
    // A full tie must yield false: Partition's scans have no bounds check and rely on stopping at
    // an element equal to the pivot.
    return order < 0;
}

bool ForwardTransparentLess::operator()(const ForwardDrawItem& ia, const ForwardDrawItem& ib) const
{
    const RenderObjectData& a = context.objects[ia.objectIndex];
    const RenderObjectData& b = context.objects[ib.objectIndex];
    int32_t order = CompareLayerAndQueue(a, b);
    if (order == 0)
        order = Ascending(a.sortDistance, b.sortDistance);
    // Two ungrouped objects tie here even if their values differ; a grouped one precedes an
    // ungrouped one, its value being smaller.
    if (order == 0 && a.sortingGroup != b.sortingGroup && !(a.sortingGroup >= kNoSortingGroup && b.sortingGroup >= kNoSortingGroup))
        order = Ascending(a.sortingGroup, b.sortingGroup);
    if (order == 0)
        order = Ascending(CanvasBatchOrder(context.nodes[a.nodeIndex]), CanvasBatchOrder(context.nodes[b.nodeIndex]));
    // Parts of one node at equal distance follow their material slots.
    if (order == 0 && a.nodeIndex == b.nodeIndex && a.materialKey != b.materialKey)
        order = Ascending(a.GetMaterialSlot(), b.GetMaterialSlot());
    if (order == 0)
        order = CompareFirstPass(ia, ib);
    if (order == 0)
        order = CompareDistanceBucket(context, a, b);
    if (order == 0)
        order = CompareState(context, ia, ib, false);
    return order < 0;
}

JobFence ScheduleForwardSort(ForwardDrawItem* items, uint32_t count, const ForwardSortContext& context, bool opaque, const JobFence& dependency)
{
    // The job owns this block once it is scheduled and frees it, so it must not be touched
    // afterwards.
    ForwardSortJobData* data = static_cast<ForwardSortJobData*>(VZ_MALLOC(kMemTempJobAlloc, sizeof(ForwardSortJobData)));
    *data = {items, items + count, count, context, opaque};
    JobFence fence;
    // Without a job system (tools, early start-up) the sort runs at once.
    if (!JobSystemExists())
    {
        // The dependency may still be writing the items, so it has to finish before sorting on
        // this thread.
        WaitForJobFence(dependency);
        ForwardSortJob(data);
        return fence;
    }
    ScheduleSingleJobAfter(fence, &ForwardSortJob, data, dependency);
    return fence;
}
