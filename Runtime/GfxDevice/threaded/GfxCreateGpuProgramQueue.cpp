/*
 * Passes program requests from any thread to the render thread: Push wraps a request in a queue
 * node, and ProcessAll unwraps it, creates the program, stores the result and wakes the requester.
 */
#include "Runtime/GfxDevice/threaded/GfxCreateGpuProgramQueue.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GfxCreateGpuProgramQueue::GfxCreateGpuProgramQueue()
    : m_Queue(CreateAtomicQueue(kMemThread))
{
}

GfxCreateGpuProgramQueue::~GfxCreateGpuProgramQueue()
{
    DrainAndDestroyAtomicQueue(m_Queue, kMemThread);
}

void GfxCreateGpuProgramQueue::Push(GfxCreateGpuProgramRequest* request)
{
    AtomicNode* node = static_cast<AtomicNode*>(VZ_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 8));
    AtomicNodeSetNextRelaxed(node, nullptr);
    AtomicNodeSetData(node, 0, request);
    m_Queue->Enqueue(node);
}

int32_t GfxCreateGpuProgramQueue::ProcessAll(GfxDevice& device)
{
    int32_t created = 0;
    // Empties the queue, so one call may serve several requests and a later one may find none and
    // return 0.
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        GfxCreateGpuProgramRequest* request = static_cast<GfxCreateGpuProgramRequest*>(AtomicNodeData(node, 0));
        // Only the node is freed here; the request belongs to its waiting thread.
        VZ_FREE(kMemThread, node);
        *request->result = device.CreateGpuProgram(request->programType, request->source, *request->output);
        ++created;
        // The requester frees the request once woken: nothing may touch it after the signal.
        request->done.Signal();
    }
    return created;
}
