#include "Runtime/Misc/BatchDelete.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace
{
constexpr uint32_t kStreamSize = 256 * 1024;
constexpr uint32_t kLargeStreamSize = 1024 * 1024;
constexpr int kLargeStreamPhysicalMemoryMB = 2048;
constexpr int32_t kBelowNormalPriority = 1;
constexpr uint32_t kStopCount = 0;

// Every batch in the stream: a 32-bit count (1 to 256, 0 stops the thread), then, at the next
// 8-byte boundary, count object pointers.
struct BatchDeleteThread
{
    Thread thread;
    ThreadedStreamBuffer stream;

    explicit BatchDeleteThread(uint32_t streamSize)
        : stream(ThreadedStreamBuffer::kModeThreaded, streamSize, kMemGarbageCollector)
    {
    }
};

BatchDeleteThread* s_BatchDeleteThread = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    ThreadedStreamBuffer& stream = *static_cast<ThreadedStreamBuffer*>(userData);
    for (;;)
    {
        const uint32_t count = stream.ReadValueType<uint32_t>();
        if (count == kStopCount)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        Object* const* objects = static_cast<Object* const*>(stream.GetReadDataPointer(count * sizeof(Object*), alignof(Object*)));
        for (uint32_t i = 0; i < count; ++i)
            if (objects[i] != nullptr)
                DestroyAndFreeObject(objects[i]);
        stream.ReadReleaseData();
    }
}

void WriteBatch(ThreadedStreamBuffer& stream, Object* const* objects, uint32_t count)
{
    stream.WriteValueType<uint32_t>(count);
    if (count != 0)
        std::copy_n(objects, count, static_cast<Object**>(stream.GetWriteDataPointer(count * sizeof(Object*), alignof(Object*))));
    stream.WriteSubmitData();
}
}

void BatchDelete::Add(Object* object)
{
    if (m_Count == kMaxBatchObjects)
        Commit();
    m_Objects[m_Count++] = object;
}

void BatchDelete::Commit()
{
    if (m_Count == 0)
        return;
    uint32_t count = 0;
    LockObjectCreation();
    for (size_t i = 0; i < m_Count; ++i)
    {
        Object* object = m_Objects[i];
        // An object without instance ID was unregistered already (it was added twice, or left
        // the registry meanwhile): deleting it again would free it twice.
        if (object == nullptr || object->GetInstanceID() == kInstanceIDNone)
            continue;
        object->UnregisterInstanceID();
        m_Objects[count++] = object;
    }
    UnlockObjectCreation();
    m_Count = 0;
    if (count == 0)
        return;

    // Written only once every object is unregistered: an unregistration callback may destroy
    // further objects, whose batch then goes first and never interleaves with this one.
    if (s_BatchDeleteThread != nullptr)
    {
        WriteBatch(s_BatchDeleteThread->stream, m_Objects, count);
        return;
    }
    // No deletion thread (not started, as in tools and tests that do without it): the objects
    // are deleted here, right after they left the registry.
    for (uint32_t i = 0; i < count; ++i)
        DestroyAndFreeObject(m_Objects[i]);
}

void BatchDeleteObjects(const InstanceID* instanceIDs, size_t count)
{
    BatchDelete batch;
    for (size_t first = 0; first < count; first += BatchDelete::kMaxBatchObjects)
    {
        const size_t end = std::min(count, first + BatchDelete::kMaxBatchObjects);
        for (size_t i = first; i < end; ++i)
            batch.Add(FindRegisteredObject(instanceIDs[i]));
        batch.Commit();
    }
}

void InitializeBatchDelete()
{
    if (s_BatchDeleteThread != nullptr)
        return;
    const uint32_t streamSize = GetPhysicalMemoryMB() >= kLargeStreamPhysicalMemoryMB ? kLargeStreamSize : kStreamSize;
    BatchDeleteThread* deletion = VZ_NEW(BatchDeleteThread, kMemGarbageCollector)(streamSize);
    deletion->thread.SetName("BatchDeleteObjects");
    deletion->thread.SetPriority(kBelowNormalPriority);
    // A thread that could not be created was reported; objects are then deleted where they are committed.
    if (!deletion->thread.Run(&BatchDeleteThreadMain, &deletion->stream, 0, -1))
    {
        VZ_DELETE(deletion, kMemGarbageCollector);
        return;
    }
    s_BatchDeleteThread = deletion;
}

void CleanupBatchDelete()
{
    BatchDeleteThread* deletion = s_BatchDeleteThread;
    if (deletion == nullptr)
        return;
    WriteBatch(deletion->stream, nullptr, kStopCount);
    deletion->thread.WaitForExit();
    s_BatchDeleteThread = nullptr;
    VZ_DELETE(deletion, kMemGarbageCollector);
}
