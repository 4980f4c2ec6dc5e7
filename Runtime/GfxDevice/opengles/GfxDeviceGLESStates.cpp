// The OpenGL ES device's fixed-function states: the state objects, the clear with temporary
// states, viewport, scissor and face orientation.
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// Upper bound for the per-target loop in ApplyBlendState, whatever m_ColorTargetCount says: a
// count of 10 is cut to 8.
constexpr int32_t kMaxColorTargets = 8;

// The callers pass bits 3, 2, 1, 0 as red, green, blue, alpha, so bit 3 is red and bit 0 is alpha.
// A mask of 8 writes red alone, 15 writes all four channels.
GLboolean MaskBit(uint8_t mask, int32_t bit)
{
    return (mask & (1 << bit)) != 0 ? GL_TRUE : GL_FALSE;
}

// Whether the targeted setup has depth storage; without a framebuffer state the default
// framebuffer's depth is assumed.
bool TargetHasDepth(const FrameBufferGLES* frameBuffer)
{
    if (frameBuffer == nullptr)
        return true;
    const RenderSurfaceBase* depth = frameBuffer->GetPendingSetup().depth;
    return depth != nullptr && !IsPlaceholderSurface(depth);
}

// Whether the targeted colour attachment is a placeholder without storage.
bool TargetColorIsPlaceholder(const FrameBufferGLES* frameBuffer)
{
    // Attachment 0 alone decides. Without a framebuffer state the answer is false, so the default
    // framebuffer counts as having colour storage.
    return frameBuffer != nullptr && IsPlaceholderSurface(frameBuffer->GetPendingSetup().color[0]);
}
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& desc)
{
    // The const_cast just fits the return type. Callers should treat the object as read-only: the
    // setters compare state pointers, so a change made in place to the current state would not
    // reach GL.
    return const_cast<DeviceBlendState*>(m_DeviceState.CreateBlendState(desc));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& desc)
{
    return const_cast<DeviceDepthState*>(m_DeviceState.CreateDepthState(desc));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& desc)
{
    return const_cast<DeviceStencilState*>(m_DeviceState.CreateStencilState(desc));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& desc)
{
    return const_cast<DeviceRasterState*>(m_DeviceState.CreateRasterState(desc));
}

// Null is ignored. The requested state may be swapped for another before the redundancy check, so
// the comparison with the current state is made on what would really be applied.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    if (TargetColorIsPlaceholder(CurrentFrameBuffer()))
    {
        // Nothing may reach a colour target without storage: the same state with every mask zero.
        BlendStateDesc masked = state->desc;
        for (BlendStateDesc::Target& target : masked.targets)
            target.writeMask = 0;
        state = m_DeviceState.CreateBlendState(masked);
    }
    else if (state->desc.targets[0].writeMask == 0)
        state = m_NoColorWriteBlendState;
    if (state == m_DeviceState.currentBlendState)
        return;
    ApplyBlendState(state);
}

void GfxDeviceGLES::ApplyBlendState(const DeviceBlendState* state)
{
    const DeviceBlendState* previous = m_DeviceState.currentBlendState;
    // Recorded before any GL call is made; the differences below are taken against the saved
    // previous pointer.
    m_DeviceState.currentBlendState = state;
    const GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    // Everything is issued after an unknown state, a state without blending or a change of the
    // per-target mode; otherwise only what changed.
    const bool full = previous == nullptr || !previous->blendEnabled || previous->desc.separateTargets != state->desc.separateTargets;
    // Indexed calls need both a state that asks for separate targets and a driver that exports
    // glColorMaski. Otherwise target 0 is sent through the non-indexed calls, which set every draw
    // buffer at once.
    const bool perTarget = state->desc.separateTargets != 0 && m_Api.glColorMaski != nullptr;
    const int32_t count = perTarget ? std::min(m_ColorTargetCount, kMaxColorTargets) : 1;

    // Class 0 is issued unconditionally and class 1 needs min/max support. Bit 2 marks equations
    // that need advanced blending, which GL accepts just through the single-equation call, so
    // colour and alpha share one value there. Class 3 therefore needs both capabilities. If the
    // capabilities don't cover the class, no call is made and GL keeps its earlier equation.
    const auto setEquation = [&](int32_t i, const DeviceBlendState::GLTarget& target) {
        if (target.equationClass == 0 || (target.equationClass == 1 && gles.hasBlendMinMax))
        {
            if (perTarget)
                m_Api.glBlendEquationSeparatei(i, target.colorEquation, target.alphaEquation);
            else
                m_Api.glBlendEquationSeparate(target.colorEquation, target.alphaEquation);
        }
        else if ((target.equationClass & 2) != 0 && gles.hasBlendAdvanced && ((target.equationClass & 1) == 0 || gles.hasBlendMinMax))
        {
            if (perTarget)
                m_Api.glBlendEquationi(i, target.colorEquation);
            else
                m_Api.glBlendEquation(target.colorEquation);
        }
    };

    if (state->blendEnabled)
    {
        m_Api.Enable(kGLCapBlend);
        for (int32_t i = 0; i < count; ++i)
        {
            const BlendStateDesc::Target& desc = state->desc.targets[i];
            const DeviceBlendState::GLTarget& target = state->glTargets[i];
            // The test of full comes first in each of these conditions, so previous is not
            // dereferenced when it is null.
            const bool maskChanged = full || previous->desc.targets[i].writeMask != desc.writeMask;
            const bool factorsChanged = full || previous->glTargets[i].srcColor != target.srcColor ||
                                        previous->glTargets[i].dstColor != target.dstColor || previous->glTargets[i].srcAlpha != target.srcAlpha ||
                                        previous->glTargets[i].dstAlpha != target.dstAlpha;
            const bool equationChanged =
                full || previous->glTargets[i].colorEquation != target.colorEquation || previous->glTargets[i].alphaEquation != target.alphaEquation;
            const uint8_t mask = desc.writeMask;
            if (perTarget)
            {
                if (maskChanged)
                    m_Api.glColorMaski(i, MaskBit(mask, 3), MaskBit(mask, 2), MaskBit(mask, 1), MaskBit(mask, 0));
                if (factorsChanged)
                    m_Api.glBlendFuncSeparatei(i, target.srcColor, target.dstColor, target.srcAlpha, target.dstAlpha);
            }
            else
            {
                if (maskChanged)
                    m_Api.glColorMask(MaskBit(mask, 3), MaskBit(mask, 2), MaskBit(mask, 1), MaskBit(mask, 0));
                if (factorsChanged)
                    m_Api.glBlendFuncSeparate(target.srcColor, target.dstColor, target.srcAlpha, target.dstAlpha);
            }
            if (equationChanged)
                setEquation(i, target);
        }
    }
    else
    {
        // Factors and equations are not sent on this path, so GL may still hold those of an older
        // state. That is why a previous state without blending counts as a full change when
        // blending is next enabled.
        m_Api.Disable(kGLCapBlend);
        const uint8_t mask = state->desc.targets[0].writeMask;
        if (previous == nullptr || previous->desc.targets[0].writeMask != mask)
            m_Api.glColorMask(MaskBit(mask, 3), MaskBit(mask, 2), MaskBit(mask, 1), MaskBit(mask, 0));
    }
    if (state->desc.alphaToCoverage != 0)
        m_Api.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLCapSampleAlphaToCoverage);
}

// Null is ignored. A target without depth storage gets the default depth state whatever was asked
// for, and repeated requests on such a target then end at the pointer comparison without a GL
// call.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthState* previous = m_DeviceState.currentDepthState;
    if (state != nullptr && !TargetHasDepth(CurrentFrameBuffer()))
        state = m_DeviceState.defaultDepthState;
    if (state == nullptr || state == previous)
        return;
    m_DeviceState.currentDepthState = state;
    if (previous == nullptr || previous->glCompare != state->glCompare)
        m_Api.glDepthFunc(state->glCompare);
    if (previous == nullptr || previous->desc.depthWrite != state->desc.depthWrite)
        m_Api.glDepthMask(state->desc.depthWrite != 0 ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // The reference value is part of the comparison: the same state with reference 1 and then 2 is
    // sent twice.
    if (state == nullptr || (state == m_DeviceState.currentStencilState && stencilRef == m_DeviceState.currentStencilRef))
        return;
    m_Api.SetStencilState(&state->forApi, stencilRef);
    m_DeviceState.currentStencilState = state;
    m_DeviceState.currentStencilRef = stencilRef;
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (state == nullptr)
        return;
    // The state is kept as the caller passed it, before bias and forced culling are mixed in.
    // SetForceCullMode passes it back through here, so the global bias is not added twice and the
    // state's own cull mode returns when the override is lifted.
    m_RequestedRasterState = state;
    if (m_State.depthBias != 0.0f || m_State.slopeDepthBias != 0.0f)
    {
        RasterStateDesc biased = state->desc;
        // The sum is made in float and truncated toward zero: a state bias of 2 with a global bias
        // of 1.75 gives 3.75, stored as 3. The slope bias stays a float and keeps its fraction.
        biased.depthBias = static_cast<int32_t>(static_cast<float>(biased.depthBias) + m_State.depthBias);
        biased.slopeDepthBias += m_State.slopeDepthBias;
        state = m_DeviceState.CreateRasterState(biased);
    }
    // A value of -1 means no override. This step starts from the state that the bias step may have
    // produced, so a forced copy carries the global bias too.
    if (m_State.forceCullMode != -1 && state->desc.cullMode != m_State.forceCullMode)
    {
        RasterStateDesc forced = state->desc;
        forced.cullMode = m_State.forceCullMode;
        state = m_DeviceState.CreateRasterState(forced);
    }
    const DeviceRasterState* previous = m_DeviceState.currentRasterState;
    if (state == previous)
        return;
    m_DeviceState.currentRasterState = state;
    const RasterStateDesc& desc = state->desc;
    if (previous == nullptr || previous->desc.cullMode != desc.cullMode)
        m_Api.SetCullMode(desc.cullMode);
    // The flag and the GL switch are opposites: with depth clipping off, clamping is enabled, and
    // geometry beyond the near and far planes is kept with its depth clamped.
    if (GetGraphicsCaps().gles.hasDepthClamp && (previous == nullptr || previous->desc.depthClip != desc.depthClip))
    {
        if (desc.depthClip == 0)
            m_Api.Enable(kGLCapDepthClamp);
        else
            m_Api.Disable(kGLCapDepthClamp);
    }
    if (previous == nullptr || previous->desc.depthBias != desc.depthBias || previous->desc.slopeDepthBias != desc.slopeDepthBias)
    {
        // GL takes the slope factor first and the constant units second. The offset capability
        // stays on while either of them is non-zero.
        m_Api.glPolygonOffset(desc.slopeDepthBias, static_cast<float>(desc.depthBias));
        if (desc.depthBias != 0 || desc.slopeDepthBias != 0.0f)
            m_Api.Enable(kGLCapPolygonOffsetFill);
        else
            m_Api.Disable(kGLCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int32_t cullMode)
{
    if (cullMode == m_State.forceCullMode)
        return;
    m_State.forceCullMode = cullMode;
    m_State.stateDirty = true;
    // Reapplies the last requested state under the new override. Before any raster state has been
    // requested the pointer may be null, which SetRasterState ignores; the override then takes
    // effect with the first real state.
    SetRasterState(m_RequestedRasterState);
}

// OpenGL ES has no glPolygonMode, so the request is dropped and GetWireframe reports false.
void GfxDeviceGLES::SetWireframe(bool) {}

bool GfxDeviceGLES::GetWireframe() const
{
    return false;
}

// glClear obeys the colour, depth and stencil write masks, so each buffer to be cleared first gets
// a state with its mask fully open. These states are not undone here: they stay recorded as
// current, and the next Set call for each kind compares against them and sends what differs.
void GfxDeviceGLES::ClearWithTemporaryStates(bool clearColor, bool clearDepth, bool clearStencil, const ColorRGBAf& color, float depth,
                                             int32_t stencil, int32_t colorTargetCount)
{
    GLbitfield bits = 0;
    if (clearColor)
    {
        // The copy starts from the current state, or the default one before any was set, so that
        // little besides the write masks changes.
        const DeviceBlendState* current =
            m_DeviceState.currentBlendState != nullptr ? m_DeviceState.currentBlendState : m_DeviceState.defaultBlendState;
        BlendStateDesc desc = current->desc;
        for (BlendStateDesc::Target& target : desc.targets)
            target.writeMask = 15;
        const int32_t savedCount = m_ColorTargetCount;
        // ApplyBlendState reads the member to know how many attachments get a per-target mask, so
        // the clear's own count is swapped in for this one call and put back at once.
        m_ColorTargetCount = colorTargetCount;
        SetBlendState(m_DeviceState.CreateBlendState(desc));
        m_ColorTargetCount = savedCount;
        bits |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gles.hasNVCoverageSample)
            bits |= 0x8000;
    }
    if (clearDepth)
    {
        const DeviceDepthState* current =
            m_DeviceState.currentDepthState != nullptr ? m_DeviceState.currentDepthState : m_DeviceState.defaultDepthState;
        DepthStateDesc desc = current->desc;
        desc.depthWrite = 1;
        SetDepthState(m_DeviceState.CreateDepthState(desc));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
    {
        const DeviceStencilState* current =
            m_DeviceState.currentStencilState != nullptr ? m_DeviceState.currentStencilState : m_DeviceState.defaultStencilState;
        StencilStateDesc desc = current->desc;
        desc.writeMask = 255;
        // The current reference is passed on unchanged; the value to clear to travels separately,
        // in the Clear call below.
        SetStencilState(m_DeviceState.CreateStencilState(desc), m_DeviceState.currentStencilRef);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits == 0)
        return;
    const float values[4] = {color.r, color.g, color.b, color.a};
    m_Api.Clear(bits, values, false, depth, stencil);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    // A current framebuffer state takes over the whole clear. The direct path below serves the
    // case without one and uses the device's own colour target count.
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
    {
        frameBuffer->Clear(clearFlags, color, depth, stencil);
        return;
    }
    ClearWithTemporaryStates((clearFlags & kGfxClearColor) != 0,
                             (clearFlags & kGfxClearDepth) != 0,
                             (clearFlags & kGfxClearStencil) != 0,
                             color,
                             depth,
                             stencil,
                             m_ColorTargetCount);
}

// ---- Face orientation, viewport and scissor ----------------------------------------------------

void GfxDeviceGLES::ApplyFrontFace()
{
    // The two flags cancel out: neither or both set gives GL_CW, exactly one gives GL_CCW. Both
    // setters call this after storing their flag, since the result depends on the pair.
    m_Api.glFrontFace(m_OddNegativeScale != m_State.invertCulling ? GL_CCW : GL_CW);
}

void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (invert == m_State.invertCulling)
        return;
    m_State.invertCulling = invert;
    ApplyFrontFace();
    m_State.stateDirty = true;
}

void GfxDeviceGLES::SetOddNegativeScale(bool mirrored)
{
    if (mirrored == m_OddNegativeScale)
        return;
    m_OddNegativeScale = mirrored;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Stored before the stereo check, so GetViewport returns the latest request even in stereo
    // mode 1, where the rectangle is not forwarded from here.
    m_Viewport = rect;
    if (m_State.stereoMode == 1)
        return;
    SetViewportStereo(rect);
}

RectInt GfxDeviceGLES::GetViewport() const
{
    return m_Viewport;
}

void GfxDeviceGLES::SetViewportStereo(const RectInt& rect)
{
    // Without a current framebuffer state nothing is forwarded, and m_Viewport is left as it was.
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The test is switched on once, at the first rectangle after a disable; later calls just
    // update the rectangle.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kGLCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    SetScissorRectStereo(rect);
}

// Forwards the rectangle without touching m_Scissor or the enable flag, so GetScissorRect keeps
// returning what SetScissorRect last stored.
void GfxDeviceGLES::SetScissorRectStereo(const RectInt& rect)
{
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->SetScissor(rect);
}

void GfxDeviceGLES::MarkScissorEnabled()
{
    // Bookkeeping without a GL call. Afterwards SetScissorRect skips its enable, and
    // DisableScissor no longer returns early.
    m_ScissorEnabled = true;
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    // The test may have been switched on behind the call layer (MarkScissorEnabled), so the
    // call is made whatever the call layer's cache says.
    if (m_Api.IsEnabled(kGLCapScissorTest))
        m_Api.Disable(kGLCapScissorTest);
    else
        m_Api.glDisable(GL_SCISSOR_TEST);
    m_ScissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}

RectInt GfxDeviceGLES::GetScissorRect() const
{
    // The last rectangle survives DisableScissor, so check IsScissorEnabled to know whether it is
    // in force.
    return m_Scissor;
}
