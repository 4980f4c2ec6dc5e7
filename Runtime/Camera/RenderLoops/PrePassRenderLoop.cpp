// The legacy lighting pre-pass: normals and specular power drawn by the "PREPASSBASE" passes, the
// lights accumulated into a light buffer (cleared to 0 with HDR, 1 without; lights add or
// multiply), and every object drawn again by its "PREPASSFINAL" pass reading the light buffer.
// Main thread: the sort and the draws run inline.
#include <algorithm>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/Shadows.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
ProfilerMarker s_GeometryMarker(kProfilerCategoryRender, "RenderPrePass.GeometryPass");
ProfilerMarker s_FinalMarker(kProfilerCategoryRender, "RenderPrePass.FinalPass");
ProfilerMarker s_ForwardToDepthMarker(kProfilerCategoryRender, "RenderPrePass.ForwardObjectsToDepth");
ProfilerMarker s_CombineMarker(kProfilerCategoryRender, "RenderPrePass.CombineDepthNormals");

constexpr int32_t kPathPrePassSubShader = 3;
// The two draws of each object select their pass by these light modes: the first in the geometry
// range, the second in the final range.
constexpr int32_t kLightModePrePassBase = 6;
constexpr int32_t kLightModePrePassFinal = 7;

// The lighting material, kept until shutdown.
Material* s_LightingMaterial = nullptr;
// Drops the pointer without destroying the material, so that a stale pointer isn't taken for a
// live material after cleanup.
void ForgetLightingMaterial(void*)
{
    s_LightingMaterial = nullptr;
}
StaticInitCleanupRegistration s_LightingMaterialCleanup(nullptr, &ForgetLightingMaterial, 1);

}

// Walks the objects in sorted order, so the forward list keeps that order. Objects with a pre-pass
// subshader only add their layer's bit to layerMask; the others are copied to forward. Both
// outputs are added to, not cleared, so the caller supplies their starting state. The result is
// true when at least one forward object receives shadows.
bool SplitPrePassObjects(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, const dynamic_array<uint32_t>& order,
                         dynamic_array<RenderObjectData>& forward, uint32_t& layerMask)
{
    bool forwardReceiver = false;
    // Room for one object in sixteen is only a first guess: 160 objects reserve 10 more places,
    // and push_back grows the array beyond that.
    forward.reserve(forward.size() + objects.size() / 16);
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (uint32_t index : order)
    {
        const RenderObjectData& object = objects[index];
        const RenderNode& node = queue.GetNode(int32_t(object.nodeIndex));
        if (DeferredSubShaderForPath(object, kPathPrePassSubShader) != -1)
        {
            // Masking with 31 keeps the shift inside the 32-bit word, as a shift by 32 or more is
            // undefined. Layer 5 sets 0x20.
            layerMask |= 1u << (node.layer & 31u);
            continue;
        }
        forwardReceiver = forwardReceiver || (node.flags & kRendererReceiveShadows) != 0;
        forward.push_back(object);
    }
    return forwardReceiver;
}

// Every draw goes through one sorted index array, so the geometry and final passes visit objects
// in the same sequence. The steps depend on each other: the geometry pass fills normals and depth,
// the lights read them, and the final pass reads the light buffer. On return the camera's view
// matrix and normal culling are set again for the forward loop.
void DoPrePassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                         DeferredOutputs& outputs)
{
    outputs = DeferredOutputs();
    outputs.drawn = true;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *context.passContext;
    const SharedRenderData& renderData = *context.renderData;
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize_uninitialized(opaque.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices and leaves opaque untouched: an order of {2, 0, 1} draws opaque[2] first.
    std::sort(order.begin(), order.end(), DeferredObjectLess{opaque.data(), context.nodeQueue->GetNodes(), true, true});
    const Vector4f fade = GetDeferredBuiltinVector("vuzad_LightmapFade");
    const DeferredTarget target = DeferredTarget::OfCamera(camera);
    LayerStencilTable layers;
    uint32_t layerMask = 0;
    const bool forwardReceiver = SplitPrePassObjects(context, opaque, order, forward, layerMask);
    (void)forwardReceiver;
    // Only layers that are both used by a pre-pass object and reported for the active lights enter
    // the table: 0b0110 used and 0b0100 reported leave 0b0100.
    BuildLayerStencilTable(layerMask & GetLightExcludedLayers(renderData.activeLights), layers);
    // Stays off through the geometry and lighting passes and is switched on again before the final
    // pass, so a new exit between the two would have to restore it.
    passContext.applyStencilState = false;

    // Geometry: normals and specular power, with the camera target's depth.
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    // Without a camera stack this is null: the clear and the geometry draws are skipped, but the
    // command buffer events still fire and the later steps still run.
    RenderTexture* normals =
        stack != nullptr ? CreateTemporaryBuiltin(*stack, kDeferredSlotNormalsSpec, -1, -1, 0, kDeferredFormatLDRLinear, 0, 1, kDeferredDimension2D)
                         : nullptr;
    const DeviceStencilState* stencil = device.CreateStencilState(GetGeometryBufferStencil());
    {
        GpuDebugGroupScope scope(device, s_GeometryMarker);
        device.SetInvertCulling(false);
        if (normals != nullptr)
        {
            normals->SetName("Deferred NormalsSpec");
            normals->SetFilterMode(0);
            normals->Create();
            // A copy of the camera's target with only the colour replaced, so the geometry pass
            // writes the camera target's own depth.
            DeferredTarget geometry = target;
            geometry.texture = normals;
            geometry.color = normals->GetColorSurfaceHandle();
            geometry.Activate();
            // With clear flags of 4 the depth and stencil already in the target are kept and only
            // the normals are cleared; otherwise depth goes to 1 and stencil to 0.
            device.Clear(
                camera.GetClearFlags() == 4 ? kGfxClearColor : (kGfxClearColor | kGfxClearDepth | kGfxClearStencil), ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        }
        device.SetViewMatrix(context.worldToCamera);
        camera.FireCommandBufferEvent(kCameraEventBeforeGBuffer, passContext);
        DeferredDrawRange range{opaque.data(), order.data(), nullptr, &layers, stencil, true, kLightModePrePassBase, kPathPrePassSubShader, false, 0};
        if (normals != nullptr)
            DrawDeferredObjectRange(context, range, passContext, 0, uint32_t(order.size()));
        // Resets the instancing state the last draw may have left, before the event's command
        // buffers run.
        SetInstancingKeyword(passContext, 0);
        camera.FireCommandBufferEvent(kCameraEventAfterGBuffer, passContext);
    }
    // The normals texture is the starting value; the resolve step below receives it together with
    // the resolved flag.
    outputs.depthTexture = normals;
    DeferredLightList lights;
    BuildDeferredLightList(lights, renderData.visibleLights, context.cull);
    if ((camera.GetDepthTextureMode() & kDepthTextureModeDepthBit) != 0 && GetGraphicsCaps().rendersDeferredDepthTexture)
    {
        GpuDebugGroupScope scope(device, s_ForwardToDepthMarker);
        // Comes before the depth resolve so that the forward objects are part of what is resolved.
        // Without a normals texture the camera's colour surface is bound instead.
        RenderForwardObjectsToDepth(context, forward, normals != nullptr ? normals->GetColorSurfaceHandle() : target.color, target.depth, true);
    }
    ResolveDeferredDepth(device, outputs.depthTexture, outputs.depthResolved);
    if (outputs.depthTexture != nullptr)
    {
        SetDeferredGlobalTexture(passContext, "_CameraDepthTexture", outputs.depthTexture);
        SetDeferredGlobalTexture(passContext, "_LastCameraDepthTexture", outputs.depthTexture);
    }
    if (normals != nullptr)
    {
        SetDeferredGlobalTexture(passContext, "_CameraNormalsTexture", normals);
        SetDeferredGlobalTexture(passContext, "_LastCameraNormalsTexture", normals);
    }

    // Lights, with the lighting material; without it no light buffer and no events.
    const bool hdr = camera.GetHDR();
    DeferredLightingSetup lighting;
    lighting.prePass = true;
    lighting.hdr = hdr;
    lighting.layers = &layers;
    lighting.lightmapFade = fade;
    lighting.depthSurface = target.depth;
    lighting.forwardReceiver = forwardReceiver;
    // With no graphics settings the material keeps its earlier value, which is null if it has
    // never been created.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        BuiltinShaderSettings::GetOrCreateMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred), s_LightingMaterial, 2);
    lighting.material = s_LightingMaterial;
    if (s_LightingMaterial != nullptr)
        RenderDeferredLighting(context, lights, lighting);
    else
        ClearShadowKeywords(passContext);
    passContext.applyStencilState = true;

    // Final: every object again with its light-buffer pass.
    {
        GpuDebugGroupScope scope(device, s_FinalMarker);
        device.SetInvertCulling(false);
        // The geometry and light passes bind other targets, so the camera's own has to be active
        // again before the clear.
        target.Activate();
        camera.Clear(false);
        // The fallback matches a light buffer that no light has touched: black for HDR, where
        // lights add to 0, and white otherwise, where they multiply 1.
        if (lighting.lightBuffer != nullptr)
            SetDeferredGlobalTexture(passContext, "_LightBuffer", lighting.lightBuffer);
        else
            SetSheetTexture(passContext.properties,
                            TexturePropertyNames(FastPropertyName("_LightBuffer").index),
                            hdr ? BuiltinTextures::GetBlackTexture() : BuiltinTextures::GetWhiteTexture());
        camera.FireCommandBufferEvent(kCameraEventBeforeFinalPass, passContext);
        // Set after the event, so a view matrix changed by its command buffers doesn't reach the
        // final draws.
        device.SetViewMatrix(context.worldToCamera);
        DeferredDrawRange range{
            opaque.data(), order.data(), nullptr, &layers, nullptr, false, kLightModePrePassFinal, kPathPrePassSubShader, false, 0};
        DrawDeferredObjectRange(context, range, passContext, 0, uint32_t(order.size()));
        SetInstancingKeyword(passContext, 0);
        camera.FireCommandBufferEvent(kCameraEventAfterFinalPass, passContext);
    }
    // A non-null result means another target was drawn into, so the camera's target is made active
    // again for the loops that follow.
    outputs.depthNormalsTexture = RenderWantedDepthNormals(context, s_CombineMarker);
    if (outputs.depthNormalsTexture != nullptr)
        target.Activate();
    device.SetViewMatrix(context.worldToCamera);
    device.SetInvertCulling(false);
    // Pairs with BuildDeferredLightList above; the list is needed until the lighting is done.
    ReleaseDeferredLightList(lights);
}
