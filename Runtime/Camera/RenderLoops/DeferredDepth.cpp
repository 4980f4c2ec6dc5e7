// The depth and depth-normals textures of the deferred paths: their own depth buffer serves as the
// camera depth, so only the forward objects are added to it; on OpenGL ES 3 it is copied into a
// texture first; the depth-normals texture is combined from the depth and normals textures.
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Three independent steps for the deferred paths work through the shared device and shader pass
// context. RenderForwardObjectsToDepth adds forward objects to the depth surface it is handed,
// ResolveDeferredDepth replaces the caller's depth texture with a copy on the renderers that need
// one, and RenderWantedDepthNormals builds the combined texture when the camera's depth texture
// mode asks for it. A step that lacks its input, whether objects, a camera stack, a shader or a
// temporary texture, returns early and leaves the caller's values as they were or yields null.
ProfilerMarker s_CopyDepthMarker(kProfilerCategoryRender, "RenderDeferred.CopyDepth");

constexpr uint32_t kFormatDepthOnly = 142;
constexpr int32_t kDepthBuffer24 = 2;
constexpr uint32_t kResolvedDepthFlags = 4;
constexpr int32_t kRendererType17 = 17;

// Created on the first combine that finds the shader and kept between calls, so later frames only
// compare its shader.
Material* s_CombineMaterial = nullptr;

bool HasShadowCaster(const Shader* shader)
{
    const ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    if (impl == nullptr)
        return false;
    const int32_t active = shader->GetActiveSubShaderIndex();
    // The active index can be negative or past the end, so it is range-checked before use; a pass
    // index of -1 means the subshader has no shadow caster pass.
    return active >= 0 && size_t(active) < impl->subShaders.size() && impl->subShaders[size_t(active)]->m_ShadowCasterPass != -1;
}
}

// With allObjects the list is drawn as it is; otherwise only objects that receive shadows and
// whose shader has a shadow caster pass are drawn.
void RenderForwardObjectsToDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& forward, RenderSurfaceHandle color,
                                 RenderSurfaceHandle depth, bool allObjects)
{
    if (forward.empty())
        return;
    dynamic_array<RenderObjectData> filtered(kMemTempAlloc);
    // A pointer, so that the unfiltered case draws the caller's array without copying it.
    const dynamic_array<RenderObjectData>* list = &forward;
    if (!allObjects)
    {
        // Reserves for a guess of one in four objects passing: 40 objects reserve 10. Below 4
        // objects the quotient would be 0.
        if (forward.size() > 3)
            filtered.reserve(forward.size() / 4);
        const RenderNodeQueue& queue = *context.nodeQueue;
        for (const RenderObjectData& object : forward)
            if ((queue.GetNode(int32_t(object.nodeIndex)).flags & kRendererReceiveShadows) != 0 && HasShadowCaster(object.shader))
                filtered.push_back(object);
        // Returns before any target is activated, so an empty result leaves the device's targets
        // alone.
        if (filtered.empty())
            return;
        list = &filtered;
    }
    GfxDevice& device = *GetGfxDevice();
    DeferredTarget target;
    target.color = color;
    target.depth = depth;
    target.Activate();
    // The capabilities have no depth-bias flag here: the bias is always applied.
    device.SetGlobalDepthBias(1.0f, 0.0f);
    ReplacementShaderInfo none;
    RenderDepthPassForList(*context.camera, *list, *context.renderData, none, 0, *context.passContext);
    // The bias is device-wide state; left set, it would shift the depth of whatever is drawn next.
    device.SetGlobalDepthBias(0.0f, 0.0f);
}

// Both reference parameters change only when the copy succeeds. On other renderers, without a
// camera stack or without a texture, the caller goes on with the depth texture it passed in.
void ResolveDeferredDepth(GfxDevice& device, RenderTexture*& depthTexture, bool& resolved)
{
    const int32_t renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kRendererType17)
        return;
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    if (stack == nullptr)
        return;
    GpuDebugGroupScope scope(device, s_CopyDepthMarker);
    RenderTexture* copy = CreateTemporaryBuiltin(
        *stack, kDeferredSlotResolvedDepth, -1, -1, kDepthBuffer24, kFormatDepthOnly, kResolvedDepthFlags, 1, kDeferredDimension2D);
    if (copy == nullptr)
        return;
    // The copy is named and given its filter mode before Create makes its surfaces, whose handles
    // the resolve then needs.
    copy->SetName("Deferred Depth");
    copy->SetFilterMode(0);
    copy->Create();
    device.ResolveDepthIntoTexture(copy->GetColorSurfaceHandle(), copy->GetDepthSurfaceHandle());
    depthTexture = copy;
    resolved = true;
}

// Returns null when the shader or the temporary texture is not available; in that case the global
// texture names are not touched.
RenderTexture* RenderCombinedDepthNormals(RenderLoopContext& context)
{
    // The shader by name on every call; the material is made once and follows a new shader.
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
    if (shader == nullptr)
        return nullptr;
    if (s_CombineMaterial == nullptr)
        s_CombineMaterial = Material::CreateMaterial(shader, 61);
    else if (s_CombineMaterial->GetShader() != shader)
        s_CombineMaterial->SetShader(shader);
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    // Made without a depth buffer of its own, since the blit only writes colour.
    RenderTexture* texture =
        stack != nullptr ? CreateTemporaryBuiltin(*stack, kDeferredSlotDepthNormals, -1, -1, 0, kDeferredFormatLDRLinear, 0, 1, kDeferredDimension2D)
                         : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Camera DepthNormals");
    texture->SetFilterMode(0);
    texture->Create();
    RenderTexture::SetActive(texture);
    GetGfxDevice()->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    ShaderPassContext& passContext = *context.passContext;
    // The source texture is null: the material has to get its inputs from shader state that is
    // already bound.
    ImageFilterBlit::BlitWithMaterial(passContext, nullptr, texture, 0, *s_CombineMaterial, 0, 0, -1, Vector2f(1, 1), Vector2f(0, 0));
    // Both global names refer to the same texture, so shaders that use either one see this result.
    SetDeferredGlobalTexture(passContext, "_CameraDepthNormalsTexture", texture);
    SetDeferredGlobalTexture(passContext, "_LastCameraDepthNormalsTexture", texture);
    return texture;
}

// The mode bit is tested before the debug group opens, so a camera that does not want the texture
// costs nothing more than the test.
RenderTexture* RenderWantedDepthNormals(RenderLoopContext& context, ProfilerMarker& marker)
{
    if ((context.camera->GetDepthTextureMode() & kDepthTextureModeDepthNormalsBit) == 0)
        return nullptr;
    GpuDebugGroupScope scope(*GetGfxDevice(), marker);
    return RenderCombinedDepthNormals(context);
}
