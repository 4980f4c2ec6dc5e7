#pragma once
// The shadow maps a camera keeps beyond a light's pass within one render: an ordered map from a
// key the render loop chooses to a temporary render texture (null allowed). Created with the
// camera, emptied at the end of each of its renders and when it releases its render-loop
// resources, destroyed with it. Main thread; nodes and the record under label "Shadow".
#include <cstdint>
#include <map>
#include "Runtime/Allocator/MemoryManager.h"

class RenderTexture;

template<typename T>
struct ShadowLabelAllocator
{
    typedef T value_type;

    ShadowLabelAllocator() = default;
    template<typename U>
    ShadowLabelAllocator(const ShadowLabelAllocator<U>&)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(VZ_MALLOC_ALIGNED(kMemShadow, count * sizeof(T), alignof(T))); }
    void deallocate(T* pointer, size_t) { VZ_FREE(kMemShadow, pointer); }
    template<typename U>
    bool operator==(const ShadowLabelAllocator<U>&) const
    {
        return true;
    }
};

struct PersistentShadowMaps
{
    std::map<uint64_t, RenderTexture*, std::less<uint64_t>, ShadowLabelAllocator<std::pair<const uint64_t, RenderTexture*>>> maps;
};

PersistentShadowMaps* CreatePersistentShadowMaps();
// Frees every element and the map; null is accepted.
void DestroyPersistentShadowMaps(PersistentShadowMaps* maps);
// Returns every texture to the temporary pool (elements without one need no release) and empties
// the map; null is accepted.
void ClearPersistentShadowMaps(PersistentShadowMaps* maps);
