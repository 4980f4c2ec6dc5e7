/*
 * Runs script-facing readbacks on pooled nodes that move between a free, a pending and a completed
 * list. A request takes a node, sizes its buffer to the validated byte count and joins the pending
 * list; the caller gets the node with its current version as a handle. Update moves finished nodes
 * to the completed list and invokes their callbacks, and the next Update recycles them, so a
 * result stays available from one Update to the next.
 */
#include "Runtime/Graphics/AsyncGPUReadbackManaged.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
AsyncReadbackManager* s_Manager = nullptr;

// Calls the delegate's "Invoke" with the request; a thrown exception is logged by the invocation
// and goes no further.
void InvokeDelegate(ScriptingObjectPtr delegate, AsyncReadbackNode* node)
{
    AsyncReadbackManager::InvokeCallbackNow(delegate, AsyncGPUReadbackRequest{node, node->version});
}

// Registered to run before the script domain unloads, so that the nodes give up their handles to
// script delegates while the domain still exists.
void ReleaseAllReadbacks()
{
    if (s_Manager != nullptr)
        s_Manager->ReleaseAll();
}
} // namespace

AsyncReadbackManager::~AsyncReadbackManager()
{
    // Recycling moves the completed and pending nodes to the free list, so emptying that list
    // afterwards deletes them too.
    ReleaseAll();
    while (AsyncReadbackNode* node = m_Free.first)
    {
        Remove(m_Free, node);
        DeleteObjectWithLabel(node, kMemDefault);
    }
}

void AsyncReadbackManager::PushFront(List& list, AsyncReadbackNode* node)
{
    node->previous = nullptr;
    node->next = list.first;
    if (list.first != nullptr)
        list.first->previous = node;
    list.first = node;
}

// The node must be in the list that is passed: without a previous node, that list's head is
// overwritten.
void AsyncReadbackManager::Remove(List& list, AsyncReadbackNode* node)
{
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        list.first = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    node->next = node->previous = nullptr;
}

size_t AsyncReadbackManager::Count(const List& list)
{
    size_t count = 0;
    for (const AsyncReadbackNode* node = list.first; node != nullptr; node = node->next)
        ++count;
    return count;
}

AsyncReadbackNode* AsyncReadbackManager::Acquire()
{
    if (AsyncReadbackNode* node = m_Free.first)
    {
        Remove(m_Free, node);
        return node;
    }
    return VZ_NEW(AsyncReadbackNode, kMemDefault)();
}

void AsyncReadbackManager::Recycle(AsyncReadbackNode* node)
{
    // Waits for a copy still in flight before the node can be handed out again.
    node->buffer.Release();
    // Handles given out earlier keep the old number: one made at version 3 no longer matches once
    // the node is at 4.
    ++node->version;
    node->callback.Release();
    node->callback = ManagedGCHandle();
    PushFront(m_Free, node);
}

AsyncGPUReadbackRequest AsyncReadbackManager::RequestBuffer(const ComputeBuffer* buffer, uint32_t byteCount, uint32_t byteOffset)
{
    const uint32_t required = ValidateComputeBufferReadback(buffer, byteCount, byteOffset);
    if (required == 0)
        return AsyncGPUReadbackRequest();
    AsyncReadbackNode* node = Acquire();
    node->buffer.Init(required, true);
    // The result is not checked here. A request that fails at this point still yields a handle,
    // and the next Update finds the error status, completes the node and invokes its callback.
    node->buffer.RequestComputeBuffer(buffer, byteCount, byteOffset);
    PushFront(m_Pending, node);
    return AsyncGPUReadbackRequest{node, node->version};
}

AsyncGPUReadbackRequest AsyncReadbackManager::RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y,
                                                             uint32_t height, uint32_t z, uint32_t depth, uint32_t destinationFormat)
{
    const uint32_t required = ValidateTextureReadback(texture, mip, x, width, y, height, z, depth, destinationFormat);
    if (required == 0)
        return AsyncGPUReadbackRequest();
    AsyncReadbackNode* node = Acquire();
    node->buffer.Init(required, true);
    node->buffer.RequestTextureRegion(texture, mip, x, width, y, height, z, depth, destinationFormat);
    PushFront(m_Pending, node);
    return AsyncGPUReadbackRequest{node, node->version};
}

void AsyncReadbackManager::InvokeCallbackNow(ScriptingObjectPtr delegate, AsyncGPUReadbackRequest request)
{
    if (delegate == nullptr)
        return;
    ScriptingInvocation invocation(delegate, "Invoke");
    invocation.AddStruct(&request);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void AsyncReadbackManager::SetCallback(AsyncReadbackNode* node, ScriptingObjectPtr delegate)
{
    if (node == nullptr)
        return;
    // A new callback replaces the earlier one, which is dropped without being called.
    node->callback.Release();
    node->callback = ManagedGCHandle();
    if (delegate == nullptr)
        return;
    if (node->buffer.GetStatus() == kReadbackInProgress)
    {
        // The strong handle keeps the delegate from being collected while the copy runs. For a
        // copy that is no longer in progress the delegate is called at once and nothing is stored.
        node->callback.AcquireStrong(delegate);
        return;
    }
    InvokeDelegate(delegate, node);
}

void AsyncReadbackManager::Invoke(AsyncReadbackNode* node)
{
    if (!node->callback.HasTarget())
        return;
    ScriptingObjectPtr delegate = node->callback.Resolve();
    if (delegate != nullptr)
        InvokeDelegate(delegate, node);
    node->callback.Release();
    node->callback = ManagedGCHandle();
}

void AsyncReadbackManager::Update()
{
    // These nodes completed in the previous Update. They are recycled first, so that the list
    // holds only newly finished ones when the callbacks run.
    while (AsyncReadbackNode* node = m_Completed.first)
    {
        Remove(m_Completed, node);
        Recycle(node);
    }
    for (AsyncReadbackNode* node = m_Pending.first; node != nullptr;)
    {
        // Read before the node moves, because Remove and PushFront both rewrite its link.
        AsyncReadbackNode* next = node->next;
        if (node->buffer.Update(false) != kReadbackInProgress)
        {
            Remove(m_Pending, node);
            // Pushing to the front twice restores the request order: A, B and C wait as C, B, A,
            // and if they finish together they complete as A, B, C.
            PushFront(m_Completed, node);
        }
        node = next;
    }
    // A callback that makes a new request adds to the pending list, so this walk over the
    // completed list is not disturbed.
    for (AsyncReadbackNode* node = m_Completed.first; node != nullptr; node = node->next)
        Invoke(node);
}

// Callbacks still stored are dropped without being called, and pending copies are waited for as
// their buffers are released.
void AsyncReadbackManager::ReleaseAll()
{
    while (AsyncReadbackNode* node = m_Completed.first)
    {
        Remove(m_Completed, node);
        Recycle(node);
    }
    while (AsyncReadbackNode* node = m_Pending.first)
    {
        Remove(m_Pending, node);
        Recycle(node);
    }
}

AsyncReadbackManager* GetAsyncReadbackManager()
{
    return s_Manager;
}

void CreateAsyncReadbackManager()
{
    // A second call keeps the existing manager, so the unload callback is registered just once.
    if (s_Manager != nullptr)
        return;
    s_Manager = VZ_NEW(AsyncReadbackManager, kMemDefault)();
    GlobalCallbacks::Get().beforeDomainUnload.Register(&ReleaseAllReadbacks);
}

void DestroyAsyncReadbackManager()
{
    if (s_Manager == nullptr)
        return;
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&ReleaseAllReadbacks);
    DeleteObjectWithLabel(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

void UpdateAsyncReadbackManager()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
