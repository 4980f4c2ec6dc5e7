// The camera's cull and render entry points, its device and shader set-up, and its clear.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/IParticleSystem.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Graphics/BillboardGlobals.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

// Runs a camera through one frame: culling fills a CullResults, and Render turns that into depth
// textures, shadows, the main draws, the GUI layer and command buffer events. Render refuses
// results that were never culled, so Cull or CustomCull must come first. StandaloneRender wraps
// both for a script's explicit request and restores the device afterwards, while RenderScriptable
// hands the drawing to a render pipeline. The methods share the current target texture and the
// flags that block re-entry; script callbacks may change the camera at several points, so its
// validity and target are checked again after them.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Camera/Camera"

MessageIdentifier kOnPreCull("OnPreCull", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnPreRender("OnPreRender", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnPostRender("OnPostRender", MessageIdentifier::kSendToScripts);

namespace
{
Camera::GIDebugViewStep s_GIDebugViewStep = nullptr;
}

namespace
{
ProfilerMarker s_DrawingMarker(kProfilerCategoryRender, "Drawing");
ProfilerMarker s_ClearMarker(kProfilerCategoryRender, "Clear");
ProfilerMarker s_CustomRenderMarker(kProfilerCategoryRender, "Camera.CustomRender");
ProfilerMarker s_GUILayerMarker(kProfilerCategoryRender, "Camera.GUILayer");
CameraPerformRenderFunction s_RenderLoop = nullptr;

// Raised in the camera's hide flags while OnPreRender runs, and taken off afterwards unless it was
// there before.
constexpr uint32_t kHideFlagRendering = 64;
// Marks a cull that came through the camera's own entry points. Such a cull goes on even if
// OnPreCull leaves the camera inactive.
constexpr uint32_t kCullFlagCameraEntry = 1u << 0;
constexpr uint32_t kCullFlagOcclusion = 1u << 1;

// Scripts run inside this call, so the camera's state can be different when it returns. A camera
// without a game object sends nothing.
void SendToGameObject(Camera& camera, const MessageIdentifier& message)
{
    if (GameObject* gameObject = camera.GetGameObject())
    {
        MessageData none;
        gameObject->SendMessage(message, none);
    }
}

const char* NameOf(const Camera& camera)
{
    const GameObject* gameObject = camera.GetGameObject();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// A built-in vector of the camera: into the built-in values and the pass context's sheet, where
// passes read it.
void SetVector(ShaderPassContext& context, const char* name, const Vector4f& value)
{
    SetShaderVector(context, FastPropertyName(name), value);
}

void SetMatrix(ShaderPassContext& context, const char* name, const Matrix4x4f& value)
{
    // Matrices go only into the pass context's property sheet.
    context.properties.SetMatrix(FastPropertyName(name).index, value, 0);
}

// sRGB to linear for one colour channel.
float ToLinear(float c)
{
    // The standard sRGB curve: linear near black, a power above that. For example, 0.5 gives ((0.5
    // + 0.055) / 1.055)^2.4, about 0.214. Values above 1 lie outside the curve and use a plain 2.2
    // power, so HDR colours keep growing.
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return c == 1.0f ? 1.0f : std::pow(c, 2.2f);
}

// Two renderers are judged by the active colour space, the others by the device's sRGB write
// state. SetupRender sets that state, so for them the answer holds only after SetupRender has run.
bool DeviceWorksInLinear(const GfxDevice& device)
{
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer == 11 || renderer == 16)
        return GetQueriedActiveColorSpace() == kLinearColorSpace;
    return device.GetSRGBWrite();
}

// The render-time target resolved again: a texture without surfaces after creation is none.
RenderTexture* ResolveTarget(RenderTexture* texture)
{
    return RenderTexture::EnsureCreated(texture);
}
}

// Null brings back the built-in render loop; see DefaultPerformRenderFunction.
void SetCameraRenderLoop(CameraPerformRenderFunction loop)
{
    s_RenderLoop = loop;
}

CameraPerformRenderFunction GetCameraRenderLoop()
{
    return s_RenderLoop;
}

void Camera::SetDepthTextureMode(uint32_t mode)
{
    // Bit 4 cannot stand without bit 1, so a mode of 4 is stored as 5, with a warning.
    if ((mode & 4u) != 0 && (mode & 1u) == 0)
    {
        VZ_REPORT_OBJECT(kModeWarning,
                         GetInstanceID(),
                         "Motion vectors require depth texture for camera with name '%s'. Adding this flag to depthTextureMode.",
                         NameOf(*this));
        mode |= 1u;
    }
    m_DepthTextureMode = mode;
}

// Gives the path that will really be used, which can differ from the one set. It depends on the
// projection, so it must be asked again after the projection changes.
int32_t Camera::CalculateRenderingPath() const
{
    int32_t path = m_RenderingPath;
    if (path == -1)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        // -1 means the camera follows the project: the path comes from the active graphics tier,
        // or is 1 when there are no settings.
        path = settings != nullptr ? settings->GetTierSettings(GetGraphicsCaps().activeTier).renderingPath : 1;
    }
    if (path == 2 || path == 3)
    {
        const bool capable = path == 2 ? GetGraphicsCaps().hasDeferredLighting : GetGraphicsCaps().hasDeferredShading;
        // Both deferred paths need device support and an ordinary perspective projection. An
        // orthographic or oblique camera falls back to forward, even on capable hardware.
        if (!capable || m_Orthographic || IsObliqueProjectionMatrix(GetProjectionMatrix()))
            return 1;
    }
    return path;
}

// Returns how far the far plane's distance term lies from the far clip. Adding any other distance
// to that offset gives a parallel plane that far in front of the camera, which is how the
// per-layer distances are built.
float Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& cullingMatrix) const
{
    ExtractProjectionPlanes(cullingMatrix, planes);
    // With the camera's own view, the near and far planes are rebuilt from its position and clip
    // distances, replacing the less exact ones taken from the matrix.
    if (m_ImplicitWorldToCamera)
    {
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        const Vector3f position = cameraToWorld.GetPosition();
        Vector3f back(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
        const float length = Magnitude(back);
        // The axis is normalised so that the clip distances stay in world units. A degenerate
        // matrix gives a zero axis, not a division by nearly zero.
        back = length > 1e-5f ? back / length : Vector3f(0.0f, 0.0f, 0.0f);
        const float along = Dot(position, back);
        // A camera at z = 10 looking down -z has back = (0, 0, 1) and along = 10. With a far clip
        // of 100, the far plane's distance is 90, which reaches zero at z = -90, and the returned
        // offset is -10.
        planes[4] = Plane(-back, along - m_NearClip);
        planes[5] = Plane(back, -along + m_FarClip);
    }
    return planes[5].m_Distance - m_FarClip;
}

// Fills the camera-dependent part of the culling input. The node lists and LOD data are added
// later by CustomCull.
void Camera::PrepareCullingParameters(uint32_t cullFlags, CullResults& results) const
{
    results.PrepareSceneOutput();
    CullingParameters& parameters = results.m_CullingParameters;
    const float farOffset = CalculateFrustumPlanes(parameters.cullingPlanes);
    parameters.cullingPlaneCount = 6;
    parameters.position = GetPosition();
    parameters.farPlaneNormal = parameters.cullingPlanes[5].m_Normal;
    parameters.cullingMask = m_CullingMask.m_Bits;
    if (m_LayerCullSpherical)
    {
        std::copy(std::begin(m_LayerCullDistances), std::end(m_LayerCullDistances), parameters.layerCullDistances);
        parameters.layerCullMode = CullingParameters::kLayerCullSpherical;
    }
    else
    {
        // In planar mode each layer gets its own far plane along the shared normal, and a distance
        // of 0 stands for the far clip. With an offset of -10 and a layer distance of 30 the term
        // is 20, which puts that plane 30 units ahead.
        for (int32_t layer = 0; layer < 32; ++layer)
            parameters.layerCullDistances[layer] = farOffset + (m_LayerCullDistances[layer] != 0.0f ? m_LayerCullDistances[layer] : m_FarClip);
        parameters.layerCullMode = CullingParameters::kLayerCullPlanar;
    }
    results.m_Flags = cullFlags;
    // Comes last because it reads the results filled in above.
    SetupCameraShadowCulling(*this, results);
}

// The ordinary entry: it always asks for lights and reflection probes, adds occlusion if the
// camera uses it, and sends OnPreCull.
void Camera::Cull(CullResults& results, uint32_t extraCullFlags)
{
    CustomCull(extraCullFlags | kCullFlagCameraEntry | CullResults::kCullLights | CullResults::kCullReflectionProbes |
                   (m_OcclusionCulling ? kCullFlagOcclusion : 0u),
               results,
               true);
}

namespace
{
// What the batch renderer groups' culling callbacks learn of the camera.
BatchCullingLODParameters BatchLODParametersOf(const Camera& camera)
{
    BatchCullingLODParameters parameters;
    parameters.isOrthographic = camera.GetOrthographic() ? 1 : 0;
    parameters.cameraPosition = camera.GetPosition();
    parameters.fieldOfView = camera.GetFieldOfView();
    parameters.orthoSize = camera.GetOrthographicSize();
    // The height is cut down to whole pixels, not rounded.
    parameters.cameraPixelHeight = int32_t(camera.GetPixelRect().height);
    return parameters;
}

// The camera's LOD selection of every LOD group manager, one set per manager ID (an absent
// manager's set is empty); the groups whose transforms changed are brought up to date first.
void PrepareLODData(const Camera& camera, CullResults& results)
{
    LODGroupManager* manager = GetLODGroupManagerPtr();
    // The sets are indexed by manager ID, so the array must reach the highest ID and not just the
    // count. With one manager whose ID is 3, the size is 4 and entries 0 to 2 stay empty.
    uint32_t setCount = GetLODGroupManagerCount() + 1; // manager IDs start at 1
    if (manager != nullptr)
        setCount = std::max(setCount, manager->GetManagerID() + 1);
    results.m_LODDataSets.resize_initialized(setCount, LODDataSet());
    // Results can be used again, so entries left from an earlier cull are wiped as well as the new
    // ones.
    std::fill(results.m_LODDataSets.begin(), results.m_LODDataSets.end(), LODDataSet());
    if (manager != nullptr)
    {
        manager->UpdateDirtyGroups();
        CameraLODParameters parameters;
        parameters.orthographic = camera.GetOrthographic();
        parameters.position = camera.GetPosition();
        parameters.fieldOfView = camera.GetFieldOfView();
        parameters.orthographicSize = camera.GetOrthographicSize();
        const CameraLODResults& lod = manager->ComputeCameraLODs(camera.GetInstanceID(), parameters, GetRendererDeltaTime(), GetTimeSinceStartup());
        // The masks and fades are copied into the results, so they no longer depend on the
        // manager's storage. The set then points at these copies, which must not be resized while
        // the culling data is in use.
        results.m_LODMasks.assign(lod.masks.begin(), lod.masks.end());
        results.m_LODFades.assign(lod.fades.begin(), lod.fades.end());
        results.m_LODDataSets[manager->GetManagerID()] = {results.m_LODMasks.data(), results.m_LODFades.data(), int32_t(lod.masks.size())};
    }
    results.m_CullingParameters.lodDataSets = results.m_LODDataSets.data();
    results.m_CullingParameters.lodDataSetCount = int32_t(setCount);
}
}

// The full cull. The order matters: scripts run first, then the parameters are prepared, then
// pending transform, particle and LOD changes are applied, and only then are the node lists
// tested. On an early return m_Culled is not set here, so Render turns down fresh results.
void Camera::CustomCull(uint32_t cullFlags, CullResults& results, bool sendCallbacks)
{
    if (m_IsCulling)
    {
        VZ_REPORT_OBJECT(
            kModeError, GetInstanceID(), "Recursive culling with the same camera is not possible for camera with name '%s'.", NameOf(*this));
        return;
    }
    if (!IsValidToRender())
        return;
    if (sendCallbacks)
    {
        // OnPreCull may render other cameras, so the current camera and its stack are noted here
        // and put back if the script changed them.
        RenderManager& manager = GetRenderManager();
        Camera* savedCamera = manager.GetCurrentCamera();
        CameraStackState* savedStack = manager.GetCurrentStack();
        SendToGameObject(*this, kOnPreCull);
        if (!IsActiveAndEnabled() && (cullFlags & kCullFlagCameraEntry) == 0)
            return;
        if (manager.GetCurrentCamera() != savedCamera)
            manager.SetCurrentCamera(savedCamera, savedStack);
    }
    // Raised after OnPreCull and lowered at the very end, so that culling this camera again from a
    // later callback is reported and refused.
    m_IsCulling = true;
    PrepareCullingParameters(cullFlags, results);
    // The culling groups test against the planes just prepared, so this cannot move above
    // PrepareCullingParameters.
    if (CullingGroupManager* groups = GetCullingGroupManager())
        groups->CullAndSendEvents(results.m_CullingParameters, GetInstanceID(), results.m_CullDependency);
    // Particle systems finish their update jobs first: their renderers' bounds come from them.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncAllSystems();
    // Renderers whose transforms changed bring their bounds, matrices and kind-specific data (a
    // trail's recorded points) up to date before the scene's bounds are culled.
    GetRendererUpdateManager().UpdateAll(&GetRendererScene());
    // The fixed node sources: the scene's nodes, its intermediate renderers and the camera's.
    RendererScene& scene = GetRendererScene();
    // The group count is read once, so the list size and the loop that fills the group lists
    // agree.
    const int32_t groupCount = BatchRendererGroupCount();
    const int32_t listCount = kFixedNodeListCount + groupCount;
    results.m_NodeSources.resize_initialized(size_t(listCount), RendererCullData());
    RendererCullData* lists = results.m_NodeSources.data();
    // Clears what an earlier cull left, so a list with no source below stays empty.
    std::fill(lists, lists + listCount, RendererCullData());
    lists[kNodeListDynamic] = {scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicNodeCount()};
    lists[kNodeListSceneIntermediate] = scene.GetSceneIntermediateRenderers().GetCullData();
    // A camera that has no intermediate renderers of its own leaves this list empty.
    if (const IntermediateRendererList* own = GetIntermediateRendererManager()->Find(GetInstanceID()))
        lists[kNodeListCameraIntermediate] = own->GetCullData();
    // One list per batch renderer group, each culled first by its group's own callback.
    for (int32_t group = 0; group < groupCount; ++group)
        lists[kFixedNodeListCount + group] = GetBatchRendererGroup(group)->GetCullData();
    results.m_CullingParameters.nodeLists = lists;
    results.m_CullingParameters.nodeListCount = listCount;
    PrepareLODData(*this, results);
    // The output is sized from the lists, so they have to be complete before this call.
    results.AllocateSceneOutput(lists, listCount);
    // Results used again still hold the batch result of their last cull; it is released here
    // before the pointer is overwritten.
    if (results.m_BatchGroupCullResult != nullptr)
        results.m_BatchGroupCullResult->Release();
    results.m_BatchGroupCullResult = CullBatchRendererGroups(
        results.m_CullingParameters.cullingPlaneCount, results.m_CullingParameters.cullingPlanes, BatchLODParametersOf(*this));
    CullScene(results);
    results.m_Culled = true;
    m_IsCulling = false;
}

CameraRenderingParams Camera::ExtractCameraRenderingParams() const
{
    // A snapshot of the view, projection, position and eye separation, so that a pass works with
    // one consistent set. The position is read from the camera-to-world matrix.
    return {GetWorldToCameraMatrix(), GetProjectionMatrix(), GetCameraToWorldMatrix().GetPosition(), GetStereoSeparation()};
}

// Draws from results that are already culled. Null params mean the camera's current matrices. A
// frame is begun if none is open but it is not ended here, so a caller that needs the two balanced
// opens its own first, as StandaloneRender does.
void Camera::Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, uint32_t flags,
                    CameraPerformRenderFunction perform)
{
    if (!IsValidToRender() || !results.m_Culled)
        return;
    if (m_IsRendering)
    {
        VZ_REPORT_OBJECT(
            kModeError,
            GetInstanceID(),
            "Attempting to render from camera '%s' that is currently being used to render. Create a copy of the camera (Camera.CopyFrom) "
            "if you wish to do this.",
            NameOf(*this));
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = true;
    // The global callbacks of a camera that starts rendering.
    GlobalCallbacks::Get().member47.Invoke(this);
    if ((flags & kCameraRenderReplacement) == 0)
    {
        RendererScene& scene = GetRendererScene();
        // The guard covers the scene while OnPreRender runs, since the culled results refer to
        // that scene's nodes.
        scene.SetChangeGuard(true);
        const uint32_t hideFlags = GetHideFlags();
        SetHideFlags(hideFlags | kHideFlagRendering);
        RenderTexture* before = m_CurrentTargetTexture;
        SendToGameObject(*this, kOnPreRender);
        // A script that switched the target during the callback needs the new one bound and its
        // viewport applied.
        if (m_CurrentTargetTexture != before)
            ApplyViewport();
        // Only the rendering bit is removed, from the flags as they are now, so other changes the
        // script made to the hide flags are kept. If the bit was set before the callback, it
        // stays.
        if ((hideFlags & kHideFlagRendering) == 0)
            SetHideFlags(GetHideFlags() & ~kHideFlagRendering);
        scene.SetChangeGuard(false);
    }
    // OnPreRender may have left the camera unusable. The rendering flag has to be lowered on this
    // path too, or the camera would refuse every later render.
    if (!IsValidToRender())
    {
        VZ_REPORT_OBJECT(
            kModeError, GetInstanceID(), "After executing OnPreRender callback, Camera '%s' is no longer valid to use for rendering.", NameOf(*this));
        m_IsRendering = false;
        return;
    }
    // Resolved again because the callback may have assigned another target texture.
    m_CurrentTargetTexture = ResolveTarget(m_TargetTexture.Get());
    // The renderer kinds that build their geometry per camera (lines, trails) schedule it for
    // their visible renderers from the camera's view as it is now, before their nodes are made.
    LightCullingCamera& view = results.m_LightCamera;
    view.worldToCamera = GetWorldToCameraMatrix();
    view.orthographic = GetOrthographic();
    view.nearPlane = GetNear();
    view.shadowPass = false;
    results.InvokeVisibleRendererCallbacks(&view);
    SharedRenderData& data = results.GetSharedRenderData();
    // Depth comes before shadows, because screen-space shadows sample the depth texture. Both
    // passes bind their own targets, which is why the camera's target is prepared after them.
    UpdateDepthTextures(results, data, flags, context);
    RenderCameraShadows(*this, results, context, 0);
    data.shadowFadeCenterAndType = GetCameraShadowFadeCenter(results);
    if (CameraStackState* stack = GetRenderManager().GetCurrentStack())
        m_CurrentTargetTexture = stack->PrepareTarget();
    // The first call in Render that takes the caller's flags: with the viewport flag set, it binds
    // the prepared target and applies the viewport for the main draws.
    SetupRender(context, params != nullptr ? *params : ExtractCameraRenderingParams(), flags);
    DoRender(results, data, context, flags, perform);
    ReleaseCameraShadows();
    if (!m_StereoToTarget)
        m_CurrentTargetTexture = ResolveTarget(m_TargetTexture.Get());
    // Lowered before the GUI layer and the last event.
    m_IsRendering = false;
    // Callbacks may have disabled the camera by now. Then the GUI and the closing event are
    // skipped, unless the render was asked for explicitly.
    if ((flags & kCameraRenderExplicit) != 0 || GetEnabled())
    {
        if ((flags & kCameraRenderReplacement) == 0)
            RenderGUILayer(context, flags);
        FireCommandBufferEvent(kCameraEventAfterEverything, context);
        if (s_GIDebugViewStep != nullptr)
            s_GIDebugViewStep(*this);
    }
    // Left to the end so that the GUI layer and the closing command buffers can still sample the
    // depth textures.
    ReleaseTemporaryTextures();
}

void Camera::SetGIDebugViewStep(GIDebugViewStep step)
{
    s_GIDebugViewStep = step;
}

// The counterpart of Render for an active render pipeline. It takes no cull results: the pipeline
// gets the camera itself, and only the GUI layer and the closing event are handled here.
void Camera::RenderScriptable(ShaderPassContext& context, uint32_t flags)
{
    if (!IsValidToRender())
        return;
    if (m_IsRendering)
    {
        VZ_REPORT_OBJECT(
            kModeError,
            GetInstanceID(),
            "Attempting to render from camera '%s' that is current being used for rendering. Create a copy of the camera (Camera.CopyFrom) if "
            "you wish to do this.",
            NameOf(*this));
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
    m_IsRendering = true;
    GlobalCallbacks::Get().member47.Invoke(this);
    // The callbacks above run outside code, so the camera is tested again before the pipeline gets
    // it.
    if (!IsValidToRender())
    {
        VZ_REPORT_OBJECT(
            kModeError, GetInstanceID(), "After executing OnPreRender callback, camera '%s' is no longer valid to use for rendering.", NameOf(*this));
        m_IsRendering = false;
        return;
    }
    {
        // The context lives only in this block, so it is destroyed before the target is resolved
        // and the GUI is drawn.
        ScriptableRenderContext pipelineContext;
        Camera* cameras[1] = {this};
        RenderCamerasWithPipeline(pipelineContext, cameras, 1, nullptr, nullptr);
    }
    if (!m_StereoToTarget)
        m_CurrentTargetTexture = ResolveTarget(m_TargetTexture.Get());
    m_IsRendering = false;
    BeginStereo(flags);
    RenderGUILayer(context, flags);
    EndStereo(flags);
    FireCommandBufferEvent(kCameraEventAfterEverything, context);
}

// Returns before making a queue when the event number is out of range or has no buffers, so firing
// an unused event costs almost nothing.
void Camera::FireCommandBufferEvent(int32_t event, ShaderPassContext& context)
{
    if (event < 0 || event >= m_RenderingEvents->GetEventCount() || m_RenderingEvents->GetEvent(event).empty())
        return;
    // The render nodes of the buffers' draw entries live for the firing.
    RenderNodeQueue queue(kMemTempJobAlloc);
    m_RenderingEvents->Execute(event, ~0u, context, queue, GetCameraEventMarkers());
    // Cleared only after Execute, because the buffers' draws refer to nodes held in the queue.
    queue.Clear(false);
}

// True as soon as one buffer on any event has bit 1 in its usage flags.
bool Camera::AnyCommandBufferFlagged() const
{
    for (int32_t event = 0; event < m_RenderingEvents->GetEventCount(); ++event)
        for (const RenderingCommandBuffer* buffer : m_RenderingEvents->GetEvent(event))
            if ((buffer->GetUsageFlags() & 1u) != 0)
                return true;
    return false;
}

// The flares are drawn between the two events, so command buffers can run on either side of them.
// The OnRenderObject callbacks come after both.
void Camera::RenderHalosAndFlares(ShaderPassContext& context, uint32_t)
{
    FireCommandBufferEvent(kCameraEventBeforeHaloAndLensFlares, context);
    // Only cameras with a flare layer keep flare brightness and draw flares. The fade steps by the
    // frame time, a whole step without a time manager.
    if (FlareManager* flares = GetFlareManagerPtr())
        flares->RenderFlares(*this, context, GetWorldToCameraMatrix(), HasRendererDeltaTime() ? GetRendererDeltaTime() : 1.0f);
    FireCommandBufferEvent(kCameraEventAfterHaloAndLensFlares, context);
    GetRenderManager().InvokeOnRenderObject();
}

void Camera::RenderGUILayer(ShaderPassContext& context, uint32_t)
{
    // The layer is looked up on each call, so one that was added, removed or disabled since the
    // last frame takes effect at once.
    GUILayer* layer = m_GameObject != nullptr ? m_GameObject->QueryComponent<GUILayer>() : nullptr;
    if (layer == nullptr || !layer->GetEnabled())
        return;
    GfxDevice& device = *GetGfxDevice();
    s_GUILayerMarker.BeginSample();
    device.PushDebugGroup(s_GUILayerMarker);
    layer->RenderGUILayer(GetCullingMask(), context, GetPixelRect(true));
    device.PopDebugGroup();
    s_GUILayerMarker.EndSample();
}

// OnPostRender is sent after the draws but before the stereo pass ends, so whatever a script draws
// there still reaches the eye targets. Replacement renders do not send it.
void Camera::DoRender(CullResults& results, SharedRenderData& data, ShaderPassContext& context, uint32_t flags, CameraPerformRenderFunction perform)
{
    s_DrawingMarker.BeginSample();
    BeginStereo(flags);
    if (perform != nullptr)
        perform(*this, results, data, context, flags);
    if ((flags & kCameraRenderReplacement) == 0)
        SendToGameObject(*this, kOnPostRender);
    EndStereo(flags);
    s_DrawingMarker.EndSample();
}

// An installed loop takes over completely; the built-in one runs only when none is set.
void Camera::DefaultPerformRenderFunction(Camera& camera, CullResults& cull, SharedRenderData& data, ShaderPassContext& context, uint32_t flags)
{
    if (s_RenderLoop != nullptr)
    {
        s_RenderLoop(camera, cull, data, context, flags);
        return;
    }
    RenderCameraWithRenderLoop(camera, cull, data, context, flags);
}

// Renders the camera at once, outside the normal frame order. It does nothing without a device or
// pass context, or when a script render of this camera is already running.
void Camera::StandaloneRender(uint32_t flags, Shader* replacement, const char* replacementTag, CameraPerformRenderFunction perform)
{
    if (m_IsRenderingFromScript || GetGfxDevice() == nullptr || !HasGlobalPassContext())
        return;
    s_CustomRenderMarker.BeginSample();
    m_IsRenderingFromScript = true;
    GfxDevice& device = *GetGfxDevice();
    // The target and viewport are read before the camera stack is entered, so they are the
    // caller's values.
    RenderTexture* savedActive = RenderTexture::GetActive(0);
    const RectInt savedViewport = device.GetViewport();
    {
        ScopedCameraStack scoped(*this);
        // The aspect is worked out again first, because an explicit render may come after the
        // target has changed size.
        if (m_ImplicitAspect)
            ResetAspect();
        const bool beganFrame = !device.IsInsideFrame();
        if (beganFrame)
            device.BeginFrame();
        // With a render pipeline active, culling is left to the pipeline. In an invalid device
        // state nothing is drawn, but the cleanup below still runs.
        if (device.IsValidState() && IsRenderPipelineActive())
            RenderScriptable(GetGlobalPassContext(), flags | kCameraRenderExplicit);
        else if (device.IsValidState())
        {
            CullResults results;
            CustomCull(CullResults::kCullLights | CullResults::kCullReflectionProbes | kCullFlagCameraEntry, results, true);
            Render(results, GetGlobalPassContext(), nullptr, flags | (replacement != nullptr ? 0x41u : 0x1u), perform);
            // The camera's intermediate renderers have served both the cull and the draw by now,
            // so they are dropped here and not earlier.
            GetIntermediateRendererManager()->ClearCamera(GetInstanceID(), 0);
        }
        if (beganFrame)
            device.EndFrame();
    }
    // With the keep-state flag, the caller gets the target and viewport just as the render left
    // them.
    if ((flags & kCameraRenderKeepState) == 0)
    {
        RenderTexture::SetActive(savedActive);
        device.SetViewport(savedViewport);
    }
    m_IsRenderingFromScript = false;
    s_CustomRenderMarker.EndSample();
}

// Without the viewport flag the bound target is left alone, which the depth passes depend on. With
// it, the target is bound before the shader values are set, since one of them reads the device's
// projection state.
void Camera::SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, uint32_t flags)
{
    GfxDevice& device = *GetGfxDevice();
    device.SetSRGBWrite(GetQueriedActiveColorSpace() == kLinearColorSpace);
    if ((flags & kCameraRenderSetViewport) != 0)
        ApplyViewport();
    device.SetProjectionMatrix(params.projection);
    device.SetViewMatrix(params.worldToCamera);
    SetCameraShaderProps(context, params);
}

// The target texture comes first, then the camera's own colour buffers, then the back buffer.
// Returns true only for the back buffer, which ApplyViewport uses to choose the rectangle.
bool Camera::ActivateTarget()
{
    if (m_CurrentTargetTexture != nullptr)
    {
        RenderTexture::SetActive(m_CurrentTargetTexture);
        return false;
    }
    if (m_TargetColorBuffers[0].IsValid() && !m_TargetColorBuffers[0].object->backBuffer)
    {
        RenderTexture::SetActiveMultiple(m_TargetColorBufferCount, m_TargetColorBuffers, m_TargetDepthBuffer, m_TargetBufferOwners, 0, -1, 0, 0);
        return false;
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

bool Camera::ApplyViewport()
{
    // Checked before binding, so a texture that could not be created becomes null and the next
    // choice in ActivateTarget is used.
    m_CurrentTargetTexture = ResolveTarget(m_CurrentTargetTexture);
    const bool backBuffer = ActivateTarget();
    const Rectf rect = backBuffer ? GetPixelRect(true) : GetRenderTargetRect();
    GetGfxDevice()->SetViewport(RoundToPixelRect(rect));
    return backBuffer;
}

// An intermediate texture, one that is neither the target texture nor the owner of the first
// colour buffer, is covered from corner to corner at its scaled size. Other targets use the
// camera's pixel rectangle.
Rectf Camera::GetRenderTargetRect() const
{
    RenderTexture* target = m_CurrentTargetTexture;
    const bool intermediate = target != nullptr && target != m_TargetTexture.Get() && target != m_TargetBufferOwners[0];
    if (intermediate)
        return Rectf(0.0f, 0.0f, float(target->GetScaledWidth()), float(target->GetScaledHeight()));
    return GetPixelRect(true);
}

// Publishes the per-camera values that shaders read. The matrices come from params, while the clip
// distances, screen size and orthographic size come from the camera itself.
void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params)
{
    GfxDevice& device = *GetGfxDevice();
    SetVector(context, "_WorldSpaceCameraPos", Vector4f(params.position.x, params.position.y, params.position.z, 0.0f));
    Matrix4x4f flipZ;
    // The view matrix looks down negative z; negating its third row gives shaders a camera space
    // where z grows ahead of the camera.
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToCamera = flipZ;
    worldToCamera.MultiplyInPlace(params.worldToCamera);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertGeneral(worldToCamera, cameraToWorld);
    SetMatrix(context, "vuzad_WorldToCamera", worldToCamera);
    SetMatrix(context, "vuzad_CameraToWorld", cameraToWorld);
    Matrix4x4f reflection = params.worldToCamera;
    // Only the directions matter here, so the translation is cleared before y is mirrored.
    reflection.Get(0, 3) = reflection.Get(1, 3) = reflection.Get(2, 3) = 0.0f;
    reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
    SetMatrix(context, "_Reflection", reflection);

    const float n = GetProjectionNear(), f = GetProjectionFar();
    SetVector(context, "_ProjectionParams", Vector4f(device.GetState().invertProjection ? -1.0f : 1.0f, n, f, f != 0.0f ? 1.0f / f : 1.0f));
    const Rectf pixels = GetPixelRect(true);
    const float w = pixels.width, h = pixels.height;
    SetVector(context, "_ScreenParams", Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    // The ratio of far to near, from which shaders turn depth buffer values into distances. A near
    // plane of 0, as an orthographic camera can have, counts as 1 and avoids the division.
    const float q = f * (n != 0.0f ? 1.0f / n : 1.0f);
    // With near 1 and far 100, q is 100. Reversed depth stores (99, 1, 0.99, 0.01), so 1 / (99d +
    // 1) gives 1 at depth 0, the far plane. Normal depth stores (-99, 100, -0.99, 1), where 1 /
    // (-99d + 100) gives 1 at depth 1.
    if (GetGraphicsCaps().usesReverseZ)
        SetVector(context, "_ZBufferParams", Vector4f(q - 1.0f, 1.0f, (q - 1.0f) / f, 1.0f / f));
    else
        SetVector(context, "_ZBufferParams", Vector4f(1.0f - q, q, (1.0f - q) / f, q / f));
    const Matrix4x4f& projection = params.projection;
    // Judged by the matrix in use and not by the camera's setting: a last row of (0, 0, 0, 1)
    // means no perspective divide. A custom projection is therefore classified correctly.
    const bool orthographic =
        projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f && projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    // Half the width and half the height of the orthographic view: size 5 at aspect 1.5 gives 7.5
    // and 5.
    SetVector(context, "vuzad_OrthoParams", Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f));
    Matrix4x4f inverseProjection;
    Matrix4x4f::InvertGeneral(projection, inverseProjection);
    SetMatrix(context, "vuzad_CameraProjection", projection);
    SetMatrix(context, "vuzad_CameraInvProjection", inverseProjection);
    const QualitySettings* quality = GetQualitySettingsPtr();
    SetBillboardGlobals(
        context.keywords, quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition, params.worldToCamera, params.position);
}

Material* Camera::GetSkyboxMaterial() const
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->m_SkyboxMaterial.Get() : nullptr;
}

// Clears whatever target is bound, inside the camera's rectangle, so SetupRender has to come
// first.
void Camera::Clear(bool colorOnly)
{
    GfxDevice& device = *GetGfxDevice();
    const bool hasSkybox = GetSkyboxMaterial() != nullptr;
    uint32_t kind = m_ClearFlags;
    ColorRGBAf color = m_BackGroundColor;
    if (m_ClearFlags == 1 && hasSkybox)
        color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    else if (DeviceWorksInLinear(device))
        color = ColorRGBAf(ToLinear(color.r), ToLinear(color.g), ToLinear(color.b), color.a);
    ClearCameraTarget(device, kind, color, hasSkybox, colorOnly, GetRenderTargetRect());
}

// Kind 4 clears nothing. Kind 3, and kind 1 with a skybox, keep the colour and clear only depth
// and stencil. Kind 1 without a skybox clears everything, so the background colour shows where the
// sky would have been.
void ClearCameraTarget(GfxDevice& device, uint32_t kind, const ColorRGBAf& color, bool hasSkybox, bool colorOnly, const Rectf& rect)
{
    if (kind == 4)
        return;
    uint32_t mask = kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
    if ((kind == 1 && hasSkybox) || kind == 3)
        mask = kGfxClearDepth | kGfxClearStencil;
    if (colorOnly)
        mask &= kGfxClearColor;
    s_ClearMarker.BeginSample();
    device.PushDebugGroup(s_ClearMarker);
    // The scissor keeps the clear inside the camera's rectangle, so other cameras' parts of a
    // shared target survive. It is switched off afterwards, not put back to an earlier rectangle.
    device.SetScissorRect(RoundToPixelRect(rect));
    ClearCurrentViewport(device, mask, color, 0, 1.0f);
    device.DisableScissor();
    device.PopDebugGroup();
    s_ClearMarker.EndSample();
}

// Draws only for clear kind 1 with a skybox material, the same case in which Clear leaves the
// colour alone. Without a pass context the sky is still drawn, but its two events are not fired.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != 1)
        return;
    Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    if (HasGlobalPassContext())
        FireCommandBufferEvent(kCameraEventBeforeSkybox, GetGlobalPassContext());
    DrawSkybox(*material, *this);
    if (HasGlobalPassContext())
        FireCommandBufferEvent(kCameraEventAfterSkybox, GetGlobalPassContext());
}

// Picks the first format the device can render to, from the most wanted to the least. HDR needs
// the caller's consent and the tier's setting; if no HDR format is supported, the choice goes on
// to the ones below.
uint32_t Camera::GetDefaultTargetColorFormat(bool allowHDR, bool restrictOnType8, bool skipLowPrecision)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const GfxDevice* device = GetGfxDevice();
    auto renderable = [&caps](uint32_t format) { return caps.IsFormatSupported(format, kFormatUsageRender, 0); };
    if (settings != nullptr && allowHDR)
    {
        const TierGraphicsSettings& tier = settings->GetTierSettings(caps.activeTier);
        const bool restricted = restrictOnType8 && device != nullptr && device->GetRenderer() == 8;
        if (tier.useHDR && !restricted)
        {
            // Mode 2 puts format 74 ahead of 48. If 74 cannot be rendered to, 48 is still tried,
            // as it is for the other modes.
            if (tier.hdrMode == 2 && renderable(74))
                return 74;
            if (renderable(48))
                return 48;
        }
    }
    // A caller that needs more precision passes true, skips 75 and 78, and goes straight to the
    // default LDR format.
    if (!skipLowPrecision)
    {
        if (renderable(75))
            return 75;
        if (renderable(78))
            return 78;
    }
    return caps.GetDefaultFormat(kDefaultFormatLDR);
}

// Detaches a texture from the cameras that use it when it is released, so none keeps rendering
// into it. An error is logged only for enabled cameras, though disabled ones are detached as well.
void Camera::CheckReleasedTargetTexture(RenderTexture& texture)
{
    for (Camera* camera : GetAllCamerasArray())
    {
        // Compares instance IDs, so the camera's reference does not have to be resolved to an
        // object.
        if (camera->m_TargetTexture.GetInstanceID() != texture.GetInstanceID())
            continue;
        camera->SetTargetTexture(nullptr);
        if (camera->GetEnabled())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera->GetInstanceID());
    }
}
