// What the render thread does for each command: the real-device call with the arguments read
// back, client objects replaced by the real objects they stand for, created objects stored into
// the client's handles, results written back and waiting clients signalled.
#include <array>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/ClientResources.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/AsyncUploadPump.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/Word.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/GfxDevice/threaded/GfxDeviceWorker"

namespace
{
// The client's record pairs a description (desc) with the real state (real). Both helpers below
// reach it through an untyped pointer field, so Desc and Real must be the pair the client built
// the record with; nothing checks it.
template<typename Desc, typename Real>
using Record = ClientStateRecord<Desc, Real>;

// Turns a record named by a set command into the real device's state. It relies on stream order:
// the create command ran earlier on this same thread and filled in real. A null record gives a
// null state, which the set commands pass on to the device.
template<typename Desc, typename Real>
const Real* RealState(const void* record)
{
    return record != nullptr ? static_cast<const Record<Desc, Real>*>(record)->real : nullptr;
}

// Stores the real state made from the record's description in the record.
template<typename Desc, typename Real, typename Create>
void CreateState(const GfxWorkerCommand& command, Create create)
{
    // The record belongs to the client and must be non-null here. The client already holds its
    // address and may write set commands for it before this runs, because those replay after it.
    Record<Desc, Real>* record = command.P<Record<Desc, Real>>(0);
    record->real = create(record->desc);
}

// Gives the client's own surface object, not the device's. Calls on the real device need its real
// member or RealSurfaceOf; handing this pointer to the device would mix the two kinds of surface.
ClientRenderSurface* Client(const GfxWorkerCommand& command, size_t i)
{
    return command.P<ClientRenderSurface>(i);
}

RenderSurfaceHandle RealHandle(const GfxWorkerCommand& command, size_t i)
{
    return {RealSurfaceOf(Client(command, i))};
}

// Reads four integer fields in a row, starting at first. For example, Rect(c, 4) takes fields 4,
// 5, 6 and 7 as x, y, width and height, so the client must write them in that order without gaps.
RectInt Rect(const GfxWorkerCommand& command, size_t first)
{
    RectInt rect;
    rect.x = command.I(first);
    rect.y = command.I(first + 1);
    rect.width = command.I(first + 2);
    rect.height = command.I(first + 3);
    return rect;
}

// Copies the client's description into its real surface before the real device creates or
// aliases it, as the pass-through path does.
RenderSurfaceBase* DescribeReal(ClientRenderSurface* surface)
{
    // The cast cuts the copy down to the RenderSurfaceBase part, so what the client's type adds,
    // such as its real pointer, stays out of the real surface. With no real surface nothing is
    // copied and null is returned.
    if (surface->real != nullptr)
        *surface->real = static_cast<const RenderSurfaceBase&>(*surface);
    return surface->real;
}

// Creates the colour or depth surface behind a client surface. There is no signal for these
// commands, so a failure reaches the client through a flag in its surface and not through a return
// value.
void CreateSurface(GfxDevice& device, ClientRenderSurface* surface, bool color)
{
    RenderSurfaceBase* real = DescribeReal(surface);
    // The order matters: DescribeReal has already filled the real surface, which the platform call
    // then reads. A missing real surface counts as a failure without calling the device.
    const bool created = real != nullptr && (color ? device.CreateColorRenderSurfacePlatform(real, surface->format)
                                                   : device.CreateDepthRenderSurfacePlatform(real, surface->format));
    if (!created)
    {
        // The bit is added to both objects so that client and real surface agree. The other flags
        // stay: 0x03 becomes 0x43.
        constexpr uint32_t kCreationFailed = 0x40;
        surface->flags |= kCreationFailed;
        if (real != nullptr)
            real->flags |= kCreationFailed;
    }
}

// Replays one update of several ranges of a buffer. The ranges come either as finished records in
// memory the client points to, or packed in the stream, in which case the records are rebuilt here
// first.
void UpdateBufferRanges(GfxDevice& device, const GfxWorkerCommand& command)
{
    GfxBuffer* buffer = command.P<GfxBuffer>(0);
    const int32_t count = command.I(2);
    const uint32_t first = static_cast<uint32_t>(command.U(3));
    const uint32_t end = static_cast<uint32_t>(command.U(4));
    // An empty update ends here, before the scratch memory is sized from count.
    if (count <= 0)
        return;
    // Bit 0 of field 1 selects the pointer form. The device then reads the client's records
    // directly, so these must stay alive until this command has run.
    if (command.U(1) & 1)
    {
        device.UpdateBufferRanges(buffer, command.P<const GfxBufferRange>(5), count, first, end);
        return;
    }
    // Headers (offset, size) come first; the ranges' bytes follow back to back in header order.
    GfxRangeScratch scratch(count);
    // The records live in scratch, which is given back when this function returns, so the array
    // must not be kept beyond the device call below.
    GfxBufferRange* ranges = scratch.Get();
    const uint8_t* headers = command.D(7);
    const uint8_t* bytes = command.D(8);
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t header[2];
        // Copying the two numbers out avoids assuming that the packed headers are aligned for
        // uint32_t.
        std::memcpy(header, headers + 8 * i, sizeof(header));
        ranges[i].offset = header[0];
        ranges[i].size = header[1];
        ranges[i].source = bytes;
        // The source of a range is found by adding up the sizes before it. With headers (0, 16)
        // and (64, 32), the first range reads from byte 0 of the data and the second from byte 16;
        // the offsets 0 and 64 are places in the buffer, not in the data.
        bytes += header[1];
    }
    device.UpdateBufferRanges(buffer, ranges, count, first, end);
}

// Replays a finished client write as one begin, copy and end on the real device. The client has
// written its bytes into the command by now, so the real buffer is mapped just for the time of the
// copy.
void EndBufferWrite(GfxDevice& device, const GfxWorkerCommand& command)
{
    GfxBuffer* buffer = command.P<GfxBuffer>(0);
    const uint64_t offset = command.U(1);
    const uint64_t size = command.U(2);
    // A null buffer counts as size 0, so a range with a non-zero offset or size is rejected for
    // it.
    const uint64_t bufferSize = buffer != nullptr ? buffer->GetSize() : 0;
    // Offset and size are tested alone before their sum, because the sum could wrap: offset 2^64-1
    // with size 2 adds up to 1. For a 256-byte buffer, offset 192 with size 64 passes and size 65
    // fails. The test also comes before the casts to 32 bits, which would hide a large value.
    if (offset > bufferSize || size > bufferSize || offset + size > bufferSize)
    {
        ErrorString("Illegal offset/size in BeginBufferWrite()");
        return;
    }
    void* memory = device.BeginBufferWrite(buffer, static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
    // When the device grants no memory, the write is dropped and EndBufferWrite is not called, so
    // end calls stay paired with begins that succeeded.
    if (memory == nullptr)
        return;
    if (size != 0)
        std::memcpy(memory, command.D(3), size);
    device.EndBufferWrite(buffer, static_cast<uint32_t>(size));
}

// Gathers the six shader stages from three runs of fields: programs in 0 to 5, parameters in 6 to
// 11, and packed values in the odd fields 13 to 23. Stage 2, for example, uses fields 2, 8 and 17.
void SetShaders(GfxDevice& device, const GfxWorkerCommand& command)
{
    GpuProgram* programs[6];
    const GpuProgramParameters* parameters[6];
    const uint8_t* packed[6];
    for (int32_t stage = 0; stage < 6; ++stage)
    {
        programs[stage] = command.P<GpuProgram>(stage);
        parameters[stage] = command.P<const GpuProgramParameters>(6 + stage);
        // A stage without a program gets null here, whatever its data field holds.
        packed[stage] = programs[stage] != nullptr ? command.D(13 + 2 * stage) : nullptr;
    }
    // The cast is unchecked: the real device behind the worker must be a GfxThreadableDevice,
    // since SetShadersFromClient is called through that type.
    static_cast<GfxThreadableDevice&>(device).SetShadersFromClient(programs, parameters, packed);
}

// A chunk reference as the worker resolves it: a named default kind becomes the device's default
// vertex buffer of that kind; a side whose buffer stays null is left out.
DynamicVBOBufferChunk ResolveChunk(GfxDevice& device, const uint8_t* bytes)
{
    // The chunk is copied out of the command, so the default buffer can be filled in without
    // touching the recorded bytes and without assuming their alignment.
    DynamicVBOBufferChunk chunk;
    std::memcpy(static_cast<void*>(&chunk), bytes, sizeof(chunk));
    // The default buffer is looked up here because it belongs to the real device. For example, a
    // null buffer with defaultKind 1 becomes the device's default buffer of kind 1; with another
    // kind it stays null.
    if (chunk.buffer == nullptr && (chunk.defaultKind == 0 || chunk.defaultKind == 1))
        chunk.buffer = device.GetDefaultVertexBuffer(chunk.defaultKind, 0);
    // A chunk that has just writable memory and no buffer is kept as it is. With neither, a
    // default-constructed chunk replaces it, so leftover offsets or sizes do not reach the job.
    return chunk.buffer != nullptr || chunk.writable != nullptr ? chunk : DynamicVBOBufferChunk();
}

// Rebuilds the job description from the command and schedules it against the real device. The
// functions travel as 64-bit integers and the job data as a plain pointer, so they make sense only
// within this process, and the job data must outlive the command.
void ScheduleDynamicJob(GfxDevice& device, const GfxWorkerCommand& command)
{
    DynamicVBOGeometryJobData job;
    job.jobIndex = command.I(0);
    job.elementFunc = reinterpret_cast<GeometryJobElementFunc>(static_cast<uintptr_t>(command.U(1)));
    job.combineFunc = reinterpret_cast<GeometryJobFunc>(static_cast<uintptr_t>(command.U(2)));
    job.afterSchedule = reinterpret_cast<GeometryJobAfterScheduleFunc>(static_cast<uintptr_t>(command.U(3)));
    job.jobData = command.P<void>(4);
    job.elementCount = command.U32(5);
    job.vertexChunk = ResolveChunk(device, command.D(6));
    job.indexChunk = ResolveChunk(device, command.D(7));
    GetGeometryJobTasks().ScheduleDynamicGeometryJobs(device, job, true);
}

// Compute constant buffers: the handles carry the sizes in and the real buffer IDs out; at most
// 16 per command.
constexpr int32_t kMaxComputeConstantBuffers = 16;

// Reads handle i from a packed array of pointers in one data field. The slots are 8 bytes wide, so
// handle 2 starts at byte 16; the copy avoids relying on the alignment of the data.
ClientComputeConstantBuffer* ConstantBufferHandle(const GfxWorkerCommand& command, size_t field, int32_t i)
{
    ClientComputeConstantBuffer* handle;
    std::memcpy(&handle, command.D(field) + 8 * i, sizeof(handle));
    return handle;
}

// Creates a batch in three passes: collect the sizes from the handles, create all buffers with one
// device call, and store the resulting IDs back into the same handles. Later commands in the
// stream read the IDs from there, so the handles must be non-null and alive until this has run.
void CreateComputeConstantBuffers(GfxDevice& device, const GfxWorkerCommand& command)
{
    // The limit keeps the loops inside the fixed arrays on the stack.
    const int32_t count = std::min(command.I(0), kMaxComputeConstantBuffers);
    uint32_t sizes[kMaxComputeConstantBuffers] = {};
    int32_t reals[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
        sizes[i] = ConstantBufferHandle(command, 1, i)->size;
    device.CreateComputeConstantBuffers(count, sizes, reals);
    for (int32_t i = 0; i < count; ++i)
        ConstantBufferHandle(command, 1, i)->real = reals[i];
}

// Destroys the real buffers and also frees the client's handles. The client must not use a handle
// after writing this command; earlier commands that name it have already been replayed by now.
void DestroyComputeConstantBuffers(GfxDevice& device, const GfxWorkerCommand& command)
{
    const int32_t count = std::min(command.I(0), kMaxComputeConstantBuffers);
    int32_t reals[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        ClientComputeConstantBuffer* handle = ConstantBufferHandle(command, 1, i);
        // The ID is saved before the handle is freed, since the device call comes after the loop.
        // A null handle contributes ID 0 and keeps its place in the batch.
        reals[i] = handle != nullptr ? handle->real : 0;
        if (handle != nullptr)
            VZ_DELETE(handle, kMemGfxThread);
    }
    device.DestroyComputeConstantBuffers(count, reals);
}

// Fields: count, dirty mask, per buffer {handle, offset, size, binding}, data size, data.
void UpdateComputeConstantBuffers(GfxDevice& device, const GfxWorkerCommand& command)
{
    // The position of every field behind the buffers depends on count. With two buffers, the
    // handles are in fields 2 and 6, the data size in field 10 and the data in field 11, which is
    // 3 + 4 * 2.
    const int32_t count = std::min(command.I(0), kMaxComputeConstantBuffers);
    int32_t reals[kMaxComputeConstantBuffers] = {};
    uint32_t offsets[kMaxComputeConstantBuffers] = {}, sizes[kMaxComputeConstantBuffers] = {};
    int32_t bindings[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        const ClientComputeConstantBuffer* handle = command.P<ClientComputeConstantBuffer>(2 + 4 * size_t(i));
        // The real ID is read at replay and not when the client wrote the command, because a
        // create command earlier in the same stream may have been the one to fill it in.
        reals[i] = handle != nullptr ? handle->real : 0;
        offsets[i] = command.U32(3 + 4 * size_t(i));
        sizes[i] = command.U32(4 + 4 * size_t(i));
        bindings[i] = command.I(5 + 4 * size_t(i));
    }
    device.UpdateComputeConstantBuffers(count, reals, command.U32(1), command.D(3 + 4 * size_t(count)), sizes, offsets, bindings);
}

// Fields: texture count and records, buffer count and records, random-write count and records;
// buffers are named by ID on both sides, so the records replay as they were written.
void UpdateComputeResources(GfxDevice& device, const GfxWorkerCommand& command)
{
    // The three arrays are used in place: the structure points into the command's data. It must
    // not be kept after the command, and the data must be laid out and aligned like the record
    // types.
    GfxComputeResources resources;
    resources.textureCount = command.I(0);
    resources.textures = reinterpret_cast<const GfxComputeTextureBinding*>(command.D(1));
    resources.bufferCount = command.I(2);
    resources.buffers = reinterpret_cast<const GfxComputeBufferBinding*>(command.D(3));
    resources.randomWriteCount = command.I(4);
    resources.randomWrites = reinterpret_cast<const GfxComputeRandomWrite*>(command.D(5));
    device.UpdateComputeResources(resources);
}

// Publishes the state of a readback to the client without a lock. Both the request and the update
// command end here, so the client learns of a new status as those commands are replayed.
void AsyncReadbackDone(ThreadedAsyncReadbackData* client, int32_t requestID)
{
    // Without a real readback object there is no status to read, so the request is reported as not
    // started or failed and the client does not wait for a result that cannot come.
    const int32_t status = client->m_Real != nullptr ? client->m_Real->m_Status.load(std::memory_order_acquire) : kAsyncReadbackNotStartedOrFailed;
    client->m_CompletedStatus.store(status, std::memory_order_release);
    // The ID is stored last. A thread that loads it with acquire order and finds its own request
    // ID is then sure to see the status stored before it; the other order could pair a new ID with
    // an old status.
    client->m_CompletedID.store(requestID, std::memory_order_release);
}
}

// Run again after each command here that can change the back buffers, so the client's surfaces
// don't keep pointing at the previous ones. A null colour surface leaves the published size as it
// was.
void GfxDeviceWorker::PointBackBuffers(GfxDevice& device, ClientRenderSurface* color, ClientRenderSurface* depth)
{
    if (color != nullptr)
    {
        color->real = device.GetBackBufferColorSurface().object;
        const uint32_t width = color->real != nullptr ? color->real->width : 0;
        const uint32_t height = color->real != nullptr ? color->real->height : 0;
        // Both sizes go into one atomic value, so a reader cannot get a width and height from two
        // different stores in one load. 1920 by 1080 becomes 0x04380780. Each must fit 16 bits; a
        // missing surface publishes 0 by 0.
        m_BackBufferSize.store(width | height << 16, std::memory_order_release);
    }
    if (depth != nullptr)
        depth->real = device.GetBackBufferDepthSurface().object;
}

int32_t GfxDeviceWorker::GetBackBufferSize(bool width) const
{
    // Each call loads the value anew. A caller asking for width and then height can get them from
    // two different back buffers if the render thread publishes in between.
    const uint32_t size = m_BackBufferSize.load(std::memory_order_acquire);
    return int32_t(width ? size & 0xffff : size >> 16);
}

// Synchronisation.
bool GfxDeviceWorker::ExecuteSynchronisation(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // The command is named from the client's side: the client gives the device up, so the
        // render thread takes it here. The signal comes last, since the client may go on as soon
        // as it arrives and the hand-over must be complete by then.
        case kGfxCmd_ReleaseThreadOwnership:
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
            SignalCommandDone();
            break;
        // The reverse hand-over: the render thread lets go first and then signals, so the client
        // takes the device when no other thread owns it.
        case kGfxCmd_AcquireThreadOwnership:
            device.ReleaseThreadOwnership();
            SignalCommandDone();
            break;
        case kGfxCmd_RestartFrameTiming: device.RestartFrameTiming(); break;
        case kGfxCmd_FinishRendering:
            device.FinishRendering();
            // The read position is published before the signal, so a client that wakes up already
            // finds the space of the consumed commands.
            PublishReadPosition(stream);
            SignalCommandDone();
            break;
        // Bit 0 of the field asks for a signal. Signalling without being asked would leave an
        // extra count in the semaphore, and a later WaitForPresent would return too early.
        case kGfxCmd_PresentFrameIndex:
            device.PresentFrame();
            if (c.U(0) & 1)
                SignalPresent();
            PublishReadPosition(stream);
            break;
        // The command carries no number: the next fence is computed from the last one passed. The
        // client must therefore number its fences with the same rule and write one command per
        // fence, in order. If fence 5 was passed last, HasCPUFencePassed(6) stays false until this
        // runs.
        case kGfxCmd_InsertCPUFence: SetPassedFence(NextCPUFence(GetPassedFence())); break;
        // The command has no arguments; it marks the place in the stream where the programs queued
        // by other threads are created. Commands that use such a program must come after it.
        case kGfxCmd_CreateGpuProgram: m_ProgramQueue.ProcessAll(device); break;
        // The wait counter starts at zero together with the device's own frame statistics, so both
        // cover the same stretch of time.
        case kGfxCmd_BeginFrameStats:
            device.BeginFrameStats();
            ResetRenderThreadWaitTicks();
            break;
        case kGfxCmd_EndFrameStats:
            device.EndFrameStats();
            // Ticks times the timebase ratio give nanoseconds, and the division gives seconds.
            // With a ratio of 1, 2,000,000 ticks become 0.002 seconds. The value is kept for
            // SynchronizeStats, which may run later.
            m_FrameWaitSeconds = double(GetRenderThreadWaitTicks()) * GetTimebaseRatio() / 1000000000.0;
            break;
        case kGfxCmd_SynchronizeStats:
        {
            // The render thread's time counts its work, not its waits for commands.
            GfxDeviceStats stats = device.GetFrameStats();
            // The subtraction uses the waits stored by the latest EndFrameStats, so that command
            // has to come first. An accumulated time of 0.016 with 0.010 spent waiting is
            // published as 0.006. The change is made on a copy; the device's own statistics stay
            // as they are.
            stats.accumulatedTime -= m_FrameWaitSeconds;
            SetStats(stats);
            break;
        }
        case kGfxCmd_CallDisplayList: CallDisplayList(stream, *c.P<ThreadedDisplayList>(0)); break;
        default: return false;
    }
    return true;
}

// Global switches and fixed-function state.
bool GfxDeviceWorker::ExecuteFixedFunctionState(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        case kGfxCmd_InvalidateState: device.InvalidateState(); break;
        case kGfxCmd_SetDeviceIntSetting: device.SetDeviceIntSetting(c.I(0)); break;
        case kGfxCmd_Clear: device.Clear(c.U32(0), ColorRGBAf(c.F(1), c.F(2), c.F(3), c.F(4)), c.F(5), c.I(6)); break;
        case kGfxCmd_SetInvertProjectionMatrix: device.SetInvertProjectionMatrix(c.I(0) != 0); break;
        case kGfxCmd_BlendBarrier: device.BlendBarrier(); break;
        // The lambdas are needed because CreateState is shared by four state types while the
        // device has a separate create call for each.
        case kGfxCmd_CreateBlendState:
            CreateState<BlendStateDesc, DeviceBlendState>(c, [&](const BlendStateDesc& d) { return device.CreateBlendState(d); });
            break;
        case kGfxCmd_CreateDepthState:
            CreateState<DepthStateDesc, DeviceDepthState>(c, [&](const DepthStateDesc& d) { return device.CreateDepthState(d); });
            break;
        case kGfxCmd_CreateStencilState:
            CreateState<StencilStateDesc, DeviceStencilState>(c, [&](const StencilStateDesc& d) { return device.CreateStencilState(d); });
            break;
        case kGfxCmd_CreateRasterState:
            CreateState<RasterStateDesc, DeviceRasterState>(c, [&](const RasterStateDesc& d) { return device.CreateRasterState(d); });
            break;
        case kGfxCmd_SetBlendState: device.SetBlendState(RealState<BlendStateDesc, DeviceBlendState>(c.P<void>(0))); break;
        case kGfxCmd_SetDepthState: device.SetDepthState(RealState<DepthStateDesc, DeviceDepthState>(c.P<void>(0))); break;
        case kGfxCmd_SetStencilState: device.SetStencilState(RealState<StencilStateDesc, DeviceStencilState>(c.P<void>(0)), c.I(1)); break;
        case kGfxCmd_SetRasterState: device.SetRasterState(RealState<RasterStateDesc, DeviceRasterState>(c.P<void>(0))); break;
        case kGfxCmd_SetSRGBWrite: device.SetSRGBWrite(c.I(0) != 0); break;
        case kGfxCmd_SetInvertCulling: device.SetInvertCulling(c.I(0) != 0); break;
        case kGfxCmd_SetForceCullMode: device.SetForceCullMode(c.I(0)); break;
        case kGfxCmd_SetWireframe: device.SetWireframe(c.I(0) != 0); break;
        case kGfxCmd_SetGlobalDepthBias: device.SetGlobalDepthBias(c.F(0), c.F(1)); break;
        default: return false;
    }
    return true;
}

// Transforms, viewport and scissor.
bool GfxDeviceWorker::ExecuteTransformsAndViewport(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        case kGfxCmd_SetWorldMatrix: device.SetWorldMatrix(c.Copy<Matrix4x4f>(0)); break;
        case kGfxCmd_SetViewMatrix: device.SetViewMatrix(c.Copy<Matrix4x4f>(0)); break;
        case kGfxCmd_SetProjectionMatrix: device.SetProjectionMatrix(c.Copy<Matrix4x4f>(0)); break;
        case kGfxCmd_UpdateViewProjectionMatrix: device.UpdateViewProjectionMatrix(); break;
        case kGfxCmd_SetStereoActiveEyes: device.SetStereoActiveEyes(c.I(0)); break;
        case kGfxCmd_SetStereoMatrix:
        {
            Matrix4x4f matrix;
            // The matrix follows the two integers in field 2 and is copied into an aligned local,
            // so nothing depends on where it lies in the stream.
            std::memcpy(static_cast<void*>(&matrix), c.D(2), sizeof(matrix));
            device.SetStereoMatrix(c.I(0), c.I(1), matrix);
            break;
        }
        case kGfxCmd_UpdateStereoViewProjection: device.UpdateStereoViewProjection(c.I(0)); break;
        case kGfxCmd_SetStereoEyeViewport: device.SetStereoEyeViewport(c.I(0), Rect(c, 1)); break;
        case kGfxCmd_SetStereoEyeScissorRects: device.SetStereoEyeScissorRects(Rect(c, 0), Rect(c, 4)); break;
        case kGfxCmd_SetDeviceUserData:
        {
            // The device takes the address of the value. It points to a local variable here, so it
            // is valid only during the call.
            const uintptr_t value = uintptr_t(c.U(0));
            device.SetDeviceUserData(&value);
            break;
        }
        case kGfxCmd_PushStereoMatrices: device.PushStereoMatrices(); break;
        case kGfxCmd_PopStereoMatrices: device.PopStereoMatrices(); break;
        case kGfxCmd_SetOddNegativeScale: device.SetOddNegativeScale(c.B(0)); break;
        case kGfxCmd_SetViewport: device.SetViewport(Rect(c, 0)); break;
        case kGfxCmd_SetScissorRect: device.SetScissorRect(Rect(c, 0)); break;
        case kGfxCmd_DisableScissor: device.DisableScissor(); break;
        default: return false;
    }
    return true;
}

// Textures, shaders and constant buffers.
bool GfxDeviceWorker::ExecuteShaderInputs(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // The bindings are read where they lie in the command's data, without a copy, so the
        // pointer must not be used once the command is done. The same holds for the samplers in
        // the next case.
        case kGfxCmd_SetTextures: device.SetTextures(c.I(0), c.I(1), reinterpret_cast<const GfxTextureBinding*>(c.D(2))); break;
        case kGfxCmd_SetSamplers: device.SetSamplers(c.I(0), c.I(1), reinterpret_cast<const GfxSamplerBinding*>(c.D(2))); break;
        case kGfxCmd_SetTextureParams: device.SetTextureParams(c.Tex(0), *reinterpret_cast<const GfxTextureParams*>(c.D(1))); break;
        // The client sent the sheet as bytes, so it needs no reference count: a temporary sheet is
        // rebuilt from them and goes away at the end of this case.
        case kGfxCmd_SetShaderPropertiesCopied:
        {
            ShaderPropertySheet sheet(kMemTempAlloc);
            sheet.ReadFromBuffer(c.D(1), static_cast<size_t>(c.U(0)));
            device.SetShaderPropertiesCopied(sheet);
            break;
        }
        // Here the sheet itself is shared with the client and the command carries one reference to
        // it. Release must come after the device call, since dropping the last reference can
        // destroy the sheet.
        case kGfxCmd_SetShaderPropertiesShared:
        {
            ShaderPropertySheet* sheet = c.P<ShaderPropertySheet>(0);
            device.SetShaderPropertiesShared(sheet);
            sheet->Release();
            break;
        }
        case kGfxCmd_SetShadersMainThread: SetShaders(device, c); break;
        case kGfxCmd_DestroySubProgram: device.DestroySubProgram(c.P<ShaderSubProgram>(0)); break;
        case kGfxCmd_DestroyGpuProgram: device.DestroyGpuProgram(c.P<GpuProgram>(0)); break;
        case kGfxCmd_UpdateConstantBuffers:
        {
            static_assert(sizeof(JobFence) == 16, "the stream carries a job fence in 16 bytes");
            JobFence fence;
            // The fence is copied into an aligned local. A change to the size of JobFence would
            // shift bytes between client and worker, which the assertion above turns into a build
            // error.
            std::memcpy(static_cast<void*>(&fence), c.D(0), sizeof(fence));
            device.UploadConstantBufferBlocks(fence,
                                              reinterpret_cast<void* const*>(c.D(2)),
                                              reinterpret_cast<const uint64_t*>(c.D(3)),
                                              reinterpret_cast<const uint64_t*>(c.D(4)),
                                              int32_t(c.U(1)),
                                              kMemTempJobAlloc);
            break;
        }
        // A size of 0 gives the device a null pointer in place of the address of an empty data
        // field.
        case kGfxCmd_UpdateConstantBuffer: device.UpdateConstantBuffer(c.U(0), c.U(1) != 0 ? c.D(2) : nullptr, c.U32(1)); break;
        case kGfxCmd_SetConstantBuffers:
            device.SetConstantBuffers(reinterpret_cast<const uint64_t*>(c.D(1)), reinterpret_cast<const uint64_t*>(c.D(2)), int32_t(c.U(0)), c.I(3));
            break;
        default: return false;
    }
    return true;
}

// Buffers.
bool GfxDeviceWorker::ExecuteBuffers(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // The buffer is entered under its ID so that later commands carrying just the ID can find
        // it: indirect draws, indirect dispatches and random-write targets. An ID seen again
        // replaces the older entry. If field 2 is 0, the buffer is initialized without data.
        case kGfxCmd_InitializeBuffer:
            if (GfxBuffer* buffer = c.P<GfxBuffer>(0))
                m_BuffersByID[buffer->GetBufferID()] = buffer;
            device.InitializeBuffer(c.P<GfxBuffer>(0), c.U(2) != 0 ? c.D(3) : nullptr, c.U32(1));
            break;
        // Here a separate flag tells whether data came with the command; without it the source is
        // null although field 2 still gives a size.
        case kGfxCmd_UpdateBuffer: device.UpdateBuffer(c.P<GfxBuffer>(0), c.B(1) ? c.D(3) : nullptr, c.U32(2)); break;
        case kGfxCmd_UpdateBufferRanges: UpdateBufferRanges(device, c); break;
        case kGfxCmd_EndBufferWrite: EndBufferWrite(device, c); break;
        // The entry is erased before the device deletes the buffer, because the ID is read from
        // the buffer object. Afterwards FindBuffer returns null for that ID and does not hand out
        // a dead pointer.
        case kGfxCmd_DeleteBuffer:
            if (GfxBuffer* buffer = c.P<GfxBuffer>(0))
                m_BuffersByID.erase(buffer->GetBufferID());
            device.DeleteBuffer(c.P<GfxBuffer>(0));
            break;
        case kGfxCmd_SetComputeBufferData: device.SetComputeBufferData(c.P<GfxBuffer>(0), c.D(3), c.U32(1), c.U32(2)); break;
        // The device writes straight into the client's memory, so that memory has to stay valid
        // until the signal, and the signal must not come before the call has returned.
        case kGfxCmd_GetComputeBufferData:
            device.GetComputeBufferData(c.P<GfxBuffer>(0), c.P<void>(3), c.U32(1), c.U32(2));
            SignalCommandDone();
            break;
        case kGfxCmd_CopyBuffer: device.CopyBuffer(c.P<GfxBuffer>(0), c.P<GfxBuffer>(1)); break;
        case kGfxCmd_UpdateSkinPoseBuffer: device.UpdateSkinPoseBuffer(c.P<GfxBuffer>(0), c.P<GfxSkinPoseData>(1)); break;
        default: return false;
    }
    return true;
}

// Shared objects: the client raised a reference before writing; the last drop destroys.
bool GfxDeviceWorker::ExecuteSharedObjects(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        case kGfxCmd_ReleaseSharedMeshData: device.ReleaseSharedMeshData(c.P<SharedMeshData>(0)); break;
        case kGfxCmd_ReleaseSharedTextureData: device.ReleaseSharedTextureData(c.P<const SharedTextureData>(0)); break;
        case kGfxCmd_ReleaseSharedObject: device.ReleaseSharedObject(c.P<GfxSharedObject>(0)); break;
        case kGfxCmd_AddSetPassCallStat: device.AddSetPassCallStat(); break;
        case kGfxCmd_WaitForGeometryJobs: device.WaitForGeometryJobs(c.U32(0)); break;
        case kGfxCmd_PutGeometryJobFence:
        {
            // The fence is handed over as a local, so the client's own copy is not changed by
            // anything the call does with it.
            GeometryJobFence fence = c.I(0);
            device.PutGeometryJobFence(fence);
            break;
        }
        case kGfxCmd_ScheduleGeometryJobs:
            GetGeometryJobTasks().ScheduleGeometryJobs(device,
                                                       reinterpret_cast<GeometryJobFunc>(static_cast<uintptr_t>(c.U(0))),
                                                       reinterpret_cast<const GeometryJobInstruction*>(c.D(2)),
                                                       c.U32(1),
                                                       true);
            break;
        case kGfxCmd_AllocateTransientBufferSpace: device.AllocateTransientBufferSpace(c.U32(0), c.U32(1), c.U32(2)); break;
        // The fields are not in the order of the arguments: the two buffer records come first,
        // then their two values, the fence, the range count, the declaration and, in field 7, the
        // ranges.
        case kGfxCmd_DrawBuffersTransient:
        {
            GeometryJobFence fence = c.I(4);
            device.DrawBuffersTransient(c.Copy<GfxBufferRecord>(0),
                                        c.U32(2),
                                        c.Copy<GfxBufferRecord>(1),
                                        c.U32(3),
                                        fence,
                                        reinterpret_cast<const DrawBuffersRange*>(c.D(7)),
                                        c.I(5),
                                        c.P<VertexDeclaration>(6));
            break;
        }
        case kGfxCmd_ScheduleDynamicVBOGeometryJob:
            ScheduleDynamicJob(device, c);
            // The consumed bytes are shown to the writer right after scheduling, without waiting
            // for a flush or a present.
            PublishReadPosition(stream);
            break;
        default: return false;
    }
    return true;
}

// The dynamic buffer's chunks (ThreadedDynamicVBO.h).
bool GfxDeviceWorker::ExecuteDynamicBuffer(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        case kGfxCmd_DynamicVBOReleaseChunk: m_ReplayedChunk.Finish(device, c); break;
        // The test groups as (valid state and granted) and then the choice, so the dynamic buffer
        // is asked for only when both hold. Otherwise the pointer is null and the draw is skipped.
        case kGfxCmd_DynamicVBODrawChunk:
            // A chunk the real buffer did not grant is not drawn (its last chunk would be, again).
            if (DynamicVBO* vbo = device.IsValidState() && m_ReplayedChunk.LastGranted() ? device.GetDynamicVBO() : nullptr)
            {
                DynamicVBODrawParams params;
                params.declaration = c.P<VertexDeclaration>(0);
                params.channelMask = c.U32(1);
                vbo->DrawChunk(params);
            }
            break;
        case kGfxCmd_DynamicVBOFrameMaintenance:
            if (DynamicVBO* vbo = device.GetDynamicVBO())
                vbo->ReleaseBuffers();
            break;
        case kGfxCmd_FinishFrameCommands: device.FinishFrameCommands(); break;
        default: return false;
    }
    return true;
}

// Draws.
bool GfxDeviceWorker::ExecuteDraws(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // Field 2 tells whether the optional array in field 7 was written; if it is 0 the device
        // gets null. The buffer pointers and ranges in fields 6 and 8 are read in place.
        case kGfxCmd_DrawBuffersStereoAware:
            device.DrawBuffersStereoAware(c.P<GfxBuffer>(0),
                                          c.U32(1),
                                          reinterpret_cast<GfxBuffer* const*>(c.D(6)),
                                          c.U(2) != 0 ? reinterpret_cast<const uint32_t*>(c.D(7)) : nullptr,
                                          c.I(3),
                                          reinterpret_cast<const DrawBuffersRange*>(c.D(8)),
                                          c.I(4),
                                          c.P<VertexDeclaration>(5));
            break;
        case kGfxCmd_DrawProcedural: device.DrawProcedural(c.U32(0), c.U32(1), c.U32(2)); break;
        // The arguments buffer is named by ID and not by pointer. If no such buffer is registered,
        // for example because a delete came earlier in the stream, the draw is left out without an
        // error.
        case kGfxCmd_DrawProceduralIndirect:
            if (GfxBuffer* arguments = FindBuffer(c.I(1)))
                device.DrawProceduralIndirect(c.U32(0), arguments, c.U32(2));
            break;
        case kGfxCmd_DrawProceduralIndexed: device.DrawProceduralIndexed(c.P<GfxBuffer>(1), c.U32(0), c.U32(2), c.U32(3)); break;
        case kGfxCmd_SetStereoTarget: device.SetStereoTarget(c.I(0)); break;
        case kGfxCmd_BindDefaultFrameBuffer: device.BindDefaultFrameBuffer(); break;
        case kGfxCmd_ExecuteAsyncUploads: device.ExecuteAsyncUploads(c.I(0), nullptr); break;
        // The upload handle is put together again from its two parts, the request pointer and the
        // sequence number. The client sleeps meanwhile and is signalled once the device's wait is
        // over.
        case kGfxCmd_WaitForAsyncUpload:
        {
            AsyncUploadHandle handle;
            handle.request = c.P<AsyncUploadRequest>(0);
            handle.sequence = c.U32(1);
            device.WaitForAsyncUpload(handle, nullptr);
            SignalCommandDone();
            break;
        }
        case kGfxCmd_SetSinglePassStereo: device.SetSinglePassStereo(c.I(0)); break;
        case kGfxCmd_ImmediateVertex: device.ImmediateVertex(c.F(0), c.F(1), c.F(2)); break;
        case kGfxCmd_ImmediateNormal: device.ImmediateNormal(c.F(0), c.F(1), c.F(2)); break;
        case kGfxCmd_ImmediateColor: device.ImmediateColor(c.F(0), c.F(1), c.F(2), c.F(3)); break;
        case kGfxCmd_ImmediateTexCoordAll: device.ImmediateTexCoordAll(c.F(0), c.F(1), c.F(2)); break;
        case kGfxCmd_ImmediateTexCoord: device.ImmediateTexCoord(c.I(0), c.F(1), c.F(2), c.F(3)); break;
        case kGfxCmd_ImmediateBegin: device.ImmediateBegin(c.U32(0), c.U32(1)); break;
        case kGfxCmd_ImmediateEnd: device.ImmediateEnd(); break;
        default: return false;
    }
    return true;
}

// Render surfaces and targets.
bool GfxDeviceWorker::ExecuteRenderSurfaces(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // The client surface exists before its real one: this command fills in the link. Later
        // commands in the stream can therefore name the client surface although the client did not
        // wait for this.
        case kGfxCmd_AllocRenderSurface: Client(c, 0)->real = device.AllocRenderSurface(c.B(1)); break;
        // The real surface goes first because its pointer is read from the client surface. The
        // client's memory is freed here and not by the client, so that commands written before
        // this one can still use it while they are replayed.
        case kGfxCmd_DeallocRenderSurface:
            device.DeallocRenderSurface(RealSurfaceOf(Client(c, 0)));
            VZ_FREE(kMemGfxThread, Client(c, 0));
            break;
        case kGfxCmd_CreateRenderColorSurface: CreateSurface(device, Client(c, 1), true); break;
        case kGfxCmd_CreateRenderDepthSurface: CreateSurface(device, Client(c, 1), false); break;
        // This ends the platform's part of the surface and leaves both objects in place;
        // DeallocRenderSurface frees them later. A surface without a real one is skipped.
        case kGfxCmd_DestroyRenderSurface:
            if (RenderSurfaceBase* real = RealSurfaceOf(Client(c, 0)))
                device.DestroyRenderSurfacePlatform(real);
            break;
        case kGfxCmd_CopyRenderSurfaceDesc:
            if (Client(c, 0)->real != nullptr && Client(c, 1)->real != nullptr)
                device.CopyRenderSurfaceDesc(Client(c, 0)->real, Client(c, 1)->real);
            break;
        case kGfxCmd_GenerateMips: device.GenerateMips(RealSurfaceOf(Client(c, 0))); break;
        // The current description has to be in the real surface before the alias is made, so
        // DescribeReal runs as part of the argument. It gives null if there is no real surface.
        case kGfxCmd_AliasRenderSurfaceTexture: device.AliasRenderSurfaceTexture(DescribeReal(Client(c, 0)), c.Tex(1)); break;
        case kGfxCmd_ResolveColorSurface: device.ResolveColorSurface(RealHandle(c, 0), RealHandle(c, 1)); break;
        case kGfxCmd_ResolveDepthIntoTexture: device.ResolveDepthIntoTexture(RealHandle(c, 0), RealHandle(c, 1)); break;
        case kGfxCmd_DiscardContents:
        {
            RenderSurfaceHandle real = RealHandle(c, 0);
            device.DiscardContents(real);
            break;
        }
        case kGfxCmd_GrabIntoRenderTexture: device.GrabIntoRenderTexture(RealHandle(c, 0), RealHandle(c, 1), c.I(2), c.I(3), c.I(4), c.I(5)); break;
        // The setup is copied from the command and its client surfaces are translated into real
        // ones. The back buffers are asked for at this moment, so the translation uses those the
        // device has now and not those from when the client wrote the command.
        case kGfxCmd_SetRenderTargetsImpl:
            device.SetRenderTargets(ToRealRenderTargets(
                c.Copy<GfxRenderTargetSetup>(0), device.GetBackBufferColorSurface().object, device.GetBackBufferDepthSurface().object));
            break;
        // The new surfaces are set first and PointBackBuffers then asks the device for them.
        // Fields 0 and 1 are the surfaces to set; fields 2 and 3 are the client's back-buffer
        // surfaces to be updated.
        case kGfxCmd_SetBackBufferColorDepthSurface:
            device.SetBackBufferColorDepthSurface(RealSurfaceOf(Client(c, 0)), RealSurfaceOf(Client(c, 1)));
            PointBackBuffers(device, Client(c, 2), Client(c, 3));
            break;
        // The back buffers are refreshed before the signal, so a client that wakes up reads the
        // size that belongs to the new context.
        case kGfxCmd_ActivateGraphicsContext:
            device.ActivateGraphicsContext(static_cast<uintptr_t>(c.U(0)));
            PointBackBuffers(device, Client(c, 1), Client(c, 2));
            SignalCommandDone();
            break;
        // There is no signal here: until this command has been replayed, the client still gets the
        // earlier display's size from GetBackBufferSize.
        case kGfxCmd_SetActiveDisplay:
            device.SetActiveDisplay(c.I(0));
            PointBackBuffers(device, Client(c, 1), Client(c, 2));
            break;
        // The name is passed without a length, so the bytes the client wrote must include the
        // terminating zero.
        case kGfxCmd_SetRenderSurfaceName: device.SetRenderSurfaceName(RealSurfaceOf(Client(c, 0)), reinterpret_cast<const char*>(c.D(2))); break;
        case kGfxCmd_SetBufferName: device.SetBufferName(c.P<GfxBuffer>(0), reinterpret_cast<const char*>(c.D(2))); break;
        default: return false;
    }
    return true;
}

// Textures.
bool GfxDeviceWorker::ExecuteTextures(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // In this and the following uploads the pixel data is the last field, although it is an
        // early argument of the device call: field 9 here, field 7 or 8 for others. Adding a field
        // to a command moves that index.
        case kGfxCmd_UploadTexture2D: device.UploadTexture2D(c.Tex(0), c.I(1), c.D(9), c.U(2), c.I(3), c.I(4), c.U32(5), c.I(6), c.U32(7)); break;
        // The rectangle takes fields 3 to 6, so the next value is field 7 and the data is field 9.
        case kGfxCmd_UploadTextureSubData2D: device.UploadTextureSubData2D(c.Tex(0), c.D(9), c.U(1), c.I(2), Rect(c, 3), c.U32(7)); break;
        case kGfxCmd_UploadTextureCube: device.UploadTextureCube(c.Tex(0), c.D(7), c.U(1), c.I(2), c.U32(3), c.I(4), c.U32(6)); break;
        case kGfxCmd_UploadTexture3D: device.UploadTexture3D(c.Tex(0), c.D(8), c.U(1), c.I(2), c.I(3), c.I(4), c.U32(5), c.I(6), c.U32(7)); break;
        case kGfxCmd_UploadTexture2DArray:
            device.UploadTexture2DArray(c.Tex(0), c.D(8), c.U(1), c.I(2), c.I(3), c.I(4), c.U32(5), c.I(6), c.U32(7));
            break;
        case kGfxCmd_UploadTextureCubeArray:
            device.UploadTextureCubeArray(c.Tex(0), c.D(7), c.U(1), c.I(2), c.I(3), c.U32(4), c.I(5), c.U32(6));
            break;
        case kGfxCmd_DeleteTexture: device.DeleteTexture(c.Tex(0)); break;
        // The fields are swapped on purpose of the call's signature: field 1 is the first argument
        // and field 0 the second.
        case kGfxCmd_CopyTexture: device.CopyTexture(c.Tex(1), c.Tex(0)); break;
        case kGfxCmd_CopyTextureElement:
        {
            // The values travel as one block of integers: a texture ID and two numbers, twice. The
            // IDs are cast back to unsigned, so an ID above 2^31-1 that was stored as a negative
            // number is restored.
            const auto v = c.Copy<std::array<int32_t, 8>>(0);
            device.CopyTextureElement(TextureID(uint32_t(v[0])), v[1], v[2], TextureID(uint32_t(v[3])), v[4], v[5]);
            break;
        }
        case kGfxCmd_CopyTextureRegion:
        {
            // The first texture takes v[0] to v[2] and its rectangle v[3] to v[6]; the second
            // texture starts at v[7], and v[10] and v[11] end the argument list.
            const auto v = c.Copy<std::array<int32_t, 17>>(0);
            device.CopyTextureRegion(
                TextureID(uint32_t(v[0])), v[1], v[2], RectInt{v[3], v[4], v[5], v[6]}, TextureID(uint32_t(v[7])), v[8], v[9], v[10], v[11]);
            break;
        }
        case kGfxCmd_RegisterNativeTexture: device.RegisterNativeTexture(c.Tex(0), c.P<void>(1), c.I(2)); break;
        case kGfxCmd_UnregisterNativeTexture: device.UnregisterNativeTexture(c.Tex(0)); break;
        case kGfxCmd_SetTextureName: device.SetTextureName(c.Tex(0), reinterpret_cast<const char*>(c.D(2))); break;
        default: return false;
    }
    return true;
}

// Frames and statistics.
bool GfxDeviceWorker::ExecuteFramesAndStats(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        case kGfxCmd_BeginFrame: device.BeginFrame(); break;
        case kGfxCmd_EndFrame: device.EndFrame(); break;
        case kGfxCmd_ExecuteOnRenderThread:
        {
            // The callback runs on this thread with the real device, not the client one, and is
            // called count times; a count of 0 calls nothing.
            const uint64_t count = c.U(0);
            for (uint64_t i = 0; i < count; ++i)
                reinterpret_cast<GfxRenderThreadCallback>(static_cast<uintptr_t>(c.U(1)))(&device, 1);
            break;
        }
        case kGfxCmd_IssuePluginEvent: device.IssuePluginEvent(c.I(0)); break;
        case kGfxCmd_IssuePluginEventCallback:
            device.IssuePluginEventCallback(reinterpret_cast<GfxPluginEventCallback>(static_cast<uintptr_t>(c.U(0))), c.I(1));
            break;
        // The callback's type wants a mutable pointer, hence the const_cast. The bytes belong to
        // the command, so a plugin must not keep the pointer after it returns.
        case kGfxCmd_IssuePluginEventAndData:
            device.IssuePluginEventAndData(
                reinterpret_cast<GfxPluginEventAndDataCallback>(static_cast<uintptr_t>(c.U(0))), c.I(1), const_cast<uint8_t*>(c.D(3)), c.U32(2));
            break;
        case kGfxCmd_IssuePluginCustomEvent:
        {
            // The block is a local object made from the command's data; block.bytes must not be
            // used after this case ends.
            PluginCustomEventBlock block(c.D(1));
            device.IssuePluginCustomEvent(reinterpret_cast<GfxPluginEventAndDataCallback>(static_cast<uintptr_t>(c.U(0))), block.bytes);
            break;
        }
        case kGfxCmd_IssuePluginCustomTextureUpdate:
            device.IssuePluginCustomTextureUpdate(reinterpret_cast<GfxPluginTextureUpdateCallback>(static_cast<uintptr_t>(c.U(0))),
                                                  c.Copy<GfxTextureUpdateParams>(1));
            break;
        case kGfxCmd_ExecuteFrameCallbacks:
        {
            // The data is an array of function pointers, called in the order they were written.
            // All of them run before the next command is replayed.
            const GfxFrameCallback* callbacks = reinterpret_cast<const GfxFrameCallback*>(c.D(1));
            for (uint64_t i = 0; i < c.U(0); ++i)
                callbacks[i](&device, 1);
            break;
        }
        case kGfxCmd_FlushCommands:
            // The device is flushed first and the read position published afterwards, so a writer
            // short of space can go on without waiting for the end of the frame.
            device.FlushCommands();
            PublishReadPosition(stream);
            break;
        case kGfxCmd_ResetFrameStats: device.ResetFrameStats(); break;
        case kGfxCmd_SaveStats: device.SaveStats(); break;
        case kGfxCmd_RestoreStats: device.RestoreStats(); break;
        default: return false;
    }
    return true;
}

// Readback.
bool GfxDeviceWorker::ExecuteReadback(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // The result goes as one byte into memory the client owns, and the signal follows. Both
        // that byte and the image must stay alive while the client waits; signalling earlier would
        // let it read an old result.
        case kGfxCmd_ReadbackImage:
            *c.P<uint8_t>(5) = device.ReadbackImage(c.I(0), c.I(1), c.I(2), c.I(3), *c.P<ImageReference>(4)) ? 1 : 0;
            SignalCommandDone();
            break;
        case kGfxCmd_ReadPixels:
            *c.P<uint8_t>(7) = device.ReadPixels(c.I(1), c.I(2), c.I(3), c.I(4), c.P<uint8_t>(0), c.U32(5)) ? 1 : 0;
            SignalCommandDone();
            break;
        case kGfxCmd_CreateAsyncReadbackData: c.P<ThreadedAsyncReadbackData>(0)->m_Real = device.CreateAsyncReadbackData(); break;
        case kGfxCmd_DeleteAsyncReadbackData:
        {
            // The client's object is the one freed last, since it holds the pointer to the real
            // one. The client must not touch it after writing this command.
            ThreadedAsyncReadbackData* client = c.P<ThreadedAsyncReadbackData>(0);
            device.DeleteAsyncReadbackData(client->m_Real);
            VZ_DELETE(client, kMemGfxThread);
            break;
        }
        case kGfxCmd_RequestAsyncReadback:
        {
            ThreadedAsyncReadbackData* client = c.P<ThreadedAsyncReadbackData>(0);
            // Without a real object no request is made, but the ID is still published below with
            // the failed status, so a client looking for this request gets an answer.
            if (client->m_Real != nullptr)
                device.RequestAsyncReadback(client->m_Real, c.Copy<GfxAsyncReadbackRequest>(1));
            AsyncReadbackDone(client, c.I(2));
            break;
        }
        case kGfxCmd_UpdateAsyncReadbackData:
        {
            ThreadedAsyncReadbackData* client = c.P<ThreadedAsyncReadbackData>(0);
            if (client->m_Real != nullptr)
                device.UpdateAsyncReadbackData(client->m_Real, c.B(1));
            AsyncReadbackDone(client, c.I(2));
            // The same flag tells the device to wait and the worker to signal. A signal for an
            // update nobody waits on would stay in the semaphore and wake the client too early at
            // its next waited command.
            if (c.B(1))
                SignalCommandDone();
            break;
        }
        default: return false;
    }
    return true;
}

// Random-write targets and compute.
bool GfxDeviceWorker::ExecuteCompute(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        case kGfxCmd_SetRandomWriteTargetTexture: device.SetRandomWriteTargetTexture(c.I(0), c.Tex(1)); break;
        // Unlike the indirect draw and dispatch, an unknown ID is not skipped here: the device is
        // called with a null buffer for that slot.
        case kGfxCmd_SetRandomWriteTargetBuffer: device.SetRandomWriteTargetBuffer(c.I(0), FindBuffer(c.I(1))); break;
        case kGfxCmd_ClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
        case kGfxCmd_DispatchComputeProgramIndirect:
        {
            ClientComputeProgram* handle = c.P<ClientComputeProgram>(0);
            if (GfxBuffer* arguments = FindBuffer(c.I(1)))
                device.DispatchComputeProgramIndirect(handle != nullptr ? handle->real : nullptr, arguments, c.U32(2));
            break;
        }
        // The description and the lists are the client's own objects, reached by pointer, so they
        // must live until the signal. The signal stands outside the test because the client waits
        // even when the handle is null.
        case kGfxCmd_ResolveComputeProgramResources:
            if (ClientComputeProgram* handle = c.P<ClientComputeProgram>(0))
                device.ResolveComputeProgramResources(handle->real,
                                                      *c.P<GfxComputeKernelDesc>(1),
                                                      *c.P<std::vector<GfxComputeSharedConstantBuffer>>(2),
                                                      *c.P<std::vector<GfxComputeUniformEntry>>(3),
                                                      c.B(4));
            SignalCommandDone();
            break;
        case kGfxCmd_CreateComputeConstantBuffers: CreateComputeConstantBuffers(device, c); break;
        case kGfxCmd_DestroyComputeConstantBuffers: DestroyComputeConstantBuffers(device, c); break;
        case kGfxCmd_UpdateComputeConstantBuffers: UpdateComputeConstantBuffers(device, c); break;
        // The name is optional: if field 1 is 0 the device gets null. The real program is stored
        // in the client's handle, where the dispatch and uniform commands behind this one find it.
        case kGfxCmd_CreateComputeProgram:
            c.P<ClientComputeProgram>(0)->real =
                device.CreateComputeProgram(c.D(4), static_cast<size_t>(c.U(2)), c.U(1) != 0 ? reinterpret_cast<const char*>(c.D(3)) : nullptr);
            break;
        // The real program is destroyed first, while the handle that names it still exists; the
        // worker then frees the handle on the client's behalf.
        case kGfxCmd_DestroyComputeProgram:
        {
            ClientComputeProgram* handle = c.P<ClientComputeProgram>(0);
            device.DestroyComputeProgram(handle->real);
            VZ_DELETE(handle, kMemGfxThread);
            break;
        }
        case kGfxCmd_DispatchComputeProgram:
        {
            ClientComputeProgram* handle = c.P<ClientComputeProgram>(0);
            device.DispatchComputeProgram(handle != nullptr ? handle->real : nullptr, c.U32(1), c.U32(2), c.U32(3));
            break;
        }
        case kGfxCmd_UpdateComputeResourceIDs: UpdateComputeResources(device, c); break;
        case kGfxCmd_SetComputeUniform:
            device.SetComputeUniform(c.P<ClientComputeProgram>(0)->real, c.Copy<GfxComputeUniform>(1), c.U32(2), c.D(3));
            break;
        default: return false;
    }
    return true;
}

// Sparse textures.
bool GfxDeviceWorker::ExecuteSparseTextures(ThreadedStreamBuffer&, GfxDevice& device, GfxWorkerCommand& c)
{
    switch (c.id)
    {
        // The tile size is written into the client's memory before the signal, so the waiting
        // client finds the answer when it wakes.
        case kGfxCmd_CreateSparseTexture:
            *c.P<GfxSparseTileSize>(5) = device.CreateSparseTexture(c.Tex(0), c.I(1), c.I(2), c.U32(3), c.I(4));
            SignalCommandDone();
            break;
        // A size of 0 in field 4 means the tile comes without data, and the device is given null.
        case kGfxCmd_UploadSparseTextureTile: device.UploadSparseTextureTile(c.Tex(0), c.I(1), c.I(2), c.I(3), c.U(4) != 0 ? c.D(5) : nullptr); break;
        default: return false;
    }
    return true;
}
// Tries the groups one after another until one reports the command as its own; the short-circuit
// skips the rest. No id is handled by two groups, so their order affects speed and not the result.
// The return value means stop, which is why a handled command gives false.
bool GfxDeviceWorker::Execute(ThreadedStreamBuffer& stream, GfxWorkerCommand& c)
{
    // The device is loaded for each command and used without a test, so it must be set before the
    // stream is replayed.
    GfxDevice& device = *GetRealDevice();
    switch (c.id)
    {
        // The signal is the last thing done for the client: it wakes up from its wait, and
        // StopThread can then join this thread, which leaves its loop on the true.
        case kGfxCmd_Quit: SignalCommandDone(); return true;
        // Ends the innermost replay. For a display list that returns control to CallDisplayList,
        // and the outer stream goes on with its next command.
        case kGfxCmd_EndOfList: PublishReadPosition(stream); return true;
        default: break;
    }
    // The groups in the order of how often a frame meets them.
    if (ExecuteDraws(stream, device, c) || ExecuteFixedFunctionState(stream, device, c) || ExecuteTransformsAndViewport(stream, device, c) ||
        ExecuteShaderInputs(stream, device, c) || ExecuteBuffers(stream, device, c) || ExecuteDynamicBuffer(stream, device, c) ||
        ExecuteSharedObjects(stream, device, c) || ExecuteTextures(stream, device, c) || ExecuteRenderSurfaces(stream, device, c) ||
        ExecuteSynchronisation(stream, device, c) || ExecuteFramesAndStats(stream, device, c) || ExecuteReadback(stream, device, c) ||
        ExecuteCompute(stream, device, c) || ExecuteSparseTextures(stream, device, c))
        return false;
    // A command of the table the client never writes: its arguments were consumed, so the
    // stream stays in step, but there is nothing to replay it with.
    ErrorString(Format("Gfx command %s cannot be replayed on the render thread", GetGfxCommandInfo(c.id)->name).c_str());
    // Replay goes on after the error, because the stream is still in step; true would end it here.
    return false;
}

// Runs a recorded list in the middle of the calling stream. Values that differ from call to call
// are not part of the recording: they follow the call command in the stream and are put into the
// list before it is replayed.
void GfxDeviceWorker::CallDisplayList(ThreadedStreamBuffer& stream, ThreadedDisplayList& list)
{
    // The blocks must be read in the order of the kinds, and kinds without patches have none. If
    // kinds 0 and 2 have blocks of 64 and 16 bytes, 64 and then 16 bytes are taken. This has to
    // consume exactly what the client wrote, or the next command would be read from the wrong
    // place.
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
        if (list.HasPatches(kind))
            list.ReadPatchValues(kind, static_cast<const uint8_t*>(stream.GetReadDataPointer(list.GetPatchBlockSize(kind))));
    // The list is replayed on this thread to its end before the outer stream continues, so its
    // commands take effect exactly at the place of the call.
    ReplayStream(list);
    // Drops the reference this call held. It must be the last use of the list, since the list can
    // be destroyed here.
    list.Release();
}
