/*
 * Moves the string storage between its inline, heap and borrowed states, allocating and freeing
 * buffers under the string's label. The capacity word and the inline buffer share memory, so the
 * order of copying characters and writing fields matters. Resizing and mutable access reach
 * ReallocateStorage, which keeps the contents, while assign replaces them through ReplaceStorage.
 */
#include "Runtime/Core/Containers/StringStorageDefault.h"
#include <cstring>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

namespace core
{
template<typename TChar>
TChar* StringStorageDefault<TChar>::AllocateBuffer(size_t n)
{
    return static_cast<TChar*>(AllocateWithLabel((n + 1) * sizeof(TChar), 16, m_label, kAllocateOptionNone, kStringStorageUnit, __LINE__));
}

template<typename TChar>
void StringStorageDefault<TChar>::FreeBuffer(TChar* buffer)
{
    FreeWithLabel(buffer, m_label);
}

template<typename TChar>
void StringStorageDefault<TChar>::AllocateStorage(size_t n)
{
    if (n <= kInlineCapacity)
    {
        // Clearing the shared capacity word also zeroes the first inline bytes, so the buffer
        // reads as an empty string.
        m_data = nullptr;
        m_capacity = 0;
        return;
    }
    m_data = AllocateBuffer(n);
    m_capacity = n;
}

template<typename TChar>
void StringStorageDefault<TChar>::AssignFromInside(const TChar* chars, size_t n)
{
    // Taken as an offset because mutable_data may copy a borrowed string to a new address; for
    // "Player" with offset 2 and n 10, n becomes 4 and "ayer" moves to the front.
    size_t offset = chars - data();
    if (n > m_size - offset)
        n = m_size - offset;
    TChar* target = mutable_data();
    if (offset != 0)
        memmove(target, target + offset, n * sizeof(TChar));
    target[n] = 0;
    m_size = n;
}

template<typename TChar>
TChar* StringStorageDefault<TChar>::ReplaceStorage(size_t n)
{
    // A borrowed string always takes new storage; inline and heap strings come here only when
    // n does not fit.
    if (owns_heap())
        FreeBuffer(m_data);
    AllocateStorage(n);
    return m_data != nullptr ? m_data : m_buffer;
}

template<typename TChar>
void StringStorageDefault<TChar>::assign_borrowed(const StringStorageDefault& other)
{
    if (&other == this)
        return;
    if (owns_heap())
        FreeBuffer(m_data);
    m_data = const_cast<TChar*>(other.data());
    // Zero capacity with a non-null pointer marks the view, so the destructor will not free it.
    m_capacity = 0;
    m_size = other.m_size;
}

// Reached when resize cannot stay in place: the storage is too small or borrowed.
template<typename TChar>
void StringStorageDefault<TChar>::ResizeStorage(size_t n, bool amortized)
{
    const size_t current = capacity();
    // From inline capacity 15, growing to 16 amortized allocates 30, while growing to 40 allocates
    // exactly 40.
    if (current < n)
        ReallocateStorage(amortized && current * 2 > n ? current * 2 : n);
    else if (is_borrowed())
        ReallocateStorage(m_size);
    try_resize_in_place(n);
}

template<typename TChar>
void StringStorageDefault<TChar>::ReallocateStorage(size_t n)
{
    const size_t count = m_size + 1; // characters and terminator
    if (is_inline())
    {
        if (n <= kInlineCapacity)
            return;
        TChar* buffer = AllocateBuffer(n);
        // Copied before m_capacity is written, since that write overwrites the first inline
        // characters.
        memcpy(buffer, m_buffer, count * sizeof(TChar));
        m_data = buffer;
        m_capacity = n;
    }
    else if (owns_heap())
    {
        if (n > kInlineCapacity)
        {
            m_data = static_cast<TChar*>(
                ReallocateWithLabel(m_data, (n + 1) * sizeof(TChar), 16, m_label, kAllocateOptionNone, kStringStorageUnit, __LINE__));
            m_capacity = n;
            return;
        }
        TChar* heap = m_data;
        // The copy overwrites the capacity word, so m_data is cleared right after to mark the
        // string inline; heap keeps the pointer for freeing.
        memcpy(m_buffer, heap, count * sizeof(TChar));
        m_data = nullptr;
        FreeBuffer(heap);
    }
    else
    {
        // Borrowed: copy the characters; the borrowed memory is left as it is.
        const TChar* borrowed = m_data;
        AllocateStorage(n);
        memcpy(m_data != nullptr ? m_data : m_buffer, borrowed, count * sizeof(TChar));
    }
}

template<typename TChar>
void StringStorageDefault<TChar>::MoveBytes(char* to, const char* from, size_t bytes)
{
    memmove(to, from, bytes);
}

template<typename TChar>
void StringStorageDefault<TChar>::deallocate()
{
    if (owns_heap())
        FreeBuffer(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
}

template<typename TChar>
void StringStorageDefault<TChar>::swap(StringStorageDefault& other)
{
    std::swap(m_data, other.m_data);
    TChar buffer[kInlineBufferBytes / sizeof(TChar)];
    // These 16 bytes hold either the inline characters or the capacity, so one copy serves every
    // state.
    memcpy(buffer, m_buffer, sizeof(buffer));
    memcpy(m_buffer, other.m_buffer, sizeof(buffer));
    memcpy(other.m_buffer, buffer, sizeof(buffer));
    std::swap(m_size, other.m_size);
    std::swap(m_label, other.m_label);
}

template class StringStorageDefault<char>;
}
