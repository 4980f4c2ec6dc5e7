/*
 * Recycles GPU buffers through a map from size, target and stride to a ring of free entries. A
 * request takes an entry from the matching ring or else creates a buffer on the device; a release
 * stamps the buffer with the current frame count and files it again. Collection advances that
 * count and destroys what has grown too old. Entries exist only while a buffer lies in the pool,
 * so a buffer in use is unknown to it.
 */
#include "Runtime/GfxDevice/TempGfxBufferPool.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/GfxDevice/AgedEntryLists.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
constexpr uint32_t kComputeTargets = 0x1F0; // bits 0x10 to 0x100
TempGfxBufferPool* s_Pool = nullptr;
} // namespace

// Hashes the same three fields that equality compares, packed without gaps, so equal keys give
// equal hashes.
uint32_t TempGfxBufferPool::KeyHash::operator()(const Key& key) const
{
    uint8_t bytes[16];
    std::memcpy(bytes, &key.size, 8);
    std::memcpy(bytes + 8, &key.target, 4);
    std::memcpy(bytes + 12, &key.stride, 4);
    return HashBytes(bytes, sizeof(bytes));
}

TempGfxBufferPool::TempGfxBufferPool()
    : m_EntryPool(kMemGfxDevice, false, "TempGfxBufferPool::BufferEntry", sizeof(BufferEntry), 2048)
    , m_Free(kMemGfxDevice)
{
}

// Buffers still pooled go back to the device with the manager (those returned after the last
// release of all, such as the final frame's geometry buffers).
TempGfxBufferPool::~TempGfxBufferPool()
{
    ReleaseAll();
}

GfxBuffer* TempGfxBufferPool::GetTempGfxBuffer(uint64_t size, uint32_t target, uint32_t stride)
{
    const FreeMap::iterator bucket = m_Free.find(Key{size, target, stride});
    if (bucket != m_Free.end())
    {
        BufferEntry* entry = bucket->second;
        // An entry that is its own successor is the last of its ring. Its key is erased too,
        // because the code above uses a found bucket's entry without a null test.
        if (entry->next == entry)
            m_Free.erase(bucket);
        else
        {
            bucket->second = entry->next;
            UnlinkEntry(entry);
        }
        GfxBuffer* buffer = entry->buffer;
        m_EntryPool.Deallocate(entry);
        return buffer;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.stride = stride;
    desc.usage = target;
    // Buffers without compute use are written by the CPU (mapped) frame after frame.
    desc.mode = (target & kComputeTargets) == 0 ? kGfxBufferModeDynamic : kGfxBufferModeImmutable;
    desc.computeBufferID = (target & kComputeTargets) != 0 ? device->CreateBufferID() : 0;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    if (buffer != nullptr)
        device->UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

// After this call the buffer may be handed to the next matching request, so the caller must stop
// using it. Releasing it twice would file two entries and give one buffer to two users.
void TempGfxBufferPool::ReleaseTempGfxBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    BufferEntry* entry = static_cast<BufferEntry*>(m_EntryPool.Allocate());
    entry->buffer = buffer;
    entry->frameStamp = m_FrameCounter;
    InsertNewestEntry(m_Free[Key{buffer->GetSize(), buffer->GetDesc().usage, buffer->GetStride()}], entry);
}

void TempGfxBufferPool::DestroyEntry(BufferEntry* entry)
{
    if (GfxDevice* device = GetGfxDevice())
    {
        // The ID is read first, since the buffer's description cannot be used once the buffer is
        // deleted.
        const int32_t computeID = entry->buffer->GetDesc().computeBufferID;
        device->DeleteBuffer(entry->buffer);
        if (computeID != 0)
            device->FreeBufferID(computeID);
    }
    m_EntryPool.Deallocate(entry);
}

// Meant to run once per frame, as ages are counted in calls: a buffer stamped 5 has age 3 when the
// counter reaches 8.
void TempGfxBufferPool::GarbageCollect(int32_t maxAge)
{
    ++m_FrameCounter;
    CollectAgedEntries(m_Free, m_FrameCounter, maxAge, [this](BufferEntry* entry) { DestroyEntry(entry); });
}

void TempGfxBufferPool::ReleaseAll()
{
    // Every pooled buffer counts as older than any age; compute-buffer IDs go back too.
    CollectAgedEntries(m_Free, m_FrameCounter, -1, [this](BufferEntry* entry) { DestroyEntry(entry); });
    m_Free.clear();
}

TempGfxBufferPool* GetTempGfxBufferPool()
{
    return s_Pool;
}

// Stores the pointer without taking ownership, so the owner must set null before its pool goes
// away.
void SetTempGfxBufferPool(TempGfxBufferPool* pool)
{
    s_Pool = pool;
}
