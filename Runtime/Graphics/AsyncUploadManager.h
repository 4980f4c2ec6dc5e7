#pragma once
// Moves resource bytes from files to the graphics device without stalling the main thread: a
// request names a file range; its bytes are read into one ring buffer by the asynchronous reads,
// post-processed by the client on jobs and handed to the client's upload callback on the thread
// that owns the real device, a bounded time per frame. One manager per process.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/GfxDevice/AsyncUploadPump.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/BoundedSemaphore.h"
#include "Runtime/Threads/ConcurrentFreeList.h"
#include "Runtime/Threads/Mutex.h"

class GfxDevice;
class QueueAllocator;

// What both client callbacks see of a request.
struct AsyncUploadDataView
{
    void* userData = nullptr;
    void* buffer = nullptr;
    uint32_t size = 0;
    void* extraBuffer = nullptr;
    uint32_t extraSize = 0;
};

enum AsyncUploadResult : int32_t
{
    kAsyncUploadDone = 0,
    kAsyncUploadAgainThisSlice = 1,
    kAsyncUploadAgainNextSlice = 2,
};

// Called on the read thread once the bytes are in (or the read failed); the fence it returns
// covers the client's post-processing, after which the request is ready to upload.
typedef JobFence (*AsyncReadCompleteFunc)(bool success, const AsyncUploadDataView& view);
// Called on the real device's thread; answers an AsyncUploadResult.
typedef int32_t (*AsyncUploadFunc)(GfxDevice& device, const AsyncUploadDataView& view);

struct AsyncUploadCallbacks
{
    AsyncReadCompleteFunc readComplete = nullptr;
    AsyncUploadFunc upload = nullptr;
    void* userData = nullptr;
};

// The process's manager is the device's upload pump while it exists.
class AsyncUploadManager : public IAsyncUploadPump
{
public:
    static constexpr int32_t kReadSlotCount = 32;
    static constexpr uint32_t kBlockHeaderSize = 8;

    AsyncUploadManager();
    ~AsyncUploadManager() override;
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // path must stay valid until the read has started; size 0 reads nothing.
    AsyncUploadHandle QueueUploadRequest(const char* path, uint32_t offset, uint32_t size, uint32_t extraSize, const AsyncUploadCallbacks& callbacks);
    bool IsRequestDone(const AsyncUploadHandle& handle) const;
    // On the real device's thread: uploads ready requests for at most sliceMilliseconds.
    void TimeSlicedUpdate(GfxDevice& device, int32_t sliceMilliseconds, const AsyncUploadBufferSettings& settings) override;
    // On the real device's thread: runs 2 ms slices until the request is done, sleeping while
    // nothing is ready.
    void WaitForRequest(GfxDevice& device, const AsyncUploadHandle& handle, const AsyncUploadBufferSettings& settings) override;
    void WakeUp() { m_Semaphore.Signal(1); }
    // The settings the next slices and reads use; a time slice stores its own first.
    void StoreSettings(const AsyncUploadBufferSettings& settings) override;
    AsyncUploadBufferSettings GetStoredSettings() const override;
    // Called when the device thread is about to sleep in WaitForRequest.
    CallbackArray<>& GetWakeUpCallbacks() { return m_WakeUpCallbacks; }

    // For inspection: the ring buffer's capacity in bytes (0 without one) and the configured size.
    uint32_t GetRingBufferCapacity() const;
    int32_t GetBufferSizeMB() const { return m_BufferSizeMB.load(std::memory_order_acquire); }

private:
    struct ReadSlot
    {
        AsyncReadCommand command;
        AsyncUploadManager* manager = nullptr;
    };

    void ProcessRequests();
    void ProcessRequestsOnce();
    bool ScheduleRead(AsyncUploadRequest* request);
    void ReleaseRingBufferIfUnused();
    static void OnReadComplete(AsyncReadCommand& command, int32_t status);
    void OnReadSucceeded(AsyncUploadRequest* request);
    void Retire(AsyncUploadRequest* request);
    void FreeBlock(void* block);
    AtomicNode* NewNode(AsyncUploadRequest* request, AtomicQueue* target);
    void FreeNode(AtomicNode* node);
    static void PushReadyJob(void* node);
    void ReturnQueued(AtomicQueue* queue);

    AtomicQueue* m_NewRequests;
    AtomicQueue* m_ReadyUploads;
    AtomicQueue* m_DeferredUploads;
    AtomicNode* m_PendingNode = nullptr;
    Mutex m_SlotMutex;
    ReadSlot m_Slots[kReadSlotCount];
    // The ring buffer; created, allocated from and freed under m_RingMutex.
    QueueAllocator* m_RingBuffer = nullptr;
    mutable Mutex m_RingMutex;
    BoundedSemaphore m_Semaphore;
    CallbackArray<> m_WakeUpCallbacks;
    ConcurrentFreeList m_Requests;
    ConcurrentFreeList m_Nodes;
    std::atomic<int32_t> m_ProcessingDepth{0};
    // Reads queued and the jobs that hand their requests over once post-processed: both reach
    // this manager from other threads, so it is not destroyed before they are done.
    std::atomic<int32_t> m_InFlight{0};
    std::atomic<int32_t> m_BufferSizeMB{-1};
    std::atomic<bool> m_PersistentBuffer{true};
};

AsyncUploadManager& GetAsyncUploadManager();

class Object;
// The pending upload of a texture (its pending-upload fields) or of a streamed mesh; none for
// other objects. What the preload manager's awake queue waits on.
AsyncUploadHandle GetAsyncUploadHandle(Object& object);

// The current quality level's upload values, answered by a query the quality settings install at
// start-up; false without quality settings.
struct AsyncUploadQuality
{
    int32_t timeSlice = 2;
    AsyncUploadBufferSettings buffer;
};
typedef bool (*AsyncUploadQualityQuery)(AsyncUploadQuality& out);
void SetAsyncUploadQualityQuery(AsyncUploadQualityQuery query);

// The current quality level's ring-buffer settings; without quality settings the built-in
// levels' values.
AsyncUploadBufferSettings GetQualityAsyncUploadBufferSettings();

// The body of "Initialization/AsyncUploadTimeSlicedUpdate" (and run before loaded objects are
// integrated): the current quality level's time slice and buffer settings to the device.
void ApplyAsyncUploadQualitySettings();
