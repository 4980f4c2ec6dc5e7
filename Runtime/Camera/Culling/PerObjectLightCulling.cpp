/*
 * Gives render nodes a list of the active lights that touch them, sorted by falling importance,
 * and tests boxes against a culling volume. ComputePerObjectLightNeeds marks the nodes that want a
 * list, and its result can be passed to CullPerObjectLights as needs. That function prepares the
 * spot planes on the calling thread, then schedules LightJob over ranges of nodes. CombineLights
 * joins the job lists and frees the job data, so the results may be read only once the fence
 * completes.
 */
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/PerObjectListJobs.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr int32_t kLightPairsPerJob = 500;
// Only a job list's initial capacity: a node touched by more than five lights makes the list grow
// and loses no entries.
constexpr int32_t kLightsReservedPerNode = 5;

struct SpotPlanes
{
    Plane planes[6];
};

// Allocated by CullPerObjectLights and deleted by CombineLights. The pointers are borrowed, and
// target is written only in the completion, so the jobs need no lock for it.
struct LightJobData : PerObjectListJobs<LightIndexEntry>
{
    LightJobData(int32_t totalNodes, int32_t totalLights)
        : PerObjectListJobs<LightIndexEntry>(totalNodes, totalLights, kLightPairsPerJob, kLightsReservedPerNode)
        , spotPlanes(kMemTempJobAlloc)
    {
    }

    const RenderNode* nodes = nullptr;
    const uint8_t* needs = nullptr;
    const ActiveLights* lights = nullptr;
    PerObjectLightLists* target = nullptr;
    // Per active light: its spot frustum's world planes (spot sections only).
    dynamic_array<SpotPlanes> spotPlanes;
};

// The spot light's projection: a perspective of its angle from near = max(range × 1e-5, 1e-4) to
// the larger of range and near + 1e-4 (an area light's area range for an area light), placed by the
// light's world matrix looking along its z axis.
void ComputeSpotPlanes(const CullingLight& light, Plane planes[6])
{
    const float range = light.type == CullingLight::kArea ? light.areaRange : light.range;
    // The floor and the added gap keep near above zero and far beyond near: a light of range 0
    // gets near 1e-4 and far 2e-4.
    const float nearPlane = std::max(range * 1e-5f, 1e-4f);
    const float farPlane = std::max(range, nearPlane + 1e-4f);
    Matrix4x4f projection;
    projection.SetPerspective(light.spotAngle, 1.0f, nearPlane, farPlane);
    Matrix4x4f worldToLight;
    Matrix4x4f::InvertGeneral(light.matrix, worldToLight);
    Matrix4x4f flip = kMatrix4x4Identity;
    flip[10] = -1.0f; // the light looks along +z, views along -z
    Matrix4x4f view, clip;
    // The clip matrix starts from world space, so the extracted planes can be tested directly
    // against a node's world box.
    MultiplyMatrices4x4(flip, worldToLight, view);
    MultiplyMatrices4x4(projection, view, clip);
    ExtractProjectionPlanes(clip, planes);
}

// A rotated node's world box is larger than the node, so the second test uses the local box to
// drop lights that reach only the empty corners.
bool RangeSphereTouchesNode(const Sphere& sphere, const RenderNode& node)
{
    return IntersectAABBSphere(node.worldAABB, sphere) &&
           IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, int(node.transformType), sphere);
}

float Importance(const ActiveLight& active, const Vector3f& position)
{
    const CullingLight& light = active.light;
    float factor;
    if (light.type == CullingLight::kDirectional)
        factor = light.hasShadows ? 16.0f : 1.0f;
    else
    {
        const float range = light.type == CullingLight::kArea ? light.areaRange : light.range;
        // Measured to the centre of the node's world box, not its nearest point, so a light
        // touching only the edge of a large node ranks low.
        const float d2 = SqrMagnitude(position - light.GetPosition());
        factor = ComputeLightAttenuation4(Vector4f(d2, d2, d2, d2), Vector4f(range * range, range * range, range * range, range * range)).x;
    }
    // The bias is added after the scaling, so distance does not weaken it: brightness 0.1 at
    // factor 0.5 with a bias of 1000 gives 1000.05.
    return active.brightness * factor + GetLightRenderModeImportanceBias(light.renderMode);
}

void CullNodeLights(const LightJobData& data, const RenderNode& node, dynamic_array<LightIndexEntry>& list, bool& offscreen)
{
    const uint32_t layerBit = 1u << (node.layer & 31u);
    const bool lightmapped = node.lightmapIndex <= 0xFFFD;
    const Vector3f position = node.worldAABB.GetCenter();
    const ActiveLights& lights = *data.lights;
    // The list already holds this job's earlier nodes; starting the sort here keeps their entries
    // in the ranges their offsets describe.
    const size_t first = list.size();
    // Runs on through the sections without a reset, because they lie one after another in
    // lights.lights. The same number is stored in the list and selects the spot planes.
    int32_t index = 0;
    for (int32_t section = 0; section < ActiveLights::kSectionCount; ++section)
    {
        const int32_t end = index + lights.sectionSizes[section];
        for (; index < end; ++index)
        {
            const ActiveLight& active = lights.lights[index];
            if ((active.light.cullingMask & layerBit) == 0 || (lightmapped && active.light.baked))
                continue;
            bool touches;
            switch (section)
            {
                case ActiveLights::kDirectional: touches = true; break;
                case ActiveLights::kSpot:
                case ActiveLights::kOffscreenSpot:
                    touches =
                        IntersectAABBAABB(active.bounds, node.worldAABB) && IntersectAABBPlanes(node.worldAABB, data.spotPlanes[index].planes, 6);
                    break;
                default: touches = RangeSphereTouchesNode(active.rangeSphere, node); break;
            }
            if (!touches)
                continue;
            list.push_back({index, Importance(active, position)});
            // Relies on the off-screen sections being numbered from kOffscreenSpot upward.
            offscreen |= section >= ActiveLights::kOffscreenSpot;
        }
    }
    std::sort(list.begin() + first, list.end(), [](const LightIndexEntry& a, const LightIndexEntry& b) { return a.importance > b.importance; });
}

void LightJob(void* userData, unsigned job)
{
    LightJobData& data = *static_cast<LightJobData*>(userData);
    dynamic_array<LightIndexEntry>& list = data.lists[job];
    for (int32_t i = data.First(int32_t(job)); i < data.End(int32_t(job)); ++i)
    {
        // Taken before the node's lights are appended, so a node that gets none shares its offset
        // with the next one and reads as an empty range.
        const uint32_t offset = uint32_t(list.size());
        bool offscreen = false;
        if (data.needs == nullptr || data.needs[i] != 0)
            CullNodeLights(data, data.nodes[i], list, offscreen);
        data.offsets[i] = int32_t(offset | (offscreen ? kLightOffsetOffscreenBit : 0u));
    }
}

void CombineLights(void* userData)
{
    LightJobData* data = static_cast<LightJobData*>(userData);
    // The off-screen bit is kept out of the rebasing sum: with 3 entries already in the target,
    // offset 1 with the bit becomes 4 with the bit.
    data->Combine(data->target->lightIndices, data->target->lightOffsets, kLightOffsetOffscreenBit);
    VZ_DELETE(data, kMemTempJobAlloc);
}

bool MaterialNeedsForwardLights(const RenderNodeMaterial& entry, int32_t renderingPath)
{
    const Shader* shader = entry.sharedData != nullptr ? entry.sharedData->shader : nullptr;
    const ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    if (impl == nullptr)
        return false;
    // A custom queue of 0 or more replaces the shader's: 3000 over a shader queue of 2000 needs
    // lights, while exactly 2500 does not by queue alone.
    const int32_t queue = entry.customRenderQueue >= 0 ? entry.customRenderQueue : impl->renderQueue;
    return queue > 2500 || impl->subShaderPerPath[renderingPath] < 0;
}
}

void ComputePerObjectLightNeeds(const PerObjectLightSetup& setup, const RenderNode* nodes, int32_t count, dynamic_array<uint8_t>& needs)
{
    needs.resize_uninitialized(size_t(std::max(count, 0)));
    const bool deferred = setup.renderingPath == 2 || setup.renderingPath == 3;
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[i];
        bool need = !deferred;
        // The two lightmap limits differ: index 0xFFFE counts at capability level 4 or less, but
        // not under a mixed main light.
        if (!need)
            need = (setup.capsLevel <= 4 && node.lightmapIndex != 0xFFFF) || (setup.mainLightMixed && node.lightmapIndex < 0xFFFE) ||
                   node.GetLightProbeUsage() != 0;
        for (int32_t m = 0; !need && m < node.materialCount; ++m)
            need = MaterialNeedsForwardLights(node.materials[m], setup.renderingPath);
        needs[i] = need ? 1 : 0;
    }
}

void CullPerObjectLights(const RenderNode* nodes, int32_t count, const uint8_t* needs, const ActiveLights& lights, PerObjectLightLists& lists,
                         JobFence& fence, const JobFence& dependency)
{
    const int32_t lightCount = int32_t(lights.lights.size());
    if (count <= 0 || lightCount == 0)
        return;
    LightJobData* data = VZ_NEW(LightJobData, kMemTempJobAlloc)(count, lightCount);
    data->nodes = nodes;
    data->needs = needs;
    data->lights = &lights;
    data->target = &lists;
    // One slot per active light lets the jobs index by light number. Only the spot slots are
    // filled, and CullNodeLights reads no others.
    data->spotPlanes.resize_uninitialized(size_t(lightCount));
    const int32_t spotBegin = lights.sectionSizes[ActiveLights::kDirectional];
    const int32_t spotEnd = spotBegin + lights.sectionSizes[ActiveLights::kSpot];
    int32_t offscreenSpotBegin = 0;
    for (int32_t s = 0; s < ActiveLights::kOffscreenSpot; ++s)
        offscreenSpotBegin += lights.sectionSizes[s];
    const int32_t offscreenSpotEnd = offscreenSpotBegin + lights.sectionSizes[ActiveLights::kOffscreenSpot];
    // This runs before the dependency is waited for, so lights must already be complete at the
    // call; nodes and needs are first read in the jobs.
    for (int32_t i = 0; i < lightCount; ++i)
        if ((i >= spotBegin && i < spotEnd) || (i >= offscreenSpotBegin && i < offscreenSpotEnd))
            ComputeSpotPlanes(lights.lights[i].light, data->spotPlanes[i].planes);
    ScheduleParallelForJobAfter(fence, &LightJob, data, data->jobCount, &CombineLights, dependency);
}

bool IsBoundsInCullingVolume(const CullingVolume& volume, const AABB& bounds)
{
    if (!volume.isSphere)
        return IntersectAABBPlanes(bounds, volume.planes, volume.planeCount);
    // The comparison is strict, so an inner squared radius of 0 turns this shortcut off and leaves
    // the decision to the box test.
    if (SqrMagnitude(bounds.GetCenter() - volume.sphere.m_Center) < volume.innerSquaredRadius)
        return true;
    return IntersectAABBSphere(bounds, volume.sphere);
}
