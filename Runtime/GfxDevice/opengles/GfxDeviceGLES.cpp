/*
 * Implements the device's lifetime, its cached global state, the frame cycle and the hand-over of
 * the GL context. Init makes the context current, starts the call layer, activates the context's
 * record and only then sets states; the destructor undoes this while the context can still be
 * used. Much of the rest guards one rule: the cached state must match GL, so whatever may have
 * changed GL behind the cache ends in InvalidateState. Frame functions reach the back buffer
 * through the current context's framebuffer record and do without it when there is none.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <mutex>
#include <set>
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int32_t kDeviceEventInitialize = 0;
constexpr int32_t kDeviceEventShutdown = 1;

// The ES 3 test is a range check and relies on those levels being consecutive numbers. A level of
// no known family leaves the renderer as it is.
GfxDeviceRenderer RendererForLevel(int32_t level, GfxDeviceRenderer current)
{
    if (level == kGfxLevelES2)
        return kGfxRendererOpenGLES20;
    if (level >= kGfxLevelES3 && level <= kGfxLevelES32)
        return kGfxRendererOpenGLES3x;
    if (IsGfxLevelCore(level))
        return kGfxRendererOpenGLCore;
    return current;
}
}

namespace
{
std::mutex s_LiveSerialsLock;
// Incremented before use, so the first device gets 1 and serial 0 is never live.
uint64_t s_LastSerial = 0;
std::set<uint64_t> s_LiveSerials;
}

bool GfxDeviceGLES::IsLive(uint64_t serial)
{
    // The answer holds for the moment of the call; the lock protects the set, not the lifetime of
    // the device asked about.
    std::lock_guard<std::mutex> lock(s_LiveSerialsLock);
    return s_LiveSerials.count(serial) != 0;
}

GfxDeviceGLES::GfxDeviceGLES()
    : m_VertexDeclarations(GetActiveGfxThreadingMode())
{
    {
        std::lock_guard<std::mutex> lock(s_LiveSerialsLock);
        m_Serial = ++s_LastSerial;
        s_LiveSerials.insert(m_Serial);
    }
    // The state keeps a pointer into this object. m_Api is declared before m_DeviceState, so it is
    // also destroyed after it.
    m_DeviceState.api = &m_Api;
    // This backend records no frame timings: the interface's answers are all it gives.
    SetFrameTimingManager(VZ_NEW(FrameTimingManager, GetMemoryLabel())());
}

// Can stop at several points and returns false without undoing the earlier steps; the caller must
// then destroy the device.
bool GfxDeviceGLES::Init(int32_t level)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.featureLevel = level;
    // Every level but ES 2 asks for major version 3, the desktop levels included.
    GLESCreateMasterGraphicsContext(level == kGfxLevelES2 ? 2 : 3);
    gActiveDeviceStateGLES = &m_DeviceState;
    SetRenderer(RendererForLevel(level, GetRenderer()));

    m_ContextMap = std::make_unique<ContextMapGLES>(m_Api);
    // Without a current context the call layer would read nothing but null strings.
    if (GetCurrentGLContextHandle() == kGLESNoContext)
    {
        ErrorString("OpenGL ES device: no GL context is current, the device cannot start");
        return false;
    }
    if (!m_Api.Init(caps, level))
        return false;
    // The desktop entry points are missing on an OpenGL ES context.
    if (IsGfxLevelCore(level) && caps.gles.glesVersion != 0)
    {
        ErrorString("OpenGL ES device: a desktop OpenGL level cannot run on an OpenGL ES context");
        // Capability detection asked the context for desktop values: its errors go with the device.
        while (m_Api.glGetError() != GL_NO_ERROR)
        {
        }
        return false;
    }
    // Must come before the back buffer is made: it selects the context's record, and with it the
    // framebuffer object that later steps use.
    ActivateGraphicsContext(kGLESMainContextHandle);
    if (!GLESCreateBackBuffer(*this))
    {
        ErrorString("OpenGL ES device: the shell's back buffer could not be made");
        return false;
    }
    InsertDebugMarkerGLES("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    PrintConsoleMessage("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                        IsGfxLevelES(level) ? " ES " : " ",
                        caps.gles.majorVersion,
                        caps.gles.minorVersion,
                        GetGLContextLevelName(level),
                        static_cast<int32_t>(GetCurrentGLContextHandle()));

    // Writes nothing to render target 0: every other target is left alone as well.
    BlendStateDesc noColorWrite;
    for (BlendStateDesc::Target& target : noColorWrite.targets)
        target.writeMask = 0;
    m_NoColorWriteBlendState = m_DeviceState.CreateBlendState(noColorWrite);
    // Invalidation resets the cached bindings, so the default states are set after it, not before.
    InvalidateState();
    SetDepthState(m_DeviceState.defaultDepthState);
    SetBlendState(m_DeviceState.defaultBlendState);

    GetStereoSupport().Initialize(this, this);
    SetTakesPreparedShaderParameters(true);
    m_State.depthBias = 0.0f;
    m_State.slopeDepthBias = 0.0f;
    m_State.invertCulling = false;
    m_State.stateDirty = true;
    GLESSendDeviceEventToPlugins(GetRenderer(), kDeviceEventInitialize);
    return true;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_LiveSerialsLock);
        // The serial goes first, so that objects released further down already see this device as
        // no longer live. Whether it was the last one is decided under the same lock.
        s_LiveSerials.erase(m_Serial);
        last = s_LiveSerials.empty();
    }
    // Init may have failed before the call layer was usable; the steps that depend on a working
    // context are then skipped.
    const bool started = m_ContextMap != nullptr && m_Api.IsCacheValid();
    if (started)
    {
        // Plug-ins hear of the shutdown while the context is current and the back buffer still
        // exists, so they can release their own GL objects.
        GLESMakeMainContextCurrent();
        GLESSendDeviceEventToPlugins(GetRenderer(), kDeviceEventShutdown);
        GLESReleaseBackBuffer(*this);
    }
    for (uint32_t textureID : m_ExternalTextureIDs)
    {
        TextureIdMapGLES::Free(textureID);
        FreeTextureID(TextureID(textureID));
    }
    ReleaseDefaultBuffers();
    m_ConstantBuffers.Clear();
    ReleaseComputeResources();
    DataBuffersGLES::Destroy();
    m_VertexDeclarations.DestroyAll();
    SetFrameTimingManager(nullptr);
    // Samplers are deleted before the context records are dropped on the next step.
    if (started)
        m_DeviceState.DeleteSamplers();
    m_ContextMap.reset();
    if (started)
        GLESReleasePlatformBlitter();
    // Another device may have put its own state here since; only this device's pointer is cleared.
    if (gActiveDeviceStateGLES == &m_DeviceState)
        gActiveDeviceStateGLES = nullptr;
    // Textures still alive keep records whose GL names went with the last device's context.
    if (last)
        TextureIdMapGLES::FreeAll();
}

// ---- State invalidation and plug-ins -----------------------------------------------------------

FrameBufferGLES* GfxDeviceGLES::CurrentFrameBuffer() const
{
    // Null until Init has made the map, and while the map has no current context.
    ContextGLES* context = m_ContextMap != nullptr ? m_ContextMap->GetCurrent() : nullptr;
    return context != nullptr ? context->frameBuffer.get() : nullptr;
}

GLObjectPair GfxDeviceGLES::CurrentDefaultFramebuffer() const
{
    const FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    // Without a framebuffer record the pair falls back to name 0, which in GL is the default
    // framebuffer.
    return frameBuffer != nullptr ? frameBuffer->GetDefaultFramebuffer() : GLObjectPair{0, m_Api.GetCurrentContext()};
}

void GfxDeviceGLES::ResetDeviceState()
{
    const GLObjectPair vertexArray = m_ContextMap != nullptr ? m_ContextMap->GetVertexArray() : GLObjectPair{0, kGLESNoContext};
    m_DeviceState.Init(CurrentDefaultFramebuffer(), vertexArray);
    // The reset disabled the scissor test and may have changed the sRGB conversion.
    m_ScissorEnabled = false;
    // Neither 0 nor 1 equals -1, so the next EvaluateSRGBWrite cannot take its early return. Both
    // callers of this method run it afterwards.
    m_SRGBWriteApplied = -1;
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->ResetPassState();
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_TransformDirty = true;
    // Without a framebuffer record there is nothing to reset in GL yet; the flags above are still
    // set.
    if (CurrentFrameBuffer() == nullptr)
        return;
    ResetDeviceState();
    ApplyFrontFace();
    EvaluateSRGBWrite();
}

void GfxDeviceGLES::DrainPluginErrors(const char* file, int32_t line)
{
    CheckGLError(m_Api, "OPENGL NATIVE PLUG-IN ERROR", file, line);
}

void GfxDeviceGLES::BeginPluginRendering()
{
    DrainPluginErrors(__FILE__, __LINE__);
}

void GfxDeviceGLES::EndPluginRendering()
{
    // Errors are collected before the state reset, so that they are reported as the plug-in's and
    // not blamed on the device's own calls. The plug-in may have changed any binding, hence the
    // full invalidation.
    DrainPluginErrors(__FILE__, __LINE__);
    InvalidateState();
}

int32_t GfxDeviceGLES::GetDeviceLevel() const
{
    return GetGraphicsCaps().gles.featureLevel;
}

void GfxDeviceGLES::SetInvertProjectionMatrix(bool) {}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    // Only non-coherent advanced blending needs a barrier between overlapping draws; coherent
    // hardware keeps the order itself. The entry point can be null.
    if (gles.hasBlendAdvanced && !gles.hasBlendAdvancedCoherent && m_Api.glBlendBarrier != nullptr)
        m_Api.glBlendBarrier();
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_TransformDirty = true;
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_SRGBWriteRequested = enable;
    EvaluateSRGBWrite();
}

bool GfxDeviceGLES::GetSRGBWrite() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Reports what was requested, not what is applied: it stays true while the current targets
    // refuse sRGB writes.
    return caps.hasSRGBReadWrite && caps.gles.hasFramebufferSRGBEnable && m_SRGBWriteRequested;
}

// Combines the request with what the targets allow and calls GL only on a change. With a request
// of true, the per-target cap present and targets that refuse, wanted is 0: from -1 this disables
// the conversion once, and a second call returns early. Without the enable cap only the record
// changes.
void GfxDeviceGLES::EvaluateSRGBWrite()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasSRGBReadWrite)
        return;
    const bool targetsAllow = !caps.gles.hasPerTargetSRGBWrite || m_TargetsAllowSRGBWrite;
    const int32_t wanted = m_SRGBWriteRequested && targetsAllow ? 1 : 0;
    if (wanted == m_SRGBWriteApplied)
        return;
    if (caps.gles.hasFramebufferSRGBEnable)
    {
        if (wanted != 0)
            m_Api.Enable(kGLCapFramebufferSRGB);
        else
            m_Api.Disable(kGLCapFramebufferSRGB);
    }
    m_SRGBWriteApplied = wanted;
}

// ---- Frames ------------------------------------------------------------------------------------

bool GfxDeviceGLES::PresentsAfterDraw() const
{
    return true;
}

void GfxDeviceGLES::BeginFrame()
{
    // A frame starts on the back buffer; what the last frame left there need not be kept.
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->SetBackBufferPending(true);
    m_State.insideFrame = true;
    m_State.stateDirty = true;
}

void GfxDeviceGLES::EndFrame()
{
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->InvalidateBackBufferDepth(true);
    DataBuffersGLES::Get().OnFrameEnd();
    // Lets the first texture upload of the next frame issue its glFinish again.
    m_UploadFinishIssued = false;
    m_State.insideFrame = false;
    m_State.stateDirty = true;
}

void GfxDeviceGLES::PresentFrameImpl()
{
    FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    if (frameBuffer != nullptr && frameBuffer->GetSwitches().opaqueBackBuffer)
    {
        // Compositors blend a back buffer by its alpha: only alpha is written, with 1.
        frameBuffer->MakeBackBufferCurrent();
        const float opaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        m_Api.Clear(GL_COLOR_BUFFER_BIT, opaque, true, 1.0f, 0);
    }
    const GfxDeviceStats::Counters& counters = GetFrameStats().counters;
    // Starts from the upload counts gathered since the last present and adds the draw counters;
    // the upload counts are cleared after sending, so no upload is reported twice.
    GLESFrameStats stats = m_UploadStats;
    stats.drawCalls = counters.drawCalls;
    stats.batches = counters.batches;
    stats.triangles = counters.triangles;
    stats.vertices = counters.vertices;
    stats.setPassCalls = counters.setPassCalls;
    GLESSendFrameStatsToShell(stats);
    m_UploadStats = GLESFrameStats();
    // The next frame draws until it is told otherwise.
    if (frameBuffer != nullptr)
        frameBuffer->DropBackBufferDraws(false);
}

void GfxDeviceGLES::ApplyBackBufferDrawsDropped(bool dropped)
{
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->DropBackBufferDraws(dropped);
}

bool GfxDeviceGLES::IsValidState()
{
    return GLESIsGraphicsStateValid();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    // False means the device cannot go on yet: the state is invalid or the reset query failed.
    // When the query succeeds without a reset, the cached state is still invalidated and the
    // answer is true.
    if (!GLESIsGraphicsStateValid())
        return false;
    bool reset = false;
    if (!GLESQueryGraphicsStateReset(&reset))
        return false;
    if (reset)
    {
        // The context lost its objects: nothing of the pool may be deleted in GL, textures get
        // new names when the engine uploads them again.
        DataBuffersGLES::Get().ForgetAll();
        // The old names must be forgotten before resources are recreated: the context may hand out
        // the same numbers again, and deleting a stale one would then destroy a new object.
        TextureIdMapGLES::ForgetAllNames();
        ForgetCounterBuffer();
        RecreateGpuResources(7);
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushCommands()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(1);
}

bool GfxDeviceGLES::HasGPUFrameCompleted(uint64_t frameIndex)
{
    const DataBuffersGLES& pool = DataBuffersGLES::Get();
    // With frame 5 completed and frame 7 current, 5 and 8 give true, 6 and 7 give false. A frame
    // beyond the current one has no GPU work to wait for.
    return frameIndex <= pool.GetCompletedFrame() || frameIndex > pool.GetCurrentFrame();
}

// ---- Contexts and thread ownership -------------------------------------------------------------

void GfxDeviceGLES::AcquireThreadOwnership()
{
    GLESMakeMainContextCurrent();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    if (!IsValidState())
        return;
    // Submits while the context is still current, since this thread can issue no GL calls once it
    // is released.
    m_Api.Submit(0);
    GLESReleaseCurrentContext();
}

// Needs the map Init creates. SetActive has to come first, because the framebuffer record is
// fetched from the active context and used without a null test. The sRGB switch is evaluated last,
// as ResetDeviceState marks it unknown.
void GfxDeviceGLES::ActivateGraphicsContext(uintptr_t context)
{
    m_ContextMap->SetActive(context);
    FrameBufferGLES& frameBuffer = *CurrentFrameBuffer();
    frameBuffer.SetDevice(this);
    // Drops the back-buffer surfaces but keeps the context's default framebuffer, which the reset
    // below then reads.
    frameBuffer.SetBackBuffer(nullptr, nullptr, frameBuffer.GetDefaultFramebuffer());
    ResetDeviceState();
    frameBuffer.Purge();
    EvaluateSRGBWrite();
}

// ---- Not on this device yet --------------------------------------------------------------------

void GfxDeviceGLES::DestroySubProgram(ShaderSubProgram*) {}
