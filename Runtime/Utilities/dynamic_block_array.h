#pragma once
// A growable list whose items never move: items live in fixed blocks of BlockSize, each block
// allocated under the list's label when the first item lands in it.
#include <cstddef>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"

template<typename T, size_t BlockSize = 32>
class dynamic_block_array
{
public:
    explicit dynamic_block_array(MemLabelId label = kMemDynamicArray)
        : m_Blocks(label)
        , m_Label(label)
    {
    }
    ~dynamic_block_array() { clear(); }
    dynamic_block_array(const dynamic_block_array&) = delete;
    dynamic_block_array& operator=(const dynamic_block_array&) = delete;

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T& operator[](size_t index) { return m_Blocks[index / BlockSize][index % BlockSize]; }
    const T& operator[](size_t index) const { return m_Blocks[index / BlockSize][index % BlockSize]; }
    T& back() { return (*this)[m_Size - 1]; }

    template<typename... TArgs>
    T& emplace_back(TArgs&&... args)
    {
        if (m_Size == m_Blocks.size() * BlockSize)
            m_Blocks.push_back(static_cast<T*>(VZ_MALLOC_ALIGNED(m_Label, sizeof(T) * BlockSize, alignof(T) > 16 ? alignof(T) : 16)));
        T* slot = &m_Blocks[m_Size / BlockSize][m_Size % BlockSize];
        new (slot) T(std::forward<TArgs>(args)...);
        ++m_Size;
        return *slot;
    }
    void push_back(const T& value) { emplace_back(value); }

    // Destroys every item and frees the blocks.
    void clear()
    {
        for (size_t i = 0; i < m_Size; ++i)
            (*this)[i].~T();
        for (T* block : m_Blocks)
            VZ_FREE(m_Label, block);
        m_Blocks.clear();
        m_Size = 0;
    }

private:
    dynamic_array<T*> m_Blocks;
    MemLabelId m_Label;
    size_t m_Size = 0;
};
