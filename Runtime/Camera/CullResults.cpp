/*
 * Turns one camera's finished cull into data the render loops can draw from. Buffers for the scene
 * cull are sized first, jobs then fill them, and the first request for the shared render data
 * waits for the light and probe results, copies them and schedules the per-object light and probe
 * passes. Those passes run under a fence kept in the shared data, so reading the per-object lists
 * waits for them. The shared data is reference counted and can outlive the cull that made it,
 * which is why it holds its own copies and its own references to the lights.
 */
#include "Runtime/Camera/CullResults.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/Lighting/LightUtil.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

SharedRenderData::SharedRenderData(MemLabelId label)
    : nodes(label)
    , secondNodes(label)
    , visibleLights(label)
    , activeLights(label)
    , visibleProbes(label)
    , m_PerObjectLights(label)
    , m_PerObjectLightNeeds(label)
    , m_PerObjectProbes(label)
    , m_PerObjectProbeOverrides(label)
    , m_Label(label)
{
}

SharedRenderData::~SharedRenderData()
{
    // The per-object jobs write into this object's arrays, so they must finish before any member
    // is destroyed.
    CompleteJobFence(m_PerObjectLightFence);
    // Gives back the references GetSharedRenderData took. Without per-object light culling the
    // list was never filled and the loop does nothing.
    for (const ActiveLight& light : activeLights.lights)
        if (light.light.sharedLight != nullptr)
            const_cast<SharedLightData*>(light.light.sharedLight)->Release();
}

const PerObjectLightLists& SharedRenderData::GetPerObjectLights()
{
    // One fence is enough for both passes, because the probe pass is chained onto the light pass
    // and replaces its fence.
    CompleteJobFence(m_PerObjectLightFence);
    return m_PerObjectLights;
}

void SharedRenderData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this caller held the last
    // reference.
    if (m_RefCount.fetch_sub(1) == 1)
    {
        // The label is a member, so it is copied out before the destructor ends its lifetime; the
        // free still needs it.
        const MemLabelId label = m_Label;
        this->~SharedRenderData();
        VZ_FREE(label, this);
    }
}

CullResults::CullResults()
    : m_WillRenderObjectRenderers(kMemCulling)
    , m_VisibleLights(kMemCulling)
    , m_VisibleProbes(kMemCulling)
    , m_LightShadowFlags(kMemCulling)
    , m_FadeLightIndices(kMemCulling)
    , m_FadeLightValues(kMemCulling)
    , m_OffscreenLightIndices(kMemCulling)
    , m_NodeSources(kMemCulling)
    , m_LightIndices(kMemCulling)
    , m_ShadowCasterCullingLights(kMemCulling)
    , m_VisibleLists(kMemCulling)
    , m_VisibleIndexStorage(kMemCulling)
{
    // Array elements cannot get their label in the initializer list, so each one is set here while
    // still empty.
    for (dynamic_array<BaseRenderer*>& renderers : m_VisibleRenderersByType)
        renderers.set_memory_label(kMemCulling);
}

CullResults::~CullResults()
{
    // Comes first because running jobs may still write into the memory released below.
    CompleteAllFences();
    ReleaseShadowCasterCullingLights(*this);
    VZ_DELETE(m_ShadowCullingCameraData, kMemTempJobAlloc);
    // Drops only the cull's own reference; the data lives on while another holder has one.
    if (m_SharedRenderData != nullptr)
        m_SharedRenderData->Release();
    if (m_BatchGroupCullResult != nullptr)
        m_BatchGroupCullResult->Release();
}

// Does not cover the per-object passes, whose fence belongs to the shared render data and is
// waited for there.
void CullResults::CompleteAllFences()
{
    CompleteJobFence(m_SceneCullFence);
    CompleteJobFence(m_CullDependency);
    CompleteJobFence(m_CallbackPassFence);
    CompleteJobFence(m_LightsDoneFence);
    CompleteJobFence(m_LightCullFence);
    CompleteJobFence(m_ProbeCullFence);
    for (ShadowCasterCullingLight& entry : m_ShadowCasterCullingLights)
        CompleteJobFence(entry.fence);
}

void CullResults::PrepareSceneOutput()
{
    m_VisibleLightCount = 0;
    std::fill(std::begin(m_LightKindCounts), std::end(m_LightKindCounts), 0);
    m_HasShadowedDirectionalLight = false;
}

void CullResults::AllocateSceneOutput(const RendererCullData* nodeLists, int32_t count)
{
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i)
        total += nodeLists[i].count;
    // Both arrays reach their final size before any pointer into them is taken, since a later
    // resize could move the storage.
    m_VisibleIndexStorage.resize_uninitialized(size_t(total));
    m_VisibleLists.resize_uninitialized(size_t(count));
    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Lists are packed back to back. Node counts 3, 0 and 2 give a storage of 5 and lists
        // starting at 0, 3 and 3, the middle one with no room.
        m_VisibleLists[i] = IndexList(m_VisibleIndexStorage.data() + offset, 0, nodeLists[i].count);
        offset += nodeLists[i].count;
    }
    m_SceneCullOutput.visible = m_VisibleLists.data();
    m_SceneCullOutput.listCount = count;
}

SharedRenderData& CullResults::GetSharedRenderData()
{
    // Later calls return the same object, so changes to the cull after the first call are not
    // picked up.
    if (m_SharedRenderData != nullptr)
        return *m_SharedRenderData;
    m_SharedRenderData = new (VZ_MALLOC_ALIGNED(kMemCulling, sizeof(SharedRenderData), alignof(SharedRenderData))) SharedRenderData(kMemCulling);
    PrepareRenderNodes(*this, 3, m_SharedRenderData->nodes);
    // The visible and active lights read below are complete only after this fence.
    CompleteJobFence(m_LightsDoneFence);
    // The realtime GI takes the frame's active lights for the lights it sends its kit.
    if (IEnlighten* gi = GetIEnlighten())
        gi->UpdateLights(m_ActiveLights.lights.data(), m_ActiveLights.lights.size());
    SharedRenderData& shared = *m_SharedRenderData;
    shared.visibleLights = m_VisibleLights;
    for (const VisibleLight& visible : shared.visibleLights)
        if (const SharedLightData* light = visible.light.sharedLight; light != nullptr && IsLightMixedWithShadowMask(*light))
        {
            // Zero is a valid channel or index and negative means none. A light with channel 0 and
            // probe index -1 sets only the lightmap flag; the flags accumulate over all lights.
            shared.lightmapShadowMask |= light->m_BakingOutput.occlusionMaskChannel >= 0;
            shared.probeShadowMask |= light->m_BakingOutput.probeOcclusionLightIndex >= 0;
        }
    if (m_PerObjectLightCulling)
    {
        shared.activeLights.lights = m_ActiveLights.lights;
        // The render loops read the lights' records until the shared data goes.
        for (const ActiveLight& light : shared.activeLights.lights)
            if (light.light.sharedLight != nullptr)
                const_cast<SharedLightData*>(light.light.sharedLight)->AddRef();
        std::copy(std::begin(m_ActiveLights.sectionSizes), std::end(m_ActiveLights.sectionSizes), shared.activeLights.sectionSizes);
        shared.activeLights.mainLightIndex = m_ActiveLights.mainLightIndex;
        PerObjectLightSetup setup;
        setup.renderingPath = m_LightCamera.renderingPath;
        // The index test comes first so that a negative index, meaning no main light, never
        // reaches the array.
        setup.mainLightMixed = m_ActiveLights.mainLightIndex >= 0 && m_ActiveLights.lights[m_ActiveLights.mainLightIndex].light.bakeType == 1;
        const RenderNode* nodes = shared.nodes.GetNodes();
        const int32_t count = shared.nodes.GetCount();
        ComputePerObjectLightNeeds(setup, nodes, count, shared.m_PerObjectLightNeeds);
        // The pass gets the copies in the shared data, not the cull's arrays, so its input lives
        // until the destructor has waited for the fence.
        CullPerObjectLights(nodes,
                            count,
                            shared.m_PerObjectLightNeeds.data(),
                            shared.activeLights,
                            shared.m_PerObjectLights,
                            shared.m_PerObjectLightFence,
                            JobFence());
    }
    // Must follow the light pass, whose fence it takes as its dependency.
    PreparePerObjectProbes(shared);
    return shared;
}

void CullResults::PreparePerObjectProbes(SharedRenderData& shared)
{
    CompleteJobFence(m_ProbeCullFence);
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
    {
        ReflectionProbesCullData& cullData = probes->GetCullData();
        // Held only while the default block is copied out.
        MutexAutoLock lock(cullData.mutex);
        shared.defaultProbeBlock = cullData.defaultBlock;
    }
    for (const VisibleProbeRecord& probe : m_VisibleProbes)
        if (probe.visible)
        {
            // Both arrays grow together, so an index means the same probe in each. If the first
            // and third records are visible, they become entries 0 and 1.
            shared.visibleProbes.push_back(probe);
            shared.m_PerObjectProbes.push_back({int32_t(probe.recordIndex), probe.bounds});
        }
    const RenderNode* nodes = shared.nodes.GetNodes();
    const int32_t count = shared.nodes.GetCount();
    // With nothing to schedule, the fence keeps standing for the light pass alone.
    if (shared.m_PerObjectProbes.empty() || count == 0)
        return;
    // A node anchored to a visible probe lists that probe alone.
    shared.m_PerObjectProbeOverrides.resize_uninitialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        shared.m_PerObjectProbeOverrides[size_t(i)] = nodes[i].reflectionProbeA;
    // Copied because the call below receives the same fence as its output. The dependency keeps
    // the two passes from working on the shared lists at once.
    const JobFence lightPass = shared.m_PerObjectLightFence;
    CullPerObjectReflectionProbes(nodes,
                                  count,
                                  shared.m_PerObjectProbeOverrides.data(),
                                  shared.m_PerObjectProbes.data(),
                                  int32_t(shared.m_PerObjectProbes.size()),
                                  shared.m_PerObjectLights,
                                  shared.m_PerObjectLightFence,
                                  lightPass);
}

void CullResults::InvokeVisibleRendererCallbacks(const void* context)
{
    // The type number indexes both the renderer lists and the callback table, so the bound must
    // match the size of m_VisibleRenderersByType.
    for (uint32_t type = 0; type < 16; ++type)
        if (!m_VisibleRenderersByType[type].empty())
            GlobalCallbacks::Get().rendererTypeCallbacks[type].Invoke(
                m_VisibleRenderersByType[type].data(), int32_t(m_VisibleRenderersByType[type].size()), context);
}

void CullResults::SetupCullingParameters(CullingParameters& parameters, const CullingParameters& origin, uint32_t cullingMask,
                                         const LODDataSet* lodDataSets, int32_t lodDataSetCount, const Plane* planes, int32_t planeCount)
{
    // The whole copy goes first, as the lines below overwrite parts of it.
    parameters = origin;
    // Planes beyond kMaxPlanes are dropped, which keeps the copy inside the fixed array.
    parameters.cullingPlaneCount = std::min(planeCount, CullingParameters::kMaxPlanes);
    std::copy(planes, planes + parameters.cullingPlaneCount, parameters.cullingPlanes);
    parameters.cullingMask = cullingMask;
    // Only the pointer is stored, so the LOD sets must outlive the parameters; the planes are
    // copied.
    parameters.lodDataSets = lodDataSets;
    parameters.lodDataSetCount = lodDataSetCount;
    parameters.layerCullMode = CullingParameters::kLayerCullNone;
}
