/*
 * Places buffers and textures in Metal heaps and keeps those heaps in lists indexed by
 * combination, size class and usage kind. An allocation asks the device for the size and alignment
 * it needs, looks for a listed heap with room, and makes a new one if there is none. Heap textures
 * are held by a strong reference until ReleaseTexture, transient resources until
 * MakeTransientAliasable, and ReleaseIdleHeaps drops heaps that have emptied. One mutex guards the
 * lists and both registers; the private helpers do not lock it, so their caller must hold it.
 */
#include "Runtime/GfxDevice/metal/MetalHeapAllocator.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

namespace
{
constexpr int kHeapDescriptorClass = 17;
constexpr uint64_t kKiB = 1024, kMiB = 1024 * 1024;

MTLHeapDescriptor* NewHeapDescriptor()
{
    if (const MTLClass* heapClass = GetMetalClass(kHeapDescriptorClass))
        return static_cast<MTLHeapDescriptor*>(heapClass->alloc());
    return new MTLHeapDescriptor();
}
}

// The device is stored without a retain, so it has to outlive the allocator.
MetalHeapAllocator::MetalHeapAllocator(MTLDevice* device, bool heapsSupported)
    : m_Device(device)
    , m_HeapsSupported(heapsSupported)
{
}

MetalHeapAllocator::~MetalHeapAllocator()
{
    AutoLockT<Mutex> lock(m_Mutex);
    // Resources are released before the heaps they were placed in. The containers hold raw
    // pointers, so clearing them alone would release nothing.
    for (MTLResource* resource : m_Transient)
        MTLRelease(resource);
    m_Transient.clear();
    for (auto& heap : m_HeapTextures)
        for (MTLTexture* texture : heap.second)
            MTLRelease(texture);
    m_HeapTextures.clear();
    for (HeapLists* lists : {&m_BufferHeaps, &m_TextureHeaps})
        for (auto& byCombination : *lists)
            for (auto& byClass : byCombination)
                for (HeapList& list : byClass)
                {
                    for (HeapEntry& entry : list)
                        MTLRelease(entry.heap);
                    list.clear();
                }
}

int MetalHeapAllocator::SizeClass(uint64_t size)
{
    // The limits are inclusive: 16 KiB is class 0, one byte more is class 1, and anything above 64
    // MiB is class 7.
    const uint64_t limits[kSizeClasses - 1] = {16 * kKiB, 64 * kKiB, 256 * kKiB, 1 * kMiB, 4 * kMiB, 16 * kMiB, 64 * kMiB};
    for (int sizeClass = 0; sizeClass < kSizeClasses - 1; ++sizeClass)
        if (size <= limits[sizeClass])
            return sizeClass;
    return kSizeClasses - 1;
}

uint64_t MetalHeapAllocator::HeapSizeOfClass(int sizeClass)
{
    const uint64_t sizes[kSizeClasses - 1] = {1 * kMiB, 2 * kMiB, 2 * kMiB, 4 * kMiB, 12 * kMiB, 32 * kMiB, 128 * kMiB};
    // The largest class has no fixed size and gives 0; MakeHeap sizes such a heap by its resource.
    return sizeClass >= 0 && sizeClass < kSizeClasses - 1 ? sizes[sizeClass] : 0;
}

// The cache mode is read from bits 0 to 3 and the storage mode from bits 4 to 7; higher bits are
// ignored. Private storage with write-combined cache, 0x21, gives 2 * 2 + 1 = 5, the last
// combination, while storage mode 3 gives at least 6 and so -1.
int MetalHeapAllocator::Combination(uint64_t options)
{
    const uint64_t cacheMode = options & 0xF;
    const uint64_t storageMode = (options >> 4) & 0xF;
    // Only shared, managed and private storage with either cache mode have lists.
    const uint64_t combination = storageMode * 2 + cacheMode;
    return cacheMode < 2 && combination < uint64_t(kCombinations) ? int(combination) : -1;
}

MetalHeapAllocator::HeapEntry* MetalHeapAllocator::FindHeap(HeapLists& lists, int combination, int usage, int sizeClass, uint64_t needed,
                                                            uint64_t alignment)
{
    // First fit in list order. The result points into the vector, so it is valid only until the
    // list next grows or shrinks.
    auto firstWithRoom = [&](HeapList& list) -> HeapEntry* {
        for (HeapEntry& entry : list)
            if (entry.heap->maxAvailableSizeWithAlignment(alignment) >= needed)
                return &entry;
        return nullptr;
    };
    HeapEntry* chosen = nullptr;
    // Transient resources look in their own class alone, the largest included.
    if (usage == kTransientUsage)
        chosen = firstWithRoom(lists[combination][sizeClass][kTransientUsage]);
    else if (sizeClass < kSizeClasses - 1)
    {
        // A heap one class up is chosen over one of the resource's own class.
        chosen = firstWithRoom(lists[combination][sizeClass][usage]);
        // Class 5 is the last to look upward, into class 6. Class 7 heaps are sized for one
        // resource and are not offered to smaller ones.
        if (sizeClass <= kSizeClasses - 3)
            if (HeapEntry* larger = firstWithRoom(lists[combination][sizeClass + 1][usage]))
                chosen = larger;
    }
    if (chosen != nullptr)
        chosen->lastUsedFrame = GetMetalSubmittedFrame();
    return chosen;
}

MTLHeap* MetalHeapAllocator::MakeHeap(HeapLists& lists, int combination, int usage, int sizeClass, uint64_t resourceHeapSize)
{
    const uint32_t storageMode = uint32_t(combination / 2);
    // Managed storage has a valid list index but gets no heap, since Metal heaps do not take it.
    if (storageMode != MTLStorageModeShared && storageMode != MTLStorageModePrivate)
        return nullptr;
    MTLHeapDescriptor* descriptor = NewHeapDescriptor();
    descriptor->size = sizeClass == kSizeClasses - 1 ? resourceHeapSize : HeapSizeOfClass(sizeClass);
    descriptor->storageMode = storageMode;
    descriptor->cpuCacheMode = uint32_t(combination % 2);
    MTLHeap* heap = m_Device->newHeapWithDescriptor(descriptor);
    descriptor->release();
    // The heap is listed before anything is placed in it. If the placement then fails, it stays
    // listed, empty, until ReleaseIdleHeaps drops it.
    if (heap != nullptr)
        lists[combination][sizeClass][usage].push_back(HeapEntry{heap, GetMetalSubmittedFrame()});
    return heap;
}

void MetalHeapAllocator::AddTransient(MTLResource* resource)
{
    m_Transient.push_back(MTLRetain(resource));
}

MTLBuffer* MetalHeapAllocator::NewBuffer(size_t length, uint64_t options, MetalBufferAllocation* allocation, bool transient)
{
    if (!m_HeapsSupported)
        return nullptr;
    AutoLockT<Mutex> lock(m_Mutex);
    const MTLSizeAndAlign need = m_Device->heapBufferSizeAndAlignWithLength(length, options);
    const int sizeClass = SizeClass(length);
    const int combination = Combination(options);
    if (combination < 0)
        return nullptr;
    const int usage = transient ? kTransientUsage : 0;
    HeapEntry* entry = FindHeap(m_BufferHeaps, combination, usage, sizeClass, need.size, need.align);
    MTLHeap* heap = entry != nullptr ? entry->heap : MakeHeap(m_BufferHeaps, combination, usage, sizeClass, need.size);
    if (heap == nullptr)
        return nullptr;
    MTLBuffer* buffer = heap->newBufferWithLength(length, options);
    if (buffer == nullptr)
        return nullptr;
    if (transient)
        AddTransient(buffer);
    if (allocation != nullptr)
    {
        allocation->Reset();
        // The allocation takes a reference of its own, besides the one returned to the caller.
        allocation->buffer = MTLRetain(buffer);
        allocation->storageMode = buffer->storageMode();
        allocation->contents = static_cast<uint8_t*>(buffer->contents());
        allocation->offset = 0;
        allocation->size = uint32_t(length);
        allocation->frame = GetMetalSubmittedFrame();
    }
    return buffer;
}

MTLTexture* MetalHeapAllocator::NewTexture(const MTLTextureDescriptor* descriptor, bool transient)
{
    if (!m_HeapsSupported)
        return m_Device->newTextureWithDescriptor(descriptor);
    AutoLockT<Mutex> lock(m_Mutex);
    const int combination = Combination(descriptor->resourceOptions);
    // Transient wins over the usage flags: a transient render target is kind 2, not 1.
    const int usage = transient ? kTransientUsage : (descriptor->usage & (MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget)) != 0 ? 1 : 0;
    const MTLSizeAndAlign need = m_Device->heapTextureSizeAndAlignWithDescriptor(descriptor);
    const int sizeClass = SizeClass(need.size);
    MTLHeap* heap = nullptr;
    if (combination >= 0)
    {
        HeapEntry* entry = FindHeap(m_TextureHeaps, combination, usage, sizeClass, need.size, need.align);
        heap = entry != nullptr ? entry->heap : MakeHeap(m_TextureHeaps, combination, usage, sizeClass, need.size);
    }
    MTLTexture* texture = heap != nullptr ? heap->newTextureWithDescriptor(descriptor) : nullptr;
    // Reached for an unlisted combination, a refused heap and a failed placement alike. The
    // device's texture has no heap and is not registered here.
    if (texture == nullptr)
        return m_Device->newTextureWithDescriptor(descriptor);
    // A transient texture gets a second reference below, so ReleaseTexture and
    // MakeTransientAliasable each release their own.
    m_HeapTextures[heap].insert(MTLRetain(texture));
    if (transient)
        AddTransient(texture);
    return texture;
}

void MetalHeapAllocator::ReleaseTexture(MTLTexture* texture)
{
    if (!m_HeapsSupported || texture == nullptr || texture->heap() == nullptr)
        return;
    AutoLockT<Mutex> lock(m_Mutex);
    auto heap = m_HeapTextures.find(texture->heap());
    // erase tells whether the reference was still held, so a texture that is no longer registered
    // is not released again.
    if (heap != m_HeapTextures.end() && heap->second.erase(texture) != 0)
        MTLRelease(texture);
}

void MetalHeapAllocator::ReleaseIdleHeaps(bool force)
{
    if (!m_HeapsSupported)
        return;
    AutoLockT<Mutex> lock(m_Mutex);
    const int32_t frame = GetMetalSubmittedFrame();
    for (HeapLists* lists : {&m_BufferHeaps, &m_TextureHeaps})
    {
        const bool textures = lists == &m_TextureHeaps;
        for (auto& byCombination : *lists)
            for (int sizeClass = 0; sizeClass < kSizeClasses; ++sizeClass)
                for (HeapList& list : byCombination[sizeClass])
                    for (size_t i = 0; i < list.size();)
                    {
                        MTLHeap* heap = list[i].heap;
                        // Heaps of the largest class skip the age test, and force skips it for the
                        // other classes too.
                        bool candidate = sizeClass == kSizeClasses - 1 || frame - list[i].lastUsedFrame > kIdleFrames || force;
                        auto held = m_HeapTextures.find(heap);
                        if (textures && held != m_HeapTextures.end() && !held->second.empty())
                            candidate = false;
                        // Neither age nor force overrides contents. Buffers are not registered per
                        // heap, so usedSize() is what keeps their heaps alive.
                        if (!candidate || heap->usedSize() != 0)
                        {
                            ++i;
                            continue;
                        }
                        if (held != m_HeapTextures.end())
                            m_HeapTextures.erase(held);
                        MTLRelease(heap);
                        // The next entry moves into slot i, so i is not advanced.
                        list.erase(list.begin() + i);
                    }
    }
}

void MetalHeapAllocator::MakeTransientAliasable()
{
    AutoLockT<Mutex> lock(m_Mutex);
    for (MTLResource* resource : m_Transient)
    {
        // From here on the heap may hand the same memory to later resources, so the call belongs
        // after the last encoded use of their contents.
        resource->makeAliasable();
        MTLRelease(resource);
    }
    m_Transient.clear();
}

size_t MetalHeapAllocator::GetHeapCount() const
{
    AutoLockT<Mutex> lock(m_Mutex);
    size_t count = 0;
    for (const HeapLists* lists : {&m_BufferHeaps, &m_TextureHeaps})
        for (const auto& byCombination : *lists)
            for (const auto& byClass : byCombination)
                for (const HeapList& list : byClass)
                    count += list.size();
    return count;
}

// The three indices are used unchecked and must lie below kCombinations, kSizeClasses and
// kUsageKinds.
std::vector<uint64_t> MetalHeapAllocator::GetTextureHeapSizes(int combination, int sizeClass, int usage) const
{
    AutoLockT<Mutex> lock(m_Mutex);
    std::vector<uint64_t> sizes;
    for (const HeapEntry& entry : m_TextureHeaps[combination][sizeClass][usage])
        sizes.push_back(entry.heap->size());
    return sizes;
}
