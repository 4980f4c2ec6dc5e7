#pragma once
// A pointer stored as the signed distance from its own address to its target (0 is null), so
// that a block of structures referring to each other can be copied or loaded as a whole and
// used in place. Copying one elsewhere would change its target, so it is not copyable.
#include <cstddef>
#include <cstdint>

template<typename T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset)); }
    void Set(const T* target)
    {
        m_Offset = target == nullptr ? 0 : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }

    T& operator*() const { return *Get(); }
    T* operator->() const { return Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8, "offset pointers of the running platform are 8-byte signed integers");

// A count and an offset pointer to that many contiguous elements; a count of 0 goes with a null
// pointer. Arrays of records hold offset pointers to separately allocated records.
template<typename T>
struct BlobArray
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_Data;

    uint32_t size() const { return m_Count; }
    T* data() const { return m_Data.Get(); }
    T& operator[](size_t index) const { return m_Data.Get()[index]; }
};
static_assert(sizeof(BlobArray<int>) == 16, "a blob array is a 32-bit count and an 8-byte aligned offset pointer");

// The allocator every blob is built and freed through. Allocate answers null when the memory
// cannot be provided; alignments are powers of two. Owners destroy the concrete allocators, so
// the interface has no virtual destructor.
class RuntimeBaseAllocator
{
public:
    RuntimeBaseAllocator() = default;
    RuntimeBaseAllocator(const RuntimeBaseAllocator&) = delete;
    RuntimeBaseAllocator& operator=(const RuntimeBaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~RuntimeBaseAllocator() = default;
};
