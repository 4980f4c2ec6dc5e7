/*
 * Drives one camera's render from its culled nodes to the final image. RenderCameraWithRenderLoop
 * creates a reference-counted context, DoRenderLoop turns the nodes into opaque and transparent
 * lists and draws them by the chosen rendering path, and the context is released after the last
 * image filters. The context pointer held by the RenderLoop is the shared state: DoRenderLoop
 * dereferences it unchecked, so it must be set first. SetupSortData has to run before
 * BuildRenderObjectLists, because the sort distances read the matrix, position and sort mode it
 * stores.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/HaloManager.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilterSet.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

namespace
{
ProfilerMarker s_OpaqueMarker(kProfilerCategoryRender, "Render.OpaqueGeometry");
ProfilerMarker s_TransparentMarker(kProfilerCategoryRender, "Render.TransparentGeometry");
ProfilerMarker s_MotionVectorsMarker(kProfilerCategoryRender, "Render.MotionVectors");
ProfilerMarker s_IntoDepthMarker(kProfilerCategoryRender, "RenderDeferred.ForwardObjectsIntoDepth");
ProfilerMarker s_IntoDepthNormalsMarker(kProfilerCategoryRender, "RenderDeferred.ForwardObjectsIntoDepthNormals");
RenderLoopBuildSettings s_BuildSettings;

constexpr int32_t kKeywordStereoCubemapRender = 31;
// Bits 6 and 7 together, 0xC0. A node is skipped only when both are set; one alone still draws.
constexpr uint32_t kShadowsOnlyFlags = 3u << 6;
constexpr uint32_t kTargetFlagsRemainingForward = 128;

// The node's custom-property word of a material slot.
uint32_t CustomPropertyWord(const RenderNode& node, int32_t slot)
{
    // A clear low bit means that one word serves the whole node, whatever the slot. A set bit
    // means customProps is an array with an entry per material slot, and a slot past its end
    // yields 0.
    if ((node.customPropsInfo & 1) == 0)
        return node.customPropsInfo;
    return slot < node.materialCount ? static_cast<const RenderNodeCustomProps*>(node.customProps)[slot].hashInfo : 0u;
}

// Adds one object per usable material slot, to the opaque or the transparent list according to its
// queue. The distance is taken once, from the centre of the bounds, so all slots of a node tie on
// it and need the other fields to be ordered.
void AppendObjects(RenderLoopContext& context, const RenderNode& node, uint32_t nodeIndex)
{
    float viewDepth = 0.0f;
    const float sortDistance = CalculateSortDistance(context, node.worldAABB.GetCenter(), 0.0f, viewDepth);
    for (int32_t slot = 0; slot < node.materialCount; ++slot)
    {
        const RenderNodeMaterial& entry = node.materials[slot];
        SharedMaterialData* material = entry.sharedData;
        Shader* shader = material != nullptr ? material->shader : nullptr;
        const ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
        if (impl == nullptr)
            continue;
        // A negative custom queue means no override, so the shader's own queue applies.
        const int32_t queue = entry.customRenderQueue >= 0 ? entry.customRenderQueue : impl->renderQueue;
        const bool instanced = IsMaterialInstanced(*material);
        int32_t subSlot = slot;
        // Slots beyond the batched submeshes draw the last one again: with 2 submeshes starting at
        // 10, slot 3 is clamped to 1 and draws submesh 11.
        if (node.staticBatchSubMeshCount != 0)
            subSlot = std::min<int32_t>(slot, node.staticBatchSubMeshCount - 1);
        RenderObjectData object;
        object.shader = shader;
        object.material = material;
        // The top 12 bits come from the material value and the low 20 from the custom-property
        // word without its flag bit: 0x1005 and a word of 0x31 give 0x00500018. Instanced
        // materials put 0 in the low part, so differing properties don't split them.
        object.materialKey = ((uint32_t(material->material) & 0xFFFu) << 20) | (instanced ? 0u : (CustomPropertyWord(node, slot) >> 1) & 0xFFFFFu);
        object.nodeIndex = nodeIndex;
        object.renderQueue = uint16_t(queue);
        object.subMeshIndex = uint16_t(node.staticBatchFirstSubMesh + subSlot);
        object.subShaderIndex = -1;
        // Stored shifted left, with bit 0 clear: slot 3 is stored as 6, and a reader has to shift
        // it back.
        object.materialSlot = uint16_t(slot << 1);
        object.rendererPriority = node.rendererPriority;
        object.sortDistance = sortDistance;
        // The sign is flipped, so a view-space z of -5 becomes a distance of 5.
        object.viewDistance = -viewDepth;
        // Geometry in the upper half, submesh in the lower: geometry 0x12 with submesh 3 gives
        // 0x00120003. Objects that aren't instanced get 0.
        object.instancingKey = instanced ? ((node.geometryBatchID & 0xFFFFu) << 16) | object.subMeshIndex : 0u;
        object.sortingValue = int32_t(node.sortingKey);
        object.sortingGroup = node.sortingGroup;
        (queue < kFirstTransparentQueue ? context.opaqueObjects : context.transparentObjects).push_back(object);
    }
}

// The skybox, image filters and object passes may leave other matrices on the device, so
// DoRenderLoop calls this before the transparent objects and again before the halos.
void RestoreCameraMatrices(const Camera& camera)
{
    GfxDevice& device = *GetGfxDevice();
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}
}

GpuDebugGroupScope::GpuDebugGroupScope(GfxDevice& device, ProfilerMarker& marker)
    : m_Device(device)
    , m_Marker(marker)
{
    m_Marker.BeginSample();
    m_Device.PushDebugGroup(m_Marker);
}

// Closes in the reverse order of the constructor, so the debug group stays nested inside the
// profiler sample.
GpuDebugGroupScope::~GpuDebugGroupScope()
{
    m_Device.PopDebugGroup();
    m_Marker.EndSample();
}

ImageFilters& RenderLoop::GetImageFilters()
{
    return camera->GetImageFilters();
}

// The caller owns the loop and gives it back through DestroyRenderLoop, which frees it under the
// same memory label and accepts null.
RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = VZ_NEW(RenderLoop, kMemRenderer)();
    loop->camera = &camera;
    return loop;
}

void DestroyRenderLoop(RenderLoop* loop)
{
    if (loop != nullptr)
        VZ_DELETE(loop, kMemRenderer);
}

RenderLoopContext::RenderLoopContext(Camera& cameraIn, SharedRenderData& data, ShaderPassContext& pass)
    : label(kMemTempJobAlloc)
    , camera(&cameraIn)
    , passContext(&pass)
    , worldToCamera(kMatrix4x4Identity)
    , pixelRect(0.0f, 0.0f, 0.0f, 0.0f)
    , renderData(&data)
    , nodeQueue(&data.nodes)
    , opaqueObjects(kMemTempJobAlloc)
    , transparentObjects(kMemTempJobAlloc)
{
    // Holds the shared data for the context's lifetime, as nodeQueue points into it; the
    // destructor gives the reference back.
    data.AddRef();
}

RenderLoopContext::~RenderLoopContext()
{
    renderData->Release();
}

void RenderLoopContext::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference, and only
    // that caller deletes.
    if (refCount.fetch_sub(1) == 1)
        VZ_DELETE(this, kMemTempJobAlloc);
}

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRenderData& renderData, ShaderPassContext& passContext, RenderLoop& loop)
{
    RenderLoopContext* context = VZ_NEW(RenderLoopContext, kMemTempJobAlloc)(camera, renderData, passContext);
    loop.context = context;
    // A link back to the loop's own pointer. It is cleared on release, so a context kept alive by
    // another reference no longer points into the loop.
    context->slot = &loop.context;
    return context;
}

void ReleaseRenderLoopContext(RenderLoop& loop)
{
    if (loop.context == nullptr)
        return;
    // The grabs of this render go back to the pool: the next render takes and copies its own.
    ReleaseGrabTextures();
    // Both links are cut before the reference is dropped, since Release may delete the context at
    // once.
    RenderLoopContext* context = loop.context;
    loop.context = nullptr;
    context->slot = nullptr;
    context->Release();
}

void SetupSortData(RenderLoopContext& context, bool replacementShader)
{
    const Camera& camera = *context.camera;
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.pixelRect = camera.GetPixelRect(true);
    context.cameraType = camera.GetCameraType();
    context.replacementShader = replacementShader;
    context.sortAxis = camera.GetTransparencySortAxis();
    context.sortMode = camera.GetTransparencySortMode();
    // The default mode is settled here from the camera's projection, so the stored mode is a
    // concrete one by the time distances are calculated.
    if (context.sortMode == kTransparencySortDefault)
        context.sortMode = camera.GetOrthographic() ? kTransparencySortOrthographic : kTransparencySortPerspective;
}

// A smaller result means farther away, and a positive fudge pushes the object farther. viewDepth
// is the point's view-space z and is written in every mode.
float CalculateSortDistance(const RenderLoopContext& context, const Vector3f& point, float fudge, float& viewDepth)
{
    const Matrix4x4f& m = context.worldToCamera;
    viewDepth = m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 2) * point.z + m.Get(2, 3);
    switch (context.sortMode)
    {
        case kTransparencySortOrthographic: return viewDepth - fudge;
        // With axis (0, 1, 0), a point at height 2 and a fudge of 0.5, the result is -2.5.
        case kTransparencySortCustomAxis: return -(Dot(context.sortAxis, point) + fudge);
        default:
        {
            const Vector3f d = point - context.cameraPosition;
            const float squared = Dot(d, d);
            // Without a fudge the square is enough and the root is saved: an offset of (3, 4, 0)
            // gives -25.
            if (fudge == 0.0f)
                return -squared;
            const float h = std::sqrt(squared) + fudge;
            // Squaring loses the sign, so it is put back to keep the order when a negative fudge
            // outweighs the distance. At distance 5 a fudge of 1 gives -36, and a fudge of -6
            // gives h = -1 and a result of 1.
            return -(h * h * (h > 0.0f ? 1.0f : (h < 0.0f ? -1.0f : 0.0f)));
        }
    }
}

// Rebuilds both lists from nothing. Objects hold queue indices, not nodes, so the queue must not
// be reordered while the lists are in use.
void BuildRenderObjectLists(RenderLoopContext& context)
{
    context.opaqueObjects.clear();
    context.transparentObjects.clear();
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (int32_t i = 0; i < queue.GetCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // A node that only casts shadows draws nothing here.
        if ((node.flags & kShadowsOnlyFlags) == kShadowsOnlyFlags)
            continue;
        AppendObjects(context, node, uint32_t(i));
    }
}

void DoRenderLoop(RenderLoop& loop, int32_t renderingPath)
{
    RenderLoopContext& context = *loop.context;
    GfxDevice& device = *GetGfxDevice();
    context.frameStamp = uint32_t(GetRendererUpdateManager().GetFrame());
    // Passes below may change sRGB writing; the value found here is put back at the very end.
    const bool savedSRGBWrite = device.GetSRGBWrite();
    SetupSortData(context, context.replacementShader);
    BuildRenderObjectLists(context);
    Camera& camera = *context.camera;
    DeferredOutputs deferred;
    {
        GpuDebugGroupScope scope(device, s_OpaqueMarker);
        // The deferred paths draw what they can and hand back the rest for the forward loop, which
        // then draws into their image without clearing it; path 0 draws with the vertex-lit
        // subshaders.
        dynamic_array<RenderObjectData> forward(kMemTempJobAlloc);
        if (renderingPath == 3)
            DoDeferredRenderLoop(context, context.opaqueObjects, forward, deferred);
        else if (renderingPath == 2)
            DoPrePassRenderLoop(context, context.opaqueObjects, forward, deferred);
        if (renderingPath == 2 || renderingPath == 3)
            RenderRemainingForwardObjects(context, renderingPath, deferred, forward);
        else
            DoForwardShaderRenderLoop(context, context.opaqueObjects, true, false, true, 0, renderingPath == 0);
    }
    camera.RenderSkybox();
    {
        GpuDebugGroupScope scope(device, s_MotionVectorsMarker);
        RenderMotionVectors(context);
    }
    // Runs between the two object lists, so these filters see the opaque image and the skybox, and
    // transparent objects are drawn over their result.
    RenderImageFilters(loop, true);
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        manager->GetTextures().SetCameraStereoMode(0);
    RestoreCameraMatrices(camera);
    {
        GpuDebugGroupScope scope(device, s_TransparentMarker);
        DoForwardShaderRenderLoop(context, context.transparentObjects, false, false, false, 0, renderingPath == 0);
        RenderForwardObjectsIntoDepthTextures(context, deferred, context.transparentObjects, false, false);
    }
    RestoreCameraMatrices(camera);
    // A render with a replacement shader draws no halos.
    if (HaloManager* halos = GetHaloManagerPtr(); halos != nullptr && halos->HasHalos() && !context.replacementShader)
        halos->RenderHalos(camera, *context.passContext, camera.GetWorldToCameraMatrix());
    device.SetSRGBWrite(savedSRGBWrite);
}

// For path 3 fog is turned off around the forward draw and turned on again only if it was on
// before. An empty list returns before the setting is touched.
void RenderRemainingForwardObjects(RenderLoopContext& context, int32_t renderingPath, const DeferredOutputs& deferred,
                                   const dynamic_array<RenderObjectData>& forward)
{
    if (forward.empty())
        return;
    RenderSettings* settings = renderingPath == 3 ? GetRenderSettingsPtr() : nullptr;
    const bool fog = settings != nullptr && settings->GetFogEnabled();
    if (fog)
        settings->SetFogEnabled(false);
    DoForwardShaderRenderLoop(context, forward, true, true, false, kTargetFlagsRemainingForward, false);
    if (fog)
        settings->SetFogEnabled(true);
    // Depth is skipped because the deferred stage, as in DoPrePassRenderLoop, is where these
    // objects are drawn into depth; only depth-normals remain.
    RenderForwardObjectsIntoDepthTextures(context, deferred, forward, false, true);
}

// Two independent stages, depth and then depth-normals, each leaving the camera's target active. A
// missing deferred depth texture turns both off, even if a depth-normals texture exists.
void RenderForwardObjectsIntoDepthTextures(RenderLoopContext& context, const DeferredOutputs& deferred,
                                           const dynamic_array<RenderObjectData>& objects, bool renderDirectly, bool skipDepth)
{
    if (deferred.depthTexture == nullptr || objects.empty())
        return;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *context.passContext;
    const DeferredTarget target = DeferredTarget::OfCamera(camera);
    if (!skipDepth && GetGraphicsCaps().rendersDeferredDepthTexture && (camera.GetDepthTextureMode() & kDepthTextureModeDepthBit) != 0)
    {
        GpuDebugGroupScope scope(device, s_IntoDepthMarker);
        if (renderDirectly)
            RenderTexture::SetActive(deferred.depthTexture);
        else
        {
            // Only the colour is swapped, so the objects are still tested against the camera
            // target's depth.
            DeferredTarget depth = target;
            depth.texture = deferred.depthTexture;
            depth.color = deferred.depthTexture->GetColorSurfaceHandle();
            depth.Activate();
        }
        RenderDepthPassForList(camera, objects, *context.renderData, ReplacementShaderInfo(), 0, passContext);
        camera.ActivateTarget();
    }
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // By now the depth stage is complete, so leaving here skips the depth-normals only.
    if (deferred.depthNormalsTexture == nullptr || settings == nullptr || (camera.GetDepthTextureMode() & kDepthTextureModeDepthNormalsBit) == 0)
        return;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    Shader* shader = setting.m_Mode != kBuiltinShaderDisabled ? setting.m_Shader.Get() : nullptr;
    if (shader == nullptr)
        return;
    GpuDebugGroupScope scope(device, s_IntoDepthNormalsMarker);
    DeferredTarget depthNormals = target;
    depthNormals.texture = deferred.depthNormalsTexture;
    depthNormals.color = deferred.depthNormalsTexture->GetColorSurfaceHandle();
    depthNormals.Activate();
    RenderReplacementPassForList(camera, objects, *context.renderData, shader, "RenderType", passContext);
    camera.ActivateTarget();
}

void RenderImageFilters(RenderLoop& loop, bool opaqueOnly)
{
    if (loop.context == nullptr)
        return;
    Camera& camera = *loop.camera;
    ShaderPassContext& passContext = *loop.context->passContext;
    // The keyword is off while the filters draw and comes back only if it was on, so the caller's
    // state is unchanged.
    const bool stereoCubemap = passContext.keywords.IsEnabled(kKeywordStereoCubemapRender);
    passContext.keywords.Disable(kKeywordStereoCubemapRender);
    const ImageFilters& filters = camera.GetImageFilters();
    camera.FireCommandBufferEvent(opaqueOnly ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects, passContext);
    // The texture the filters return becomes the camera's current target before the "after" event
    // fires, so that event's command buffers work on the filtered image. The viewport is applied
    // last, for the new target.
    camera.SetCurrentTargetTexture(opaqueOnly ? filters.DoRenderAfterOpaque(camera, passContext) : filters.DoRenderFinal(camera, passContext));
    camera.FireCommandBufferEvent(opaqueOnly ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects, passContext);
    camera.ApplyViewport();
    if (stereoCubemap)
        passContext.keywords.Enable(kKeywordStereoCubemapRender);
}

void RenderCameraWithRenderLoop(Camera& camera, CullResults& cull, SharedRenderData& data, ShaderPassContext& passContext, uint32_t flags)
{
    RenderLoop& loop = camera.GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(camera, data, passContext, loop);
    // Must be set before DoRenderLoop, which passes it on to SetupSortData and checks it before
    // drawing halos.
    context.replacementShader = cull.m_Replacement.shader != nullptr;
    context.cull = &cull;
    DoRenderLoop(loop, camera.CalculateRenderingPath());
    // The cull results are borrowed from the caller and only lent for the main loop, so the steps
    // below can't use them through the context.
    context.cull = nullptr;
    // A replacement render never gets these; otherwise the camera must be enabled or rendered
    // explicitly, so a disabled camera without the explicit flag draws none.
    if ((flags & kCameraRenderReplacement) == 0 && ((flags & kCameraRenderExplicit) != 0 || camera.GetEnabled()))
        camera.RenderHalosAndFlares(passContext, flags);
    // Comes after the halos and flares so that the filters include them, and before the release
    // because it reads loop.context.
    RenderImageFilters(loop, false);
    ReleaseRenderLoopContext(loop);
}

// True only if the settings exist, the motion-vector shader is enabled, assigned and supported,
// and the device can render to the format.
bool AreMotionVectorsSupported()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return false;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    const Shader* shader = setting.m_Mode != kBuiltinShaderDisabled ? setting.m_Shader.Get() : nullptr;
    return shader != nullptr && shader->IsSupported() && GetGraphicsCaps().IsFormatSupported(46, kFormatUsageRender, 0);
}

Matrix4x4f GetNonJitteredViewProjection(const Camera& camera, int32_t eye)
{
    Matrix4x4f projection = eye == kCameraEyeMono ? camera.GetNonJitteredProjectionMatrix() : camera.GetStereoProjectionMatrix(eye);
    // The projection is converted to the device's conventions before the view matrix is multiplied
    // in, because the conversion applies to a bare projection and not to the product. Without a
    // device it stays unconverted.
    if (const GfxDevice* device = GetGfxDevice())
        device->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().projectionInDeviceRange, device->GetState().invertProjection);
    projection.MultiplyInPlace(eye == kCameraEyeMono ? camera.GetWorldToCameraMatrix() : camera.GetStereoViewMatrix(eye));
    return projection;
}

// Replaces the one static copy that the getter returns by reference, so a holder of that reference
// sees the new values.
void SetRenderLoopBuildSettings(const RenderLoopBuildSettings& settings)
{
    s_BuildSettings = settings;
}

const RenderLoopBuildSettings& GetRenderLoopBuildSettings()
{
    return s_BuildSettings;
}
