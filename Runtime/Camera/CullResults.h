#pragma once
// One camera's cull from preparation to rendering: its parameters, every job fence of the cull,
// the visible nodes per node list, the renderers that need per-camera callbacks, the visible
// lights, and the shared render data made on first request. Destroying it waits for every job
// that may still write into it, so it may go early.
#include <atomic>
#include <cstdint>
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class BatchGroupCullResult;
class RendererScene;
class Shader;

// The replacement shader a cull renders with (null for none) and the ID of its tag (0 or below:
// none).
struct ReplacementShaderInfo
{
    Shader* shader = nullptr;
    int32_t tagID = 0;
};

// What the render loops draw a cull from: its prepared nodes and a copy of its visible lights,
// shared by reference count.
class SharedRenderData
{
public:
    explicit SharedRenderData(MemLabelId label);

    void AddRef() { m_RefCount.fetch_add(1); }
    // The holder of the last reference destroys it.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    RenderNodeQueue nodes;
    RenderNodeQueue secondNodes;
    dynamic_array<VisibleLight> visibleLights;
    // The lights the per-object lists index (each light's shared record held while this lives),
    // and the lists of the first queue's nodes.
    ActiveLights activeLights;
    // The probes the camera sees (their records' order) and the default probe block: what the
    // per-object probe lists index and blend.
    dynamic_array<VisibleProbeRecord> visibleProbes;
    ReflectionProbeBlock defaultProbeBlock;
    // The shadow fade sphere of the cull's shadows: its centre, and in w 1 when receivers fade by
    // the distance to it (0 by depth, and all 0 without shadows).
    Vector4f shadowFadeCenterAndType{0, 0, 0, 0};
    // The shadow mask the cull asks for: a visible light mixed with a shadow mask keeps its baked
    // occlusion in the lightmaps' shadow masks (it has an occlusion mask channel) or in the light
    // probes (it has a probe-occlusion index); receivers then read it per pixel.
    bool lightmapShadowMask = false;
    bool probeShadowMask = false;
    bool UsesShadowMask() const { return lightmapShadowMask || probeShadowMask; }
    // Waits for the per-object passes first.
    const PerObjectLightLists& GetPerObjectLights();

private:
    friend class CullResults;
    ~SharedRenderData();

    PerObjectLightLists m_PerObjectLights;
    dynamic_array<uint8_t> m_PerObjectLightNeeds;
    dynamic_array<CullingReflectionProbe> m_PerObjectProbes;
    dynamic_array<int32_t> m_PerObjectProbeOverrides;
    JobFence m_PerObjectLightFence;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
};

class CullResults
{
public:
    // Cull flags.
    enum Flags : uint32_t
    {
        kCullLights = 1u << 2,
        kCullReflectionProbes = 1u << 3,
        kCullStereo = 1u << 4,
    };

    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Resets the light counts.
    void PrepareSceneOutput();
    // One index array per list, with room for the list's nodes.
    void AllocateSceneOutput(const RendererCullData* nodeLists, int32_t count);
    // Creates the shared render data on the first call: prepares the nodes (flags 3) and copies
    // the visible lights once light culling is done.
    SharedRenderData& GetSharedRenderData();
    // The per-type callback lists of every type with visible renderers.
    void InvokeVisibleRendererCallbacks(const void* context);
    // The parameters shadow culling culls with: the origin's parameters with these planes, mask and
    // LOD data, and no distance culling.
    static void SetupCullingParameters(CullingParameters& parameters, const CullingParameters& origin, uint32_t cullingMask,
                                       const LODDataSet* lodDataSets, int32_t lodDataSetCount, const Plane* planes, int32_t planeCount);
    // Waits for every outstanding job of the cull.
    void CompleteAllFences();

    // The replacement shader of the render this cull is for; none unless the render sets one.
    ReplacementShaderInfo m_Replacement;
    JobFence m_CullDependency;
    JobFence m_SceneCullFence;
    JobFence m_LightsDoneFence;
    JobFence m_LightCullFence;
    CullingOutput m_SceneCullOutput;
    JobFence m_CallbackPassFence;
    dynamic_array<BaseRenderer*> m_WillRenderObjectRenderers;
    dynamic_array<BaseRenderer*> m_VisibleRenderersByType[16];

    dynamic_array<VisibleLight> m_VisibleLights;
    // One record per candidate probe, filled by the probe culling's last job.
    JobFence m_ProbeCullFence;
    dynamic_array<VisibleProbeRecord> m_VisibleProbes;
    int32_t m_VisibleLightCount = 0;
    int32_t m_LightKindCounts[4] = {0, 0, 0, 0}; // spot, directional, point, area
    bool m_HasShadowedDirectionalLight = false;
    // One byte per candidate light: 1 when it casts shadows at full strength.
    dynamic_array<uint8_t> m_LightShadowFlags;
    // Candidates that fade out beyond the planes: the candidate index and its fade.
    dynamic_array<int32_t> m_FadeLightIndices;
    dynamic_array<float> m_FadeLightValues;
    // Visible candidates without a screen rect: the candidate index, weight 1.
    dynamic_array<int32_t> m_OffscreenLightIndices;
    // Lights the extra-light providers added.
    int32_t m_ExtraLightCount = 0;
    // What the per-object light lists index: filled by the light-culling finishing job.
    ActiveLights m_ActiveLights{kMemCulling};

    CullingParameters m_CullingParameters;
    // The node sources the camera culls (the parameters point at them): the six fixed ones, then
    // one per batch renderer group.
    dynamic_array<RendererCullData> m_NodeSources;
    // The camera's LOD selection (the parameters point at it): one set per LOD group manager ID,
    // empty for absent managers; the masks and fades are copies of the manager's for the camera.
    dynamic_array<LODDataSet> m_LODDataSets;
    dynamic_array<uint8_t> m_LODMasks;
    dynamic_array<float> m_LODFades;
    // The batch renderer groups' cull (null without groups); released with the results.
    BatchGroupCullResult* m_BatchGroupCullResult = nullptr;
    LightCullingCamera m_LightCamera;
    uint32_t m_Flags = 0;
    bool m_PerObjectLightCulling = true;
    bool m_ShadowSlots = true;
    dynamic_array<int32_t> m_LightIndices;
    // Shadow caster culling: one entry per shadowed visible light (the visible light's
    // shadowedLightIndex), the camera's shadow values (TempJobAlloc, null when lights are not
    // culled) and the switches the cull was set up with.
    dynamic_array<ShadowCasterCullingLight> m_ShadowCasterCullingLights;
    ShadowCullingCameraData* m_ShadowCullingCameraData = nullptr;
    ShadowCullingSettings m_ShadowCulling;
    bool m_Culled = false;
    // The scene whose nodes the lists hold; null: the renderer scene.
    RendererScene* m_RendererScene = nullptr;

    // Light culling's working data, alive from gathering until the finishing job.
    struct LightCullingData;
    LightCullingData* m_LightCulling = nullptr;

private:
    // The visible probe records and the per-object probe lists of the shared data's nodes.
    void PreparePerObjectProbes(SharedRenderData& shared);

    dynamic_array<IndexList> m_VisibleLists;
    dynamic_array<int32_t> m_VisibleIndexStorage;
    SharedRenderData* m_SharedRenderData = nullptr;
};
