#pragma once
// Metal heaps for textures and buffers the device places in them: heaps grouped by storage and CPU
// cache mode, size class and usage kind (0 plain, 1 written by shaders or rendered into, 2
// transient); a heap with room in the resource's own class or one class up is reused, else a heap
// of the class's fixed size is made. Transient resources become aliasable at each frame's
// submission; heaps empty and unused for more than 60 frames are released. Without heap support
// buffers give nil (callers use scratch memory) and textures come from the device.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Threads/Mutex.h"

class MTLDevice;
class MTLHeap;
class MTLBuffer;
class MTLTexture;
class MTLResource;
class MTLTextureDescriptor;
struct MetalBufferAllocation;

class MetalHeapAllocator
{
public:
    static constexpr int kCombinations = 6;
    static constexpr int kSizeClasses = 8;
    static constexpr int kUsageKinds = 3;
    static constexpr int kTransientUsage = 2;
    // A heap is kept while chosen within this many frames.
    static constexpr int32_t kIdleFrames = 60;

    // heapsSupported: OS 10 or later with private tessellation memory.
    MetalHeapAllocator(MTLDevice* device, bool heapsSupported);
    ~MetalHeapAllocator();
    MetalHeapAllocator(const MetalHeapAllocator&) = delete;
    MetalHeapAllocator& operator=(const MetalHeapAllocator&) = delete;

    // A buffer of length bytes from a heap (the caller owns the reference), or nil; allocation
    // (when given) is filled for a made buffer.
    MTLBuffer* NewBuffer(size_t length, uint64_t options, MetalBufferAllocation* allocation, bool transient);
    // A texture from a heap, or from the device when no heap serves (the caller owns the
    // reference).
    MTLTexture* NewTexture(const MTLTextureDescriptor* descriptor, bool transient);
    // Forgets a texture made from a heap before it is destroyed.
    void ReleaseTexture(MTLTexture* texture);
    // Releases heaps that hold nothing and are of the largest class, unused for more than 60
    // frames, or any when forced.
    void ReleaseIdleHeaps(bool force);
    // Every transient resource since the last call may be aliased from now on.
    void MakeTransientAliasable();

    bool HeapsSupported() const { return m_HeapsSupported; }
    // Heaps of every list; the heap sizes of one list in order.
    size_t GetHeapCount() const;
    std::vector<uint64_t> GetTextureHeapSizes(int combination, int sizeClass, int usage) const;
    static int SizeClass(uint64_t size);
    static uint64_t HeapSizeOfClass(int sizeClass);

private:
    struct HeapEntry
    {
        MTLHeap* heap; // strong
        int32_t lastUsedFrame;
    };
    typedef std::vector<HeapEntry> HeapList;
    typedef HeapList HeapLists[kCombinations][kSizeClasses][kUsageKinds];

    static int Combination(uint64_t options);
    // The entry with at least needed bytes for alignment, or null; it counts as used now.
    HeapEntry* FindHeap(HeapLists& lists, int combination, int usage, int sizeClass, uint64_t needed, uint64_t alignment);
    MTLHeap* MakeHeap(HeapLists& lists, int combination, int usage, int sizeClass, uint64_t resourceHeapSize);
    void AddTransient(MTLResource* resource);

    MTLDevice* m_Device;
    bool m_HeapsSupported;
    mutable Mutex m_Mutex;
    HeapLists m_BufferHeaps;
    HeapLists m_TextureHeaps;
    // Every texture heap with the textures made from it and still alive (strong references).
    std::map<MTLHeap*, hash_set<MTLTexture*>> m_HeapTextures;
    // Transient resources in order of allocation (strong references).
    std::deque<MTLResource*> m_Transient;
};
