#pragma once
// GPU programs are created on the render thread: any thread queues a request and waits on the
// request's own semaphore; the render thread drains the queue when it meets the CreateGpuProgram
// command.
#include <cstdint>
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class GpuProgram;
struct GpuProgramCreateOutput;

struct GfxCreateGpuProgramRequest
{
    int32_t programType = 0;
    dynamic_array<uint8_t> source{kMemTempJobAlloc};
    GpuProgramCreateOutput* output = nullptr;
    GpuProgram** result = nullptr;
    PlatformSemaphore done;
};

class GfxCreateGpuProgramQueue
{
public:
    GfxCreateGpuProgramQueue();
    ~GfxCreateGpuProgramQueue();
    GfxCreateGpuProgramQueue(const GfxCreateGpuProgramQueue&) = delete;
    GfxCreateGpuProgramQueue& operator=(const GfxCreateGpuProgramQueue&) = delete;

    // Any thread.
    void Push(GfxCreateGpuProgramRequest* request);
    // The render thread: creates every queued program on the device, stores it through the
    // request's result slot and signals the request. Returns the number created.
    int32_t ProcessAll(GfxDevice& device);

private:
    AtomicQueue* m_Queue;
};
