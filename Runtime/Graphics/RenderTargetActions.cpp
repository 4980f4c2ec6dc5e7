/*
 * Clears viewports, draws blit quads and corrects load and store actions for the rendering paths.
 * ClearCurrentViewport asks ViewportCoversTarget whether a plain device clear will do, and
 * otherwise confines the clear with the scissor or hands it to ClearViewportWithQuad. FillBlitQuad
 * and DrawBlitQuad work as a pair over the device's dynamic buffer: the first writes the chunk,
 * the second draws it. Device state changed for a clear is put back before returning.
 */
#include "Runtime/Graphics/RenderTargetActions.h"

#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr uint32_t kMemorylessSurfaceFlag = 0x2000;
// One pass per combination of the colour, depth and stencil clear bits.
constexpr int32_t kClearQuadPassCount = 8;
constexpr int32_t kLogOnceMode = 512;

// Position and first texture coordinate, registered for the blit quad.
StaticVertexFormat s_BlitQuadFormat(0x11);

bool IsMemoryless(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kMemorylessSurfaceFlag) != 0;
}

// Changes the caller's actions through the references. Only a load or a store is replaced; other
// actions, and surfaces that are null or not memoryless, are left as they are.
void ValidateActions(const RenderSurfaceBase* surface, uint8_t& load, uint8_t& store, const char* loadMessage, const char* storeMessage)
{
    if (!IsMemoryless(surface))
        return;
    if (load == kGfxLoadActionLoad)
    {
        load = kGfxLoadActionDontCare;
        LogMessageOnce(loadMessage, kLogOnceMode, 0);
    }
    if (store == kGfxStoreActionStore)
    {
        store = kGfxStoreActionDontCare;
        LogMessageOnce(storeMessage, kLogOnceMode, 0);
    }
}
} // namespace

bool ViewportCoversTarget(const GfxDevice& device)
{
    if (const IVRDevice* vr = GetIVRDevice(); vr != nullptr && vr->GetActive())
    {
        bool covers = false;
        // A false return means the XR device does not decide, and covers is then ignored in favour
        // of the comparison below.
        if (vr->GetViewportCoversTarget(covers))
            return covers;
    }
    const RectInt viewport = device.GetViewport();
    // A target size of 0 is treated as 1, so the viewport is compared with at least one pixel.
    const int32_t width = std::max(device.GetCurrentTargetWidth(), 1);
    const int32_t height = std::max(device.GetCurrentTargetHeight(), 1);
    return viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
}

void ClearViewportWithQuad(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context, float depth)
{
    Shader* shader = Shader::GetClearShader();
    ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    DrawImmediate* immediate = device.GetDrawImmediate();
    // The active subshader index is checked at both ends before it is used; an unusable shader
    // means nothing is drawn and no state is touched.
    if (impl == nullptr || immediate == nullptr || impl->activeSubShader < 0 || size_t(impl->activeSubShader) >= impl->subShaders.size())
        return;
    SubShader& subShader = *impl->subShaders[size_t(impl->activeSubShader)];
    if (subShader.GetPassCount() != kClearQuadPassCount)
        return;
    // Takes its copy before the full-screen projection is loaded; its destructor restores the
    // matrices on every way out, the early return after a failed pass included.
    DeviceMVPMatricesState savedMatrices(device);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    // In single-pass stereo both eyes draw the same unit square.
    DeviceBuiltinParamsScope savedEyeParams(device);
    if (device.GetState().stereoMode != 0)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
            device.SetStereoMatrix(eye, kStereoMatrixView, kMatrix4x4Identity);
            device.SetStereoMatrix(eye, 4, kMatrix4x4Identity);
        }
    }
    // The pass writes exactly what the flags ask for, the stencil included.
    const bool savedStencil = context.applyStencilState;
    context.applyStencilState = true;
    // The low three clear bits are the pass index, so clear flags of 5 select pass 5 of the eight.
    const int32_t applied =
        subShader.GetPass(int32_t(clearFlags & 7)).ApplyPass(0, impl->defaultProperties, context, shader, nullptr, nullptr, nullptr);
    // Restored before the result is tested, so a pass that fails to apply does not leave the
    // caller's context altered.
    context.applyStencilState = savedStencil;
    if (applied < 0)
        return;
    // Depth 1 is the far end of the projection, 0 its near end.
    const float z = std::clamp(1.0f - 101.0f * depth, -100.0f, 1.0f);
    immediate->Begin(kPrimitiveQuads, (1u << kVertexAttrPosition) | (1u << kVertexAttrColor), false);
    immediate->Color(color.r, color.g, color.b, color.a);
    immediate->Vertex(0.0f, 0.0f, z);
    immediate->Vertex(0.0f, 1.0f, z);
    immediate->Vertex(1.0f, 1.0f, z);
    immediate->Vertex(1.0f, 0.0f, z);
    immediate->End();
}

void ClearCurrentViewport(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& color, int32_t stencil, float depth)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool covers = ViewportCoversTarget(device);
    // A single-pass stereo draw that leaves out an eye cannot be a device clear, which would clear both.
    const bool oneEyeOfStereo = device.GetState().stereoMode != 0 && device.GetState().activeEyes != 3;
    // Three cases rule out a device clear: a partial viewport without scissored clears, one eye of
    // a stereo draw, and a device that wants quads. The last two apply even when the viewport
    // covers the target.
    if ((!covers && !caps.hasScissoredClear) || oneEyeOfStereo || caps.clearsWithQuad)
    {
        if (HasGlobalPassContext())
            ClearViewportWithQuad(device, clearFlags, color, GetGlobalPassContext(), depth);
        return;
    }
    if (covers)
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }
    // The caller's scissor is read before it is overwritten; both the rectangle and whether it was
    // enabled are needed to put it back.
    const bool scissored = device.IsScissorEnabled();
    const RectInt scissor = device.GetScissorRect();
    device.SetScissorRect(device.GetViewport());
    device.Clear(clearFlags, color, depth, stencil);
    if (scissored)
        device.SetScissorRect(scissor);
    else
        device.DisableScissor();
}

// Must succeed before DrawBlitQuad is called, since that draws whichever chunk was filled last.
bool FillBlitQuad(GfxDevice& device, bool flip, const Rectf& rect)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Each vertex takes 20 bytes: three floats of position and two of texture coordinate.
    if (vbo == nullptr || !vbo->GetChunk(20, 4, 2, 0, kPrimitiveQuads, chunk) || chunk.vertices == nullptr)
        return false;
    // Flipping swaps the v of the two edges and leaves the positions alone. With y 0.5 and height
    // 0.25, the bottom edge gets 0.75 and the top 0.5.
    const float bottom = flip ? rect.y + rect.height : rect.y;
    const float top = flip ? rect.y : rect.y + rect.height;
    const float right = rect.x + rect.width;
    const float vertices[4][5] = {
        {0, 0, 0.1f, rect.x, bottom},
        {0, 1, 0.1f, rect.x, top},
        {1, 1, 0.1f, right, top},
        {1, 0, 0.1f, right, bottom},
    };
    std::memcpy(chunk.vertices, vertices, sizeof(vertices));
    // Hands the four written vertices back to the buffer, which has to happen before the chunk is
    // drawn.
    vbo->ReleaseChunk(4, 0);
    return true;
}

void DrawBlitQuad(GfxDevice& device, uint32_t channelMask)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    const MeshVertexFormat* format = s_BlitQuadFormat.GetFormat();
    if (vbo == nullptr || format == nullptr)
        return;
    DynamicVBODrawParams params;
    params.declaration = format->GetVertexDeclaration(device, channelMask);
    params.channelMask = channelMask;
    vbo->DrawChunk(params);
}

void ValidateMemorylessActions(GfxRenderTargetSetup& setup)
{
    // Both limits matter: slots past colorCount are not looked at, and a larger count cannot run
    // past the arrays. Depth is handled separately, even with no colour targets.
    for (int32_t i = 0; i < setup.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        ValidateActions(setup.color[i],
                        setup.colorLoadAction[i],
                        setup.colorStoreAction[i],
                        "Ignoring color surface load action as it is memoryless",
                        "Ignoring color surface store action as it is memoryless");
    ValidateActions(setup.depth,
                    setup.depthLoadAction,
                    setup.depthStoreAction,
                    "Ignoring depth surface load action as it is memoryless",
                    "Ignoring depth surface store action as it is memoryless");
}
