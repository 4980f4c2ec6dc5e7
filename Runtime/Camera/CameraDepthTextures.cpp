// The camera's depth and depth-normals textures, made before its forward draws, and the
// soft-particle keyword that follows them.
#include <cmath>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
// Makes the depth and depth-normals textures that a camera's later passes sample, and sets the
// soft-particle keyword to match. UpdateDepthTextures decides which textures are wanted from the
// camera's mode, its rendering path and the shadows it will draw. Each texture is then taken from
// the temporary pool, bound, cleared, drawn and published under a current and a last name. The
// textures stay in camera members after that, so the passes that follow can read them, until
// ReleaseTemporaryTextures gives them back at the end of Render.
ProfilerMarker s_DepthTextureMarker(kProfilerCategoryRender, "UpdateDepthTexture");
ProfilerMarker s_DepthNormalsTextureMarker(kProfilerCategoryRender, "UpdateDepthNormalsTexture");

constexpr int32_t kKeywordSoftParticlesOn = 22;
constexpr uint32_t kDepthTextureModeDepth = 1;
constexpr uint32_t kDepthTextureModeDepthNormals = 2;
// The depth-only graphics format and the depth-buffer setting of the depth textures.
constexpr uint32_t kFormatDepthOnly = 142;
constexpr int32_t kDepthBuffer24 = 2;
constexpr int32_t kDimension2DArray = 5;

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
// If the pool is already gone, the pointer is still cleared.
void ReturnToPool(RenderTexture*& texture)
{
    if (texture != nullptr)
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->GetTextures().ReleaseTempBuffer(texture);
    texture = nullptr;
}

void SetGlobalTexture(ShaderPassContext& context, const char* name, const RenderTexture* texture)
{
    SetSheetTexture(context.properties, TexturePropertyNames(FastPropertyName(name).index), texture);
}
}

// Runs inside Render before the shadows, because screen-space shadows read the depth texture made
// here.
void Camera::UpdateDepthTextures(CullResults& results, SharedRenderData& data, uint32_t flags, ShaderPassContext& context)
{
    // Keywords are shared by the cameras that use this context, so an earlier camera's setting is
    // removed before this one decides.
    context.keywords.Disable(kKeywordSoftParticlesOn);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool softParticles = !m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    const int32_t path = CalculateRenderingPath();
    const bool deferred = path == 2 || path == 3;
    // On a deferred path the keyword does not wait for a depth texture made here; on a forward
    // path it is set further down, only when one is wanted.
    if (softParticles && deferred)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Works on a copy: the additions and removals below hold for this render only and leave the
    // camera's own mode as it was set.
    uint32_t wanted = m_DepthTextureMode;
    if (deferred && !caps.rendersDeferredDepthTexture)
        wanted |= kDepthTextureModeDepth;
    // The screen-space shadows of a forward path read the depth texture.
    if (!deferred && WantsScreenSpaceShadows(*this, results))
        wanted |= kDepthTextureModeDepth;
    if (deferred)
    {
        // Where the deferred path provides its own depth texture, drawing another would repeat
        // that work. Depth-normals are dropped on deferred paths in either case. So a mode of 3
        // becomes 0 here, and the method returns below.
        if (caps.rendersDeferredDepthTexture)
            wanted &= ~kDepthTextureModeDepth;
        wanted &= ~kDepthTextureModeDepthNormals;
    }
    if (wanted == 0 || !caps.hasNativeDepthTexture || !IsValidToRender())
        return;
    const bool depth = (wanted & kDepthTextureModeDepth) != 0;
    if (depth && softParticles)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    if (depth)
        UpdateDepthTexture(results, data, flags, context);
    if ((wanted & kDepthTextureModeDepthNormals) != 0)
        UpdateDepthNormalsTexture(results, data, flags, context);
    const GfxDeviceRenderer renderer = GetGfxDevice()->GetRenderer();
    // The depth passes left their own texture bound. On the OpenGL renderers the camera's target
    // is bound again straight away; Render sets up the target later in any case.
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
        ActivateTarget();
}

// Returns the texture already bound as the active target, and the callers depend on that: they
// clear and draw without binding it themselves. Null means that there is no pool or that it had no
// texture to give, and the active target is then unchanged.
RenderTexture* Camera::GetDepthTextureTemporary(int32_t depthFormat, uint32_t colorFormat, const char* name)
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Without stereo the width and height stay at -1, and the pool is left to work out the size.
    int32_t width = -1, height = -1, slices = 1;
    uint32_t requestFlags = GetUsesDynamicResolution() ? RenderBufferManager::kTempDynamicScale : 0u;
    const IVRDevice* xr = GetIVRDevice();
    if (xr != nullptr && GetStereoEnabled())
    {
        // The eye texture is scaled by the camera's viewport and rounded to the nearest pixel:
        // 1511 wide at half width gives 755.5, which becomes 756.
        width = int32_t(std::floor(float(xr->GetEyeTextureWidth()) * m_NormalizedViewPortRect.width + 0.5f));
        height = int32_t(std::floor(float(xr->GetEyeTextureHeight()) * m_NormalizedViewPortRect.height + 0.5f));
        if (xr->GetEyeTextureDimension() == kDimension2DArray)
        {
            slices = 2;
            requestFlags |= RenderBufferManager::kTempArray;
        }
    }
    RenderTexture* texture = manager->GetTextures().GetTempBufferBySizeAndVolume(width, height, slices, depthFormat, colorFormat, requestFlags, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    // Point filtering, since blending neighbouring depths would give values that belong to no
    // surface.
    texture->SetFilterMode(0);
    // Every slice of an array is drawn at once.
    RenderTexture::SetActive(texture, 0, -1, slices > 1 ? -1 : 0);
    return texture;
}

void Camera::UpdateDepthTexture(CullResults& results, SharedRenderData& data, uint32_t flags, ShaderPassContext& context)
{
    GpuDebugGroupScope scope(*GetGfxDevice(), s_DepthTextureMarker);
    // The old texture goes back before a new one is requested, so the camera holds no more than
    // one. If the request fails, the member stays null.
    ReturnToPool(m_DepthTexture);
    RenderTexture* texture = GetDepthTextureTemporary(kDepthBuffer24, kFormatDepthOnly, "Camera DepthTexture");
    if (texture == nullptr)
        return;
    m_DepthTexture = texture;
    GfxDevice& device = *GetGfxDevice();
    // Depth is cleared to 1.0, the far end, so pixels that nothing covers read as farthest away.
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    // The flags passed are 0 and not the caller's: with the viewport flag set, SetupRender would
    // call ApplyViewport and bind the camera's target in place of the depth texture.
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    BeginStereo(flags);
    FireCommandBufferEvent(kCameraEventBeforeDepthTexture, context);
    RenderDepthPass(*this, data, results.m_Replacement, 0, context);
    EndStereo(flags);
    // Published before the after-depth event fires, so command buffers attached to that event can
    // already sample the texture.
    SetGlobalTexture(context, "_CameraDepthTexture", texture);
    SetGlobalTexture(context, "_LastCameraDepthTexture", texture);
    FireCommandBufferEvent(kCameraEventAfterDepthTexture, context);
}

void Camera::UpdateDepthNormalsTexture(CullResults&, SharedRenderData& data, uint32_t flags, ShaderPassContext& context)
{
    GpuDebugGroupScope scope(*GetGfxDevice(), s_DepthNormalsTextureMarker);
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const BuiltinShaderSettings* setting = settings != nullptr ? &settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals) : nullptr;
    // The depth-normals shader comes from the project's built-in shader settings. When it is
    // disabled or unset the method returns early, before it touches the current texture.
    Shader* shader = setting != nullptr && setting->m_Mode != kBuiltinShaderDisabled ? setting->m_Shader.Get() : nullptr;
    if (shader == nullptr)
        return;
    ReturnToPool(m_DepthNormalsTexture);
    // Normals and depth are data and not colours, so the format is asked for as linear and no sRGB
    // conversion is applied.
    const uint32_t color = GetRenderTextureGraphicsFormat(0, kRTReadWriteLinear, GetQueriedActiveColorSpace());
    RenderTexture* texture = GetDepthTextureTemporary(kDepthBuffer24, color, "Camera DepthNormalsTexture");
    if (texture == nullptr)
        return;
    m_DepthNormalsTexture = texture;
    RenderReplacementIntoTexture(data,
                                 shader,
                                 ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f),
                                 texture,
                                 "_CameraDepthNormalsTexture",
                                 "_LastCameraDepthNormalsTexture",
                                 kCameraEventBeforeDepthNormalsTexture,
                                 kCameraEventAfterDepthNormalsTexture,
                                 flags,
                                 context);
}

// Expects the texture to be bound already, as GetDepthTextureTemporary leaves it. The texture
// argument is used only to publish the result, so passing one that is not bound would draw into
// whatever target is active.
void Camera::RenderReplacementIntoTexture(SharedRenderData& data, Shader* shader, const ColorRGBAf& clearColor, RenderTexture* texture,
                                          const char* property, const char* lastProperty, int32_t beforeEvent, int32_t afterEvent, uint32_t flags,
                                          ShaderPassContext& context)
{
    GetGfxDevice()->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clearColor, 1.0f, 0);
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    BeginStereo(flags);
    FireCommandBufferEvent(beforeEvent, context);
    // Draws the scene with the given shader in place of the materials' own, matching its
    // subshaders to theirs by the RenderType tag.
    RenderReplacementPass(*this, data, shader, "RenderType", context);
    EndStereo(flags);
    SetGlobalTexture(context, property, texture);
    SetGlobalTexture(context, lastProperty, texture);
    FireCommandBufferEvent(afterEvent, context);
}

void Camera::ReleaseTemporaryTextures()
{
    ReturnToPool(m_DepthTexture);
    ReturnToPool(m_DepthNormalsTexture);
}
