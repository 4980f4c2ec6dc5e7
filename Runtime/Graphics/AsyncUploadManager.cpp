/*
 * Streams file data to the graphics device in two stages: asynchronous reads into a shared ring
 * buffer, then upload callbacks run in time slices. QueueUploadRequest puts a record on the
 * new-request queue, ProcessRequests starts its read when a slot and a block are available, and
 * the read's completion passes it to the ready queue, through a job if the callback returned
 * unfinished work. TimeSlicedUpdate uploads from that queue, frees the block and retires the
 * record. It also delivers the buffer settings, without which no read starts, so it has to be
 * called regularly.
 */
#include "Runtime/Graphics/AsyncUploadManager.h"

#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/QueueAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// The request record. The first word is the free list's link; every field after the sequence
// number is reset when the record is taken.
struct AsyncUploadRequest
{
    AtomicNode* link;
    // Kept across reuse; moves on when the request retires.
    std::atomic<uint32_t> sequence;
    AsyncUploadManager* manager;
    const char* path;
    uint32_t offset;
    uint32_t size;
    void* buffer;
    void* extraBuffer;
    uint32_t extraSize;
    // Length of the single ring block that holds both parts: the bytes read from the file first,
    // the extra bytes behind them.
    uint32_t total;
    AsyncUploadCallbacks callbacks;
};

namespace
{
constexpr int32_t kInitialRecords = 32;
// Marks an unused slot in the same status field that holds the read's own state. ScheduleRead
// searches for it and OnReadComplete writes it back.
constexpr int32_t kFreeReadSlot = 3;
// The process's manager: the device's upload pump from its creation to its destruction.
struct InstalledAsyncUploadManager : AsyncUploadManager
{
    InstalledAsyncUploadManager() { SetAsyncUploadPump(this); }
    ~InstalledAsyncUploadManager() override
    {
        // Clears the pump only while it is still this manager, so one registered later stays in
        // place.
        if (GetAsyncUploadPump() == this)
            SetAsyncUploadPump(nullptr);
    }
};
RuntimeStatic<InstalledAsyncUploadManager> s_Manager(kMemManager, 64, "Graphics", "AsyncUploadManager", true);

void ConstructRequest(void* record)
{
    // The empty parentheses zero the record, so its sequence starts at 0, which QueueUploadRequest
    // takes to mean never used.
    new (record) AsyncUploadRequest();
}

AsyncUploadDataView ViewOf(const AsyncUploadRequest& request)
{
    AsyncUploadDataView view;
    view.userData = request.callbacks.userData;
    view.buffer = request.buffer;
    view.size = request.size;
    view.extraBuffer = request.extraBuffer;
    view.extraSize = request.extraSize;
    return view;
}

// Takes a void pointer so that it can serve both as a job function and as a direct call.
void DestroyRingBuffer(void* ring)
{
    VZ_DELETE(static_cast<QueueAllocator*>(ring), kMemGfxDevice);
}

AsyncUploadRequest* RequestOf(AtomicNode* node)
{
    return static_cast<AsyncUploadRequest*>(AtomicNodeData(node, 0));
}
}

AsyncUploadManager::AsyncUploadManager()
    : m_NewRequests(CreateAtomicQueue(kMemGfxDevice))
    , m_ReadyUploads(CreateAtomicQueue(kMemGfxDevice))
    , m_DeferredUploads(CreateAtomicQueue(kMemGfxDevice))
    , m_Semaphore(1)
    , m_Requests(sizeof(AsyncUploadRequest), kInitialRecords, kMemGfxDevice, &ConstructRequest)
    , m_Nodes(sizeof(AtomicNode), kInitialRecords, kMemGfxDevice)
{
    for (ReadSlot& slot : m_Slots)
    {
        slot.manager = this;
        slot.command.status.store(kFreeReadSlot, std::memory_order_relaxed);
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // A read's completion runs on the read thread and its hand-over on a job, both into this
    // manager's slots, mutex and queues: wait until the last of them has finished.
    while (m_InFlight.load(std::memory_order_acquire) != 0)
        Thread::Sleep(0.001);
    // The pending node is in none of the queues, so it has to be returned separately. Requests
    // dropped here or in ReturnQueued get no callback.
    if (m_PendingNode != nullptr)
    {
        m_Requests.Return(RequestOf(m_PendingNode));
        FreeNode(m_PendingNode);
    }
    ReturnQueued(m_NewRequests);
    ReturnQueued(m_ReadyUploads);
    ReturnQueued(m_DeferredUploads);
    VZ_DELETE(m_RingBuffer, kMemGfxDevice);
}

// Requests left unfinished go back to the free lists, which free them with the manager.
void AsyncUploadManager::ReturnQueued(AtomicQueue* queue)
{
    while (AtomicNode* node = queue->Dequeue())
    {
        m_Requests.Return(RequestOf(node));
        FreeNode(node);
    }
    DestroyAtomicQueue(queue, kMemGfxDevice);
}

// Wraps a request for a queue. Data 0 is the request, 1 the queue that PushReadyJob should use, 2
// the manager. The target is null for new requests, as they never go through that job.
AtomicNode* AsyncUploadManager::NewNode(AsyncUploadRequest* request, AtomicQueue* target)
{
    AtomicNode* node = static_cast<AtomicNode*>(m_Nodes.Take());
    AtomicNodeSetNextRelaxed(node, nullptr);
    AtomicNodeSetData(node, 0, request);
    AtomicNodeSetData(node, 1, target);
    AtomicNodeSetData(node, 2, this);
    return node;
}

void AsyncUploadManager::FreeNode(AtomicNode* node)
{
    m_Nodes.Return(node);
}

AsyncUploadHandle AsyncUploadManager::QueueUploadRequest(const char* path, uint32_t offset, uint32_t size, uint32_t extraSize,
                                                         const AsyncUploadCallbacks& callbacks)
{
    // Without a record the caller gets an empty handle, which IsRequestDone reports as done.
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(m_Requests.Take());
    if (request == nullptr)
        return AsyncUploadHandle();
    // Copied before the request is enqueued: it may finish on another thread, or inside
    // ProcessRequests, and move its sequence on before the handle is filled in.
    uint32_t sequence = request->sequence.load(std::memory_order_acquire);
    if (sequence == 0)
    {
        sequence = 1;
        request->sequence.store(sequence, std::memory_order_release);
    }
    request->manager = this;
    // Only the pointer is stored, so the string must stay alive at least while the request waits
    // for its read to be scheduled.
    request->path = path;
    request->offset = offset;
    request->size = size;
    request->buffer = nullptr;
    request->extraBuffer = nullptr;
    request->extraSize = extraSize;
    request->total = size + extraSize;
    request->callbacks = callbacks;

    m_NewRequests->Enqueue(NewNode(request, nullptr));
    ProcessRequests();
    AsyncUploadHandle handle;
    handle.request = request;
    handle.sequence = sequence;
    return handle;
}

bool AsyncUploadManager::IsRequestDone(const AsyncUploadHandle& handle) const
{
    // A handle made with sequence 5 is pending while the record holds 5 and done once Retire makes
    // it 6, even if the record is already in use again. A failed read counts as done too. The
    // record itself is read, so a handle must not be tested after the manager is gone.
    return handle.request == nullptr || handle.request->sequence.load(std::memory_order_acquire) != handle.sequence;
}

void AsyncUploadManager::ProcessRequests()
{
    // Only the caller that finds no one at work processes; it goes round again for every caller
    // that came meanwhile, so their requests are not left queued.
    if (m_ProcessingDepth.fetch_add(1, std::memory_order_acq_rel) != 0)
        return;
    // Example: A raises the depth from 0 to 1 and works; B raises it to 2 and leaves. A's first
    // decrement returns 2, so it runs another pass; the next returns 1 and it stops. This also
    // keeps m_PendingNode to one thread at a time without a lock.
    do
        ProcessRequestsOnce();
    while (m_ProcessingDepth.fetch_sub(1, std::memory_order_acq_rel) != 1);
}

void AsyncUploadManager::ProcessRequestsOnce()
{
    // Nothing is read before the first time slice has delivered the buffer size.
    if (m_BufferSizeMB.load(std::memory_order_acquire) == -1)
        return;
    for (;;)
    {
        AtomicNode* node = m_PendingNode;
        m_PendingNode = nullptr;
        if (node == nullptr)
            node = m_NewRequests->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = RequestOf(node);
        // An empty request needs neither slot nor block and goes straight on with null buffers.
        if (request->size == 0)
            OnReadSucceeded(request);
        else if (!ScheduleRead(request))
        {
            // Kept aside rather than enqueued again, so it is tried first next time and reads
            // start in queue order. One request that does not fit therefore holds back those
            // behind it.
            m_PendingNode = node;
            break;
        }
        FreeNode(node);
    }
    ReleaseRingBufferIfUnused();
}

bool AsyncUploadManager::ScheduleRead(AsyncUploadRequest* request)
{
    ReadSlot* slot = nullptr;
    {
        // The slot mutex is taken before the ring mutex here. Code holding the ring mutex must not
        // take the slot mutex, or the two could deadlock.
        MutexAutoLock lock(m_SlotMutex);
        for (ReadSlot& candidate : m_Slots)
            if (candidate.command.status.load(std::memory_order_acquire) == kFreeReadSlot)
            {
                slot = &candidate;
                break;
            }
        if (slot == nullptr)
            return false;

        void* block = nullptr;
        {
            MutexAutoLock ring(m_RingMutex);
            const uint64_t needed = uint64_t(request->total) + kBlockHeaderSize;
            // The ring is replaced only when empty, because outstanding blocks point into it. With
            // 16 MB configured the capacity is 16 << 20 = 16777216 bytes; a request that needs
            // more gets a ring of exactly its own size plus the header.
            if (m_RingBuffer == nullptr || (m_RingBuffer->IsEmpty() && m_RingBuffer->GetBufferSize() < needed))
            {
                VZ_DELETE(m_RingBuffer, kMemGfxDevice);
                const uint64_t configured = uint64_t(m_BufferSizeMB.load(std::memory_order_acquire)) << 20;
                const uint64_t capacity = configured > needed ? configured : needed;
                m_RingBuffer = VZ_NEW(QueueAllocator, kMemGfxDevice)(static_cast<uint32_t>(capacity), kMemGfxDevice);
            }
            block = m_RingBuffer->Allocate(request->total);
        }
        // The slot's status has not been touched yet, so it simply stays free for the retry.
        if (block == nullptr)
            return false;
        request->buffer = block;
        // With size 100 and extraSize 20 the block has 120 bytes and the extra part starts at byte
        // 100.
        request->extraBuffer = request->extraSize != 0 ? static_cast<uint8_t*>(block) + request->size : nullptr;

        AsyncReadCommand& command = slot->command;
        command.size = request->size;
        command.offset = request->offset;
        command.path = request->path != nullptr ? request->path : "";
        command.buffer = block;
        command.userData = request;
        command.callback = &AsyncUploadManager::OnReadComplete;
        command.status.store(AsyncReadCommand::kPending, std::memory_order_release);
        // Counted before the read is queued, since its completion may subtract again before
        // RequestAsyncRead returns.
        m_InFlight.fetch_add(1, std::memory_order_relaxed);
    }
    // Queued outside the lock: a read that cannot be queued completes at once, on this thread.
    RequestAsyncRead(slot->command);
    return true;
}

void AsyncUploadManager::OnReadComplete(AsyncReadCommand& command, int32_t status)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(command.userData);
    // Fetched first, because the request may be retired and reused by the time the slot is
    // released below.
    AsyncUploadManager* manager = request->manager;
    if (status == AsyncReadCommand::kCompleted)
        manager->OnReadSucceeded(request);
    else
    {
        // The fence returned for a failed read is ignored and the block is freed right after, so
        // the callback must not leave work running on the buffer.
        if (request->callbacks.readComplete != nullptr)
            request->callbacks.readComplete(false, ViewOf(*request));
        manager->FreeBlock(request->buffer);
        manager->Retire(request);
        // Signalled after Retire, so a thread woken in WaitForRequest already sees the request as
        // done.
        manager->m_Semaphore.Signal(1);
    }
    {
        MutexAutoLock lock(manager->m_SlotMutex);
        command.buffer = nullptr;
        command.userData = nullptr;
        command.callback = nullptr;
        command.status.store(kFreeReadSlot, std::memory_order_release);
    }
    // The last touch of the manager: it may be destroyed from here on.
    manager->m_InFlight.fetch_sub(1, std::memory_order_release);
}

void AsyncUploadManager::OnReadSucceeded(AsyncUploadRequest* request)
{
    JobFence fence;
    if (request->callbacks.readComplete != nullptr)
        fence = request->callbacks.readComplete(true, ViewOf(*request));
    // A fresh node is needed: the one that brought the request here is freed by
    // ProcessRequestsOnce, independently of the read.
    AtomicNode* node = NewNode(request, m_ReadyUploads);
    if (IsJobFenceDone(fence))
    {
        m_ReadyUploads->Enqueue(node);
        m_Semaphore.Signal(1);
        return;
    }
    // The job gets its own count. For a read this happens before OnReadComplete drops the read's
    // count, so the total cannot touch zero between the two and let the destructor proceed.
    m_InFlight.fetch_add(1, std::memory_order_relaxed);
    JobFence pushed;
    ScheduleSingleJobAfter(pushed, &AsyncUploadManager::PushReadyJob, node, fence);
}

void AsyncUploadManager::PushReadyJob(void* userData)
{
    AtomicNode* node = static_cast<AtomicNode*>(userData);
    // Read before the node is enqueued; afterwards the uploading thread may already have freed it.
    AsyncUploadManager* manager = static_cast<AsyncUploadManager*>(AtomicNodeData(node, 2));
    static_cast<AtomicQueue*>(AtomicNodeData(node, 1))->Enqueue(node);
    manager->m_Semaphore.Signal(1);
    manager->m_InFlight.fetch_sub(1, std::memory_order_release);
}

void AsyncUploadManager::FreeBlock(void* block)
{
    if (block == nullptr)
        return;
    MutexAutoLock ring(m_RingMutex);
    if (m_RingBuffer != nullptr)
        m_RingBuffer->Free(block);
}

void AsyncUploadManager::Retire(AsyncUploadRequest* request)
{
    request->buffer = nullptr;
    request->extraBuffer = nullptr;
    // Advanced before the record is returned, so whoever takes it next gets a new number and old
    // handles cannot match it.
    request->sequence.fetch_add(1, std::memory_order_acq_rel);
    m_Requests.Return(request);
}

void AsyncUploadManager::ReleaseRingBufferIfUnused()
{
    QueueAllocator* released = nullptr;
    {
        MutexAutoLock ring(m_RingMutex);
        if (m_RingBuffer == nullptr || !m_RingBuffer->IsEmpty())
            return;
        const uint64_t configured = uint64_t(m_BufferSizeMB.load(std::memory_order_acquire)) << 20;
        // A persistent buffer is kept only at the configured size. One enlarged for a big request,
        // or left from an earlier setting, is released once empty.
        if (m_PersistentBuffer.load(std::memory_order_acquire) && m_RingBuffer->GetBufferSize() == configured)
            return;
        // Detached under the lock, so no other thread can reach the ring while it is destroyed
        // outside it.
        released = m_RingBuffer;
        m_RingBuffer = nullptr;
    }
    // A large buffer is freed off the calling thread when workers exist.
    if (JobSystemExists())
        ScheduleSingleJobReturningFence(&DestroyRingBuffer, released);
    else
        DestroyRingBuffer(released);
}

uint32_t AsyncUploadManager::GetRingBufferCapacity() const
{
    MutexAutoLock ring(m_RingMutex);
    return m_RingBuffer != nullptr ? m_RingBuffer->GetBufferSize() : 0;
}

void AsyncUploadManager::StoreSettings(const AsyncUploadBufferSettings& settings)
{
    m_BufferSizeMB.store(settings.sizeMB, std::memory_order_release);
    m_PersistentBuffer.store(settings.persistent, std::memory_order_release);
}

AsyncUploadBufferSettings AsyncUploadManager::GetStoredSettings() const
{
    AsyncUploadBufferSettings settings;
    settings.sizeMB = m_BufferSizeMB.load(std::memory_order_acquire);
    settings.persistent = m_PersistentBuffer.load(std::memory_order_acquire);
    return settings;
}

void AsyncUploadManager::TimeSlicedUpdate(GfxDevice& device, int32_t sliceMilliseconds, const AsyncUploadBufferSettings& settings)
{
    StoreSettings(settings);
    const double budget = sliceMilliseconds / 1000.0;
    const uint64_t start = GetHighResolutionTicks();
    // The time is checked only between uploads, so one long callback can overrun the slice. A
    // slice of 2 gives 0.002 seconds; with 0 nothing is uploaded, but ProcessRequests still runs.
    while ((GetHighResolutionTicks() - start) * GetTimebaseRatio() * 1e-9 < budget)
    {
        AtomicNode* node = m_ReadyUploads->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = RequestOf(node);
        const int32_t result = request->callbacks.upload != nullptr ? request->callbacks.upload(device, ViewOf(*request)) : kAsyncUploadDone;
        if (result == kAsyncUploadAgainThisSlice || result == kAsyncUploadAgainNextSlice)
        {
            (result == kAsyncUploadAgainThisSlice ? m_ReadyUploads : m_DeferredUploads)->Enqueue(node);
            m_Semaphore.Signal(1);
            continue;
        }
        FreeBlock(request->buffer);
        Retire(request);
        FreeNode(node);
    }
    while (AtomicNode* node = m_DeferredUploads->Dequeue())
        m_ReadyUploads->Enqueue(node);
    // Blocks freed above may now make room for the pending request.
    ProcessRequests();
}

void AsyncUploadManager::WaitForRequest(GfxDevice& device, const AsyncUploadHandle& handle, const AsyncUploadBufferSettings& settings)
{
    while (!IsRequestDone(handle))
    {
        TimeSlicedUpdate(device, 2, settings);
        // Sleeps only when nothing is ready. Signals left over from uploads handled without
        // waiting merely cause extra passes, since the loop tests the handle again each time.
        if (IsRequestDone(handle) || !m_ReadyUploads->IsEmpty())
            continue;
        if (IsRealGfxDeviceThread())
            m_WakeUpCallbacks.Invoke();
        m_Semaphore.Wait();
    }
}

AsyncUploadManager& GetAsyncUploadManager()
{
    return *s_Manager;
}

// Objects other than textures and meshes give an empty handle, which counts as done.
AsyncUploadHandle GetAsyncUploadHandle(Object& object)
{
    if (object.Is<Texture>())
        return static_cast<Texture&>(object).GetAsyncUploadHandle();
    if (object.Is<Mesh>())
        return static_cast<Mesh&>(object).GetPendingUploadInfo();
    return AsyncUploadHandle();
}

namespace
{
AsyncUploadQualityQuery s_QualityQuery = nullptr;

// Returns false when no query is set or the query itself fails; callers then use defaults or do
// nothing.
bool QueryQuality(AsyncUploadQuality& out)
{
    return s_QualityQuery != nullptr && s_QualityQuery(out);
}
} // namespace

void SetAsyncUploadQualityQuery(AsyncUploadQualityQuery query)
{
    s_QualityQuery = query;
}

AsyncUploadBufferSettings GetQualityAsyncUploadBufferSettings()
{
    AsyncUploadQuality quality;
    return QueryQuality(quality) ? quality.buffer : AsyncUploadBufferSettings();
}

void ApplyAsyncUploadQualitySettings()
{
    GfxDevice* device = GetGfxDevice();
    AsyncUploadQuality quality;
    if (device == nullptr || !QueryQuality(quality))
        return;
    // The settings are passed by the address of a local, so they are valid only during this call.
    device->ExecuteAsyncUploads(quality.timeSlice, &quality.buffer);
}
