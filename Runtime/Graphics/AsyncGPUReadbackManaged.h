#pragma once
// Readback requests made on behalf of managed code: pooled request nodes, polled once per frame
// (the player-loop step "EarlyUpdate/UpdateAsyncReadbackManager"), each calling its managed
// callback once the copy completed. A completed node's data stays valid until the next update,
// which recycles the node (its version rises, so stale requests can be told apart).
#include <cstdint>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"

struct AsyncReadbackNode
{
    AsyncReadbackNode* next = nullptr;
    AsyncReadbackNode* previous = nullptr;
    AsyncGPUReadbackBuffer buffer;
    ManagedGCHandle callback;
    uint32_t version = 0;
};

// The value managed code receives: the node and its version at hand-out.
struct AsyncGPUReadbackRequest
{
    AsyncReadbackNode* node = nullptr;
    uint32_t version = 0;
};

class AsyncReadbackManager
{
public:
    AsyncReadbackManager() = default;
    ~AsyncReadbackManager();
    AsyncReadbackManager(const AsyncReadbackManager&) = delete;
    AsyncReadbackManager& operator=(const AsyncReadbackManager&) = delete;

    AsyncGPUReadbackRequest RequestBuffer(const ComputeBuffer* buffer, uint32_t byteCount, uint32_t byteOffset);
    AsyncGPUReadbackRequest RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                                           uint32_t depth, uint32_t destinationFormat);
    // Keeps the delegate while the copy is in flight; otherwise calls it at once.
    void SetCallback(AsyncReadbackNode* node, ScriptingObjectPtr delegate);
    // Calls the delegate's "Invoke" with the request as it is (a failed request included); a
    // null delegate is not called.
    static void InvokeCallbackNow(ScriptingObjectPtr delegate, AsyncGPUReadbackRequest request);
    void Update();
    // Recycles every completed node, then every pending one (waiting for copies in flight).
    void ReleaseAll();

    size_t GetPendingCount() const { return Count(m_Pending); }
    size_t GetCompletedCount() const { return Count(m_Completed); }
    size_t GetFreeCount() const { return Count(m_Free); }

    struct List
    {
        AsyncReadbackNode* first = nullptr;
    };

private:
    AsyncReadbackNode* Acquire();
    void Recycle(AsyncReadbackNode* node);
    void Invoke(AsyncReadbackNode* node);
    static void PushFront(List& list, AsyncReadbackNode* node);
    static void Remove(List& list, AsyncReadbackNode* node);
    static size_t Count(const List& list);

    List m_Pending;
    List m_Completed;
    List m_Free;
};

// The global manager; made by CreateAsyncReadbackManager, null before and after.
AsyncReadbackManager* GetAsyncReadbackManager();
void CreateAsyncReadbackManager();
void DestroyAsyncReadbackManager();
// The player-loop step's update function.
void UpdateAsyncReadbackManager();
