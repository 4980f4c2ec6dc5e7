// The lights of the deferred paths: each visible light drawn over the screen area it can touch
// (a sphere, a pyramid or a full-screen quad) into the light buffer, restricted by the stencil
// bits of the geometry pass; the main light last.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/Lighting/LightCullingSource.h"
#include "Runtime/Camera/Lighting/LightUtil.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/DeferredQuads.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/Camera/Shadows/Shadows.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
// Control runs in three stages: BuildDeferredLightList sorts the visible lights into entries and
// attaches a kept shadow map or a shadow job to each, RenderDeferredLighting draws the entries,
// and ReleaseDeferredLightList gives the jobs back. For each light the shadow map comes first,
// then the light buffer is bound, an optional stencil marking pass runs, and the light shape is
// drawn with the states of its plan. The lighting setup is shared by the lights and carries the
// buffer that the first pre-pass light creates. The lights also share device state, keywords and
// built-in vectors, so most changes made for one light are undone or overwritten before the next.
ProfilerMarker s_LightingMarker(kProfilerCategoryRender, "RenderDeferred.Lighting");
ProfilerMarker s_LightMarker(kProfilerCategoryRender, "RenderDeferred.Light");
ProfilerMarker s_PrePassLightingMarker(kProfilerCategoryRender, "RenderPrePass.Lighting");
ProfilerMarker s_PrePassLightMarker(kProfilerCategoryRender, "RenderPrePass.Light");

constexpr int32_t kKeywordLightmapShadowMixing = 14;
constexpr int32_t kKeywordShadowsShadowMask = 15;
constexpr int32_t kKeywordStereoCubemapRender = 31;

struct LightNames
{
    // Property names are resolved once here; drawing a light then uses the stored index or name
    // object instead of looking up strings.
    FastPropertyName lightPos{"_LightPos"};
    FastPropertyName lightDir{"_LightDir"};
    FastPropertyName lightColor{"_LightColor"};
    FastPropertyName lightAsQuad{"_LightAsQuad"};
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName lightTextureB0{"_LightTextureB0"};
    FastPropertyName srcBlend{"_SrcBlend"};
    FastPropertyName dstBlend{"_DstBlend"};
    FastPropertyName worldToLight{"vuzad_WorldToLight"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
    FastPropertyName shadowOffsets[4]{FastPropertyName("_ShadowOffsets0"),
                                      FastPropertyName("_ShadowOffsets1"),
                                      FastPropertyName("_ShadowOffsets2"),
                                      FastPropertyName("_ShadowOffsets3")};
};
const LightNames& Names()
{
    // A function-local static is built on the first call, not during static initialisation of the
    // program.
    static const LightNames s_Names;
    return s_Names;
}

// GetDeferredBuiltinMesh uses one index for this array and for s_MeshIDs, so the order has to
// agree with the mesh constants passed to it, and both arrays must keep the same length.
const char* const kMeshNames[4] = {"icosphere.fbx", "icosahedron.fbx", "pyramid.fbx", "Cube.fbx"};
InstanceID s_MeshIDs[4] = {kInstanceIDNone, kInstanceIDNone, kInstanceIDNone, kInstanceIDNone};
DeferredBuiltinMeshQuery s_MeshQuery = nullptr;
Material* s_StencilWriteMaterial = nullptr;

// Falls back to the default shader when the stencil shader is not found. Only a successful
// creation is kept, so a null result is tried again on the next call.
Material* GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial != nullptr)
        return s_StencilWriteMaterial;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader("Hidden/Internal-StencilWrite");
    if (shader == nullptr)
        shader = Shader::GetDefault();
    if (shader != nullptr)
        s_StencilWriteMaterial = Material::CreateMaterial(shader, 61);
    return s_StencilWriteMaterial;
}

// The light-space matrix the shaders sample cookies and attenuation with.
Matrix4x4f WorldToLightMatrix(const SharedLightData& light)
{
    // A point light needs no projection, so its plain world-to-light matrix is used. The other
    // types append a mapping that moves the centre of the cookie to 0.5, 0.5.
    const Matrix4x4f& worldToLight = light.m_WorldToLightMatrix;
    if (light.m_Type == kDeferredLightPoint)
        return worldToLight;
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    if (light.m_Type == kDeferredLightDirectional)
    {
        // One cookie covers m_CookieSize units, centred on the light. With a size of 10, a
        // light-space x of 5 becomes 5 * 0.1 + 0.5 = 1, the cookie's edge, and x = 0 becomes 0.5.
        // The zero z scale drops the depth along the light.
        const float inverse = 1.0f / light.m_CookieSize;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        return translate.MultiplyInPlace(scale).MultiplyInPlace(worldToLight);
    }
    Matrix4x4f scale;
    // After the divide by w, the -1 to 1 range of the projection becomes 0 to 1 with both axes
    // flipped: x/w = -1 gives 0.5 + 0.5 = 1 and x/w = 1 gives 0.
    scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.0f, light.m_Range);
    return translate.MultiplyInPlace(scale).MultiplyInPlace(projection).MultiplyInPlace(worldToLight);
}

// The light's cookie, or for a spot light without one the render settings' default spot cookie.
PPtr<Texture> LightCookie(const SharedLightData* light, const CullingLight& culling)
{
    if (culling.hasCookie && light != nullptr)
        return light->m_Cookie;
    // Only spot lights look up the render settings; a point or directional light without a cookie
    // gets a null texture.
    const RenderSettings* settings = culling.type == kDeferredLightSpot ? GetRenderSettingsPtr() : nullptr;
    return PPtr<Texture>(settings != nullptr ? settings->GetSpotCookie() : nullptr);
}

// The light buffer bound with the depth surface unless it already is.
void BindLightBuffer(DeferredLightingSetup& setup)
{
    GfxDevice& device = *GetGfxDevice();
    // Both surfaces are compared, since a shadow map drawn for this light may have replaced either
    // one. When nothing changed, the target is not activated again.
    if (device.GetActiveRenderColorSurface(0).object == setup.lightBufferSurface.object &&
        device.GetActiveRenderDepthSurface().object == setup.depthSurface.object)
        return;
    DeferredTarget target;
    target.texture = setup.lightBuffer;
    target.color = setup.lightBufferSurface;
    target.depth = setup.depthSurface;
    target.Activate();
}

// The pre-pass's light buffer, made by its first light and cleared to the value of no light.
void CreatePrePassLightBuffer(DeferredLightingSetup& setup, int32_t width, int32_t height)
{
    // Without a stack or a texture, setup.lightBuffer stays null, and the caller has to test for
    // that.
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    const uint32_t format = setup.hdr ? GetGraphicsCaps().GetDefaultFormat(1) : kDeferredFormatLDRLinear;
    RenderTexture* buffer =
        stack != nullptr ? CreateTemporaryBuiltin(*stack, kDeferredSlotLightBuffer, width, height, 0, format, 0, 1, kDeferredDimension2D) : nullptr;
    if (buffer == nullptr)
        return;
    // The 16-pixel width is passed only for the placeholder made when no light was drawn; real
    // buffers are requested with -1.
    buffer->SetName(width == 16 ? "Fake Light Buffer" : "Light Buffer");
    buffer->Create();
    setup.lightBuffer = buffer;
    setup.lightBufferSurface = buffer->GetColorSurfaceHandle();
    BindLightBuffer(setup);
    // The HDR buffer starts at 0 and the other one at 1, so pixels that no light touches already
    // hold the right value.
    const float clear = setup.hdr ? 0.0f : 1.0f;
    GetGfxDevice()->Clear(kGfxClearColor, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0);
}

// The light's shadow before it is drawn, when the quality level has shadows and the light has a
// shadow-map job or a kept map: the shadow keywords, the map rendered now (a directional light's
// collected into the screen-space mask, kept for the forward receivers of a main light with
// cascades), the texel offsets and the map on the material. Without a map the keywords are
// cleared. Returns the map to release after the light (null: none, or kept).
RenderTexture* SetupDeferredLightShadow(RenderLoopContext& context, const DeferredLightEntry& entry, const SharedLightData* light,
                                        const DeferredLightingSetup& setup, const DeviceStencilState* disabled)
{
    ShaderPassContext& passContext = *context.passContext;
    // A kept map is enough by itself; a job is needed only when there is none. Clearing the
    // keywords here keeps the previous light's shadow variant from being used for this light.
    if (light == nullptr || setup.qualityShadows == 0 || (entry.shadowJob == nullptr && entry.cachedShadow == nullptr))
    {
        ClearShadowKeywords(passContext);
        return nullptr;
    }
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    const int32_t type = light->m_Type;
    const int32_t shadowType = light->m_Shadows.m_Type;
    // Rendering or collecting a shadow map can change the viewport, so it is put back at the end
    // for the light draw; the matrices are restored by the scope object below.
    const RectInt viewport = device.GetViewport();
    DeviceViewProjMatricesState savedMatrices(device);
    SetShadowKeywords(passContext, type, shadowType, setup.shadowProjection, false, true);
    device.SetViewMatrix(context.worldToCamera);
    // The geometry pass's stencil bits must not restrict drawing into the shadow targets.
    device.SetStencilState(disabled, 0);
    RenderTexture* map = entry.cachedShadow;
    bool keep = map != nullptr;
    if (map != nullptr)
        // A kept map of a camera that is not stereo is a collected screen-space mask.
        SetShadowKeywords(passContext, type, shadowType, setup.shadowProjection, true, true);
    else
    {
        ShadowMapJobHeader& job = *entry.shadowJob;
        map = RenderLightShadowMap(job, passContext, 0);
        // Point and spot maps are sampled directly, so only directional maps take the extra
        // collecting step.
        if (map != nullptr && type == kLightDirectional)
        {
            // Taken from the job before map is replaced by the collected mask, because the kept
            // mask is stored together with these fade values.
            const Vector4f fade = GetReceiverShadowFade(camera, job);
            map = CollectScreenSpaceShadows(camera, *light, map, shadowType, job.shadowProjection, passContext, 0);
            const bool cascaded = GetGraphicsSettingsPtr() != nullptr &&
                                  GetGraphicsSettingsPtr()->GetTierSettings(std::clamp(GetGraphicsCaps().activeTier, 0, 2)).useCascadedShadowMaps;
            // The mask outlives this light only if all the conditions hold: collecting succeeded,
            // there is a forward receiver, the graphics tier uses cascades, and this is the main
            // light.
            keep = map != nullptr && setup.forwardReceiver && cascaded && entry.light->isMainLight;
            if (keep)
                KeepCollectedShadow(*light, map, fade);
        }
    }
    if (map != nullptr)
    {
        // Offsets of half a texel towards the four corners, for a four-tap filter. A map 512 wide
        // gives u = 0.5 / 512, about 0.00098. The lower bound of 1 prevents a division by zero.
        const float u = 0.5f / float(std::max(1, map->GetGLWidth())), v = 0.5f / float(std::max(1, map->GetGLHeight()));
        const Vector4f offsets[4] = {Vector4f(-u, -v, 0, 0), Vector4f(u, -v, 0, 0), Vector4f(-u, v, 0, 0), Vector4f(u, v, 0, 0)};
        for (int32_t i = 0; i < 4; ++i)
            passContext.properties.SetVector(Names().shadowOffsets[i].index, offsets[i], 0);
        if (setup.material != nullptr)
            setup.material->SetTexture(Names().shadowMapTexture, PPtr<Texture>(map));
    }
    else
        ClearShadowKeywords(passContext);
    device.SetViewport(viewport);
    device.SetInvertCulling(false);
    // Null tells the caller not to release the map, either because it is kept for later use or
    // because there is none.
    return keep ? nullptr : map;
}

// Draws one light from start to end: shader constants and keywords, the plan, the shadow, the
// target, the optional marking pass and at last the shape. The order matters, since the shadow
// step changes targets and states that the later steps then set for the light itself.
void RenderDeferredLight(RenderLoopContext& context, const DeferredLightEntry& entry, DeferredLightingSetup& setup,
                         const DeviceStencilState* disabled)
{
    GfxDevice& device = *GetGfxDevice();
    device.PushDebugGroup(setup.prePass ? s_PrePassLightMarker : s_LightMarker);
    const VisibleLight& record = *entry.light;
    const CullingLight& culling = record.light;
    const SharedLightData* light = culling.sharedLight;
    ShaderPassContext& passContext = *context.passContext;
    const Camera& camera = *context.camera;
    // A light without shared data counts as not baked, and only its type is filled in below, so
    // that the light keywords can still be chosen.
    const int32_t bakeMode = light != nullptr ? GetLightBakeState(*light) : 0;
    LightShaderData shaderData;
    if (light != nullptr)
        FillLightShaderData(*light, shaderData);
    else
        shaderData.type = culling.type;
    SetLightKeywords(shaderData, passContext);
    SetDeferredLightShadowMaskState(light, bakeMode, passContext);
    if (light != nullptr)
        passContext.properties.SetMatrix(Names().worldToLight.index, WorldToLightMatrix(*light), 0);
    if (setup.material != nullptr)
        setup.material->SetTexture(Names().lightTexture0, LightCookie(light, culling));
    // The plan decides everything that depends on how the light lies relative to the near and far
    // planes: quad or volume, marking pass or not, cull mode, depth test and stencil.
    const DeferredLightPlan plan = PlanDeferredLight(
        culling.type, record.reachesNear, record.reachesFar, bakeMode, LightCullingMaskToStencilBits(culling.cullingMask, *setup.layers));
    const Vector3f position = culling.GetPosition();
    // The direction the light travels: its forward axis.
    Vector3f direction(culling.matrix[8], culling.matrix[9], culling.matrix[10]);
    const float length = Magnitude(direction);
    // A degenerate matrix can have a forward axis of almost zero length; it is left unscaled, as
    // dividing would give infinite or undefined components.
    if (length > 1e-6f)
        direction = direction / length;
    const float range = culling.range;
    const ColorRGBAf color = light != nullptr ? light->m_FinalColor : culling.color;
    passContext.properties.SetFloat(Names().lightAsQuad.index, 0, plan.lightAsQuad ? 1.0f : 0.0f);
    // The w component holds the inverse squared range, so a shader can turn a squared distance
    // into a 0 to 1 ratio with one multiplication: a range of 10 stores 0.01, and a distance of 5
    // gives 25 * 0.01 = 0.25.
    passContext.properties.SetVector(Names().lightPos.index, Vector4f(position.x, position.y, position.z, 1.0f / (range * range)), 0);
    passContext.properties.SetVector(Names().lightDir.index, Vector4f(direction.x, direction.y, direction.z, 0.0f), 0);
    passContext.properties.SetVector(Names().lightColor.index, Vector4f(color.r, color.g, color.b, color.a), 0);
    if (setup.material != nullptr)
        setup.material->SetTexture(Names().lightTextureB0, PPtr<Texture>(BuiltinTextures::GetAttenuationTexture()));
    // Has to come before BindLightBuffer, because rendering the map binds other targets.
    RenderTexture* releaseShadow = SetupDeferredLightShadow(context, entry, light, setup, disabled);
    // The buffer is made by the first light that gets here; later lights find it in setup and add
    // to it.
    if (setup.prePass && setup.lightBuffer == nullptr)
        CreatePrePassLightBuffer(setup, -1, -1);
    if (setup.lightBuffer == nullptr && !setup.lightBufferSurface.IsValid())
    {
        device.PopDebugGroup();
        return;
    }
    BindLightBuffer(setup);
    // With inverted culling the quad's front would count as its back and could be culled, so
    // culling is forced off for it. The forced mode is lifted again after the draw.
    const bool invertCulling = device.GetState().invertCulling;
    if (plan.asQuad && invertCulling)
        device.SetForceCullMode(kDeferredCullOff);
    DeviceMVPMatricesState savedMatrices(device);
    // The quad needs an orthographic projection, whereas the volumes use the camera's matrices.
    // The scope object above puts the old matrices back when the function returns.
    if (plan.asQuad)
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetFar());
    // Remembered so that the keyword is switched on again afterwards only if it was on before.
    const bool stereoCubemap = passContext.keywords.IsEnabled(kKeywordStereoCubemapRender);
    passContext.keywords.Disable(kKeywordStereoCubemapRender);
    if (plan.marking)
    {
        BeginLightStencilMarking(device, passContext, LightCullingMaskToStencilBits(culling.cullingMask, *setup.layers), 192);
        // The volume is passed with asQuad false, so the marking pass covers the real sphere or
        // pyramid.
        DrawLightShape(device, camera, record, false);
        EndLightStencilMarking(device);
    }
    const Vector4f& fade = setup.lightmapFade;
    // The first component of _LightShadowData is the light that remains in full shadow: a strength
    // of 0.8 stores 0.2, and a strength of 1 stores 0.
    const float shadowStrength = light != nullptr ? light->m_Shadows.m_Strength : 1.0f;
    if (bakeMode == 0)
    {
        SetDeferredBuiltinVector("vuzad_LightmapFade", Vector4f(fade.x, fade.y, 0.0f, 0.0f));
        SetDeferredBuiltinVector("_LightShadowData", Vector4f(1.0f - shadowStrength, fade.y, fade.z, fade.w));
    }
    else
    {
        SetDeferredBuiltinVector("vuzad_LightmapFade", fade);
        SetDeferredBuiltinVector("_LightShadowData", Vector4f(1.0f - shadowStrength, fade.y, 0.0f, 0.0f));
    }
    int32_t passIndex = 0;
    // The pre-pass shader has one pass for each buffer kind, so HDR selects pass 1. The other path
    // stays on pass 0 and switches its blending through material properties instead.
    if (setup.prePass)
        passIndex = setup.hdr ? 1 : 0;
    else if (setup.material != nullptr)
    {
        setup.material->SetFloat(Names().srcBlend, setup.hdr ? 1.0f : 2.0f);
        setup.material->SetFloat(Names().dstBlend, setup.hdr ? 1.0f : 0.0f);
    }
    if (setup.material != nullptr)
        setup.material->SetPass(passIndex, passContext, 0, 0);
    // Set after SetPass, so that the plan's stencil, raster and depth states are the ones in force
    // for the draw and not those the pass brings.
    device.SetStencilState(device.CreateStencilState(plan.stencil), plan.stencilRef);
    RasterStateDesc raster;
    raster.cullMode = plan.cullMode;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    // Light shapes are only tested against the scene depth. Writing it would corrupt the depth
    // that the following lights are tested against.
    depth.depthWrite = 0;
    depth.depthFunc = plan.depthFunc;
    device.SetDepthState(device.CreateDepthState(depth));
    DrawLightShape(device, camera, record, plan.asQuad);
    device.SetForceCullMode(-1);
    // The map goes back to the pool only after the draw that samples it has been issued.
    if (releaseShadow != nullptr)
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->GetTextures().ReleaseTempBuffer(releaseShadow);
    // The next light's shadow work and the code after the loop start with the stencil test off.
    device.SetStencilState(disabled, 0);
    if (stereoCubemap)
        passContext.keywords.Enable(kKeywordStereoCubemapRender);
    device.PopDebugGroup();
}
}

// Sets the occlusion mask selector and the shadow mask keywords for one light. A null light takes
// the defaults: the first channel and no shadow mask.
void SetDeferredLightShadowMaskState(const SharedLightData* light, int32_t bakeMode, ShaderPassContext& context)
{
    Vector4f selector(1, 0, 0, 0);
    const int32_t channel = light != nullptr ? light->m_BakingOutput.occlusionMaskChannel : -1;
    // A valid channel becomes a one-hot vector: channel 2 gives (0, 0, 1, 0). Values outside 0 to
    // 3 leave the first channel selected.
    if (channel >= 0 && channel < 4)
    {
        selector = Vector4f(0, 0, 0, 0);
        selector[channel] = 1.0f;
    }
    SetDeferredBuiltinVector("vuzad_OcclusionMaskSelector", selector);
    const bool shadowMask = light != nullptr && light->m_BakingOutput.lightmapBakeMode.lightmapBakeType == 1 &&
                            light->m_BakingOutput.lightmapBakeMode.mixedLightingMode == 2;
    if (shadowMask)
    {
        context.keywords.Enable(kKeywordShadowsShadowMask);
        const QualitySettings* quality = GetQualitySettingsPtr();
        if (quality != nullptr && quality->GetCurrent().shadowmaskMode == 0)
            context.keywords.Enable(kKeywordLightmapShadowMixing);
        return;
    }
    context.keywords.Disable(kKeywordShadowsShadowMask);
    // Without a shadow mask, the mixing keyword follows the bake mode alone and is set or cleared
    // explicitly, so nothing from the previous light remains.
    if (bakeMode != 0)
        context.keywords.Enable(kKeywordLightmapShadowMixing);
    else
        context.keywords.Disable(kKeywordLightmapShadowMixing);
}

DeferredLightList::DeferredLightList()
    : entries(kMemTempAlloc)
{
}

// The entries store pointers into the lights array, so that array must neither be resized nor
// destroyed while the list is in use.
void BuildDeferredLightList(DeferredLightList& list, const dynamic_array<VisibleLight>& lights, CullResults* cull)
{
    // Must come before the clear: the entries hold the only pointers to their jobs in this list,
    // and clearing first would lose them.
    ReleaseDeferredLightList(list);
    list.entries.clear();
    list.mainLight = DeferredLightEntry();
    for (const VisibleLight& light : lights)
    {
        // The main light is kept out of the entries so that RenderDeferredLighting can draw it
        // after the others.
        if (light.isMainLight)
            list.mainLight.light = &light;
        else
            list.entries.push_back({&light});
    }
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool shadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    // SetupDeferredLightShadows: a map kept earlier in this render, else a shadow-map job.
    const auto setupShadows = [&](DeferredLightEntry& entry) {
        entry.cachedShadow = FindCollectedShadow(entry.light->light.sharedLight);
        // A job is prepared only if there is no kept map, the quality level has shadows and cull
        // results were passed. Otherwise it stays null and the light is drawn without a shadow.
        if (entry.cachedShadow == nullptr && shadows && cull != nullptr)
            entry.shadowJob = PrepareLightShadowMap(*cull, entry.light->shadowedLightIndex);
    };
    for (DeferredLightEntry& entry : list.entries)
        setupShadows(entry);
    if (list.mainLight.light != nullptr)
        setupShadows(list.mainLight);
}

// Releases only the jobs, not the kept maps. The pointers are set to null, so a second call, such
// as the one at the start of a rebuild, does nothing.
void ReleaseDeferredLightList(DeferredLightList& list)
{
    const auto release = [](DeferredLightEntry& entry) {
        if (entry.shadowJob != nullptr)
            entry.shadowJob->Release();
        entry.shadowJob = nullptr;
    };
    for (DeferredLightEntry& entry : list.entries)
        release(entry);
    release(list.mainLight);
}

// An unknown name gives a zero vector, which the caller can't tell from a stored zero.
Vector4f GetDeferredBuiltinVector(const char* name)
{
    int32_t index = -1;
    return FindBuiltinVector(name, index) ? GetBuiltinVector(index) : Vector4f(0, 0, 0, 0);
}

// An unknown name is ignored without any report.
void SetDeferredBuiltinVector(const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (FindBuiltinVector(name, index))
        SetBuiltinVector(index, value);
}

Mesh* GetDeferredBuiltinMesh(int32_t which)
{
    if (which < 0 || which >= 4)
        return nullptr;
    // The cache holds instance IDs instead of pointers, so a mesh that has been destroyed since is
    // simply not found and is queried again.
    if (Object* cached = FindRegisteredObject(s_MeshIDs[which]))
        return static_cast<Mesh*>(cached);
    Mesh* mesh = s_MeshQuery != nullptr ? s_MeshQuery(kMeshNames[which]) : nullptr;
    // A failed query stores the none ID, so the next call asks again.
    s_MeshIDs[which] = mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone;
    return mesh;
}

void SetDeferredBuiltinMeshQuery(DeferredBuiltinMeshQuery query)
{
    s_MeshQuery = query;
    // The cached IDs came from the previous query, so they are dropped and the next request for
    // each mesh goes through the new one.
    std::fill(std::begin(s_MeshIDs), std::end(s_MeshIDs), kInstanceIDNone);
}

// Draws the area a light can reach: a sphere for a point light, a pyramid for a spot light, and a
// quad over the light's screen rectangle for the rest or when asQuad is set. If the mesh is
// missing, nothing is drawn. States and shader pass must already be set.
void DrawLightShape(GfxDevice& device, const Camera& camera, const VisibleLight& light, bool asQuad)
{
    const float range = light.light.range;
    const Vector3f position = light.light.GetPosition();
    if (!asQuad && light.light.type == kDeferredLightPoint)
    {
        // A light taller than a quarter of the screen rectangle's unit gets the rounder sphere;
        // smaller ones make do with the coarse icosahedron, whose corners are less noticeable at
        // that size.
        Mesh* mesh = GetDeferredBuiltinMesh(light.screenRects[0].height > 0.25f ? kDeferredMeshIcosphere : kDeferredMeshIcosahedron);
        if (mesh == nullptr)
            return;
        Matrix4x4f matrix;
        matrix.SetTranslate(position);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range, range, range));
        DrawMeshNow(kDeferredPositionChannel, *mesh, -1, matrix.MultiplyInPlace(scale), 0);
        return;
    }
    if (!asQuad && light.light.type == kDeferredLightSpot)
    {
        Mesh* mesh = GetDeferredBuiltinMesh(kDeferredMeshPyramid);
        const SharedLightData* shared = light.light.sharedLight;
        if (mesh == nullptr || shared == nullptr)
            return;
        // The pyramid's half width at full range is range * tan(half angle), which is range / c.
        // With a range of 10 and a half angle of 30 degrees, c is about 1.732 and the half width
        // about 5.77.
        const float c = shared->m_CotanHalfSpotAngle;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range / c, range / c, range));
        Matrix4x4f matrix = light.light.matrix;
        DrawMeshNow(kDeferredPositionChannel, *mesh, -1, matrix.MultiplyInPlace(scale), 0);
        return;
    }
    // Placed slightly beyond the near plane so that rounding doesn't clip it: a near distance of
    // 0.3 puts the quad at 0.3003.
    DrawDeferredFullScreenQuad(device, camera, nullptr, light.screenRects[0], camera.GetNear() * 1.001f);
}

// Prepares a draw that changes nothing but the stencil buffer. The caller draws the light shape
// next and then calls EndLightStencilMarking.
void BeginLightStencilMarking(GfxDevice& device, ShaderPassContext& context, uint32_t excludedBits, uint32_t extraBits)
{
    Material* material = GetStencilWriteMaterial();
    if (material != nullptr)
        material->SetPass(0, context, 0, 0);
    BlendStateDesc blend;
    // A zero write mask keeps the marking draw from changing the light buffer.
    blend.targets[0].writeMask = 0;
    blend.separateTargets = 1;
    device.SetBlendState(device.CreateBlendState(blend));
    RasterStateDesc raster;
    // Both front and back faces have to reach the stencil test, so neither side is culled.
    raster.cullMode = kDeferredCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = kDeferredCompareLessEqual;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(GetLightMarkingStencil(excludedBits)), int32_t(excludedBits | extraBits));
}

// Restores only the blend state, and with it colour writes; the caller sets stencil, raster and
// depth states again for the light draw.
void EndLightStencilMarking(GfxDevice& device)
{
    BlendStateDesc blend;
    device.SetBlendState(device.CreateBlendState(blend));
}

void RenderDeferredLighting(RenderLoopContext& context, const DeferredLightList& list, DeferredLightingSetup& setup)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, setup.prePass ? s_PrePassLightingMarker : s_LightingMarker);
    // Without quality settings, the shadow values that the caller put in setup stay in force.
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        setup.qualityShadows = quality->GetCurrent().shadows;
        setup.shadowProjection = quality->GetCurrent().shadowProjection;
    }
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *context.passContext;
    // Wireframe would leave the insides of the light shapes undrawn, so it is off during lighting
    // and restored at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetInvertCulling(false);
    // One default stencil state is created here and shared by the lights wherever they need the
    // stencil switched off.
    const DeviceStencilState* disabled = device.CreateStencilState(StencilStateDesc());
    DeviceViewProjMatricesState savedMatrices(device);
    device.SetWorldMatrix(kMatrix4x4Identity);
    camera.FireCommandBufferEvent(kCameraEventBeforeLighting, passContext);
    for (const DeferredLightEntry& entry : list.entries)
        RenderDeferredLight(context, entry, setup, disabled);
    if (list.mainLight.light != nullptr)
        RenderDeferredLight(context, list.mainLight, setup, disabled);
    // The last light's shadow keywords would otherwise stay on for whatever is rendered after the
    // lighting.
    ClearShadowKeywords(passContext);
    device.SetStencilState(disabled, 0);
    // No light created the buffer, so a small one is made and cleared to the no-light value. This
    // way the caller still receives a texture, at very little cost.
    if (setup.prePass && setup.lightBuffer == nullptr)
    {
        SetDeferredBuiltinVector("vuzad_LightmapFade", Vector4f(setup.lightmapFade.x, setup.lightmapFade.y, 1.0f, 1.0f));
        CreatePrePassLightBuffer(setup, 16, 16);
    }
    // Fired once the buffer is complete, with the shadow keywords cleared and the stencil off, so
    // the camera's command buffers don't inherit those from the last light.
    camera.FireCommandBufferEvent(kCameraEventAfterLighting, passContext);
    device.SetWireframe(wireframe);
}
