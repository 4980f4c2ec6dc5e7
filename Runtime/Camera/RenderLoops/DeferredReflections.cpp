// Screen-space reflections of the deferred path: the default reflection over every non-background
// pixel, then the probe boxes blended over it in importance order, into the reflections buffer,
// which is then added (HDR) or multiplied (LDR) into the light buffer.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/DeferredQuads.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
ProfilerMarker s_ReflectionsMarker(kProfilerCategoryRender, "RenderDeferred.Reflections");
ProfilerMarker s_DefaultReflectionMarker(kProfilerCategoryRender, "RenderDeferred.DefaultReflection");
ProfilerMarker s_ProbeQuadMarker(kProfilerCategoryRender, "RenderDeferred.ReflProbeQuad");
ProfilerMarker s_ToEmissiveMarker(kProfilerCategoryRender, "RenderDeferred.ReflectionsToEmissive");

constexpr int32_t kKeywordLightProbeSH = 16;
constexpr int32_t kDimensionCube = 4;

const FastPropertyName& SrcBlend()
{
    static const FastPropertyName s_Name("_SrcBlend");
    return s_Name;
}
const FastPropertyName& DstBlend()
{
    static const FastPropertyName s_Name("_DstBlend");
    return s_Name;
}
const FastPropertyName& LightAsQuad()
{
    static const FastPropertyName s_Name("_LightAsQuad");
    return s_Name;
}

// Both variants pass where the masked stencil bits equal the reference. Unmarked, bit 128 alone is
// read and the three operations are 0. Marked, 144 = 128 + 16 is compared, and the draw zeroes bit
// 16 whatever the test outcome: a pixel at 144 passes and is left at 128, so the next probe starts
// without stale marks.
StencilStateDesc ProbeStencil(bool marked)
{
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.readMask = marked ? 144 : 128;
    desc.writeMask = marked ? 16 : 255;
    const uint8_t op = marked ? kDeferredStencilZero : 0;
    desc.front = {kDeferredCompareEqual, op, op, op};
    desc.back = desc.front;
    return desc;
}

// A null texture leaves the cube bound before in place; the decode values are replaced either way.
void SetProbeCube(const Texture* texture, const Vector4f& decode)
{
    if (texture != nullptr)
        SetBuiltinTexture(kBuiltinSpecCube0, texture->GetTextureID(), kDimensionCube);
    SetBuiltinVector(kBuiltinSpecCube0HDR, decode);
}

ReflectionProbeOrderKey OrderKey(const ReflectionProbe* probe)
{
    ReflectionProbeOrderKey key;
    if (probe == nullptr)
        return key;
    key.present = true;
    key.importance = probe->m_Importance;
    key.extents = probe->GetProbeExtents();
    return key;
}
}

// Returns null before it binds a target when there is no current camera stack or no buffer, and
// the caller then leaves out the composite. The returned buffer is a temporary of the camera stack
// and was the render target of these draws, so a pass that samples it has to bind another target
// first.
RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Material& material, const DeferredTarget& target, bool hdr)
{
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    const uint32_t format = Camera::GetDefaultTargetColorFormat(hdr, false, false);
    RenderTexture* buffer =
        stack != nullptr ? CreateTemporaryBuiltin(*stack, kDeferredSlotReflections, -1, -1, 0, format, 0, 1, kDeferredDimension2D) : nullptr;
    if (buffer == nullptr)
        return nullptr;
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_ReflectionsMarker);
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *context.passContext;
    buffer->SetName("Deferred Reflections");
    buffer->SetFilterMode(0);
    buffer->Create();
    DeferredTarget reflections;
    reflections.texture = buffer;
    reflections.color = buffer->GetColorSurfaceHandle();
    // The geometry pass's depth surface is shared, since the draws below test against the scene
    // depth and its stencil bits. For the same reason the clear that follows takes the colour
    // only.
    reflections.depth = target.depth;
    reflections.Activate();
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetInvertCulling(false);
    // The keyword is still on at return; DoDeferredRenderLoop puts the saved keyword set back at
    // its end.
    passContext.keywords.Enable(kKeywordLightProbeSH);
    camera.FireCommandBufferEvent(kCameraEventBeforeReflections, passContext);

    const float nearPlane = camera.GetNear(), farPlane = camera.GetFar();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // Column 2 of the matrix is the camera's backward axis. A length near zero falls back to (0,
    // 0, 1) instead of dividing by it.
    Vector3f back(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(back);
    back = length > 1e-5f ? back / length : Vector3f(0.0f, 0.0f, 1.0f);
    const Vector3f cameraPosition = context.cameraPosition;
    RasterStateDesc cullFront;
    cullFront.cullMode = 1;
    const DeviceRasterState* cullFrontState = device.CreateRasterState(cullFront);
    DepthStateDesc greater{0, kDeferredCompareGreater};
    DepthStateDesc always{0, kDeferredCompareAlways};
    const DeviceDepthState* greaterState = device.CreateDepthState(greater);
    const DeviceDepthState* alwaysState = device.CreateDepthState(always);
    const DeviceStencilState* disabled = device.CreateStencilState(StencilStateDesc());
    const DeviceStencilState* unmarked = device.CreateStencilState(ProbeStencil(false));
    const DeviceStencilState* marked = device.CreateStencilState(ProbeStencil(true));
    device.SetStencilState(disabled, 0);
    Mesh* cube = GetDeferredBuiltinMesh(kDeferredMeshCube);
    const float infinity = std::numeric_limits<float>::infinity();

    // The default reflection over every non-background pixel.
    ReflectionProbes* probes = GetReflectionProbesPtr();
    // Starts true so that without a probe manager the default quad is skipped and the buffer keeps
    // its cleared zeros beneath the probes.
    bool fallback = true;
    const Texture* defaultTexture =
        probes != nullptr ? ReflectionProbes::ResolveReflectionTexture(probes->GetDefaultReflection(), fallback) : nullptr;
    SetProbeCube(defaultTexture, probes != nullptr ? probes->GetDefaultReflectionDecodeValues(defaultTexture) : Vector4f(1, 1, 0, 0));
    // An infinite box has every point inside it, and w = 0 in the probe position below means no
    // box projection, as for a probe without it in the loop further down.
    SetDeferredBuiltinVector("vuzad_SpecCube0_BoxMax", Vector4f(infinity, infinity, infinity, 1.0f));
    SetDeferredBuiltinVector("vuzad_SpecCube0_BoxMin", Vector4f(-infinity, -infinity, -infinity, 1.0f));
    SetDeferredBuiltinVector("vuzad_SpecCube0_ProbePosition", Vector4f(0, 0, 0, 0));
    SetDeferredBuiltinVector("vuzad_SpecCube1_ProbePosition", Vector4f(0, 0, 0, 1));
    passContext.properties.SetFloat(LightAsQuad().index, 0, 1.0f);
    material.SetFloat(SrcBlend(), 1.0f);
    material.SetFloat(DstBlend(), 0.0f);
    if (!fallback)
    {
        DeviceMVPMatricesState saved(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, farPlane);
        material.SetPass(0, passContext, 0, 0);
        GpuDebugGroupScope quad(device, s_DefaultReflectionMarker);
        // Set after SetPass so that these states, not the pass's own, are in force at the draw.
        device.SetDepthState(alwaysState);
        device.SetStencilState(unmarked, kStencilNonBackground);
        // The ray distance lies just past the near plane: with near = 0.3 it is 0.3003.
        DrawDeferredFullScreenQuad(device, camera, nullptr, Rectf(0, 0, 1, 1), nearPlane * 1.001f);
    }

    // The probes, less important and bigger first, each blended over the ones before.
    dynamic_array<ReflectionProbe*> sorted(kMemTempAlloc);
    if (probes != nullptr)
        sorted = probes->GetProbes();
    std::sort(sorted.begin(), sorted.end(), [](const ReflectionProbe* a, const ReflectionProbe* b) {
        return CompareReflectionProbes(OrderKey(a), OrderKey(b));
    });
    material.SetFloat(SrcBlend(), 5.0f);
    material.SetFloat(DstBlend(), 10.0f);
    for (const ReflectionProbe* probe : sorted)
    {
        if (probe == nullptr)
            continue;
        // A probe with blend distance 0 still gets a width of 0.001; the shader receives this
        // value in w further down.
        const float blend = std::max(probe->m_BlendDistance, 0.001f);
        const Vector3f center = probe->GetProbePosition();
        const Vector3f extents = probe->GetProbeExtents();
        // The drawn box is larger than the one the shader gets. With extents 5 and blend 1 it is
        // drawn at half size 6 (scale 12), while BoxMin and BoxMax stay 5 away from the centre,
        // which leaves a border of 1 for the fade.
        const Vector3f grown = extents + Vector3f(blend, blend, blend);
        Matrix4x4f box;
        box.SetTranslate(center);
        Matrix4x4f scale;
        scale.SetScale(grown * 2.0f);
        box.MultiplyInPlace(scale);
        const PPtr<Texture> cubeTexture = probe->GetProbeTexture();
        SetProbeCube(cubeTexture.Get(), GetProbeTextureDecodeValues(cubeTexture.Get(), probe->m_IntensityMultiplier));
        SetDeferredBuiltinVector("vuzad_SpecCube0_BoxMax", Vector4f(center.x + extents.x, center.y + extents.y, center.z + extents.z, 1.0f));
        SetDeferredBuiltinVector("vuzad_SpecCube0_BoxMin", Vector4f(center.x - extents.x, center.y - extents.y, center.z - extents.z, 1.0f));
        // Taking the box offset off the centre gives the transform's position, which need not be
        // the middle of the box.
        const Vector3f transformPosition = probe->GetProbePosition() - probe->m_BoxOffset;
        SetDeferredBuiltinVector("vuzad_SpecCube0_ProbePosition",
                                 Vector4f(transformPosition.x, transformPosition.y, transformPosition.z, probe->m_BoxProjection ? 1.0f : 0.0f));
        SetDeferredBuiltinVector("vuzad_SpecCube1_ProbePosition", Vector4f(0, 0, 0, blend));
        // Radius of the sphere around the grown box: half sizes of 6 give about 10.39. The depth
        // below is measured along the view direction, so depth - radius and depth + radius bound
        // the box from near to far.
        const float radius = Magnitude(grown);
        const float depth = Dot(center - cameraPosition, -back);
        const ReflectionProbeVolumePlan plan = PlanReflectionProbeVolume(depth, radius, nearPlane, farPlane);
        DeviceMVPMatricesState saved(device);
        if (plan.AsQuad())
            LoadFullScreenOrthoMatrix(device, 0.0f, farPlane);
        passContext.properties.SetFloat(LightAsQuad().index, 0, plan.AsQuad() ? 1.0f : 0.0f);
        // Marking draws the box once beforehand to tag pixels in the stencil; the shading draw
        // after it tests that tag and clears it.
        if (plan.Marked() && cube != nullptr)
        {
            BeginLightStencilMarking(device, passContext, 0, kStencilNonBackground);
            DrawMeshNow(kDeferredPositionChannel, *cube, -1, box, 0);
            EndLightStencilMarking(device);
        }
        material.SetPass(0, passContext, 0, 0);
        if (!plan.AsQuad())
        {
            // The box may reach through the near plane, which would clip its front faces. The back
            // faces are drawn instead, with a greater test, and so cover pixels whose scene depth
            // lies in front of them. A centre 10 ahead with radius 10.39 gives -0.39 and takes
            // this branch.
            if (depth - radius <= nearPlane * 1.001f)
            {
                device.SetRasterState(cullFrontState);
                device.SetDepthState(greaterState);
            }
            device.SetStencilState(plan.Marked() ? marked : unmarked,
                                   plan.Marked() ? kStencilNonBackground + kStencilLightMarking : kStencilNonBackground);
            if (cube != nullptr)
                DrawMeshNow(kDeferredPositionChannel, *cube, -1, box, 0);
        }
        else
        {
            GpuDebugGroupScope quad(device, s_ProbeQuadMarker);
            device.SetStencilState(unmarked, kStencilNonBackground);
            // Inverted culling would flip which way the quad faces, so a cull mode is forced for
            // this draw; -1 after it ends the override.
            if (device.GetState().invertCulling)
                device.SetForceCullMode(0);
            DrawDeferredFullScreenQuad(device, camera, nullptr, Rectf(0, 0, 1, 1), nearPlane * 1.001f);
            device.SetForceCullMode(-1);
        }
    }
    device.SetStencilState(disabled, 0);
    camera.FireCommandBufferEvent(kCameraEventAfterReflections, passContext);
    return buffer;
}

// Combines the finished reflections with the light buffer through pass 1 of the same material. A
// shader with a single active pass has no such step, so nothing is drawn and the light buffer
// stays as it is.
void RenderReflectionsToEmissive(RenderLoopContext& context, Material& material, RenderTexture& reflections, const DeferredTarget& lightBuffer,
                                 bool hdr)
{
    const Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetActivePassCount() <= 1)
        return;
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_ToEmissiveMarker);
    ShaderPassContext& passContext = *context.passContext;
    material.SetFloat(SrcBlend(), hdr ? 1.0f : 2.0f);
    material.SetFloat(DstBlend(), hdr ? 1.0f : 0.0f);
    SetDeferredGlobalTexture(passContext, "_CameraReflectionsTexture", &reflections);
    passContext.properties.SetFloat(LightAsQuad().index, 0, 1.0f);
    // Takes the reflections buffer off as the render target; the quad reads it as a texture, and
    // it cannot be both.
    lightBuffer.Activate();
    DeviceMVPMatricesState saved(device);
    LoadFullScreenOrthoMatrix(device, 0.0f, context.camera->GetFar());
    material.SetPass(1, passContext, 0, 0);
    DrawDeferredFullScreenQuad(device, *context.camera, nullptr, Rectf(0, 0, 1, 1), context.camera->GetNear() * 1.001f);
}
