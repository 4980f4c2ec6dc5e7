#pragma once
// Storage of the engine string: a data pointer, a 16-byte union of capacity word and inline
// buffer, the size and the memory label. Three states:
//   inline   - data pointer null; up to 15 characters and the terminator in the union;
//   heap     - data pointer set, capacity word non-zero; capacity + 1 bytes owned under the label;
//   borrowed - data pointer set, capacity word 0; a view of terminated characters owned elsewhere.
// The string holds no pointer into itself, so it may be relocated by copying its bytes.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

namespace core
{
// Unit path under which string buffers are allocated.
inline constexpr const char* kStringStorageUnit = "Runtime/Core/Containers/StringStorageDefault";

template<typename TChar>
class StringStorageDefault
{
public:
    typedef TChar value_type;
    static constexpr size_t kInlineBufferBytes = 16;
    static constexpr size_t kInlineCapacity = kInlineBufferBytes / sizeof(TChar) - 1;

    explicit StringStorageDefault(MemLabelId label) : m_data(nullptr), m_size(0), m_label(label)
    {
        m_capacity = 0;
        m_buffer[0] = 0;
    }
    ~StringStorageDefault()
    {
        if (owns_heap())
            FreeBuffer(m_data);
    }
    StringStorageDefault(const StringStorageDefault&) = delete;
    StringStorageDefault& operator=(const StringStorageDefault&) = delete;

    const TChar* data() const { return m_data != nullptr ? m_data : m_buffer; }
    const TChar* c_str() const { return data(); }
    size_t size() const { return m_size; }
    size_t length() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Characters the current storage holds without reallocation; a borrowed string holds its size.
    size_t capacity() const { return m_data == nullptr ? kInlineCapacity : (m_capacity != 0 ? m_capacity : m_size); }
    MemLabelId get_memory_label() const { return m_label; }

    bool is_inline() const { return m_data == nullptr; }
    bool owns_heap() const { return m_data != nullptr && m_capacity != 0; }
    bool is_borrowed() const { return m_data != nullptr && m_capacity == 0; }

    // Replaces the contents with n characters (which may lie inside this string).
    void assign(const TChar* chars, size_t n);
    // Makes this string a view of other's current characters.
    void assign_borrowed(const StringStorageDefault& other);
    // Moves the characters into storage for n characters (n is at least the size).
    void ReallocateStorage(size_t n);
    // Sets the size to n without initialising new characters; grows to n, or to twice the
    // capacity when amortized and that is larger. A borrowed string is made owned first.
    void resize(size_t n, bool amortized = false);
    // Frees owned storage and leaves an empty inline string.
    void deallocate();
    // Exchanges all fields, labels included (each buffer stays with the label it was made with).
    void swap(StringStorageDefault& other);

protected:
    // Mutable characters; a borrowed string first copies its characters into storage of its own.
    TChar* mutable_data()
    {
        if (is_borrowed())
            ReallocateStorage(m_size);
        return m_data != nullptr ? m_data : m_buffer;
    }
    bool contains(const TChar* p) const { return p >= data() && p < data() + m_size; }
    void set_memory_label_unchecked(MemLabelId label) { m_label = label; }

private:
    // Switches to inline storage (n below 16) or allocates a heap buffer for n characters.
    // Neither copies nor frees.
    void AllocateStorage(size_t n);
    TChar* AllocateBuffer(size_t n);
    void FreeBuffer(TChar* buffer);

    TChar* m_data;
    union
    {
        size_t m_capacity;
        TChar m_buffer[kInlineBufferBytes / sizeof(TChar)];
    };
    size_t m_size;
    MemLabelId m_label;
};

extern template class StringStorageDefault<char>;
}
