#pragma once
// The engine's growable array: one contiguous buffer under a memory label, a size and a
// capacity. Elements are relocated by copying their bytes. Growth goes through routines
// shared by every instantiation that only know the element size and alignment. An array can
// also refer to memory it does not own (external storage), which it never frees or reallocates.
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryLabels.h"

namespace dynamic_array_detail
{
// Unit path under which array buffers are allocated.
inline constexpr const char* kDynamicArrayUnit = "Runtime/Utilities/dynamic_array";

struct dynamic_array_data
{
    void* m_ptr;
    MemLabelId m_label;
    size_t m_size;
    size_t m_capacity; // capacity << 1; bit 0 set: the buffer is external (not owned)

    // Grows to the requested capacity, or to twice the current one when not exact and that is larger.
    static void ReserveGeneric(dynamic_array_data& array, size_t requested, bool exact, size_t elementSize, size_t alignment);
    // Sets the capacity to exactly the given count (an external buffer is copied into a new owned one).
    static void SetCapacityGeneric(dynamic_array_data& array, size_t capacity, size_t elementSize, size_t alignment);
    // Doubles the capacity before an append (minimum 1).
    static void GrowGeneric(dynamic_array_data& array, size_t elementSize, size_t alignment);
    // Exchanges buffers, sizes, capacities and labels.
    static void Swap(dynamic_array_data& a, dynamic_array_data& b);
    // Frees an owned buffer (external memory is left alone); the fields are not changed.
    static void FreeGeneric(dynamic_array_data& array);
    // Moves an owned buffer under another label.
    static void SetLabelGeneric(dynamic_array_data& array, MemLabelId label, size_t elementSize, size_t alignment);
};
}

template<typename T, size_t Align = alignof(T)>
class dynamic_array : private dynamic_array_detail::dynamic_array_data
{
    typedef dynamic_array_detail::dynamic_array_data Base;

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    dynamic_array()
        : dynamic_array(kMemDynamicArray)
    {
    }
    explicit dynamic_array(MemLabelId label)
    {
        m_ptr = nullptr;
        m_label = label;
        m_size = 0;
        m_capacity = 0;
    }
    explicit dynamic_array(size_t count, MemLabelId label = kMemDynamicArray)
        : dynamic_array(label)
    {
        resize_initialized(count, true);
    }
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray)
        : dynamic_array(label)
    {
        resize_initialized(count, value, true);
    }
    dynamic_array(const T* first, const T* last, MemLabelId label = kMemDynamicArray)
        : dynamic_array(label)
    {
        assign(first, last);
    }
    dynamic_array(std::initializer_list<T> values, MemLabelId label = kMemDynamicArray)
        : dynamic_array(label)
    {
        assign(values.begin(), values.end());
    }
    // A copy takes the source's label and exactly the source's size as capacity.
    dynamic_array(const dynamic_array& other)
        : dynamic_array(other.m_label)
    {
        assign(other.begin(), other.end());
    }
    dynamic_array(const dynamic_array& other, MemLabelId label)
        : dynamic_array(label)
    {
        assign(other.begin(), other.end());
    }
    // Takes over the buffer together with the label it was allocated with.
    dynamic_array(dynamic_array&& other) noexcept
        : dynamic_array(other.m_label)
    {
        swap(other);
    }
    ~dynamic_array() { free_storage(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    // Takes over the buffer when both labels agree, otherwise moves the elements into this array's storage.
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (m_label == other.m_label)
        {
            free_storage();
            swap(other);
            return *this;
        }
        DropExternal();
        clear();
        reserve(other.size());
        for (T& element : other)
            new (data() + m_size++) T(std::move(element));
        other.free_storage();
        return *this;
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity >> 1; }
    bool empty() const { return m_size == 0; }
    // False when the array refers to external memory.
    bool owns_data() const { return (m_capacity & 1) == 0; }
    MemLabelId get_memory_label() const { return m_label; }
    // Changes the label; an owned buffer moves to memory allocated under the new label.
    void set_memory_label(MemLabelId label) { SetLabelGeneric(*this, label, sizeof(T), Align); }

    T* data() { return static_cast<T*>(m_ptr); }
    const T* data() const { return static_cast<const T*>(m_ptr); }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    T& operator[](size_t index) { return data()[index]; }
    const T& operator[](size_t index) const { return data()[index]; }
    T& front() { return data()[0]; }
    T& back() { return data()[m_size - 1]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[m_size - 1]; }

    // Exact reservation: the capacity becomes n when it is below n.
    void reserve(size_t n)
    {
        if (capacity() < n)
            SetCapacityGeneric(*this, n, sizeof(T), Align);
    }
    // Resizing: growth is amortized (at least doubling) unless exact; removed elements are destroyed.
    void resize_uninitialized(size_t n, bool exact = false)
    {
        DestroyFrom(n);
        if (capacity() < n)
            ReserveGeneric(*this, n, exact, sizeof(T), Align);
        m_size = n;
    }
    // New elements are zero bytes for trivial types, default-constructed otherwise.
    void resize_initialized(size_t n, bool exact = false)
    {
        size_t oldSize = m_size;
        resize_uninitialized(n, exact);
        if (n <= oldSize)
            return;
        if constexpr (std::is_trivially_default_constructible_v<T>)
            memset(static_cast<void*>(data() + oldSize), 0, (n - oldSize) * sizeof(T));
        else
            for (size_t i = oldSize; i < n; ++i)
                new (data() + i) T();
    }
    void resize_initialized(size_t n, const T& value, bool exact = false)
    {
        size_t oldSize = m_size;
        if (n > oldSize && capacity() < n && Aliases(&value))
        {
            T copy(value);
            return resize_initialized(n, copy, exact);
        }
        resize_uninitialized(n, exact);
        for (size_t i = oldSize; i < n; ++i)
            new (data() + i) T(value);
    }

    template<typename... TArgs>
    T& emplace_back(TArgs&&... args)
    {
        if (capacity() < m_size + 1)
        {
            // The arguments may refer to elements; build the value before the buffer moves.
            T value(std::forward<TArgs>(args)...);
            GrowGeneric(*this, sizeof(T), Align);
            return *new (data() + m_size++) T(std::move(value));
        }
        return *new (data() + m_size++) T(std::forward<TArgs>(args)...);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void pop_back()
    {
        data()[m_size - 1].~T();
        --m_size;
    }

    // Inserts count copies of value at pos (exact reservation); returns the first inserted element.
    iterator insert(const_iterator pos, size_t count, const T& value)
    {
        size_t index = pos - begin();
        if (count == 0)
            return begin() + index;
        if (Aliases(&value))
        {
            T copy(value);
            return insert(begin() + index, count, copy);
        }
        reserve(m_size + count);
        OpenGap(index, count);
        for (size_t i = 0; i < count; ++i)
            new (data() + index + i) T(value);
        return begin() + index;
    }
    // Inserts the range [first, last) at pos (amortized reservation); returns the first inserted element.
    iterator insert(const_iterator pos, const T* first, const T* last)
    {
        size_t index = pos - begin();
        size_t count = last - first;
        if (count == 0)
            return begin() + index;
        if (Aliases(first))
        {
            dynamic_array copy(first, last, m_label);
            return insert(begin() + index, copy.begin(), copy.end());
        }
        if (capacity() < m_size + count)
            ReserveGeneric(*this, m_size + count, false, sizeof(T), Align);
        OpenGap(index, count);
        CopyConstruct(data() + index, first, count);
        return begin() + index;
    }
    iterator insert(const_iterator pos, const T& value) { return insert(pos, &value, &value + 1); }

    iterator erase(const_iterator first, const_iterator last)
    {
        size_t index = first - begin();
        size_t count = last - first;
        for (size_t i = index; i < index + count; ++i)
            data()[i].~T();
        // An empty range of an empty array has no storage to move.
        if (const size_t tail = m_size - index - count)
            memmove(static_cast<void*>(data() + index), data() + index + count, tail * sizeof(T));
        m_size -= count;
        return begin() + index;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }

    // Replaces the contents with copies of [first, last); an external array becomes owning.
    void assign(const T* first, const T* last)
    {
        size_t count = last - first;
        if (count != 0 && Aliases(first))
        {
            dynamic_array copy(first, last, m_label);
            swap(copy);
            return;
        }
        DropExternal();
        clear();
        reserve(count);
        CopyConstruct(data(), first, count);
        m_size = count;
    }

    // Destroys the elements and keeps the buffer.
    void clear() { DestroyFrom(0); }
    // Destroys the elements and releases an owned buffer; external memory is left alone.
    void free_storage()
    {
        DestroyFrom(0);
        FreeGeneric(*this);
        m_ptr = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    void swap(dynamic_array& other) { Swap(*this, other); }
    // Owned storage only: the capacity becomes the size.
    void shrink_to_fit()
    {
        if (owns_data() && capacity() != m_size)
            SetCapacityGeneric(*this, m_size, sizeof(T), Align);
    }

    // Refers to [begin, end) without owning it: never freed, copied into an owned buffer at the first growth.
    void AssignExternal(T* first, T* last)
    {
        static_assert(std::is_trivially_copyable_v<T>, "external storage holds elements relocated by copying bytes");
        free_storage();
        m_ptr = first;
        m_size = last - first;
        m_capacity = (m_size << 1) | 1;
    }
    void assign_external(T* first, T* last) { AssignExternal(first, last); }

private:
    bool Aliases(const T* p) const { return p >= data() && p < data() + m_size; }
    // Removes the elements from index on (external elements are not this array's to destroy).
    void DestroyFrom(size_t index)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            if (owns_data())
                for (size_t i = index; i < m_size; ++i)
                    data()[i].~T();
        if (index < m_size)
            m_size = index;
    }
    // Turns an external array into an empty owning one.
    void DropExternal()
    {
        if (!owns_data())
            free_storage();
    }
    // Moves the tail from index up by count elements (capacity is already sufficient).
    void OpenGap(size_t index, size_t count)
    {
        if (const size_t tail = m_size - index)
            memmove(static_cast<void*>(data() + index + count), data() + index, tail * sizeof(T));
        m_size += count;
    }
    static void CopyConstruct(T* destination, const T* source, size_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (count != 0)
                memcpy(static_cast<void*>(destination), source, count * sizeof(T));
        }
        else
            for (size_t i = 0; i < count; ++i)
                new (destination + i) T(source[i]);
    }
};

template<typename T, size_t Align>
inline void swap(dynamic_array<T, Align>& a, dynamic_array<T, Align>& b)
{
    a.swap(b);
}
