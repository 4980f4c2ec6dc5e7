#pragma once
// Storage of the engine string: a data pointer, a 16-byte union of capacity word and inline
// buffer, the size and the memory label. Three states:
//   inline   - data pointer null; up to 15 characters and the terminator in the union;
//   heap     - data pointer set, capacity word non-zero; capacity + 1 bytes owned under the label;
//   borrowed - data pointer set, capacity word 0; a view of terminated characters owned elsewhere.
// The string holds no pointer into itself, so it may be relocated by copying its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

    explicit StringStorageDefault(MemLabelId label)
        : m_data(nullptr)
        , m_size(0)
        , m_label(label)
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

    // Replaces the contents with n characters (which may lie inside this string). A source from
    // outside that fits the owned storage is copied in place; the rest is out of line.
    void assign(const TChar* chars, size_t n)
    {
        if (contains(chars))
        {
            AssignFromInside(chars, n);
            return;
        }
        TChar* target = owned_with_room(n);
        if (target == nullptr)
            target = ReplaceStorage(n);
        MoveCharacters(target, chars, n);
        target[n] = 0;
        m_size = n;
    }
    // Makes this string a view of other's current characters.
    void assign_borrowed(const StringStorageDefault& other);
    // Moves the characters into storage for n characters (n is at least the size).
    void ReallocateStorage(size_t n);
    // Sets the size to n without initialising new characters; grows to n, or to twice the
    // capacity when amortized and that is larger. A borrowed string is made owned first.
    void resize(size_t n, bool amortized = false)
    {
        if (try_resize_in_place(n) == nullptr)
            ResizeStorage(n, amortized);
    }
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
    // When the storage is owned and holds n characters: sets the size to n, writes the terminator
    // and returns the characters. Otherwise changes nothing and returns null. Growing callers
    // pass nonZero (n is at least 1), which spares one test.
    TChar* try_resize_in_place(size_t n, bool nonZero = false)
    {
        TChar* target = owned_with_room(n, nonZero);
        if (target != nullptr)
        {
            target[n] = 0;
            m_size = n;
        }
        return target;
    }
    bool contains(const TChar* p) const { return p >= data() && p < data() + m_size; }
    // Copies n characters; the ranges may overlap. Up to 32 bytes are moved inline (all loads
    // before the stores); longer runs go to the library routine out of line.
    static void MoveCharacters(TChar* target, const TChar* source, size_t n)
    {
        const size_t bytes = n * sizeof(TChar);
        char* to = reinterpret_cast<char*>(target);
        const char* from = reinterpret_cast<const char*>(source);
        if (bytes == 1)
            to[0] = from[0];
        else if (bytes > 32)
            MoveBytes(to, from, bytes);
        else if (bytes >= 16)
            MoveEnds<Block16>(to, from, bytes);
        else if (bytes >= 8)
            MoveEnds<uint64_t>(to, from, bytes);
        else if (bytes >= 4)
            MoveEnds<uint32_t>(to, from, bytes);
        else if (bytes != 0)
            MoveEnds<uint16_t>(to, from, bytes);
    }
    void set_memory_label_unchecked(MemLabelId label) { m_label = label; }

private:
    static void MoveBytes(char* to, const char* from, size_t bytes);
    struct Block16
    {
        uint64_t m_words[2];
    };
    // Moves bytes (between one and two words) as a first and a last word, which may overlap.
    template<typename TWord>
    static void MoveEnds(char* to, const char* from, size_t bytes)
    {
        TWord head, tail;
        memcpy(&head, from, sizeof(TWord));
        memcpy(&tail, from + bytes - sizeof(TWord), sizeof(TWord));
        memcpy(to, &head, sizeof(TWord));
        memcpy(to + bytes - sizeof(TWord), &tail, sizeof(TWord));
    }
    // The owned characters when the storage holds n characters as it is; null when it is
    // borrowed (capacity word 0) or too small. With n known to be non-zero, the size test alone
    // rules out a borrowed string.
    TChar* owned_with_room(size_t n, bool nonZero = false)
    {
        if (m_data == nullptr)
            return n <= kInlineCapacity ? m_buffer : nullptr;
        return m_capacity >= n && (nonZero || m_capacity != 0) ? m_data : nullptr;
    }
    // Out-of-line parts of assign: a range of the string's own characters moves to the front;
    // otherwise storage for n characters replaces the current one (an owned buffer is freed).
    void AssignFromInside(const TChar* chars, size_t n);
    TChar* ReplaceStorage(size_t n);
    // Out-of-line part of resize: moves to storage for n characters, or makes a borrowed string owned.
    void ResizeStorage(size_t n, bool amortized);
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
