// Shadow map rendering with the light's command-buffer events, the screen-space collection of
// cascaded shadows, and the receivers' constants and keywords. Main thread.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/Shadows/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

namespace
{
ProfilerMarker s_RenderShadowMapMarker(kProfilerCategoryRender, "Shadows.RenderShadowMap");
ProfilerMarker s_RenderJobMarker(kProfilerCategoryRender, "Shadows.RenderJob");
ProfilerMarker s_CollectShadowsMarker(kProfilerCategoryRender, "Shadows.CollectShadows");

constexpr int32_t kModeWarning = 512;
constexpr uint32_t kFormatScreenMask = 8;
constexpr int32_t kDimension2DArray = 5;
// Position and texture coordinates 0 to 2 of the collection quad.
constexpr uint32_t kQuadChannels = 1u | 1u << 4 | 1u << 5 | 1u << 6;

// The w component tells the two kinds of light apart: 0 with the negated direction of a
// directional light, 1 with the position of a spot or point light.
const FastPropertyName kLightPos("_WorldSpaceLightPos0");
const FastPropertyName kLightPositionRange("_LightPositionRange");
const FastPropertyName kLightProjectionParams("_LightProjectionParams");
const FastPropertyName kShadowBias("vuzad_LightShadowBias");
const FastPropertyName kSplitsNear("_LightSplitsNear");
const FastPropertyName kSplitsFar("_LightSplitsFar");
const FastPropertyName kSplitSpheres[4] = {FastPropertyName("vuzad_ShadowSplitSpheres0"),
                                           FastPropertyName("vuzad_ShadowSplitSpheres1"),
                                           FastPropertyName("vuzad_ShadowSplitSpheres2"),
                                           FastPropertyName("vuzad_ShadowSplitSpheres3")};
const FastPropertyName kSplitSqRadii("vuzad_ShadowSplitSqRadii");
const FastPropertyName kCascadeScales("vuzad_ShadowCascadeScales");
const FastPropertyName kWorldToShadow[4] = {FastPropertyName("vuzad_WorldToShadow0"),
                                            FastPropertyName("vuzad_WorldToShadow1"),
                                            FastPropertyName("vuzad_WorldToShadow2"),
                                            FastPropertyName("vuzad_WorldToShadow3")};
const FastPropertyName kShadowMapTexture("_ShadowMapTexture");

// Accepts null, so error paths can call it without a check. When the buffer manager no longer
// exists, nothing is released.
void ReturnToPool(RenderTexture* texture)
{
    if (texture != nullptr)
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->GetTextures().ReleaseTempBuffer(texture);
}

// The mask says which part of the map the event belongs to: one bit per cube face or cascade, or a
// combined mask for events that cover the whole map.
void RunLightEvent(const SharedLightData& light, int32_t event, uint32_t mask, ShaderPassContext& context, RenderNodeQueue& queue)
{
    light.GetRenderingEvents().Execute(event, mask, context, queue, GetLightEventMarkers());
}

// The draws of one split: its casters (those whose mask has the split's bit), sorted by node
// depth in the split's projection, drawn through the batcher.
struct ShadowDrawItem
{
    // The caster's node supplies the whole key, so the casters of one run share it. Bit 39 also
    // carries the node's mirrored state to the draw loop.
    uint64_t key;
    int32_t node;
    int32_t caster;
    bool operator<(const ShadowDrawItem& other) const { return key < other.key; }
};

// Works in two phases. First it gives every caster of the runs firstRun to endRun-1 that belongs
// to the split a sort key. Then it walks the sorted list, flushing the batcher and setting up the
// pass again whenever the state changes. The context must already hold the full shadowBias, since
// the loop writes the constant only when a renderer type needs another value.
void DrawShadowCasters(ShadowMapJobHeader& header, int32_t split, const Matrix4x4f& viewProjection, int32_t firstRun, int32_t endRun,
                       ShaderPassContext& context, const Vector4f& shadowBias)
{
    const RenderNodeQueue& queue = header.queue;
    dynamic_array<ShadowDrawItem> items(kMemTempAlloc);
    items.reserve(header.casters.size());
    for (int32_t r = firstRun; r < endRun; ++r)
    {
        // A run can belong to several cascades or faces at once. Bit 2 set, for example, means
        // that it is drawn for split 2.
        if ((header.runMasks[r] & (1u << split)) == 0)
            continue;
        const ShadowCasterRun& run = header.runs[r];
        const RenderNode& node = queue.GetNode(run.nodeIndex);
        const Vector3f c = node.worldAABB.GetCenter();
        // Only the z and w rows of the transform are evaluated, as the sort needs the depth of the
        // box centre and no screen position.
        const float z = viewProjection.Get(2, 0) * c.x + viewProjection.Get(2, 1) * c.y + viewProjection.Get(2, 2) * c.z + viewProjection.Get(2, 3);
        const float w = viewProjection.Get(3, 0) * c.x + viewProjection.Get(3, 1) * c.y + viewProjection.Get(3, 2) * c.z + viewProjection.Get(3, 3);
        // A zero w would divide by zero, so it counts as depth 0. The clamp puts centres outside
        // the range at one of its ends and keeps the scaled value within 14 bits: depth 1 gives
        // 16383.
        const float depth = std::clamp(w != 0.0f ? z / w : 0.0f, 0.0f, 1.0f);
        const bool mirrored = (node.transformType & kOddNegativeScaleTransformType) != 0;
        const bool twoSided = ((node.flags >> 6) & 3u) == 2u;
        // The 15 bits of the sorting key fill bits 24 to 38, right below the mirrored bit at 39.
        // Mirrored nodes therefore come after all others whatever their sorting key, and the
        // winding state changes at most once because of the order.
        uint64_t key = uint64_t(node.sortingKey & 0x7FFFu) << 24;
        key |= uint64_t(mirrored ? 1u : 0u) << 39;
        key |= uint64_t(twoSided ? 1u : 0u) << 2;
        key |= uint64_t(uint32_t(depth * 16383.0f) & 0x3FFFu);
        for (int32_t c2 = run.firstCaster; c2 < run.endCaster; ++c2)
            items.push_back({key, run.nodeIndex, c2});
    }
    // Leaves before any device state or keyword is touched when no run of this range belongs to
    // the split.
    if (items.empty())
        return;
    // std::sort does not keep the order of equal keys, so the casters of one run may be drawn in
    // any order among themselves.
    std::sort(items.begin(), items.end());
    GfxDevice& device = *GetGfxDevice();
    BatchRenderer batcher(nullptr, queue, GetRenderLoopBuildSettings().enableDynamicBatching, true, 0);
    const ShadowCaster* lastCaster = nullptr;
    int32_t lastNode = -1;
    // Starts as false because RenderSplit has already written the bias with its normal part into
    // the context this one was copied from.
    bool zeroNormalBias = false;
    for (const ShadowDrawItem& item : items)
    {
        const RenderNode& node = queue.GetNode(item.node);
        const ShadowCaster& caster = header.casters[item.caster];
        const bool twoSided = ((item.key >> 2) & 1u) != 0;
        const uint32_t type = node.flags & kRendererTypeMask;
        const bool lineKind = type >= 5 && type <= 7;
        // Tested before the node is added, so that a draw is not put into a batch that was begun
        // with another material, pass or node.
        const bool changed = lastCaster == nullptr || lastCaster->material != caster.material || lastCaster->passIndex != caster.passIndex ||
                             item.node != lastNode || batcher.BreakCause(node, uint32_t(caster.subMesh)) != 0;
        if (changed)
        {
            // The pending draws were collected under the previous state, so they must go out
            // before the bias, cull mode, winding and shader change below.
            batcher.Flush();
            if (lineKind != zeroNormalBias)
            {
                zeroNormalBias = lineKind;
                // Renderer types 5 to 7 are drawn without normal bias; the other three components
                // stay as they are. The constant is rewritten only when the draws switch between
                // these types and the rest.
                SetShaderVector(context, kShadowBias, Vector4f(shadowBias.x, shadowBias.y, lineKind ? 0.0f : shadowBias.z, shadowBias.w));
            }
            device.SetForceCullMode(twoSided ? 0 : -1);
            SetOddNegativeScale(((item.key >> 39) & 1u) != 0);
            ShaderImpl* impl = caster.shader->GetShaderImpl();
            const int32_t subShader = caster.shader->GetActiveSubShaderIndex();
            // A caster whose shader has no implementation, or no active subshader in range, is
            // left out before it reaches the batcher.
            if (impl == nullptr || subShader < 0 || size_t(subShader) >= impl->subShaders.size())
                continue;
            ShaderPass& pass = impl->subShaders[size_t(subShader)]->GetPass(caster.passIndex);
            batcher.ApplyShader(context, *caster.material, caster.shader, pass, caster.passIndex, node.batchingFlags, false, false, nullptr);
            lastCaster = &caster;
            lastNode = item.node;
        }
        batcher.Add(uint32_t(item.node), uint32_t(caster.subMesh));
    }
    // Sends the draws added since the last state change, which no later item would flush.
    batcher.Flush();
    // The forced cull mode is device state and outlives this call, so it is put back to the value
    // used for ordinary casters.
    device.SetForceCullMode(-1);
    SetInstancingKeyword(context, 0);
}

// The casters of a split in render jobs of about 128 runs each, every job with its own copy of
// the pass context.
void RenderSplit(ShadowMapJobHeader& header, int32_t split, const Matrix4x4f& view, const Matrix4x4f& projection, ShaderPassContext& context,
                 const Vector4f& shadowBias)
{
    GfxDevice& device = *GetGfxDevice();
    // The matrices and the bias are set even for a split without runs, so the event that follows
    // the split sees them in either case.
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    // Written to the shared context before the per-job copies are made, because each copy must
    // start with this value.
    SetShaderVector(context, kShadowBias, shadowBias);
    const int32_t runCount = int32_t(header.runs.size());
    if (runCount == 0)
        return;
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(projection, view, viewProjection);
    // The job count is limited by the device and by one job per 128 runs, rounded up. 257 runs
    // give (257 + 127) / 128 = 3 jobs if the device allows that many. The lower limit of 1 keeps
    // the division below valid.
    const int32_t jobs = std::max(1, std::min(device.GetParallelRenderJobCount(runCount), (runCount + 127) / 128));
    const int32_t perJob = runCount / jobs;
    for (int32_t job = 0; job < jobs; ++job)
    {
        const int32_t first = perJob * job;
        // The last job also takes the remainder. With 257 runs and 3 jobs, perJob is 85, so the
        // ranges are 0-84, 85-169 and 170-256.
        const int32_t end = job == jobs - 1 ? runCount : first + perJob;
        // A fresh copy for each job keeps the bias and keyword changes of one range from reaching
        // the next. Sorting is done per range too, so depth order holds within a job but not
        // across jobs.
        ShaderPassContext scratch(kMemTempJobAlloc);
        scratch.CopyFrom(context);
        GpuDebugGroupScope scope(device, s_RenderJobMarker);
        DrawShadowCasters(header, split, viewProjection, first, end, scratch, shadowBias);
    }
}

// Soft filtering needs the light's type to be 2 as well as the settings, a positive shadow
// distance and the graphics capabilities to allow it. A single failing condition means hard
// shadows.
bool SoftShadowsInEffect(const ShadowSettingsSnapshot& settings, int32_t shadowType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return settings.hasShadows && settings.hasSoftShadows && shadowType == 2 && settings.shadowDistance > 0.0f && settings.shadows > 1 &&
           !caps.disableSoftShadows && caps.hasSoftShadows;
}
}

// Returns a temporary texture from the render buffer pool, which the caller must hand back or pass
// on to CollectScreenSpaceShadows. The result is null if there is no buffer manager or the texture
// can't be obtained or created. The device's view and projection are restored before returning,
// but the active render target is not.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t renderFlags)
{
    (void)renderFlags;
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_RenderShadowMapMarker);
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const GfxDeviceRenderer renderer = device.GetRenderer();
    const bool deepDepth = renderer == 2 || renderer == 13 || renderer == 16 || renderer == 18 || renderer == 22 || renderer == 23;
    const IVRDevice* vr = GetIVRDevice();
    const int32_t depthBits = deepDepth && vr == nullptr ? header.depthMode : 1;
    RenderTexture* texture = manager->GetTextures().GetTempBufferBySize(
        header.width, header.height, depthBits, header.format, header.cube ? RenderBufferManager::kTempCube : 0u, 1, 0);
    if (texture == nullptr)
        return nullptr;
    // The caster runs, their masks and the caster list are read only after this wait.
    CompleteJobFence(header.prepareFence);
    if (header.format == ShadowMapJobHeader::kFormatShadowAuto && (header.settings.useCascadedShadowMaps || header.shadowType >= 2))
        texture->SetShadowSamplingMode(0);
    texture->SetName("Shadowmap");
    texture->ApplySettings();
    // A pooled texture may not have its GPU resource yet. If creation fails, it goes back to the
    // pool here because the caller gets only null.
    if (!texture->IsCreated() && !texture->Create())
    {
        ReturnToPool(texture);
        return nullptr;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const SharedLightData& light = *header.light;
    // Applies to spot and point lights only. Directional lights scale their bias by the depth
    // scale of each cascade instead.
    const float biasScale = caps.usesDoubledShadowBias ? 2.0f : 1.0f;
    if (header.lightType == kLightDirectional)
        SetShaderVector(context, kLightPos, Vector4f(-header.direction.x, -header.direction.y, -header.direction.z, 0.0f));
    else
        SetShaderVector(context, kLightPos, Vector4f(header.position.x, header.position.y, header.position.z, 1.0f));
    if (header.lightType == kLightPoint)
    {
        // k and n are the far and near distances of the point light's depth range. For range 10
        // and nearPlane 0.05, k is 10.1 and n is max(min(0.1, 0.1), 0.05) = 0.1. The range must be
        // above zero, as its reciprocal is taken below.
        const float k = header.range * 1.01f;
        const float n = std::max(std::min(header.range * 0.01f, 0.1f), header.nearPlane);
        SetShaderVector(context, kLightPositionRange, Vector4f(header.position.x, header.position.y, header.position.z, 1.0f / header.range));
        // With x and y as set here, -x + y / d is 0 at distance n and 1 at distance k. For n = 0.1
        // and k = 10.1, x is -1.01 and y is -0.101.
        SetShaderVector(context, kLightProjectionParams, Vector4f(k / (n - k), k * n / (n - k), header.bias, 0.97f));
        // Set this early so that the event before the shadow map already sees it; RenderSplit
        // writes the same value again for each face.
        SetShaderVector(context, kShadowBias, Vector4f(header.bias * biasScale, 0, 0, 0));
    }
    // Every split overwrites both matrices. The failure returns are all above this point, so they
    // have nothing to restore.
    const Matrix4x4f savedView = device.GetViewMatrix(), savedProjection = device.GetProjectionMatrix();
    const bool pointLight = header.lightType == kLightPoint;
    device.SetInvertCulling(pointLight);
    RenderNodeQueue& queue = header.queue;
    const ColorRGBAf clearColor(1, 1, 1, 1);
    const uint32_t clearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
    if (header.lightType == kLightDirectional)
    {
        // All cascades share this one target as tiles, so it is cleared once, before the loop. A
        // clear inside the loop could erase tiles already drawn.
        RenderTexture::SetActive(texture);
        device.Clear(clearAll, clearColor, 1.0f, 0);
        RunLightEvent(light, kLightEventBeforeShadowMap, kShadowPassMaskAllCascades, context, queue);
        const bool soft = header.shadowType == 2 && SoftShadowsInEffect(header.settings, header.shadowType) && header.settings.useCascadedShadowMaps;
        for (int32_t c = 0; c < header.cascadeCount; ++c)
        {
            const ShadowCascade& cascade = header.cascades[c];
            // The tile of an unused cascade stays at the cleared depth of 1, and no pass events
            // run for it.
            if (!cascade.inUse)
                continue;
            // Tiles are filled row by row. With 2 columns and 1024 x 1024 tiles, cascade 3 lands
            // in column 1, row 1, so its viewport starts at (1024, 1024).
            const int32_t column = c % header.columns, row = c / header.columns;
            device.SetViewport(RectInt(column * header.tileWidth, row * header.tileHeight, header.tileWidth, header.tileHeight));
            // A single cascade keeps the map's border texels at the cleared depth.
            if (header.cascadeCount == 1)
                device.SetScissorRect(RectInt(1, 1, header.tileWidth - 2, header.tileHeight - 2));
            // RenderSplit sets this matrix again, but it must be current here already, because the
            // device projection read next is derived from it.
            device.SetProjectionMatrix(cascade.projection);
            // The depth bias in the cascade's own depth units.
            const float depthScale = std::fabs(device.GetDeviceProjectionMatrix().Get(2, 2));
            // The offset grows with the larger side of the cascade's texel, so coarser cascades
            // get more of it. A normal bias of 0.4 with texels of 0.05 x 0.04 gives 0.02, or 0.073
            // with soft cascaded shadows.
            const float normalBias = header.normalBias * std::max(cascade.texelSize.x, cascade.texelSize.y) * (soft ? 3.65f : 1.0f);
            const Vector4f bias(-(header.bias * depthScale), 1.0f, normalBias, 0.0f);
            // Cascade bits start at 64, above the six face bits 1 to 32 of point lights. Cascade 0
            // is 64 and cascade 3 is 512.
            RunLightEvent(light, kLightEventBeforeShadowMapPass, 64u << c, context, queue);
            RenderSplit(header, c, cascade.view, cascade.projection, context, bias);
            RunLightEvent(light, kLightEventAfterShadowMapPass, 64u << c, context, queue);
            // Comes after the pass's second event, so both events of a single cascade run inside
            // the same scissor as its casters.
            device.DisableScissor();
        }
    }
    else if (header.lightType == kLightSpot)
    {
        RenderTexture::SetActive(texture);
        device.Clear(clearAll, clearColor, 1.0f, 0);
        RunLightEvent(light, kLightEventBeforeShadowMap, kShadowPassMaskSpot, context, queue);
        float b = header.bias * biasScale;
        // Reversed depth turns the direction of the offset round. A bias of 0.05 becomes 0.1 where
        // the bias is doubled, and -0.1 if depth is reversed as well.
        if (header.settings.reversedDepth)
            b = -b;
        RunLightEvent(light, kLightEventBeforeShadowMapPass, kShadowPassMaskSpot, context, queue);
        // A spot light has a single split, so only runs with bit 0 in their mask are drawn.
        RenderSplit(header, 0, header.spotView, header.spotProjection, context, Vector4f(b, 0, 0, 0));
        RunLightEvent(light, kLightEventAfterShadowMapPass, kShadowPassMaskSpot, context, queue);
    }
    else
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            // Each cube face is a target of its own and needs its own clear, unlike the cascade
            // tiles.
            RenderTexture::SetActive(texture, 0, face, 0);
            device.Clear(clearAll, clearColor, 1.0f, 0);
            // The event for the whole map runs once, after the first face is cleared. Anything it
            // draws into the other faces is erased by their clears.
            if (face == 0)
                RunLightEvent(light, kLightEventBeforeShadowMap, kShadowPassMaskAllFaces, context, queue);
            RunLightEvent(light, kLightEventBeforeShadowMapPass, 1u << face, context, queue);
            RenderSplit(header, face, header.faceView[face], header.faceProjection[face], context, Vector4f(header.bias * biasScale, 0, 0, 0));
            RunLightEvent(light, kLightEventAfterShadowMapPass, 1u << face, context, queue);
        }
    }
    device.SetInvertCulling(false);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    // Caster passes drawn for the camera (its depth texture) take no shadow bias.
    SetShaderVector(context, kShadowBias, Vector4f(0, 0, 0, 0));
    const uint32_t fullMask = pointLight                       ? kShadowPassMaskAllFaces
                              : header.lightType == kLightSpot ? kShadowPassMaskSpot
                                                               : kShadowPassMaskAllCascades;
    // Runs after the camera's matrices, normal culling and a zero bias are back in place, so
    // command buffers here don't see the state of the last split.
    RunLightEvent(light, kLightEventAfterShadowMap, fullMask, context, queue);
    return texture;
}

// Relies on the shadow keywords being numbered consecutively from the first to the last one named
// here.
void ClearShadowKeywords(ShaderPassContext& context)
{
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        context.keywords.Disable(keyword);
}

// Every element of the three arrays is read whatever cascadeCount is, so callers must fill the
// entries of unused cascades too.
void SetCascadeReceiverConstants(const Matrix4x4f worldToShadow[4], const float d[5], const Vector4f spheres[4], int32_t cascadeCount,
                                 ShaderPassContext& context)
{
    // Starts at 1: the matrix of cascade 0 is not written by this function, though it serves as
    // the reference for the scales below.
    for (int32_t i = 1; i < 4; ++i)
        SetShaderMatrix(context, kWorldToShadow[i], worldToShadow[i]);
    // The five distances are the borders of four consecutive splits, so split i runs from d[i] to
    // d[i + 1].
    SetShaderVector(context, kSplitsNear, Vector4f(d[0], d[1], d[2], d[3]));
    SetShaderVector(context, kSplitsFar, Vector4f(d[1], d[2], d[3], d[4]));
    for (int32_t i = 0; i < 4; ++i)
        SetShaderVector(context, kSplitSpheres[i], spheres[i]);
    SetShaderVector(context, kSplitSqRadii, Vector4f(spheres[0].w, spheres[1].w, spheres[2].w, spheres[3].w));
    // Length of the matrix's first column without its last row, which is how much the transform
    // stretches the world x axis.
    const auto column0 = [](const Matrix4x4f& m) {
        return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
    };
    float scales[4] = {1, 1, 1, 1};
    // Each scale is relative to cascade 0. Stretches of 0.1 and 0.05 give a scale of about 2 for
    // the second cascade. The small addend keeps the quotient finite when an unused cascade has a
    // zero matrix.
    for (int32_t k = 1; k < 4; ++k)
        scales[k] = (column0(worldToShadow[0]) + 1e-6f) / (column0(worldToShadow[k]) + 1e-6f);
    SetShaderVector(context, kCascadeScales, Vector4f(scales[0], scales[1], scales[2], scales[3]));
    SetBuiltinKeyword(context, kKeywordShadowsSingleCascade, cascadeCount <= 1);
}

ShadowCullSphere GetShadowCullSphere(const ShadowCullingCameraData& camera)
{
    ShadowCullSphere result;
    // The w component is a flag that tells whether the sphere is in use; it is not a radius.
    result.center = Vector4f(camera.cullSphereCenter.x, camera.cullSphereCenter.y, camera.cullSphereCenter.z, camera.useCullSphere ? 1.0f : 0.0f);
    result.shadowDistance = camera.shadowDistance;
    // Shadows end at the sphere's surface when one is used, otherwise at the shadow distance.
    // CalculateShadowFadeParameters can take this as its fadeEnd.
    result.fadeEnd = camera.useCullSphere ? camera.cullSphereRadius : camera.shadowDistance;
    return result;
}

Vector4f CalculateShadowFadeParameters(float farClip, float strength, float shadowDistance, float fadeEnd)
{
    // Without a positive end distance the fade is constant: slope 0 and offset 1 give 1 at any
    // distance. This also avoids the divisions below.
    if (fadeEnd <= 0.0f)
        return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
    const float band = 0.2f * shadowDistance;
    // The last two values form a linear fade, distance * z + w, over the final fifth of the shadow
    // distance. For a shadow distance and fadeEnd of 100 the band is 20, z is 0.05 and w is -4,
    // which gives 0 at 80 and 1 at 100. With a positive fadeEnd the shadow distance must not be
    // zero.
    return Vector4f(1.0f - strength, farClip / shadowDistance, 1.0f / band, -(fadeEnd - band) / band);
}

namespace
{
// Kept between calls, so the collection material is not set up anew for each light.
Material* s_ScreenSpaceShadowMaterial = nullptr;

// Null means that the graphics settings are not available or the built-in shader is disabled.
// CollectScreenSpaceShadows then gives up on the light's mask.
Material* GetCollectionMaterial()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    if (setting.m_Mode == kBuiltinShaderDisabled)
        return nullptr;
    BuiltinShaderSettings::GetOrCreateMaterial(setting, s_ScreenSpaceShadowMaterial, 1);
    return s_ScreenSpaceShadowMaterial;
}

// The pass of the shader's active subshader whose "ShadowmapFilter" tag has the value, or -1.
int32_t FindFilterPass(Shader& shader, const char* value)
{
    const ShaderImpl* impl = shader.GetShaderImpl();
    const int32_t active = shader.GetActiveSubShaderIndex();
    if (impl == nullptr || active < 0 || size_t(active) >= impl->subShaders.size())
        return -1;
    const SubShader& subShader = *impl->subShaders[size_t(active)];
    // Tag names and values are compared as IDs, so the strings are looked up once and not for each
    // pass. The first matching pass wins.
    const int32_t name = GetShaderTagID("ShadowmapFilter"), wanted = GetShaderTagID(value);
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        if (subShader.GetPass(p).GetTag(name) == wanted)
            return p;
    return -1;
}

// The camera's four far-plane corner rays in view space (z forward), corners (0,0), (1,0), (1,1), (0,1).
void FarCornerRays(const Camera& camera, int32_t eye, bool stereo, Vector3f rays[4])
{
    const float farClip = camera.GetFar();
    // The corner order must match the u and v arrays of CollectScreenSpaceShadows, which pairs ray
    // i with vertex i.
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    if (!stereo)
    {
        const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
        for (int32_t i = 0; i < 4; ++i)
        {
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(u[i], v[i], farClip));
            const Vector3f view = worldToCamera.MultiplyPoint3(world);
            // Camera space looks along negative z, so the sign is flipped to make the depth
            // positive.
            rays[i] = Vector3f(view.x, view.y, -view.z);
        }
        return;
    }
    if (camera.IsImplicitProjection())
    {
        // The field of view is vertical and in degrees. With 60 degrees, aspect 1.5 and a far
        // plane of 100, t is about 0.577 and corner (1,1) gets the ray (86.6, 57.7, 100). Both
        // eyes get the same rays in this branch.
        const float t = std::tan(camera.GetFieldOfView() * 0.5f * 3.14159265f / 180.0f);
        for (int32_t i = 0; i < 4; ++i)
            rays[i] = Vector3f((u[i] * 2.0f - 1.0f) * farClip * t * camera.GetAspect(), (v[i] * 2.0f - 1.0f) * farClip * t, farClip);
        return;
    }
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(camera.GetStereoProjectionMatrix(eye), inverse);
    for (int32_t i = 0; i < 4; ++i)
    {
        // Custom eye projections are handled by unprojecting a clip-space point for each corner.
        // Its depth need not be exactly on the far plane, because the ray is rescaled below.
        const float x = u[i] * 2.0f - 1.0f, y = v[i] * 2.0f - 1.0f, z = 0.95f;
        const float px = inverse.Get(0, 0) * x + inverse.Get(0, 1) * y + inverse.Get(0, 2) * z + inverse.Get(0, 3);
        const float py = inverse.Get(1, 0) * x + inverse.Get(1, 1) * y + inverse.Get(1, 2) * z + inverse.Get(1, 3);
        const float pz = inverse.Get(2, 0) * x + inverse.Get(2, 1) * y + inverse.Get(2, 2) * z + inverse.Get(2, 3);
        const float pw = inverse.Get(3, 0) * x + inverse.Get(3, 1) * y + inverse.Get(3, 2) * z + inverse.Get(3, 3);
        // A w close to zero has no usable point, so the ray becomes zero, and the check below then
        // skips the rescaling.
        Vector3f p = std::fabs(pw) <= 1e-7f ? Vector3f(0, 0, 0) : Vector3f(px / pw, py / pw, -pz / pw);
        if (p.z != 0.0f)
            p = p * (farClip / p.z);
        rays[i] = p;
    }
}
}

// Takes over shadowMap, which must not be null, and returns it to the pool on every path unless
// kShadowRenderToEyeTexture is set; then it stays with the caller. The returned mask is a
// temporary texture the caller must release. Null means that no mask was made.
RenderTexture* CollectScreenSpaceShadows(const Camera& camera, const SharedLightData& light, RenderTexture* shadowMap, int32_t shadowType,
                                         int32_t shadowProjection, ShaderPassContext& context, uint32_t renderFlags)
{
    const bool eyeTexture = (renderFlags & kShadowRenderToEyeTexture) != 0;
    Material* material = GetCollectionMaterial();
    if (material == nullptr || material->GetShader() == nullptr)
    {
        LogMessageOnce("Screenspace cascaded shadow map support is disabled in graphics settings", kModeWarning, 0);
        if (!eyeTexture)
            ReturnToPool(shadowMap);
        return nullptr;
    }
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_CollectShadowsMarker);
    // Keywords left by an earlier light would otherwise influence which shader variant the
    // collection pass uses. The ones needed are enabled after this loop, as they lie within its
    // range.
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSplitSpheres; ++keyword)
        context.keywords.Disable(keyword);
    const bool splitSpheres = shadowProjection == 1 && shadowType != 0;
    SetBuiltinKeyword(context, kKeywordShadowsSplitSpheres, splitSpheres);
    context.keywords.Enable(kKeywordShadowsDepth);
    const bool soft = SoftShadowsInEffect(ShadowSettingsSnapshot::FromCurrent(), shadowType);
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // True for a custom projection whose last row is not (0, 0, 0, 1), that is, one that is not
    // orthographic. Such a camera prefers the filter passes with an inverse projection.
    const bool inverseProjection = !camera.IsImplicitProjection() && !(projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                                                                       projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f);
    int32_t width = -1, height = -1, slices = 1;
    uint32_t flags = 0;
    const IVRDevice* vr = GetIVRDevice();
    if (eyeTexture && vr != nullptr)
    {
        const Rectf viewport = camera.GetNormalizedViewportRect();
        // Adding 0.5 before floor rounds to the nearest pixel: half of an eye texture 1511 wide is
        // 755.5 and becomes 756.
        width = int32_t(std::floor(viewport.width * float(vr->GetEyeTextureWidth()) + 0.5f));
        height = int32_t(std::floor(viewport.height * float(vr->GetEyeTextureHeight()) + 0.5f));
        if (vr->GetEyeTextureDimension() == kDimension2DArray)
        {
            // One slice for each eye.
            slices = 2;
            flags |= RenderBufferManager::kTempArray;
        }
    }
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    RenderTexture* mask =
        manager != nullptr ? manager->GetTextures().GetTempBufferBySizeAndVolume(width, height, slices, 0, kFormatScreenMask, flags, 1, 0) : nullptr;
    if (mask == nullptr)
    {
        if (!eyeTexture)
            ReturnToPool(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(mask, 0, -1, slices > 1 ? -1 : 0);
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 0), 1.0f, 0);
    const Matrix4x4f savedView = device.GetViewMatrix(), savedProjection = device.GetProjectionMatrix();
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    // Bound before the event and SetPass, so both command buffers and the collection pass can
    // sample the map.
    SetShaderTexture(context, kShadowMapTexture, shadowMap->GetTextureID(), 2);
    RenderNodeQueue noNodes(kMemTempAlloc);
    light.GetRenderingEvents().Execute(kLightEventBeforeScreenspaceMask, ~0u, context, noNodes, GetLightEventMarkers());
    Shader& shader = *material->GetShader();
    int32_t pass = -1;
    if (soft)
    {
        if (inverseProjection)
            pass = FindFilterPass(shader, "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
        // Falls back step by step: the inverse-projection variant, then the plain soft filter,
        // then pass 0. Hard shadows without an inverse projection go straight to pass 0.
        if (pass < 0)
            pass = FindFilterPass(shader, "PCF_SOFT");
    }
    else if (inverseProjection)
        pass = FindFilterPass(shader, "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    if (pass < 0)
        pass = 0;
    material->SetPass(pass, context, shader.GetActiveSubShaderIndex(), 0);
    const uint32_t channels = kQuadChannels;
    // The device's stereo mode counts only for a stereo camera; any other camera is treated as
    // mode 0 with one eye and one quad.
    const int32_t stereoMode = camera.GetStereoEnabled() ? device.GetState().stereoMode : 0;
    const int32_t eyes = stereoMode == 1 || stereoMode == 2 || stereoMode == 3 ? 2 : 1;
    Vector3f rays[2][4];
    for (int32_t eye = 0; eye < eyes; ++eye)
        FarCornerRays(camera, eye, eyes == 2, rays[eye]);
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    // Mode 1 draws a quad for each eye. Modes 2 and 3 draw one quad that carries the rays of both
    // eyes, the second eye's in texture coordinate 2.
    const int32_t quads = stereoMode == 1 ? 2 : 1;
    for (int32_t eye = 0; eye < quads; ++eye)
    {
        if (stereoMode == 1)
            device.SetStereoActiveEyes(1 << eye);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        for (int32_t i = 0; i < 4; ++i)
        {
            // In mode 1 each eye reads its own half of the horizontal range: eye 0 covers 0 to 0.5
            // and eye 1 covers 0.5 to 1. The vertex positions still span the full quad.
            const float tu = stereoMode == 1 ? 0.5f * float(eye) + 0.5f * u[i] : u[i];
            device.ImmediateTexCoord(0, tu, v[i], 0.0f);
            const Vector3f& ray = rays[eye][i];
            device.ImmediateTexCoord(1, ray.x, ray.y, ray.z);
            if (stereoMode == 2 || stereoMode == 3)
                device.ImmediateTexCoord(2, rays[1][i].x, rays[1][i].y, rays[1][i].z);
            device.ImmediateVertex(u[i], v[i], 0.1f);
        }
        device.ImmediateEnd();
    }
    if (stereoMode == 1)
        device.SetStereoActiveEyes(3);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    // Only now is the map free for reuse, since the quad above samples it.
    if (!eyeTexture)
        ReturnToPool(shadowMap);
    SetBuiltinKeyword(context, kKeywordShadowsSoft, shadowType == 2);
    SetBuiltinKeyword(context, kKeywordShadowsSplitSpheres, splitSpheres);
    // From here on the context serves the receivers, which read the finished mask, so the depth
    // and cube variants are switched off and the screen variant is switched on.
    context.keywords.Disable(kKeywordShadowsDepth);
    context.keywords.Disable(kKeywordShadowsScreen);
    context.keywords.Disable(kKeywordShadowsCube);
    context.keywords.Enable(kKeywordShadowsScreen);
    // Runs with the receiver keywords already set and the camera's matrices restored.
    light.GetRenderingEvents().Execute(kLightEventAfterScreenspaceMask, ~0u, context, noNodes, GetLightEventMarkers());
    return mask;
}
