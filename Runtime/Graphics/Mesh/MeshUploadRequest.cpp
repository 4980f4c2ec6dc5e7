/*
 * Carries a streamed mesh from storage to GPU buffers through a chain of callbacks that share one
 * pooled, reference-counted record. The owner acquires a record, fills it and starts it; the read
 * callback then schedules a conversion, and the upload callback creates the buffers on the
 * device's thread. Start takes a second reference for the callbacks, given back by a failed read
 * or by the upload, while the owner releases its own after waiting. The status is the signal
 * between threads: it is stored with release order and read with acquire order.
 */
#include "Runtime/Graphics/Mesh/MeshUploadRequest.h"

#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Threads/BoundedSemaphore.h"
#include "Runtime/Threads/ConcurrentFreeList.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr int32_t kInitialRequests = 32;

void ConstructRequest(void* record)
{
    new (record) MeshUploadRequest();
}

void DestroyRequest(void* record)
{
    static_cast<MeshUploadRequest*>(record)->~MeshUploadRequest();
}

// One semaphore serves all requests, so being woken says only that some request was settled.
// Waiters must check their own status again.
struct RequestPool
{
    ConcurrentFreeList requests{sizeof(MeshUploadRequest), kInitialRequests, kMemGfxDevice, &ConstructRequest, &DestroyRequest};
    // Wakes threads waiting for a conversion.
    BoundedSemaphore converted{1};
};
RuntimeStatic<RequestPool> s_Pool(kMemGfxDevice, 16, "Graphics", "MeshUploadRequests", true);

// A record from the pool can still hold values of the mesh that used it before, so each field is
// reset. Relaxed stores suffice because no other thread has the record yet. The count of 1 is the
// reference of whoever called Acquire.
void ClearRequest(MeshUploadRequest& request)
{
    request.refCount.store(1, std::memory_order_relaxed);
    request.path.clear();
    request.offset = request.size = 0;
    request.sourceLayout.FreeBuffer();
    request.targetLayout.FreeBuffer();
    request.layoutsDiffer = false;
    request.vertexCount = request.channelMask = 0;
    request.indexData = nullptr;
    request.indexCount = 0;
    request.indexStride = 2;
    request.usage = kGfxBufferModeImmutable;
    request.mesh = nullptr;
    for (GfxBuffer*& buffer : request.vertexBuffers)
        buffer = nullptr;
    request.indexBuffer = nullptr;
    request.status.store(MeshUploadRequest::kPending, std::memory_order_relaxed);
    request.handle = AsyncUploadHandle();
    request.readData = request.convertedData = nullptr;
    request.name.clear();
    request.releasedIndices.clear();
    request.releaseIndices = false;
}

void SetStatus(MeshUploadRequest& request, int32_t status)
{
    // The status is stored before the signal, so a woken thread finds the new value. Release order
    // also makes the converted bytes visible to a thread that reads the status with acquire.
    request.status.store(status, std::memory_order_release);
    s_Pool->converted.Signal(1);
}

// The vertex layouts differ: the common channels are converted into the extra bytes the manager
// reserved behind the read ones.
void ConvertJob(void* userData)
{
    MeshUploadRequest& request = *static_cast<MeshUploadRequest*>(userData);
    if (request.layoutsDiffer)
    {
        // Only channels present in both layouts are copied: masks 0x7 and 0x3 give 0x3.
        const uint32_t common = request.sourceLayout.GetChannelMask() & request.targetLayout.GetChannelMask();
        CopyChannels(request.vertexCount,
                     common,
                     request.sourceLayout.GetStreams(),
                     request.sourceLayout.GetChannels(),
                     static_cast<const uint8_t*>(request.readData),
                     request.targetLayout.GetStreams(),
                     request.targetLayout.GetChannels(),
                     static_cast<uint8_t*>(request.convertedData));
    }
    // Reached with equal layouts too, since waiting threads need the status whether or not
    // anything was converted.
    SetStatus(request, MeshUploadRequest::kReady);
}

JobFence OnRead(bool success, const AsyncUploadDataView& view)
{
    MeshUploadRequest* request = static_cast<MeshUploadRequest*>(view.userData);
    if (!success)
    {
        // The status comes before the release, as the record may go back to the pool once this
        // reference is gone. The reference dropped is the one Start took.
        SetStatus(*request, MeshUploadRequest::kFailed);
        MeshUploadRequest::Release(request);
        return JobFence();
    }
    // Both pointers are set before the job is scheduled, because it may begin at once. With equal
    // layouts the read bytes are uploaded directly; otherwise the result goes to the extra space.
    request->readData = view.buffer;
    request->convertedData = request->layoutsDiffer ? view.extraBuffer : view.buffer;
    // Without job workers the conversion runs at once, on the read thread.
    JobFence fence;
    if (JobSystemExists())
        ScheduleSingleJob(fence, &ConvertJob, request);
    else
        ConvertJob(request);
    // The fence stands for the scheduled conversion; it stays empty when the conversion has
    // already run inline.
    return fence;
}

// Returns null if the device cannot create the buffer; the caller stores that null in the request.
GfxBuffer* CreateFilledBuffer(GfxDevice& device, uint32_t size, uint32_t stride, uint32_t target, uint32_t mode, const void* data, const char* name)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.usage = target;
    desc.mode = mode;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer == nullptr)
        return nullptr;
    device.InitializeBuffer(buffer, data, 0);
    device.SetBufferName(buffer, name);
    return buffer;
}

// On the device's thread: the converted vertex streams and the index bytes into new buffers.
// Buffers are made here rather than on the conversion job, since devices make buffers only on
// the thread that owns them.
int32_t OnUpload(GfxDevice& device, const AsyncUploadDataView& view)
{
    MeshUploadRequest* request = static_cast<MeshUploadRequest*>(view.userData);
    const uint8_t* converted = static_cast<const uint8_t*>(request->convertedData);
    for (int32_t i = 0; i < MeshBuffers::kVertexStreams; ++i)
    {
        const VertexStreamDesc& stream = request->targetLayout.GetStream(i);
        if (stream.channelMask == 0 || request->vertexCount == 0)
            continue;
        // Sizes follow the target layout, not the stored one: 1000 vertices at a target stride of
        // 24 make 24000 bytes. Streams without channels keep the null set by ClearRequest.
        request->vertexBuffers[i] = CreateFilledBuffer(device,
                                                       request->vertexCount * stream.stride,
                                                       stream.stride,
                                                       kGfxBufferTargetVertex,
                                                       request->usage,
                                                       converted + stream.offset,
                                                       request->name.c_str());
    }
    if (request->indexCount != 0)
        request->indexBuffer = CreateFilledBuffer(device,
                                                  request->indexCount * request->indexStride,
                                                  request->indexStride,
                                                  kGfxBufferTargetIndex,
                                                  request->usage,
                                                  request->indexData,
                                                  request->name.c_str());
    // The index bytes have been handed to the device, so those the request took over are freed.
    // The pointer is cleared because it may have pointed into them.
    request->releasedIndices.free_storage();
    request->indexData = nullptr;
    // Gives back the reference taken in Start, so the request must not be touched after this.
    MeshUploadRequest::Release(request);
    return kAsyncUploadDone;
}
}

MeshUploadRequest* MeshUploadRequest::Acquire()
{
    MeshUploadRequest* request = static_cast<MeshUploadRequest*>(s_Pool->requests.Take());
    // The result may be null, which callers have to check for.
    if (request != nullptr)
        ClearRequest(*request);
    return request;
}

void MeshUploadRequest::Release(MeshUploadRequest* request)
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last holder, who alone
    // goes on. Acquire-release order lets that holder see the other's writes before the storage is
    // freed. GPU buffers are not deleted here: the owner must have adopted them by now.
    if (request == nullptr || request->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    request->sourceLayout.FreeBuffer();
    request->targetLayout.FreeBuffer();
    request->releasedIndices.free_storage();
    s_Pool->requests.Return(request);
}

void MeshUploadRequest::Start(MeshUploadRequest* request)
{
    // The count is raised before queueing, because the callbacks can run, and release, before
    // QueueUploadRequest returns. Both layouts must be final by now, since they are compared just
    // below.
    request->refCount.fetch_add(1, std::memory_order_acq_rel);
    request->status.store(kPending, std::memory_order_release);
    request->layoutsDiffer = !LayoutEquals(request->sourceLayout, request->targetLayout);
    AsyncUploadCallbacks callbacks;
    callbacks.readComplete = &OnRead;
    callbacks.upload = &OnUpload;
    callbacks.userData = request;
    // Converted bytes need their own space of the target's size; equal layouts ask for none.
    const uint32_t extra = request->layoutsDiffer ? static_cast<uint32_t>(request->targetLayout.GetDataSize()) : 0;
    request->handle = GetAsyncUploadManager().QueueUploadRequest(request->path.c_str(), request->offset, request->size, extra, callbacks);
}

int32_t MeshUploadRequest::Wait(MeshUploadRequest* request)
{
    AsyncUploadManager& manager = GetAsyncUploadManager();
    // The status becomes kReady when conversion ends, which is before OnUpload creates the
    // buffers. Waiting on the device first is therefore what gets the buffers made. The caller
    // must hold its own reference throughout.
    if (!manager.IsRequestDone(request->handle))
    {
        AsyncUploadBufferSettings settings = GetQualityAsyncUploadBufferSettings();
        if (GfxDevice* device = GetGfxDevice())
            device->WaitForAsyncUpload(request->handle, &settings);
        // The loop tests the status again after each wake-up, since the signal may belong to
        // another request.
        while (request->status.load(std::memory_order_acquire) == kPending)
            s_Pool->converted.Wait();
    }
    return request->status.load(std::memory_order_acquire);
}
