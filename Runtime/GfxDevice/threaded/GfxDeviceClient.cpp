/*
 * Implements the device that engine code calls, and turns its calls into commands for the render
 * thread or passes them straight to the real device. m_Recording chooses the path: it is set while
 * a render thread owns the device or a display list is being built. Commands go through m_Writer
 * into the stream of the current context, which is the main ring at index 0 or a growable stream
 * for a list. The client keeps its own copies of state, targets and handles, so many questions are
 * answered without waiting. Handles are client records whose real object may be filled in later by
 * the worker.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <cmath>
#include <cstddef>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/AsyncUploadPump.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/GfxDoubleCache.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ProfilerMarker s_WaitForPresentMarker(0, "Gfx.WaitForPresentOnGfxThread");

// The main thread's waits for ring space: the start of the current wait and the total.
uint64_t s_WaitStartTicks = 0;
// Relaxed order is enough for this total, as no other data is published through it.
std::atomic<uint64_t> s_WaitTicks{0};

// Called in pairs, with true when a wait begins and false when it ends: a wait from tick 100 to
// tick 130 adds 30.
void OnWriterWait(bool waiting)
{
    const uint64_t now = GetHighResolutionTicks();
    if (waiting)
        s_WaitStartTicks = now;
    else
        s_WaitTicks.fetch_add(now - s_WaitStartTicks, std::memory_order_relaxed);
}

// Valid just for surfaces this client made, since the cast is not checked. Constness is dropped
// because the load and store state changes even through const handles. Null stays null.
ClientRenderSurface* AsClient(const RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(const_cast<RenderSurfaceBase*>(surface));
}

// Commands that create, upload, name or destroy a resource: a display list holding one is refused.
bool TouchesResources(GfxCommandId id)
{
    // Record asks this for the commands it writes. Creating and destroying compute programs is not
    // listed here; those methods mark the context themselves.
    switch (id)
    {
        case kGfxCmd_CreateBlendState:
        case kGfxCmd_CreateDepthState:
        case kGfxCmd_CreateStencilState:
        case kGfxCmd_CreateRasterState:
        case kGfxCmd_DestroySubProgram:
        case kGfxCmd_CreateRenderColorSurface:
        case kGfxCmd_CreateRenderDepthSurface:
        case kGfxCmd_DestroyRenderSurface:
        case kGfxCmd_RegisterNativeTexture:
        case kGfxCmd_UnregisterNativeTexture:
        case kGfxCmd_UploadTexture2D:
        case kGfxCmd_UploadTextureSubData2D:
        case kGfxCmd_UploadTextureCube:
        case kGfxCmd_UploadTexture3D:
        case kGfxCmd_UploadTexture2DArray:
        case kGfxCmd_UploadTextureCubeArray:
        case kGfxCmd_CreateSparseTexture:
        case kGfxCmd_UploadSparseTextureTile:
        case kGfxCmd_DeleteTexture:
        case kGfxCmd_UpdateBuffer:
        case kGfxCmd_DeleteBuffer:
        case kGfxCmd_InitializeBuffer:
        case kGfxCmd_EndBufferWrite:
        case kGfxCmd_UpdateBufferRanges:
        case kGfxCmd_AllocRenderSurface:
        case kGfxCmd_DeallocRenderSurface:
        case kGfxCmd_CreateAsyncReadbackData:
        case kGfxCmd_DeleteAsyncReadbackData:
        case kGfxCmd_DestroyGpuProgram:
        case kGfxCmd_SetTextureName:
        case kGfxCmd_SetRenderSurfaceName:
        case kGfxCmd_SetBufferName: return true;
        default: return false;
    }
}

// The client whose render thread gates the freeing of replaced cache tables.
std::atomic<GfxDeviceClient*> s_FencedClient{nullptr};

// Gives the fence that the next InsertCPUFence will hand out, so commands recorded up to now lie
// before it. With 7 as the last fence this returns 8, which passes once the render thread reaches
// that later fence. Without a client it is 0.
uint32_t CurrentFrameFence()
{
    const GfxDeviceClient* client = s_FencedClient.load(std::memory_order_acquire);
    return client != nullptr ? NextCPUFence(client->GetLastFence()) : 0;
}

// Without a client there is no render thread to wait for, so any fence counts as passed.
bool HasFrameFencePassed(uint32_t fence)
{
    const GfxDeviceClient* client = s_FencedClient.load(std::memory_order_acquire);
    return client == nullptr || client->GetWorker()->HasCPUFencePassed(fence);
}

const GfxDoubleCacheFences kDoubleCacheFences{&CurrentFrameFence, &HasFrameFencePassed};
}

void GfxDeviceClient::InstallDoubleCacheFences()
{
    // The client is stored before the hooks, so a thread that sees the hooks finds a client behind
    // them.
    s_FencedClient.store(this, std::memory_order_release);
    g_GfxDoubleCacheFences.store(&kDoubleCacheFences, std::memory_order_release);
}

void GfxDeviceClient::RemoveDoubleCacheFences()
{
    // Withdraws the hooks just when this client is the installed one; another client's stay in
    // place. The exchange overwrites its expected value on failure, hence the local copy of this.
    GfxDeviceClient* self = this;
    if (s_FencedClient.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel))
        g_GfxDoubleCacheFences.store(nullptr, std::memory_order_release);
}

// Prepares a context for its next list. The flag, stage bytes and patch tables describe the bytes
// in the stream, so they are cleared together with the write cursor. The stream is null for the
// main context of an unthreaded client.
void GfxRecordingContext::Reset()
{
    if (stream != nullptr)
        stream->ResetWriteCursor();
    touchesResources = false;
    stageInfoSet = false;
    std::memset(stages, 0, sizeof(stages));
    contextValue = 0;
    for (dynamic_array<DisplayListPatch>& table : patches)
        table.clear();
    std::memset(totals, 0, sizeof(totals));
}

// Turns marks, which are positions within one stage's packed values, into patches at offsets
// within the whole list. With the values at 200 in the list and a binding at byte 16 of them, the
// patch is placed at 216.
void GfxRecordingContext::AddTexturePatches(const dynamic_array<GpuProgramParameterPatch>& marked, uint64_t valuesOffset, const uint8_t* values)
{
    for (const GpuProgramParameterPatch& mark : marked)
    {
        // The mark is at the binding's texture; a patch replaces the whole binding, whose bind and
        // sampler indices it keeps.
        const uint32_t bindingAt = mark.position - uint32_t(offsetof(GfxTextureBinding, texture));
        GfxTextureBinding binding;
        // Copied out because a position in packed bytes need not be aligned for the struct.
        std::memcpy(&binding, values + bindingAt, sizeof(binding));
        DisplayListPatch patch;
        patch.offset = valuesOffset + bindingAt;
        patch.name = mark.name;
        patch.sheetOffset = mark.sheetOffset;
        patch.extra[0] = binding.bindIndex;
        patch.extra[1] = binding.samplerIndex;
        patch.foundCount = 1;
        patch.wantedCount = 1;
        AddPatch(kPatchTextures, patch);
    }
}

// Construction and the real device.

GfxDeviceClient::GfxDeviceClient(MemLabelId label, uint32_t flags, uint32_t streamSize, GfxDeviceWorker* worker)
    : GfxDevice(label)
    , m_Threaded(GetActiveGfxThreadingMode() != kGfxThreadingModeNonThreaded)
    , m_Recording(m_Threaded)
    , m_ExternalWorker((flags & kFlagExternalWorker) != 0)
    , m_Worker(worker)
{
    // Only a threaded client has a main ring. The growable stream after it is made in both modes,
    // because an unthreaded client can record display lists too.
    if (m_Threaded)
        m_Contexts[0].stream = VZ_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeThreaded, streamSize, label);
    m_Contexts[1].stream = VZ_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeGrowable, 0, label);
    // Selected once the streams exist, because the writer takes its starting offset from the
    // stream it is given.
    SelectContext(0);
    // The wait statistics cover the client's own ring; with an external worker no callback is
    // installed.
    if (!m_ExternalWorker && m_Contexts[0].stream != nullptr)
        m_Contexts[0].stream->SetWriterIdleCallback(&OnWriterWait);
    // A client that was handed no worker makes its own on the main ring, whose pointer is null
    // when unthreaded.
    if (m_Worker == nullptr)
        m_Worker = VZ_NEW(GfxDeviceWorker, label)(m_Contexts[0].stream);
    for (ClientRenderSurface*& surface : {std::ref(m_BackBufferColor), std::ref(m_BackBufferDepth)})
    {
        // The qualified call goes around this class's override, which would record a command or
        // call a real device that is not attached yet. The color flag is corrected for the depth
        // surface below.
        surface = static_cast<ClientRenderSurface*>(GfxDevice::AllocRenderSurface(true));
        surface->backBuffer = true;
    }
    m_BackBufferColor->colorSurface = true;
    m_BackBufferDepth->colorSurface = false;
    SetDynamicVBO(VZ_NEW(ThreadedDynamicVBO, label)(*this));
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Withdrawn first, so that cache code stops asking a client that is going away about fences.
    RemoveDoubleCacheFences();
    // The default vertex and quad index buffers this client made, deleted while its device still runs.
    if (m_RealDevice != nullptr)
        ReleaseDefaultBuffers();
    // The worker reads from the main ring, so it is told to quit and has to answer before the
    // streams are deleted below. The command goes to context 0 whatever context was current.
    if (m_Threaded && !m_ExternalWorker && m_RealDevice != nullptr)
    {
        SelectContext(0);
        m_Writer.Write(kGfxCmd_Quit, {});
        m_Worker->WaitForSignal();
    }
    for (GfxRecordingContext& context : m_Contexts)
        if (context.stream != nullptr)
            VZ_DELETE(context.stream, kMemGfxThread);
    // An external worker was passed in by the creator and is not this client's to delete.
    if (!m_ExternalWorker)
        VZ_DELETE(m_Worker, GetMemoryLabel());
    GfxDevice::DeallocRenderSurface(m_BackBufferColor);
    GfxDevice::DeallocRenderSurface(m_BackBufferDepth);
    // Frees staging memory of writes that were begun but not ended. kDirect is a marker for a
    // mapped buffer, not an allocation, so it must not be freed.
    for (auto& entry : m_Staging)
        if (entry.second.memory != nullptr && entry.second.memory != ClientBufferStaging::kDirect)
            VZ_FREE(kMemGfxThread, entry.second.memory);
}

// Null detaches the device. With a real device, the back-buffer handles are connected at once, so
// that target sizes and render-target changes can find the real surfaces behind them.
void GfxDeviceClient::AttachRealDevice(GfxDevice* real)
{
    m_RealDevice = real;
    if (real != nullptr)
        LinkBackBuffers();
}

// Has to run again whenever the real back buffers may have been exchanged, as after setting them,
// switching the graphics context or changing the display. Before a device is attached there is
// nothing to link.
void GfxDeviceClient::LinkBackBuffers()
{
    if (m_RealDevice == nullptr)
        return;
    m_Worker->PointBackBuffers(*m_RealDevice, m_BackBufferColor, m_BackBufferDepth);
}

void GfxDeviceClient::SelectContext(int32_t index)
{
    // Context and writer change together: the context holds the stage bytes and patches that
    // describe what the writer puts into its stream.
    m_CurrentContext = &m_Contexts[index];
    m_Writer.SetStream(m_CurrentContext->stream);
}

RenderSurfaceBase* GfxDeviceClient::RealSurface(const RenderSurfaceBase* surface)
{
    return RealSurfaceOf(surface);
}

void GfxDeviceClient::Record(GfxCommandId id, std::initializer_list<GfxArg> args)
{
    Record(id, args.begin(), args.size());
}

void GfxDeviceClient::Record(GfxCommandId id, const GfxArg* args, size_t count)
{
    // The mark goes to the current context, where EndRecording reads it to decide whether a list
    // may be kept. On the main context it has no such reader.
    if (TouchesResources(id))
        MarkTouchesResources();
    m_Writer.Write(id, args, count);
    // Waiting belongs to the main ring only: a display list is not replayed while it is written.
    if (GetGfxCommandInfo(id)->after == kGfxAfterWait && m_RecordingDepth == 0)
        m_Worker->WaitForSignal();
}

// Serves commands that the table does not make waiting ones but whose result the caller needs now.
// Inside a display list it submits without waiting, since the worker has not been given those
// bytes.
void GfxDeviceClient::SubmitAndWait()
{
    m_Writer.Submit();
    if (m_RecordingDepth == 0)
        m_Worker->WaitForSignal();
}

// Display lists.

bool GfxDeviceClient::BeginRecording()
{
    // Bound before the depth changes, because the stage bytes are copied from the context being
    // left: the list starts with the shaders that are active outside it, and IsShaderActive goes
    // on giving the same answers.
    const GfxRecordingContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    GfxRecordingContext& context = m_Contexts[m_RecordingDepth];
    std::memcpy(context.stages, previous.stages, sizeof(context.stages));
    context.stageInfoSet = false;
    context.contextValue = 0;
    SelectContext(m_RecordingDepth);
    // Makes even an unthreaded client write commands instead of calling the real device, until the
    // list ends.
    m_Recording = true;
    return true;
}

// Closes the list, builds the ThreadedDisplayList from the recorded bytes and the context's
// patches, and then plays it once in the context outside. The list is constructed before Reset,
// which rewinds the stream and empties the tables it is made from.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* params)
{
    GfxRecordingContext& context = *m_CurrentContext;
    m_Writer.Write(kGfxCmd_EndOfList, {});
    void* memory = VZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(ThreadedDisplayList), alignof(ThreadedDisplayList));
    ThreadedDisplayList* list =
        new (memory) ThreadedDisplayList(kMemGfxDevice, context.stream->GetReadBuffer(), context.stream->GetUsedSize(), context);
    // Read before Reset, which clears the flag.
    const bool touched = context.touchesResources;
    context.Reset();
    --m_RecordingDepth;
    // A threaded client stays in recording mode on its main ring; an unthreaded one returns to
    // calling the real device.
    m_Recording = m_RecordingDepth > 0 || m_Threaded;
    SelectContext(0);
    // Recording has sent nothing to the device so far, so this call is what makes the commands
    // take effect. It happens for a refused list too; otherwise its commands would be lost.
    list->Call(*this, params);
    if (touched)
    {
        // Replaying such a list would create, upload or destroy the same resource again. The
        // caller gets null and false, and has to issue the commands anew next time.
        list->Release();
        *outList = nullptr;
        return false;
    }
    *outList = list;
    return true;
}

// Writes the call followed by one block of patch values for each kind the list has patches of, in
// rising order of kind. Whoever replays the call must take the blocks in that order. The values
// are resolved from the sheet here, on the recording thread, so later changes to the sheet do not
// affect this call.
void GfxDeviceClient::WriteDisplayListCall(ThreadedDisplayList* list, const ShaderPropertySheet& sheet)
{
    m_Writer.Write(kGfxCmd_CallDisplayList, {list});
    ThreadedStreamBuffer& stream = *m_Writer.GetStream();
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
        if (list->HasPatches(kind))
            list->WritePatchValues(kind, *this, sheet, static_cast<uint8_t*>(stream.GetWriteDataPointer(list->GetPatchBlockSize(kind))));
    // Publishes the call and its patch blocks as one piece of work, without waiting for the next
    // submitting command.
    m_Writer.Submit();
}

void GfxDeviceClient::SetStageInfo(const uint8_t* stages)
{
    std::memcpy(m_CurrentContext->stages, stages, sizeof(m_CurrentContext->stages));
}

// Lifetime and global switches.

void GfxDeviceClient::InvalidateState()
{
    // The base versions are named outright so that just the client's copies change. Calling the
    // overrides would write three matrix commands besides the one below.
    GfxDevice::InvalidateState();
    const Matrix4x4f identity = MakeIdentityMatrix4x4();
    GfxDevice::SetWorldMatrix(identity);
    GfxDevice::SetViewMatrix(identity);
    GfxDevice::SetProjectionMatrix(identity);
    if (m_Recording)
        Record(kGfxCmd_InvalidateState, {});
    else
        m_RealDevice->InvalidateState();
}

void GfxDeviceClient::SetDeviceIntSetting(int32_t value)
{
    // The usual shape of a setter here: update the client's copy, so getters answer at once, then
    // record the call or forward it.
    GfxDevice::SetDeviceIntSetting(value);
    if (m_Recording)
        Record(kGfxCmd_SetDeviceIntSetting, {value});
    else
        m_RealDevice->SetDeviceIntSetting(value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    // Only attached surfaces whose clear bit is set change state. Clearing stencil alone is enough
    // to mark the depth surface, which holds both.
    for (int32_t i = 0; i < m_ActiveColorCount; ++i)
        if ((clearFlags & kGfxClearColor) && m_ActiveColor[i] != nullptr)
            m_ActiveColor[i]->loadStoreState = kClientSurfaceCleared;
    if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) && m_ActiveDepth != nullptr)
        m_ActiveDepth->loadStoreState = kClientSurfaceCleared;
    if (m_Recording)
        Record(kGfxCmd_Clear, {clearFlags, color.r, color.g, color.b, color.a, depth, stencil});
    else
        m_RealDevice->Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // An unchanged value costs no command. The base call below stores the new value, on which the
    // next comparison depends.
    if (invert == GetState().invertProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (m_Recording)
        Record(kGfxCmd_SetInvertProjectionMatrix, {invert});
    else
        m_RealDevice->SetInvertProjectionMatrix(invert);
}

void GfxDeviceClient::BlendBarrier()
{
    if (m_Recording)
        Record(kGfxCmd_BlendBarrier, {});
    else
        m_RealDevice->BlendBarrier();
}

// Fixed-function state: one record per distinct description; the worker fills in the real state.

namespace
{
template<typename Map, typename Desc>
auto& InternState(Map& map, const Desc& desc, bool& inserted)
{
    // An equal description returns the existing record untouched. Callers hand out the address of
    // the record, so the map has to keep its elements in place as it grows.
    auto [it, added] = map.try_emplace(desc);
    inserted = added;
    if (added)
        it->second.desc = desc;
    return it->second;
}
}

// The returned handle is the address of a client record, not a real state, and SetBlendState casts
// it back. While recording, the worker fills in the real state later, so the client must not rely
// on it yet. Asking twice for the same description writes one command and returns the same handle
// twice.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& desc)
{
    bool inserted;
    BlendRecord& record = InternState(m_BlendStates, desc, inserted);
    if (inserted)
    {
        if (m_Recording)
            Record(kGfxCmd_CreateBlendState, {&record});
        else
            record.real = m_RealDevice->CreateBlendState(desc);
    }
    return reinterpret_cast<DeviceBlendState*>(&record);
}

// Equal descriptions share a record, so handles can be compared by address. As with blend states,
// the pointer must go back through this client and not directly to a real device.
DeviceDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& desc)
{
    bool inserted;
    DepthRecord& record = InternState(m_DepthStates, desc, inserted);
    if (inserted)
    {
        if (m_Recording)
            Record(kGfxCmd_CreateDepthState, {&record});
        else
            record.real = m_RealDevice->CreateDepthState(desc);
    }
    return reinterpret_cast<DeviceDepthState*>(&record);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& desc)
{
    bool inserted;
    StencilRecord& record = InternState(m_StencilStates, desc, inserted);
    if (inserted)
    {
        // The command carries the address of the record, which holds the description to create
        // from and the place for the real state.
        if (m_Recording)
            Record(kGfxCmd_CreateStencilState, {&record});
        else
            record.real = m_RealDevice->CreateStencilState(desc);
    }
    return reinterpret_cast<DeviceStencilState*>(&record);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& desc)
{
    bool inserted;
    // A new record is entered before the device is asked, so the command below can point at memory
    // that stays with the client.
    RasterRecord& record = InternState(m_RasterStates, desc, inserted);
    if (inserted)
    {
        if (m_Recording)
            Record(kGfxCmd_CreateRasterState, {&record});
        else
            record.real = m_RealDevice->CreateRasterState(desc);
    }
    return reinterpret_cast<DeviceRasterState*>(&record);
}

// The recorded form passes the handle as it is, because the real state may not exist until the
// render thread reaches the command. The direct form unwraps it here. Null is passed on as null.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (m_Recording)
        Record(kGfxCmd_SetBlendState, {state});
    else
        m_RealDevice->SetBlendState(state != nullptr ? reinterpret_cast<const BlendRecord*>(state)->real : nullptr);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (m_Recording)
        Record(kGfxCmd_SetRasterState, {state});
    else
        m_RealDevice->SetRasterState(state != nullptr ? reinterpret_cast<const RasterRecord*>(state)->real : nullptr);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (m_Recording)
        Record(kGfxCmd_SetDepthState, {state});
    else
        m_RealDevice->SetDepthState(state != nullptr ? reinterpret_cast<const DepthRecord*>(state)->real : nullptr);
}

// The reference value travels beside the state and is not part of the record, so one record serves
// all reference values.
void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (m_Recording)
        Record(kGfxCmd_SetStencilState, {state, stencilRef});
    else
        m_RealDevice->SetStencilState(state != nullptr ? reinterpret_cast<const StencilRecord*>(state)->real : nullptr, stencilRef);
}

void GfxDeviceClient::SetGlobalStencilRefBits(int32_t bits)
{
    // No command is written: the value lives in the base state and in the current context. A new
    // or reset context starts again with 0.
    GfxDevice::SetGlobalStencilRefBits(bits);
    m_CurrentContext->contextValue = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    // Kept outside the shared state, which is why CopyStateFrom copies it separately.
    m_SRGBWrite = enable;
    if (m_Recording)
        Record(kGfxCmd_SetSRGBWrite, {enable});
    else
        m_RealDevice->SetSRGBWrite(enable);
}

void GfxDeviceClient::SetInvertCulling(bool invert)
{
    // The state is written directly and marked dirty even when the value is the same as before; no
    // comparison filters the call.
    m_State.invertCulling = invert;
    m_State.stateDirty = true;
    if (m_Recording)
        Record(kGfxCmd_SetInvertCulling, {invert});
    else
        m_RealDevice->SetInvertCulling(invert);
}

void GfxDeviceClient::SetForceCullMode(int32_t cullMode)
{
    m_State.forceCullMode = cullMode;
    m_State.stateDirty = true;
    if (m_Recording)
        Record(kGfxCmd_SetForceCullMode, {cullMode});
    else
        m_RealDevice->SetForceCullMode(cullMode);
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_Wireframe = enable;
    if (m_Recording)
        Record(kGfxCmd_SetWireframe, {enable});
    else
        m_RealDevice->SetWireframe(enable);
}

// Transforms: the client keeps every matrix itself.

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (m_Recording)
        Record(kGfxCmd_SetWorldMatrix, {matrix.m_Data});
    else
        m_RealDevice->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (m_Recording)
        Record(kGfxCmd_SetViewMatrix, {matrix.m_Data});
    else
        m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (m_Recording)
        Record(kGfxCmd_SetProjectionMatrix, {matrix.m_Data});
    else
        m_RealDevice->SetProjectionMatrix(matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    // The command carries no matrix. The render thread multiplies its own copies, which match
    // because the matrix setters went through the same stream earlier.
    GfxDevice::UpdateViewProjectionMatrix();
    if (m_Recording)
        Record(kGfxCmd_UpdateViewProjectionMatrix, {});
    else
        m_RealDevice->UpdateViewProjectionMatrix();
}

void GfxDeviceClient::SetStereoActiveEyes(int32_t eyeMask)
{
    // Callers may set the mask freely per draw: an unchanged mask returns before it touches the
    // stream.
    if (eyeMask == GetState().activeEyes)
        return;
    GfxDevice::SetStereoActiveEyes(eyeMask);
    if (m_Recording)
        Record(kGfxCmd_SetStereoActiveEyes, {eyeMask});
    else
        m_RealDevice->SetStereoActiveEyes(eyeMask);
}

void GfxDeviceClient::UpdateStereoViewProjection(int32_t eye)
{
    GfxDevice::UpdateStereoViewProjection(eye);
    if (m_Recording)
        Record(kGfxCmd_UpdateStereoViewProjection, {eye});
    else
        m_RealDevice->UpdateStereoViewProjection(eye);
}

void GfxDeviceClient::SetStereoEyeViewport(int32_t eye, const RectInt& rect)
{
    GfxDevice::SetStereoEyeViewport(eye, rect);
    if (m_Recording)
        Record(kGfxCmd_SetStereoEyeViewport, {eye, rect.x, rect.y, rect.width, rect.height});
    else
        m_RealDevice->SetStereoEyeViewport(eye, rect);
}

void GfxDeviceClient::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    if (m_Recording)
        Record(kGfxCmd_SetStereoMatrix, {eye, kind, &matrix});
    else
        m_RealDevice->SetStereoMatrix(eye, kind, matrix);
}

void GfxDeviceClient::SetStereoEyeScissorRects(const RectInt& left, const RectInt& right)
{
    GfxDevice::SetStereoEyeScissorRects(left, right);
    if (m_Recording)
        Record(kGfxCmd_SetStereoEyeScissorRects, {left.x, left.y, left.width, left.height, right.x, right.y, right.width, right.height});
    else
        m_RealDevice->SetStereoEyeScissorRects(left, right);
}

void GfxDeviceClient::PushStereoMatrices()
{
    // The client and the real device each keep a stack. Both push here and both pop in
    // PopStereoMatrices, so the two stay equally deep.
    GfxDevice::PushStereoMatrices();
    if (m_Recording)
        Record(kGfxCmd_PushStereoMatrices, {});
    else
        m_RealDevice->PushStereoMatrices();
}

void GfxDeviceClient::PopStereoMatrices()
{
    GfxDevice::PopStereoMatrices();
    if (m_Recording)
        Record(kGfxCmd_PopStereoMatrices, {});
    else
        m_RealDevice->PopStereoMatrices();
}

// Viewport and scissor, answered from the client's copies.

void GfxDeviceClient::SetOddNegativeScale(bool mirrored)
{
    // No copy is stored on the client for this switch; it just travels.
    if (m_Recording)
        Record(kGfxCmd_SetOddNegativeScale, {mirrored});
    else
        m_RealDevice->SetOddNegativeScale(mirrored);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_Recording)
        Record(kGfxCmd_SetViewport, {rect.x, rect.y, rect.width, rect.height});
    else
        m_RealDevice->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    // Setting a rectangle also turns the scissor on. DisableScissor clears only the flag and
    // leaves the last rectangle in place.
    m_Scissor = rect;
    m_ScissorEnabled = 1;
    if (m_Recording)
        Record(kGfxCmd_SetScissorRect, {rect.x, rect.y, rect.width, rect.height});
    else
        m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    if (m_Recording)
        Record(kGfxCmd_DisableScissor, {});
    else
        m_RealDevice->DisableScissor();
}

// Textures, shaders and constant buffers.

void GfxDeviceClient::SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings)
{
    if (m_Recording)
        Record(kGfxCmd_SetTextures, {stage, count, bindings});
    else
        m_RealDevice->SetTextures(stage, count, bindings);
}

void GfxDeviceClient::SetSamplers(int32_t stage, int32_t count, const GfxSamplerBinding* bindings)
{
    if (m_Recording)
        Record(kGfxCmd_SetSamplers, {stage, count, bindings});
    else
        m_RealDevice->SetSamplers(stage, count, bindings);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    // Testing m_Threaded as well means a threaded client still writes the command while this
    // thread holds the device and m_Recording is off. The texture uploads and copies below choose
    // their path the same way.
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_SetTextureParams, {texture.m_ID, &params});
    else
        m_RealDevice->SetTextureParams(texture, params);
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty())
        return;
    // PackStages resolves shader parameters from this copy, so it has to be current before the
    // next shader change, on both paths.
    m_Properties.CopyFrom(sheet);
    if (!m_Recording)
    {
        m_RealDevice->SetShaderPropertiesCopied(sheet);
        return;
    }
    // The sheet is flattened into bytes, so it may change after the call. The scratch buffer is
    // reused by later calls, so its contents count only until Record returns.
    m_Scratch.resize_uninitialized(sheet.GetSerializedSize());
    sheet.WriteToBuffer(m_Scratch.data());
    Record(kGfxCmd_SetShaderPropertiesCopied, {uint64_t(m_Scratch.size()), m_Scratch.data()});
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet* sheet)
{
    if (sheet == nullptr || sheet->IsEmpty())
        return;
    m_Properties.CopyFrom(*sheet);
    if (!m_Recording)
    {
        m_RealDevice->SetShaderPropertiesShared(sheet);
        return;
    }
    // Here the sheet itself is shared and just its address travels. The extra reference keeps it
    // alive while the command waits in the stream, even if the caller drops its own reference
    // straight away.
    const_cast<ShaderPropertySheet*>(sheet)->AddRef();
    Record(kGfxCmd_SetShaderPropertiesShared, {sheet});
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output)
{
    // The render thread itself (or the unthreaded client) creates programs directly: a request
    // queued from the render thread would wait for itself.
    if (!m_Threaded || IsRealGfxDeviceThread())
        return m_RealDevice->CreateGpuProgram(programType, source, output);
    // The result and the caller's output are written by the render thread through the addresses
    // below. That works because this function does not return before the request is signalled.
    GpuProgram* result = nullptr;
    GfxCreateGpuProgramRequest* request = VZ_NEW(GfxCreateGpuProgramRequest, kMemTempJobAlloc)();
    request->programType = programType;
    // The request holds its own copy of the source, separate from the caller's array.
    request->source.assign(source.begin(), source.end());
    request->output = &output;
    request->result = &result;
    request->done.Create();
    // Queued before the command is written: the render thread empties the queue when it meets the
    // command, and a request arriving later would leave the wait below without its signal.
    m_Worker->GetProgramQueue().Push(request);
    // The request always travels through the main ring, even while a display list is recorded.
    ThreadedStreamBuffer* current = m_Writer.GetStream();
    m_Writer.SetStream(m_Contexts[0].stream);
    // Nothing else here submits, so writing this command has to publish it for the wait below to
    // end.
    m_Writer.Write(kGfxCmd_CreateGpuProgram, {});
    m_Writer.SetStream(current);
    request->done.WaitForSignal();
    // The requester deletes the request, which is allowed because the render thread does not touch
    // it after signalling.
    VZ_DELETE(request, kMemTempJobAlloc);
    return result;
}

// Resolves the parameters of six stages against the client's properties into m_Packed. Within a
// display list it also collects marks for the textures to be patched at replay, and may report
// that the list needs resolving; outside a list no marks are requested and the result is false.
bool GfxDeviceClient::PackStages(GpuProgram* const* programs, const GpuProgramParameters* const* parameters)
{
    const bool recordingList = m_RecordingDepth > 0;
    bool needsResolve = false;
    for (int32_t stage = 0; stage < 6; ++stage)
    {
        // Cleared even for a stage without program or parameters, so that bytes of an earlier call
        // cannot be sent again for it.
        m_Packed[stage].clear();
        m_StagePatches[stage].clear();
        if (programs[stage] != nullptr && parameters[stage] != nullptr)
            parameters[stage]->PrepareValues(
                m_Properties, m_Packed[stage], recordingList ? &m_StagePatches[stage] : nullptr, 0, recordingList ? &needsResolve : nullptr);
    }
    return needsResolve;
}

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters)
{
    // The stage bytes are set before the paths split, so IsShaderActive gives the same answer in
    // both modes.
    GfxRecordingContext& context = *m_CurrentContext;
    for (int32_t stage = 0; stage < 6; ++stage)
        context.stages[stage] = programs[stage] != nullptr ? 1 : 0;
    // A program of kind 6 runs the second and third stages as well.
    for (int32_t stage = 0; stage < 6; ++stage)
        if (programs[stage] != nullptr && programs[stage]->m_ProgramKind == 6)
            context.stages[1] = context.stages[2] = 1;
    const bool needsResolve = PackStages(programs, parameters);
    if (!m_Recording)
    {
        // The direct path hands over pointers into m_Packed, which the next shader change
        // overwrites.
        const uint8_t* packed[6];
        for (int32_t stage = 0; stage < 6; ++stage)
            packed[stage] = m_Packed[stage].data();
        static_cast<GfxThreadableDevice*>(m_RealDevice)->SetShadersFromClient(programs, parameters, packed);
        return;
    }
    // Six programs, six parameter pointers and six pairs of size and bytes make 24 arguments. A
    // stage without a program supplies its pair too, because an absent field still takes its
    // argument.
    std::vector<GfxArg> args;
    for (int32_t i = 0; i < 6; ++i)
        args.push_back(GfxArg(programs[i]));
    for (int32_t i = 0; i < 6; ++i)
        args.push_back(GfxArg(parameters[i]));
    for (int32_t stage = 0; stage < 6; ++stage)
    {
        args.push_back(GfxArg(uint32_t(m_Packed[stage].size())));
        args.push_back(GfxArg(m_Packed[stage].data()));
    }
    // Bypasses Record, so no resource check or wait is made here; the mark, if needed, is set at
    // the end.
    m_Writer.Write(kGfxCmd_SetShadersMainThread, args.data(), args.size());
    if (m_RecordingDepth == 0)
        return;
    // The command ends with each present stage's size word and packed bytes (padded to 4), in
    // stage order: walking back from its end finds where each stage's values lie in the list.
    uint64_t end = context.stream->GetWriteOffset();
    // Example: the command ends at 500 and the last present stage packed 10 bytes. They fill 12,
    // so its values start at 488, its size word is at 484, and the stage before it ends at 484.
    for (int32_t stage = 5; stage >= 0; --stage)
    {
        // An absent stage wrote neither size nor bytes, so the end stays where it is.
        if (programs[stage] == nullptr)
            continue;
        const uint64_t valuesOffset = end - ((m_Packed[stage].size() + 3) & ~size_t(3));
        context.AddTexturePatches(m_StagePatches[stage], valuesOffset, m_Packed[stage].data());
        end = valuesOffset - 4;
    }
    // Values that need resolving cannot simply be replayed, so the list is marked and EndRecording
    // will refuse it.
    if (needsResolve)
        MarkTouchesResources();
}

bool GfxDeviceClient::IsShaderActive(int32_t stage) const
{
    // A stage of -1 or 6 gives false. The bytes are those of the current context, so within a list
    // this tells what the list has set.
    return stage >= 0 && stage < 6 && m_CurrentContext->stages[stage] != 0;
}

void GfxDeviceClient::DestroySubProgram(ShaderSubProgram* subProgram)
{
    // Recorded in order with the draws, so earlier commands that use the sub-program run before it
    // goes away.
    if (m_Recording)
        Record(kGfxCmd_DestroySubProgram, {subProgram});
    else
        m_RealDevice->DestroySubProgram(subProgram);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // The thread that owns the real device destroys at once. From another thread the command takes
    // its place behind earlier uses of the program in the stream.
    if (!m_Threaded || IsRealGfxDeviceThread())
    {
        m_RealDevice->DestroyGpuProgram(program);
        return;
    }
    Record(kGfxCmd_DestroyGpuProgram, {program});
}

void GfxDeviceClient::UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size)
{
    if (m_Recording)
        Record(kGfxCmd_UpdateConstantBuffer, {key, size, data});
    else
        m_RealDevice->UpdateConstantBuffer(key, data, size);
}

void GfxDeviceClient::SetConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t instanceCount)
{
    if (m_Recording)
        Record(kGfxCmd_SetConstantBuffers, {uint64_t(count), oldKeys, newKeys, instanceCount});
    else
        m_RealDevice->SetConstantBuffers(oldKeys, newKeys, count, instanceCount);
}

void GfxDeviceClient::AllocateConstantBufferData(void** outBlocks, const uint32_t* sizes, int32_t count)
{
    // While recording, the blocks come from a plain allocation on this thread, without asking the
    // device. They are meant to be given back through UpdateConstantBuffers, which must take the
    // same path as the allocation did.
    if (m_Recording)
        AllocateConstantBufferBlocks(outBlocks, sizes, count, kMemTempJobAlloc);
    else
        m_RealDevice->AllocateConstantBufferData(outBlocks, sizes, count);
}

void GfxDeviceClient::UpdateConstantBuffers(JobFence& fence, void** blocks, const uint64_t* keys, const uint32_t* sizes, int32_t count)
{
    if (!m_Recording)
    {
        m_RealDevice->UpdateConstantBuffers(fence, blocks, keys, sizes, count);
        return;
    }
    // The stream carries the sizes as 64-bit values.
    std::vector<uint64_t> wide(sizes, sizes + count);
    Record(kGfxCmd_UpdateConstantBuffers, {&fence, uint64_t(count), blocks, keys, wide.data()});
    // The render thread owns the fence and the blocks now.
    fence.Clear();
    // Clearing the caller's fence and pointers keeps it from waiting on, or freeing, what it no
    // longer owns.
    std::fill(blocks, blocks + count, nullptr);
}

// Buffers: created by the real device at once; writes are staged on the client.

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    // Runs on the calling thread in both modes, so the buffer pointer is ready to use in the
    // commands that follow. Assigning a fresh staging entry also wipes whatever was noted for an
    // earlier buffer at the same address.
    GfxBuffer* buffer = m_RealDevice->CreateBuffer(desc);
    if (buffer != nullptr)
        m_Staging[buffer] = ClientBufferStaging();
    return buffer;
}

void GfxDeviceClient::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    // The third argument says whether data follows; null data sends the command without contents.
    if (m_Recording)
        Record(kGfxCmd_InitializeBuffer, {buffer, flags, data != nullptr ? 1 : 0, data});
    else
        m_RealDevice->InitializeBuffer(buffer, data, flags);
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (m_Recording)
        Record(kGfxCmd_UpdateBuffer, {buffer, data != nullptr, flags, data});
    else
        m_RealDevice->UpdateBuffer(buffer, data, flags);
}

void GfxDeviceClient::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t rangeCount, uint32_t firstByte, uint32_t endByte)
{
    if (!m_Recording)
    {
        m_RealDevice->UpdateBufferRanges(buffer, ranges, rangeCount, firstByte, endByte);
        return;
    }
    // The caller's range data need not outlive the call: headers (offset, size) and the bytes of
    // every range travel inline.
    dynamic_array<uint32_t> headers(kMemTempAlloc);
    uint64_t total = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        headers.push_back(ranges[i].offset);
        headers.push_back(ranges[i].size);
        total += ranges[i].size;
    }
    m_Scratch.resize_uninitialized(total);
    uint8_t* bytes = m_Scratch.data();
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        // A range of size 0 may have a null source, which memcpy must not be given.
        if (ranges[i].size != 0)
            std::memcpy(bytes, ranges[i].source, ranges[i].size);
        bytes += ranges[i].size;
    }
    Record(kGfxCmd_UpdateBufferRanges, {buffer, 0, rangeCount, firstByte, endByte, nullptr, total, headers.data(), m_Scratch.data()});
}

// Returns memory to fill until EndBufferWrite: the buffer itself if the device can map it from
// this thread, otherwise a staging block. An entry holds one pointer, so a buffer can have one
// open write at a time.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    if (!m_Recording)
        return m_RealDevice->BeginBufferWrite(buffer, offset, size);
    ClientBufferStaging& staging = m_Staging[buffer];
    if (void* direct = static_cast<GfxThreadableDevice*>(m_RealDevice)->BeginBufferWriteThreadSafe(buffer, offset, size))
    {
        // Tells EndBufferWrite to unmap on the device instead of sending bytes.
        staging.memory = ClientBufferStaging::kDirect;
        return direct;
    }
    // Offset 0 with size 0 asks for the whole buffer: for a 256-byte buffer, 256 bytes are staged.
    // An empty buffer still gets a 1-byte block.
    const uint64_t bytes = (offset == 0 && size == 0) ? buffer->GetSize() : size;
    staging.memory = VZ_MALLOC_ALIGNED(kMemGfxThread, bytes != 0 ? bytes : 1, 32);
    staging.offset = offset;
    staging.size = bytes;
    return staging.memory;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    if (!m_Recording)
    {
        m_RealDevice->EndBufferWrite(buffer, bytesWritten);
        return;
    }
    // The staging entry decides how the write ends: a mapped buffer is finished on the device, a
    // staged one sends the bytes really written, and an entry without memory does nothing.
    ClientBufferStaging& staging = m_Staging[buffer];
    if (staging.memory == ClientBufferStaging::kDirect)
        static_cast<GfxThreadableDevice*>(m_RealDevice)->EndBufferWriteThreadSafe(buffer, bytesWritten);
    else if (staging.memory != nullptr)
    {
        if (bytesWritten != 0)
            Record(kGfxCmd_EndBufferWrite, {buffer, staging.offset, uint64_t(bytesWritten), staging.memory});
        // Freed as soon as Record returns, so the command must have taken the bytes by then. With
        // 0 bytes written there is no command, only this release.
        VZ_FREE(kMemGfxThread, staging.memory);
    }
    // An empty entry makes a second EndBufferWrite without a begin do nothing.
    staging = ClientBufferStaging();
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    // A write still open on the buffer is dropped with its staging memory. The entry goes now, not
    // when the render thread deletes the buffer, so it cannot be mistaken for that of a new
    // buffer.
    auto it = m_Staging.find(buffer);
    if (it != m_Staging.end())
    {
        if (it->second.memory != nullptr && it->second.memory != ClientBufferStaging::kDirect)
            VZ_FREE(kMemGfxThread, it->second.memory);
        m_Staging.erase(it);
    }
    if (m_Recording)
        Record(kGfxCmd_DeleteBuffer, {buffer});
    else
        m_RealDevice->DeleteBuffer(buffer);
}

// Draws.

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& layout)
{
    // Answered by the real device on the calling thread in both modes, since the caller needs the
    // declaration for its next draw.
    return m_RealDevice->GetVertexDeclaration(layout);
}

void GfxDeviceClient::DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                             int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    if (m_Threaded)
        Record(kGfxCmd_DrawBuffersStereoAware,
               {indexBuffer, indexStride, strides != nullptr, streamCount, rangeCount, declaration, vertexBuffers, strides, ranges});
    else
        m_RealDevice->DrawBuffersStereoAware(indexBuffer, indexStride, vertexBuffers, strides, streamCount, ranges, rangeCount, declaration);
}

// Geometry jobs.

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count)
{
    if (m_Threaded)
        Record(kGfxCmd_ScheduleGeometryJobs, {reinterpret_cast<uintptr_t>(jobFunc), count, instructions});
    else
        m_RealDevice->ScheduleGeometryJobs(jobFunc, instructions, count);
}

// Schedules on this thread whenever both chunks can already be written, even when threaded;
// otherwise the render thread maps them and schedules. A vertex chunk with a writable pointer next
// to an index chunk that has just a buffer takes the recorded path. The result is 0 in both cases.
int32_t GfxDeviceClient::ScheduleDynamicVBOGeometryJob(const DynamicVBOGeometryJobData& data)
{
    // Only memory that must be mapped needs the render thread.
    const auto needsMapping = [](const DynamicVBOBufferChunk& chunk) {
        return chunk.writable == nullptr && (chunk.buffer != nullptr || chunk.defaultKind == 0 || chunk.defaultKind == 1);
    };
    if (m_Threaded && (needsMapping(data.vertexChunk) || needsMapping(data.indexChunk)))
        Record(kGfxCmd_ScheduleDynamicVBOGeometryJob,
               {data.jobIndex,
                reinterpret_cast<uintptr_t>(data.elementFunc),
                reinterpret_cast<uintptr_t>(data.combineFunc),
                reinterpret_cast<uintptr_t>(data.afterSchedule),
                data.jobData,
                data.elementCount,
                &data.vertexChunk,
                &data.indexChunk});
    else
        m_RealDevice->ScheduleDynamicVBOGeometryJob(data);
    return 0;
}

void GfxDeviceClient::PutGeometryJobFence(GeometryJobFence& fence)
{
    // An empty fence needs no command. The fence is emptied after being returned, so returning it
    // twice does nothing the second time.
    if (fence == kNoGeometryJobFence)
        return;
    if (m_Threaded)
        Record(kGfxCmd_PutGeometryJobFence, {fence});
    else
        m_RealDevice->PutGeometryJobFence(fence);
    fence = kNoGeometryJobFence;
}

void GfxDeviceClient::WaitForGeometryJobs(uint32_t jobCount)
{
    if (m_Threaded)
        Record(kGfxCmd_WaitForGeometryJobs, {jobCount});
    else
        m_RealDevice->WaitForGeometryJobs(jobCount);
}

GfxBufferRecord GfxDeviceClient::AllocateTransientBufferSpace(uint32_t ringKind, uint32_t count, uint32_t stride)
{
    if (!m_Threaded)
        return m_RealDevice->AllocateTransientBufferSpace(ringKind, count, stride);
    // Where the space lies is decided by the render thread when it runs the command. The client
    // can fill in just the ring kind, and the draw that follows refers to the ring through it.
    // Kinds other than vertex are treated as index.
    Record(kGfxCmd_AllocateTransientBufferSpace, {ringKind, uint64_t(count), stride});
    GfxBufferRecord record;
    record.ringKind = ringKind == kTransientRingVertex ? kTransientRingVertex : kTransientRingIndex;
    return record;
}

void GfxDeviceClient::DrawBuffersTransient(const GfxBufferRecord& vertexSource, uint32_t vertexStride, const GfxBufferRecord& indexSource,
                                           uint32_t indexStride, GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t rangeCount,
                                           VertexDeclaration* declaration)
{
    if (!m_Threaded)
    {
        m_RealDevice->DrawBuffersTransient(vertexSource, vertexStride, indexSource, indexStride, fence, ranges, rangeCount, declaration);
        return;
    }
    // The draw takes the fence over, so the caller's copy is emptied after recording and a later
    // PutGeometryJobFence does nothing with it.
    Record(kGfxCmd_DrawBuffersTransient, {&vertexSource, &indexSource, vertexStride, indexStride, fence, int64_t(rangeCount), declaration, ranges});
    fence = kNoGeometryJobFence;
}

void GfxDeviceClient::DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    if (m_Recording)
        Record(kGfxCmd_DrawProcedural, {topology, vertexCount, instanceCount});
    else
        m_RealDevice->DrawProcedural(topology, vertexCount, instanceCount);
}

void GfxDeviceClient::DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount)
{
    if (m_Recording)
        Record(kGfxCmd_DrawProceduralIndexed, {topology, indexBuffer, indexCount, instanceCount, 0});
    else
        m_RealDevice->DrawProceduralIndexed(indexBuffer, topology, indexCount, instanceCount);
}

void GfxDeviceClient::DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset)
{
    // The recorded form sends the buffer's ID where the direct one passes the pointer; a null
    // buffer becomes ID 0.
    if (m_Recording)
        Record(kGfxCmd_DrawProceduralIndirect, {topology, arguments != nullptr ? arguments->GetBufferID() : 0, offset});
    else
        m_RealDevice->DrawProceduralIndirect(topology, arguments, offset);
}

void GfxDeviceClient::SetStereoTarget(int32_t eye)
{
    if (m_Recording)
        Record(kGfxCmd_SetStereoTarget, {eye});
    else
        m_RealDevice->SetStereoTarget(eye);
}

void GfxDeviceClient::BindDefaultFrameBuffer()
{
    if (m_Recording)
        Record(kGfxCmd_BindDefaultFrameBuffer, {0});
    else
        m_RealDevice->BindDefaultFrameBuffer();
}

namespace
{
// frameData, when given, is the quality level's buffer settings: the pump keeps them for the
// render thread's slices.
void StoreUploadSettings(const void* frameData)
{
    IAsyncUploadPump* pump = GetAsyncUploadPump();
    if (frameData != nullptr && pump != nullptr)
        pump->StoreSettings(*static_cast<const AsyncUploadBufferSettings*>(frameData));
}
} // namespace

// Uploads run on the thread that owns the real device: the settings are handed to the pump now
// and the render thread runs the slice with them.
void GfxDeviceClient::ExecuteAsyncUploads(int32_t timeSliceMilliseconds, void* frameData)
{
    if (!m_Recording)
    {
        m_RealDevice->ExecuteAsyncUploads(timeSliceMilliseconds, frameData);
        return;
    }
    // Stored before the command is written, so the settings are there when the render thread runs
    // the slice. The command itself carries null, not the caller's pointer.
    StoreUploadSettings(frameData);
    Record(kGfxCmd_ExecuteAsyncUploads, {timeSliceMilliseconds, nullptr});
}

// Returns once the render thread has finished the request.
void GfxDeviceClient::WaitForAsyncUpload(const AsyncUploadHandle& handle, void* frameData)
{
    if (!m_Recording)
    {
        m_RealDevice->WaitForAsyncUpload(handle, frameData);
        return;
    }
    StoreUploadSettings(frameData);
    // The handle is taken apart into its request pointer and sequence number, which the render
    // thread needs to recognise the upload.
    Record(kGfxCmd_WaitForAsyncUpload, {reinterpret_cast<uintptr_t>(handle.request), uint64_t(handle.sequence), nullptr});
    SubmitAndWait();
}

void GfxDeviceClient::SetSinglePassStereo(int32_t mode)
{
    // Repeating the current mode writes nothing.
    if (mode == GetState().stereoMode)
        return;
    GfxDevice::SetSinglePassStereo(mode);
    if (m_Recording)
        Record(kGfxCmd_SetSinglePassStereo, {mode});
    else
        m_RealDevice->SetSinglePassStereo(mode);
}

// Compute buffers.

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t destinationOffset)
{
    if (m_Recording)
        Record(kGfxCmd_SetComputeBufferData, {buffer, size, destinationOffset, data});
    else
        m_RealDevice->SetComputeBufferData(buffer, data, size, destinationOffset);
}

void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    // Releasing through the stream keeps the data alive for the commands written before this one.
    if (m_Recording)
        Record(kGfxCmd_ReleaseSharedMeshData, {data});
    else
        m_RealDevice->ReleaseSharedMeshData(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(const SharedTextureData* data)
{
    // The release takes its turn behind earlier uploads that may still read the data.
    if (m_Recording)
        Record(kGfxCmd_ReleaseSharedTextureData, {data});
    else
        m_RealDevice->ReleaseSharedTextureData(data);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GfxBuffer* buffer, GfxSkinPoseData* poseData)
{
    if (m_Recording)
        Record(kGfxCmd_UpdateSkinPoseBuffer, {buffer, poseData});
    else
        m_RealDevice->UpdateSkinPoseBuffer(buffer, poseData);
}

void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* destination, uint32_t size, uint32_t sourceOffset)
{
    // The destination is filled when the command runs. A wait for it comes from the command's
    // table entry, through Record.
    if (m_Recording)
        Record(kGfxCmd_GetComputeBufferData, {buffer, size, sourceOffset, destination});
    else
        m_RealDevice->GetComputeBufferData(buffer, destination, size, sourceOffset);
}

void GfxDeviceClient::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    if (m_Recording)
        Record(kGfxCmd_CopyBuffer, {source, destination});
    else
        m_RealDevice->CopyBuffer(source, destination);
}

// Render surfaces: client handles whose real surface the worker fills in.

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    // Commands carry client handles; the real surfaces are looked up when the command runs,
    // because the worker may not have created them yet. RealHandle is therefore used just on the
    // direct path here and below.
    if (m_Recording)
        Record(kGfxCmd_ResolveColorSurface, {source.object, destination.object});
    else
        m_RealDevice->ResolveColorSurface(RealHandle(source), RealHandle(destination));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (m_Recording)
        Record(kGfxCmd_ResolveDepthIntoTexture, {color.object, depth.object});
    else
        m_RealDevice->ResolveDepthIntoTexture(RealHandle(color), RealHandle(depth));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& handle)
{
    if (handle.object == nullptr)
        return;
    // With nothing pending, a later change of target does not mark the surface as having to be
    // stored.
    AsClient(handle.object)->loadStoreState = kClientSurfaceNothingPending;
    handle.object->loadAction = kGfxLoadActionDontCare;
    if (m_Recording)
        Record(kGfxCmd_DiscardContents, {handle.object});
    else
    {
        // The device takes its handle by reference, so it gets a translated local one and the
        // caller's handle stays a client handle.
        RenderSurfaceHandle real = RealHandle(handle);
        m_RealDevice->DiscardContents(real);
    }
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int32_t index) const
{
    if (index < 0 || index >= GfxRenderTargetSetup::kMaxColorTargets)
        return {};
    return {m_ActiveColor[index]};
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    return {m_ActiveDepth};
}

int32_t GfxDeviceClient::GetActiveRenderTargetCount() const
{
    return m_ActiveColorCount;
}

// Looks for the size in order: the client's own description, the published size for the back
// buffer, then the real surface. Without a color target, or with a real surface still missing, it
// is 0.
int32_t GfxDeviceClient::TargetSize(bool width) const
{
    const ClientRenderSurface* surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    const int32_t size = width ? surface->width : surface->height;
    if (size != 0)
        return size;
    // The render thread repoints the back buffer while this thread asks: its size is the one
    // published with the pointing, never read through the pointer.
    if (surface == m_BackBufferColor)
        return m_Worker->GetBackBufferSize(width);
    if (surface->real == nullptr)
        return 0;
    return width ? surface->real->width : surface->real->height;
}

int32_t GfxDeviceClient::GetCurrentTargetWidth() const
{
    return TargetSize(true);
}

int32_t GfxDeviceClient::GetCurrentTargetHeight() const
{
    return TargetSize(false);
}

bool GfxDeviceClient::IsRenderingToBackBuffer() const
{
    return m_ActiveColor[0] != nullptr && m_ActiveColor[0]->backBuffer;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The client's two back-buffer handles travel along so that the worker can point them at the
    // new surfaces; the direct path does this through LinkBackBuffers.
    if (m_Recording)
        Record(kGfxCmd_SetBackBufferColorDepthSurface, {color, depth, m_BackBufferColor, m_BackBufferDepth});
    else
    {
        m_RealDevice->SetBackBufferColorDepthSurface(RealSurface(color), RealSurface(depth));
        LinkBackBuffers();
    }
    // Just the base part is assigned, which leaves the client's link to the real surface alone.
    // The flags below are set again afterwards, so they hold whatever the given surfaces describe.
    if (color != nullptr)
        static_cast<RenderSurfaceBase&>(*m_BackBufferColor) = *color;
    if (depth != nullptr)
        static_cast<RenderSurfaceBase&>(*m_BackBufferDepth) = *depth;
    m_BackBufferColor->backBuffer = m_BackBufferDepth->backBuffer = true;
    m_BackBufferColor->colorSurface = true;
    m_BackBufferDepth->colorSurface = false;
}

// The handle is usable at once: later commands can name it, because the command that gives it a
// real surface comes before them in the stream.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool isColor)
{
    void* memory = VZ_MALLOC_ALIGNED(kMemGfxThread, sizeof(ClientRenderSurface), 16);
    // The memory is cleared before construction, so fields not set below start from zero.
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    ClientRenderSurface* surface = new (memory) ClientRenderSurface();
    surface->samples = 1;
    surface->depth = 1;
    surface->colorSurface = isColor;
    surface->kind = 2;
    if (m_Recording)
        Record(kGfxCmd_AllocRenderSurface, {surface, isColor});
    else
        surface->real = m_RealDevice->AllocRenderSurface(isColor);
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The worker frees a recorded handle after releasing its real surface.
    if (m_Recording)
    {
        Record(kGfxCmd_DeallocRenderSurface, {surface});
        return;
    }
    // The real surface goes first, as it is found through the handle that is freed next.
    m_RealDevice->DeallocRenderSurface(RealSurface(surface));
    VZ_FREE(kMemGfxThread, surface);
}

namespace
{
void CopyDescription(RenderSurfaceBase* destination, const RenderSurfaceBase& source)
{
    if (destination != nullptr)
        *destination = source;
}
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    if (m_Recording)
    {
        // True means the request was recorded, not that the surface exists; a failure on the
        // render thread is not seen by this caller.
        Record(kGfxCmd_CreateRenderColorSurface, {surface->textureID.m_ID, surface});
        return true;
    }
    RenderSurfaceBase* real = RealSurface(surface);
    // The real surface needs the description before the device creates it, because the caller
    // filled in just the client handle.
    CopyDescription(real, *surface);
    return real != nullptr && m_RealDevice->CreateColorRenderSurfacePlatform(real, format);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t depthFormat)
{
    if (m_Recording)
    {
        Record(kGfxCmd_CreateRenderDepthSurface, {surface->textureID.m_ID, surface});
        return true;
    }
    RenderSurfaceBase* real = RealSurface(surface);
    CopyDescription(real, *surface);
    // False when there is no real surface behind the handle or the device could not create it.
    return real != nullptr && m_RealDevice->CreateDepthRenderSurfacePlatform(real, depthFormat);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // Forgotten before the surface is destroyed; otherwise the next target change or clear would
    // write its state into a handle that may be gone.
    for (ClientRenderSurface*& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    if (m_Recording)
        Record(kGfxCmd_DestroyRenderSurface, {surface});
    else if (RenderSurfaceBase* real = RealSurface(surface))
        m_RealDevice->DestroyRenderSurfacePlatform(real);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    ClientRenderSurface* to = AsClient(destination);
    const ClientRenderSurface* from = AsClient(source);
    // Copies the base part, the kind and the pending state, but not the link to the real surface,
    // so the destination keeps its own. Neither argument may be null.
    static_cast<RenderSurfaceBase&>(*to) = *from;
    to->kind = from->kind;
    to->loadStoreState = from->loadStoreState;
    if (m_Recording)
        Record(kGfxCmd_CopyRenderSurfaceDesc, {destination, source});
    else if (to->real != nullptr && from->real != nullptr)
        m_RealDevice->CopyRenderSurfaceDesc(to->real, from->real);
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    if (m_Recording)
        Record(kGfxCmd_GenerateMips, {surface});
    else
        m_RealDevice->GenerateMips(RealSurface(surface));
}

void GfxDeviceClient::AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID source)
{
    if (m_Recording)
    {
        Record(kGfxCmd_AliasRenderSurfaceTexture, {surface, source.m_ID});
        return;
    }
    RenderSurfaceBase* real = RealSurface(surface);
    // The real surface takes over the client's description before it is made to use the source
    // texture.
    CopyDescription(real, *surface);
    m_RealDevice->AliasRenderSurfaceTexture(real, source);
}

// Must run while the old targets are still in m_ActiveColor and m_ActiveDepth. A surface that
// leaves its slot with something pending becomes one that must be stored. A surface counts as kept
// only in the same slot, so moving from slot 0 to slot 1 is leaving slot 0.
void GfxDeviceClient::UpdateSurfaceLoadStates(const GfxRenderTargetSetup& setup)
{
    for (int32_t i = 0; i < m_ActiveColorCount; ++i)
    {
        ClientRenderSurface* previous = m_ActiveColor[i];
        const bool kept = i < setup.colorCount && setup.color[i] == previous;
        if (previous != nullptr && !kept && previous->loadStoreState != kClientSurfaceNothingPending)
            previous->loadStoreState = kClientSurfaceMustStore;
    }
    if (m_ActiveDepth != nullptr && setup.depth != m_ActiveDepth && m_ActiveDepth->loadStoreState != kClientSurfaceNothingPending)
        m_ActiveDepth->loadStoreState = kClientSurfaceMustStore;
}

void GfxDeviceClient::CheckTargetDimensions() const
{
    // Compares the first color target with depth, and skips the back buffer. A mismatch is
    // reported, but the targets are set all the same.
    const ClientRenderSurface* color = m_ActiveColor[0];
    if (color == nullptr || color->backBuffer || m_ActiveDepth == nullptr)
        return;
    if (color->width != m_ActiveDepth->width || color->height != m_ActiveDepth->height)
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
}

void GfxDeviceClient::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    UpdateSurfaceLoadStates(setup);
    // Slots past colorCount are set to null, so nothing of a larger earlier setup stays behind.
    for (int32_t i = 0; i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? AsClient(setup.color[i]) : nullptr;
    m_ActiveDepth = AsClient(setup.depth);
    m_ActiveColorCount = setup.colorCount;
    CheckTargetDimensions();
    if (m_Recording)
    {
        Record(kGfxCmd_SetRenderTargetsImpl, {&setup});
        return;
    }
    // The setup holds client handles, so a translated copy with the real back buffers goes to the
    // device.
    m_RealDevice->SetRenderTargets(ToRealRenderTargets(setup, m_BackBufferColor->real, m_BackBufferDepth->real));
}

// Textures.

void GfxDeviceClient::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                      uint32_t format, int32_t mipCount, uint32_t flags)
{
    // Bit 0 of the flags makes the pixels travel by address, and the caller must then keep them
    // until the render thread has read them. Otherwise the bytes go through the stream.
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_UploadTexture2D, {texture.m_ID, dimension, uint32_t(dataSize), width, height, format, mipCount, flags, 0, data});
    else
        m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, flags);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mip, const RectInt& rect,
                                             uint32_t format)
{
    // The rectangle is spread into four numbers, and a 0 stands between the format and the data.
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_UploadTextureSubData2D, {texture.m_ID, uint32_t(dataSize), mip, rect.x, rect.y, rect.width, rect.height, format, 0, data});
    else
        m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mip, rect, format);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceSize, uint32_t format, int32_t mipCount,
                                        uint32_t flags)
{
    // The command's order differs from the parameter list: after the mip count comes a 0, and then
    // the flags.
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_UploadTextureCube, {texture.m_ID, uint32_t(dataSize), faceSize, format, mipCount, 0, flags, data});
    else
        m_RealDevice->UploadTextureCube(texture, data, dataSize, faceSize, format, mipCount, flags);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t depth,
                                      uint32_t format, int32_t mipCount, uint32_t flags)
{
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_UploadTexture3D, {texture.m_ID, uint32_t(dataSize), width, height, depth, format, mipCount, flags, data});
    else
        m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, flags);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height,
                                           int32_t elementCount, uint32_t format, int32_t mipCount, uint32_t flags)
{
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_UploadTexture2DArray, {texture.m_ID, uint64_t(elementSize), width, height, elementCount, format, mipCount, flags, data});
    else
        m_RealDevice->UploadTexture2DArray(texture, data, elementSize, width, height, elementCount, format, mipCount, flags);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t faceSize, int32_t cubeCount,
                                             uint32_t format, int32_t mipCount, uint32_t flags)
{
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_UploadTextureCubeArray, {texture.m_ID, uint64_t(elementSize), faceSize, cubeCount, format, mipCount, flags, data});
    else
        m_RealDevice->UploadTextureCubeArray(texture, data, elementSize, faceSize, cubeCount, format, mipCount, flags);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Graphics jobs may still be using the texture, so they finish before the delete is recorded
    // or run. Erasing the sparse entry does nothing for an ordinary texture.
    CompleteAllGraphicsJobs();
    m_SparseTextures.erase(texture.m_ID);
    if (m_Recording)
        Record(kGfxCmd_DeleteTexture, {texture.m_ID});
    else
        m_RealDevice->DeleteTexture(texture);
}

void GfxDeviceClient::CopyTexture(TextureID destination, TextureID source)
{
    // The command takes the source first and the destination second, the reverse of this method's
    // parameters.
    if (m_Threaded || m_Recording)
        Record(kGfxCmd_CopyTexture, {source.m_ID, destination.m_ID});
    else
        m_RealDevice->CopyTexture(destination, source);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                                         int32_t destinationElement, int32_t destinationMip)
{
    if (!m_Threaded && !m_Recording)
    {
        m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip);
        return;
    }
    // The command carries one block of eight numbers, of which six are set and the last two are 0.
    const int32_t values[8] = {int32_t(source.m_ID), sourceElement, sourceMip, int32_t(destination.m_ID), destinationElement, destinationMip, 0, 0};
    Record(kGfxCmd_CopyTextureElement, {values});
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& sourceRect, TextureID destination,
                                        int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    if (!m_Threaded && !m_Recording)
    {
        m_RealDevice->CopyTextureRegion(
            source, sourceElement, sourceMip, sourceRect, destination, destinationElement, destinationMip, destinationX, destinationY);
        return;
    }
    // Twelve of the seventeen numbers are given; the other five are zeroed by the initialiser.
    const int32_t values[17] = {int32_t(source.m_ID),
                                sourceElement,
                                sourceMip,
                                sourceRect.x,
                                sourceRect.y,
                                sourceRect.width,
                                sourceRect.height,
                                int32_t(destination.m_ID),
                                destinationElement,
                                destinationMip,
                                destinationX,
                                destinationY};
    Record(kGfxCmd_CopyTextureRegion, {values});
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t dimension)
{
    if (m_Recording)
        Record(kGfxCmd_RegisterNativeTexture, {texture.m_ID, nativeTexture, dimension});
    else
        m_RealDevice->RegisterNativeTexture(texture, nativeTexture, dimension);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (m_Recording)
        Record(kGfxCmd_UnregisterNativeTexture, {texture.m_ID});
    else
        m_RealDevice->UnregisterNativeTexture(texture);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_Recording)
    {
        m_RealDevice->SetRenderSurfaceName(RealSurface(surface), name);
        return;
    }
    // The count includes the terminator: "abc" sends 4 bytes. A null name is sent as an empty text
    // of 1 byte, while the direct path passes the null on.
    const char* text = name != nullptr ? name : "";
    Record(kGfxCmd_SetRenderSurfaceName, {surface, uint32_t(std::strlen(text) + 1), text});
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!m_Recording)
    {
        m_RealDevice->SetBufferName(buffer, name);
        return;
    }
    const char* text = name != nullptr ? name : "";
    Record(kGfxCmd_SetBufferName, {buffer, uint32_t(std::strlen(text) + 1), text});
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Recording)
    {
        m_RealDevice->SetTextureName(texture, name);
        return;
    }
    const char* text = name != nullptr ? name : "";
    Record(kGfxCmd_SetTextureName, {texture.m_ID, uint32_t(std::strlen(text) + 1), text});
}

// Frames and presents.

bool GfxDeviceClient::PresentsAfterDraw() const
{
    return m_RealDevice != nullptr && m_RealDevice->PresentsAfterDraw();
}

// Graphics jobs are brought to their sync point first, even if no present is pending. The wait
// then uses up the one signal that the pending present gives, and clearing the flag lets the next
// present ask for a signal again.
void GfxDeviceClient::WaitForPendingPresent()
{
    // No VR device ever takes the wait over in this program.
    SyncGraphicsJobsAtPoint(kGfxJobsSyncWaitForPresent);
    if (!m_PresentPending)
        return;
    s_WaitForPresentMarker.BeginSample();
    m_Worker->WaitForPresent(0);
    m_PresentPending = false;
    s_WaitForPresentMarker.EndSample();
}

// Example: present 1 asks for the signal and present 2 is written while 1 is pending, so the
// counter is 2 and the signalled present 1. The wait covers present 1, and finishing covers
// present 2. The comparison comes first because the wait clears the pending flag.
void GfxDeviceClient::WaitForWrittenPresents()
{
    // Presents written while one was pending signal nothing: only a finish waits for them.
    const bool unsignalled = m_PresentPending && m_PresentCounter != m_SignalledPresent;
    WaitForPendingPresent();
    if (unsignalled)
        FinishRendering();
}

void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    m_State.stateDirty = true;
    if (m_Recording)
    {
        // Wait point 0 waits here and 1 waits in EndFrame. Waiting before the command is written
        // keeps the client from starting a frame while an earlier present is outstanding.
        if (m_PresentWaitPoint == 0)
            WaitForPendingPresent();
        Record(kGfxCmd_BeginFrame, {});
    }
    else
        m_RealDevice->BeginFrame();
}

void GfxDeviceClient::EndFrame()
{
    // Ending a frame that was not begun, or ending it twice, does nothing.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    m_State.stateDirty = true;
    if (m_Recording)
    {
        if (m_PresentWaitPoint == 1)
            WaitForPendingPresent();
        Record(kGfxCmd_EndFrame, {});
    }
    else
        m_RealDevice->EndFrame();
}

// When recording, the callback runs twice: now on this thread with 0, and later on the render
// thread with the client's side already done. Without a render thread it runs once, with 1.
void GfxDeviceClient::ExecuteOnRenderThread(GfxRenderThreadCallback callback)
{
    if (!m_Recording)
    {
        callback(this, 1);
        return;
    }
    callback(this, 0);
    Record(kGfxCmd_ExecuteOnRenderThread, {uint64_t(1), reinterpret_cast<uintptr_t>(callback)});
}

void GfxDeviceClient::ApplyBackBufferDrawsDropped(bool dropped)
{
    if (m_RealDevice != nullptr)
        m_RealDevice->ApplyBackBufferDrawsDropped(dropped);
}

void GfxDeviceClient::PresentFrameImpl()
{
    PresentFrame();
}

void GfxDeviceClient::PresentFrame()
{
    // After a present the contents of both back buffers need not be kept, so a later change of
    // target must not mark them for storing.
    m_BackBufferColor->loadStoreState = kClientSurfaceNothingPending;
    m_BackBufferDepth->loadStoreState = kClientSurfaceNothingPending;
    if (!m_Recording)
    {
        m_RealDevice->PresentFrame();
        return;
    }
    // The worker signals the present semaphore only for a present written while none was
    // pending, so that each wait consumes exactly one signal.
    const uint8_t signalPresent = m_PresentPending ? 0 : 1;
    m_PresentPending = true;
    ++m_PresentCounter;
    if (signalPresent != 0)
        m_SignalledPresent = m_PresentCounter;
    // The first present after a wait sends 1 and becomes the signalled one. A second present
    // before the next wait sends 0 and just raises the counter.
    Record(kGfxCmd_PresentFrameIndex, {signalPresent, -1, m_PresentCounter});
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

// Recovers a lost device. Geometry jobs and the open frame are finished while commands still flow,
// then this thread takes the device and lets it recover. The frame is reopened only after success,
// so a failed recovery leaves the client outside a frame.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    FinishGeometryJobFrame(*this);
    const bool insideFrame = IsInsideFrame();
    if (insideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool recovered = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (insideFrame && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::FlushCommands()
{
    if (m_Recording)
        Record(kGfxCmd_FlushCommands, {});
    else
        m_RealDevice->FlushCommands();
}

void GfxDeviceClient::FinishRendering()
{
    if (m_Recording)
        Record(kGfxCmd_FinishRendering, {});
    else
        m_RealDevice->FinishRendering();
}

bool GfxDeviceClient::CanCreateTextureAsync(TextureID texture, int32_t dimension, int32_t width, int32_t height, uint32_t format, bool* outHasEntry,
                                            bool* outOther)
{
    // Asked of the real device directly from this thread, without a command, because the caller
    // needs the answer now.
    return m_RealDevice != nullptr && m_RealDevice->CanCreateTextureAsync(texture, dimension, width, height, format, outHasEntry, outOther);
}

// The frame timing is the real device's: it restarts where that device runs.
void GfxDeviceClient::RestartFrameTiming()
{
    if (m_Recording)
        Record(kGfxCmd_RestartFrameTiming, {});
    else
        m_RealDevice->RestartFrameTiming();
}

// CPU fences: never 0, compared by signed difference.

uint32_t NextCPUFence(uint32_t previous)
{
    // Skips 0 when the counter wraps: 0xFFFFFFFF + 2 gives 1. InsertCPUFence returns 0 when there
    // is no render thread, so a real fence must not have that value.
    return previous + (previous == 0xFFFFFFFFu ? 2 : 1);
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // The command carries no number, so the render thread has to count the fences as they pass.
    // Each step of m_LastFence must therefore go with exactly one such command.
    Record(kGfxCmd_InsertCPUFence, {});
    const uint32_t fence = NextCPUFence(m_LastFence.load(std::memory_order_relaxed));
    m_LastFence.store(fence, std::memory_order_release);
    return fence;
}

bool GfxDeviceClient::HasCPUFencePassed(uint32_t fence) const
{
    if (!m_Threaded)
        return true;
    // The signed difference stays right across the wrap: fence 5 with 7 passed gives -2, so it has
    // passed; fence 1 with 0xFFFFFFFF passed gives 2, so it has not.
    return static_cast<int32_t>(fence - m_Worker->GetPassedFence()) <= 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // A fence ahead of the last inserted one has no command that would pass it, so waiting could
    // go on for ever. With 7 inserted, 9 gives 2 and is refused.
    if (static_cast<int32_t>(fence - GetLastFence()) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// Thread ownership: only the outermost acquire and release hand the device over.

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipDepth++ >= 1)
        return;
    // Written through the writer and not through Record, so the single wait is the one below. The
    // render thread must have let go of the device before this thread takes it.
    m_Writer.Write(kGfxCmd_AcquireThreadOwnership, {});
    if (!m_ExternalWorker)
        m_Worker->WaitForSignal();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    // From here until the release, calls that test m_Recording go directly to the real device.
    m_Recording = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    // Depth 2 falls to 1 and returns; depth 1 falls to 0 and goes on to hand the device back.
    // Calls must be paired with AcquireThreadOwnership.
    if (m_OwnershipDepth-- > 1)
        return;
    // The reverse order of acquiring: this thread lets go of the device, turns recording on, and
    // only then tells the worker to take it.
    m_RealDevice->ReleaseThreadOwnership();
    m_Recording = true;
    m_Writer.Write(kGfxCmd_ReleaseThreadOwnership, {});
    if (!m_ExternalWorker)
        m_Worker->WaitForSignal();
}

// Ends threading for good. The worker gives up the device, quits and is stopped before this thread
// takes the device over. Both mode flags go off last, after which calls run directly and CPU
// fences count as passed. An external worker is left alone.
void GfxDeviceClient::StopWorkerAndTakeDevice()
{
    if (!m_Threaded || m_ExternalWorker || m_RealDevice == nullptr)
        return;
    SelectContext(0);
    m_Writer.Write(kGfxCmd_AcquireThreadOwnership, {});
    m_Worker->WaitForSignal();
    m_Writer.Write(kGfxCmd_Quit, {});
    m_Worker->WaitForSignal();
    m_Worker->StopThread();
    // With the thread stopped no further fence will pass, so the caches must not go on waiting for
    // one.
    RemoveDoubleCacheFences();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDevice(m_RealDevice);
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    m_Threaded = false;
    m_Recording = false;
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // The device is asked on the thread that owns it, which costs a round trip to the render
    // thread when this client does not hold it already. Nested use inside an acquired section
    // costs nothing extra.
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeGfxDevice();
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeBufferPointer(buffer);
    ReleaseThreadOwnership();
    return native;
}

// Immediate mode.

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (m_Recording)
        Record(kGfxCmd_ImmediateVertex, {x, y, z});
    else
        m_RealDevice->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (m_Recording)
        Record(kGfxCmd_ImmediateNormal, {x, y, z});
    else
        m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Recording)
        Record(kGfxCmd_ImmediateColor, {r, g, b, a});
    else
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_Recording)
        Record(kGfxCmd_ImmediateTexCoordAll, {x, y, z});
    else
        m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (m_Recording)
        Record(kGfxCmd_ImmediateTexCoord, {unit, x, y, z});
    else
        m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(uint32_t primitiveType, uint32_t mode)
{
    if (m_Recording)
        Record(kGfxCmd_ImmediateBegin, {primitiveType, mode});
    else
        m_RealDevice->ImmediateBegin(primitiveType, mode);
}

// Records that the attached targets now hold rendered contents, so UpdateSurfaceLoadStates will
// mark them for storing when they are replaced.
void GfxDeviceClient::MarkActiveSurfacesRendered()
{
    for (int32_t i = 0; i < m_ActiveColorCount; ++i)
        if (m_ActiveColor[i] != nullptr)
            m_ActiveColor[i]->loadStoreState = kClientSurfaceRendered;
    if (m_ActiveDepth != nullptr)
        m_ActiveDepth->loadStoreState = kClientSurfaceRendered;
}

void GfxDeviceClient::ImmediateEnd()
{
    // An immediate batch counts as a draw once it ends; beginning one and sending vertices leaves
    // the surface states alone.
    MarkActiveSurfacesRendered();
    if (m_Recording)
        Record(kGfxCmd_ImmediateEnd, {});
    else
        m_RealDevice->ImmediateEnd();
}

// Readback and draws.

bool GfxDeviceClient::ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination)
{
    if (!m_Recording)
        return m_RealDevice->ReadbackImage(x, y, width, height, destination);
    // The render thread writes the outcome through the address of this local, so the command has
    // to be one that Record waits for. The value stays 0, meaning failure, unless it is set.
    uint8_t result = 0;
    Record(kGfxCmd_ReadbackImage, {x, y, width, height, &destination, &result});
    return result != 0;
}

bool GfxDeviceClient::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination, uint32_t format)
{
    if (!m_Recording)
        return m_RealDevice->ReadPixels(x, y, width, height, destination, format);
    // As with ReadbackImage, both the pixels and the result are written through addresses that
    // must stay valid until the command has run.
    uint8_t result = 0;
    Record(kGfxCmd_ReadPixels, {destination, x, y, width, height, format, 0, &result});
    return result != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t width,
                                            int32_t height)
{
    // Marks the grabbed source as having nothing pending, so a later change of target does not ask
    // for it to be stored.
    if (source.object != nullptr)
        AsClient(source.object)->loadStoreState = kClientSurfaceNothingPending;
    if (m_Recording)
        Record(kGfxCmd_GrabIntoRenderTexture, {source.object, destination.object, x, y, width, height});
    else
        m_RealDevice->GrabIntoRenderTexture(RealHandle(source), RealHandle(destination), x, y, width, height);
}

void GfxDeviceClient::BeforeDrawCall()
{
    // While recording, this writes no command.
    if (!m_Recording)
        m_RealDevice->BeforeDrawCall();
}

void GfxDeviceClient::ActivateGraphicsContext(uintptr_t context)
{
    // The worker re-points the client's back-buffer handles after the real call.
    if (m_Recording)
        Record(kGfxCmd_ActivateGraphicsContext, {uint64_t(context), m_BackBufferColor, m_BackBufferDepth});
    else
    {
        m_RealDevice->ActivateGraphicsContext(context);
        LinkBackBuffers();
    }
}

bool GfxDeviceClient::SetActiveDisplay(int32_t display)
{
    if (m_Recording)
    {
        // False is returned whatever the render thread makes of the request; only the direct path
        // reports the device's answer.
        Record(kGfxCmd_SetActiveDisplay, {display, m_BackBufferColor, m_BackBufferDepth});
        return false;
    }
    const bool result = m_RealDevice->SetActiveDisplay(display);
    LinkBackBuffers();
    return result;
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    // The copied state does not bring render targets with it. Until targets are set again, the
    // current size reads as 0.
    std::fill(std::begin(m_ActiveColor), std::end(m_ActiveColor), nullptr);
    m_ActiveDepth = nullptr;
    m_SRGBWrite = other.GetSRGBWrite();
}

void GfxDeviceClient::ExecuteFrameCallbacks()
{
    const dynamic_array<GfxFrameCallback>& callbacks = GetFrameCallbacks();
    if (!m_Recording)
    {
        // The callbacks are registered with the client: the real device runs them.
        for (GfxFrameCallback callback : callbacks)
        {
            // Without recording, both phases run here one after the other, on the real device.
            callback(m_RealDevice, 0);
            callback(m_RealDevice, 1);
        }
        return;
    }
    if (callbacks.empty())
        return;
    // Phase 0 runs before the command is written, so whatever the callbacks record lands ahead of
    // phase 1 in the stream.
    for (GfxFrameCallback callback : callbacks)
        callback(this, 0);
    Record(kGfxCmd_ExecuteFrameCallbacks, {uint64_t(callbacks.size()), callbacks.data()});
}

void GfxDeviceClient::IssuePluginEvent(int32_t eventID)
{
    if (m_Recording)
        Record(kGfxCmd_IssuePluginEvent, {eventID});
    else
        m_RealDevice->IssuePluginEvent(eventID);
}

void GfxDeviceClient::IssuePluginEventCallback(GfxPluginEventCallback callback, int32_t eventID)
{
    if (m_Recording)
        Record(kGfxCmd_IssuePluginEventCallback, {reinterpret_cast<uintptr_t>(callback), eventID});
    else
        m_RealDevice->IssuePluginEventCallback(callback, eventID);
}

void GfxDeviceClient::IssuePluginEventAndData(GfxPluginEventAndDataCallback callback, int32_t eventID, void* data, uint32_t dataSize)
{
    if (m_Recording)
        Record(kGfxCmd_IssuePluginEventAndData, {reinterpret_cast<uintptr_t>(callback), eventID, uint64_t(dataSize), data});
    else
        m_RealDevice->IssuePluginEventAndData(callback, eventID, data, dataSize);
}

void GfxDeviceClient::IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params)
{
    if (m_Recording)
        Record(kGfxCmd_IssuePluginCustomTextureUpdate, {reinterpret_cast<uintptr_t>(callback), &params});
    else
        m_RealDevice->IssuePluginCustomTextureUpdate(callback, params);
}

void GfxDeviceClient::IssuePluginCustomEvent(GfxPluginEventAndDataCallback callback, void* data)
{
    if (!m_Recording)
    {
        if (data == nullptr)
            m_RealDevice->IssuePluginCustomEvent(callback, nullptr);
        else
        {
            // The block takes the event's data so that the callback gets its bytes; a null pointer
            // is passed on without one.
            PluginCustomEventBlock block(data);
            m_RealDevice->IssuePluginCustomEvent(callback, block.bytes);
        }
        return;
    }
    // Stands in for null data, so the command has a full block to copy from. On this path the
    // callback sees zeros where the direct path gives it null.
    static const uint8_t kZeroBlock[kPluginCustomEventBlockSize] = {};
    Record(kGfxCmd_IssuePluginCustomEvent, {reinterpret_cast<uintptr_t>(callback), data != nullptr ? data : static_cast<const void*>(kZeroBlock)});
}

void GfxDeviceClient::SetDeviceUserData(const uintptr_t* value)
{
    if (value == nullptr)
        return;
    if (!m_Recording)
    {
        m_RealDevice->SetDeviceUserData(value);
        return;
    }
    // The value is read now and travels as a number, so the pointer need not outlive the call.
    GfxDevice::SetDeviceUserData(value);
    Record(kGfxCmd_SetDeviceUserData, {uint64_t(*value)});
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_State.depthBias = bias;
    m_State.slopeDepthBias = slopeBias;
    m_State.stateDirty = true;
    if (m_Recording)
        Record(kGfxCmd_SetGlobalDepthBias, {bias, slopeBias});
    else
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

// Statistics.

uint64_t GetGfxClientWaitTicks()
{
    // Ticks spent waiting since the last BeginFrameStats, which resets the total.
    return s_WaitTicks.load(std::memory_order_relaxed);
}

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (m_Recording)
        Record(kGfxCmd_ResetFrameStats, {});
    else
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    // Starts the total afresh, so EndFrameStats subtracts the waits of this frame alone.
    s_WaitTicks.store(0, std::memory_order_relaxed);
    if (m_Recording)
        Record(kGfxCmd_BeginFrameStats, {});
    else
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    // The base call adds up the frame time first, and the waits are taken off after it. Ticks
    // times the timebase ratio are nanoseconds: with a ratio of 1, 3000000 ticks take off 0.003
    // seconds.
    GfxDevice::EndFrameStats();
    // The frame time counts the main thread's work, not its waits for the render thread.
    MutableFrameStats().accumulatedTime -= double(GetGfxClientWaitTicks()) * GetTimebaseRatio() / 1000000000.0;
    if (m_Recording)
        Record(kGfxCmd_EndFrameStats, {});
    else
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveStats()
{
    // Saved on both sides, and RestoreStats restores on both, so the two sets of figures do not
    // drift apart.
    GfxDevice::SaveStats();
    if (m_Recording)
        Record(kGfxCmd_SaveStats, {});
    else
        m_RealDevice->SaveStats();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    if (m_Recording)
        Record(kGfxCmd_RestoreStats, {});
    else
        m_RealDevice->RestoreStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        m_RealDevice->SynchronizeStats();
        return;
    }
    // Takes what the worker has published so far and then asks for the next synchronisation. It
    // does not wait, so the figures belong to an earlier one.
    m_Worker->CopyStats(MutableFrameStats());
    Record(kGfxCmd_SynchronizeStats, {});
}

// Asynchronous readback.

GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    // The record is returned at once. While recording, its real object is created later by the
    // worker, so client code must read the status from the record.
    ThreadedAsyncReadbackData* data = VZ_NEW(ThreadedAsyncReadbackData, kMemGfxThread)();
    if (m_Recording)
        Record(kGfxCmd_CreateAsyncReadbackData, {data});
    else
        data->m_Real = m_RealDevice->CreateAsyncReadbackData();
    return data;
}

void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    ThreadedAsyncReadbackData* client = static_cast<ThreadedAsyncReadbackData*>(data);
    // The worker destroys a recorded record together with its real object.
    if (m_Recording)
    {
        Record(kGfxCmd_DeleteAsyncReadbackData, {client});
        return;
    }
    // On the direct path the real object goes first, since it is reached through the record
    // deleted next.
    m_RealDevice->DeleteAsyncReadbackData(client->m_Real);
    VZ_DELETE(client, kMemGfxThread);
}

void GfxDeviceClient::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request)
{
    ThreadedAsyncReadbackData* client = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!m_Recording)
    {
        if (client->m_Real == nullptr)
            return;
        m_RealDevice->RequestAsyncReadback(client->m_Real, request);
        client->m_Status.store(client->m_Real->m_Status.load(std::memory_order_acquire), std::memory_order_release);
        return;
    }
    // The number tells this request from earlier ones on the same record, so a late completion of
    // an old request is not taken for the new one.
    ++client->m_RequestID;
    Record(kGfxCmd_RequestAsyncReadback, {client, &request, client->m_RequestID});
    client->m_Status.store(kAsyncReadbackInFlight, std::memory_order_release);
}

void GfxDeviceClient::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    ThreadedAsyncReadbackData* client = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!m_Recording)
    {
        if (client->m_Real == nullptr)
            return;
        m_RealDevice->UpdateAsyncReadbackData(client->m_Real, wait);
        client->m_Status.store(client->m_Real->m_Status.load(std::memory_order_acquire), std::memory_order_release);
        return;
    }
    // If request 2 was made while 1 was still running, a completed ID of 1 does not match and the
    // status stays in flight. The status is taken over only when the IDs agree.
    if (client->m_CompletedID.load(std::memory_order_acquire) == client->m_RequestID)
        client->m_Status.store(client->m_CompletedStatus.load(std::memory_order_acquire), std::memory_order_release);
    if (client->m_Status.load(std::memory_order_acquire) != kAsyncReadbackInFlight)
        return;
    // A poll is needed only while the request is in flight. Without wait it is submitted at once
    // and the result shows up in a later call; with wait the worker's answer is read right after
    // it has signalled.
    m_Writer.Write(kGfxCmd_UpdateAsyncReadbackData, {client, wait, client->m_RequestID});
    if (!wait)
    {
        m_Writer.Submit();
        return;
    }
    SubmitAndWait();
    client->m_Status.store(client->m_CompletedStatus.load(std::memory_order_acquire), std::memory_order_release);
}

// Random-write targets.

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    // Stays set until ClearRandomWriteTargets, even if the target set here is null.
    m_HasRandomWriteTargets = true;
    if (m_Recording)
        Record(kGfxCmd_SetRandomWriteTargetTexture, {index, texture.m_ID});
    else
        m_RealDevice->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, GfxBuffer* buffer)
{
    m_HasRandomWriteTargets = true;
    // The buffer's ID travels instead of its pointer, with 0 for none.
    if (m_Recording)
        Record(kGfxCmd_SetRandomWriteTargetBuffer, {index, buffer != nullptr ? buffer->GetBufferID() : 0});
    else
        m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_HasRandomWriteTargets = false;
    if (m_Recording)
        Record(kGfxCmd_ClearRandomWriteTargets, {});
    else
        m_RealDevice->ClearRandomWriteTargets();
}

// Compute programs.

GfxComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size, const char* kernelName)
{
    ClientComputeProgram* handle = VZ_NEW(ClientComputeProgram, kMemGfxThread)();
    if (!m_Recording)
    {
        handle->real = m_RealDevice->CreateComputeProgram(code, size, kernelName);
        return reinterpret_cast<GfxComputeProgram*>(handle);
    }
    // TouchesResources does not list this command, so the mark is set here to have a display list
    // with it refused.
    MarkTouchesResources();
    // The length includes the terminator, so "main" sends 5. A null name sends 0, which differs
    // from the 1 of an empty name.
    const uint64_t nameLength = kernelName != nullptr ? std::strlen(kernelName) + 1 : 0;
    Record(kGfxCmd_CreateComputeProgram, {handle, nameLength, uint64_t(size), kernelName, code});
    return reinterpret_cast<GfxComputeProgram*>(handle);
}

void GfxDeviceClient::DestroyComputeProgram(GfxComputeProgram*& program)
{
    if (program == nullptr)
        return;
    ClientComputeProgram* handle = reinterpret_cast<ClientComputeProgram*>(program);
    // The caller's pointer is cleared on both paths, so destroying through it again does nothing.
    program = nullptr;
    // The worker frees a recorded handle after destroying its real program.
    if (m_Recording)
    {
        MarkTouchesResources();
        Record(kGfxCmd_DestroyComputeProgram, {handle});
        return;
    }
    m_RealDevice->DestroyComputeProgram(handle->real);
    VZ_DELETE(handle, kMemGfxThread);
}

void GfxDeviceClient::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    // The handle travels as it is, since its real program may not be there yet; the direct path
    // unwraps it, and null stays null.
    if (m_Recording)
        Record(kGfxCmd_DispatchComputeProgram, {program, x, y, z});
    else
        m_RealDevice->DispatchComputeProgram(program != nullptr ? reinterpret_cast<ClientComputeProgram*>(program)->real : nullptr, x, y, z);
}

void GfxDeviceClient::ResolveComputeProgramResources(GfxComputeProgram* program, GfxComputeKernelDesc& kernel,
                                                     std::vector<GfxComputeSharedConstantBuffer>& shared,
                                                     std::vector<GfxComputeUniformEntry>& uniforms, bool update)
{
    if (program == nullptr)
        return;
    if (!m_Recording)
    {
        m_RealDevice->ResolveComputeProgramResources(reinterpret_cast<ClientComputeProgram*>(program)->real, kernel, shared, uniforms, update);
        return;
    }
    // The kernel description and both vectors are passed by address, so they must stay alive and
    // unchanged by others until the command has run.
    Record(kGfxCmd_ResolveComputeProgramResources, {program, &kernel, &shared, &uniforms, update ? 1 : 0});
}

void GfxDeviceClient::DispatchComputeProgramIndirect(GfxComputeProgram* program, GfxBuffer* arguments, uint32_t offset)
{
    if (m_Recording)
        Record(kGfxCmd_DispatchComputeProgramIndirect, {program, arguments != nullptr ? arguments->GetBufferID() : 0, offset});
    else
        m_RealDevice->DispatchComputeProgramIndirect(
            program != nullptr ? reinterpret_cast<ClientComputeProgram*>(program)->real : nullptr, arguments, offset);
}

// Compute constant buffers.

namespace
{
constexpr int32_t kMaxComputeConstantBuffers = 16;
}

void GfxDeviceClient::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outHandles)
{
    if (!m_Recording)
    {
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, outHandles);
        return;
    }
    // At most 16 buffers are handled per call, the size of the fixed arrays here. Entries of the
    // caller's arrays past that are left as they were.
    count = std::min(count, kMaxComputeConstantBuffers);
    const bool compute = GetGraphicsCaps().HasComputeShaders();
    ClientComputeConstantBuffer* handles[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        // ID 0 means no buffer. Without compute shaders it stays 0 for the buffers handled here
        // and no command is written.
        outHandles[i] = 0;
        if (!compute)
            continue;
        handles[i] = VZ_NEW(ClientComputeConstantBuffer, kMemGfxThread)();
        handles[i]->size = sizes[i];
        // The ID is made on the client, so the caller has it before the real buffer exists. The
        // map leads from the ID to the record that the worker fills in.
        outHandles[i] = CreateBufferID();
        m_ComputeConstantBuffers[outHandles[i]] = handles[i];
    }
    if (compute && count > 0)
        Record(kGfxCmd_CreateComputeConstantBuffers, {count, handles});
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int32_t count, int32_t* handles)
{
    if (!m_Recording)
    {
        m_RealDevice->DestroyComputeConstantBuffers(count, handles);
        return;
    }
    count = std::min(count, kMaxComputeConstantBuffers);
    ClientComputeConstantBuffer* records[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        // An unknown ID leaves a null record in the command. Known ones leave the map now, so a
        // later update with the same ID finds nothing, and the caller's IDs become 0.
        const auto found = m_ComputeConstantBuffers.find(handles[i]);
        if (found != m_ComputeConstantBuffers.end())
        {
            records[i] = found->second;
            m_ComputeConstantBuffers.erase(found);
        }
        handles[i] = 0;
    }
    // The worker frees the handles after destroying their real buffers.
    Record(kGfxCmd_DestroyComputeConstantBuffers, {count, records});
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t dirtyMask, const uint8_t* data,
                                                   const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindings)
{
    if (!m_Recording)
    {
        m_RealDevice->UpdateComputeConstantBuffers(count, handles, dirtyMask, data, sizes, offsets, bindings);
        return;
    }
    count = std::min(count, kMaxComputeConstantBuffers);
    // Per buffer: the handle (null for an unknown ID), offset, size and binding; then the bytes
    // the dirty buffers read.
    uint64_t dataSize = 0;
    // Room for count and mask, four arguments for each of up to 16 buffers, and the data size with
    // its pointer: 2 + 64 + 2 = 68.
    GfxArg args[2 + 4 * kMaxComputeConstantBuffers + 2];
    size_t n = 0;
    args[n++] = count;
    args[n++] = dirtyMask;
    for (int32_t i = 0; i < count; ++i)
    {
        const auto found = m_ComputeConstantBuffers.find(handles[i]);
        args[n++] = found != m_ComputeConstantBuffers.end() ? found->second : nullptr;
        args[n++] = offsets[i];
        args[n++] = sizes[i];
        args[n++] = bindings[i];
        // The bytes sent reach up to the furthest end of a dirty buffer. Dirty ones at 0 with 64
        // bytes and at 64 with 32 give 96; clean ones do not add to it.
        if ((dirtyMask & (1u << i)) != 0)
            dataSize = std::max(dataSize, uint64_t(offsets[i]) + sizes[i]);
    }
    args[n++] = dataSize;
    args[n++] = data;
    // Just the first n arguments are sent; with fewer than 16 buffers the rest of the array is
    // unused.
    Record(kGfxCmd_UpdateComputeConstantBuffers, args, n);
}

// Compute resources and uniforms.

static_assert(sizeof(GfxComputeTextureBinding) == 16 && sizeof(GfxComputeBufferBinding) == 8 && sizeof(GfxComputeRandomWrite) == 24,
              "the compute resource records travel whole");

void GfxDeviceClient::UpdateComputeResources(const GfxComputeResources& resources)
{
    if (!m_Recording)
    {
        m_RealDevice->UpdateComputeResources(resources);
        return;
    }
    // Each count goes directly before its array, because the reader needs the count to know how
    // many records follow.
    Record(
        kGfxCmd_UpdateComputeResourceIDs,
        {resources.textureCount, resources.textures, resources.bufferCount, resources.buffers, resources.randomWriteCount, resources.randomWrites});
}

void GfxDeviceClient::SetComputeUniform(GfxComputeProgram* program, const GfxComputeUniform& uniform, uint32_t byteSize, const void* values)
{
    if (program == nullptr)
        return;
    if (!m_Recording)
    {
        m_RealDevice->SetComputeUniform(reinterpret_cast<ClientComputeProgram*>(program)->real, uniform, byteSize, values);
        return;
    }
    Record(kGfxCmd_SetComputeUniform, {program, &uniform, byteSize, values});
}

// Sparse textures.

GfxSparseTileSize GfxDeviceClient::CreateSparseTexture(TextureID texture, int32_t width, int32_t height, uint32_t format, int32_t mipCount)
{
    if (!m_Recording)
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount);
    // The render thread fills in the tile size through its address, so the command has to be one
    // that Record waits for. The size is then remembered for cutting later tile uploads.
    GfxSparseTileSize tile;
    Record(kGfxCmd_CreateSparseTexture, {texture.m_ID, width, height, format, mipCount, &tile});
    m_SparseTextures[texture.m_ID] = ClientSparseTexture{width, height, format, tile};
    return tile;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data)
{
    if (!m_Recording)
    {
        m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data);
        return;
    }
    // A texture not created through the recorded path, or already deleted, has no entry, and the
    // upload is dropped.
    const auto found = m_SparseTextures.find(texture.m_ID);
    if (found == m_SparseTextures.end())
        return;
    // The render thread uploads the tile clamped to the level's size: copy that many bytes.
    const ClientSparseTexture& sparse = found->second;
    // The level's width is halved mip times but kept at 1 or more. A width of 1000 at mip 4 gives
    // 62, so a tile 128 wide is cut to 62. Height works the same way, and null data sends size 0.
    const int32_t width = std::min(sparse.tile.width, std::max(sparse.width >> mip, 1));
    const int32_t height = std::min(sparse.tile.height, std::max(sparse.height >> mip, 1));
    const uint32_t size = data != nullptr ? uint32_t(ComputeTextureSize(width, height, sparse.format)) : 0;
    Record(kGfxCmd_UploadSparseTextureTile, {texture.m_ID, tileX, tileY, mip, size, data});
}

// Creation.

GfxDevice* CreateGfxDeviceClientOrDirect(int32_t renderer, uint32_t flags)
{
    const int32_t mode = GetActiveGfxThreadingMode();
    if (mode == kGfxThreadingModeDirect || mode == kGfxThreadingModeDirectJobs)
    {
        GfxDevice* device = CreateRealGfxDevice(renderer);
        if (device != nullptr)
        {
            SetRealGfxDevice(device);
            SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
        }
        return device;
    }
    const bool threaded = mode != kGfxThreadingModeNonThreaded;
    PrintConsoleMessage("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // The external-worker flag is masked out, so this client makes and owns its worker.
    GfxDeviceClient* client =
        VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, flags & ~GfxDeviceClient::kFlagExternalWorker, GfxDeviceClient::kMainStreamSize);
    GfxDevice* real = CreateRealGfxDevice(renderer);
    if (real == nullptr)
    {
        client->Destroy();
        return nullptr;
    }
    // The worker gets its device before the thread starts and before attaching, because attaching
    // points the back buffers through the worker.
    client->GetWorker()->SetRealDevice(real);
    client->AttachRealDevice(real);
    SetRealGfxDevice(real);
    if (threaded)
    {
        // The creating thread still owns the device: it finishes it, then the render thread
        // takes it over.
        if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(real))
            threadable->OnDeviceCreated(false);
        client->GetWorker()->StartThread();
        // Installed once the render thread runs, because the caches wait for fences that only this
        // thread passes.
        client->InstallDoubleCacheFences();
        return client;
    }
    // An unthreaded client returns from both ownership calls at once, so the device is finished
    // here on the creating thread.
    client->AcquireThreadOwnership();
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(real))
        threadable->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}
