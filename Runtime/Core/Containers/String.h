#pragma once
// The engine's byte string: UTF-8 bytes never interpreted, up to 15 characters inline, heap
// buffers under the string's memory label, and borrowed views of characters owned elsewhere
// (copied into storage of the string's own at the first write).
#include <concepts>
#include <cstddef>
#include <type_traits>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/Core/Containers/StringStorageDefault.h"

namespace core
{
template<typename TChar, typename TStorage = StringStorageDefault<TChar>>
class basic_string : public TStorage
{
public:
    typedef TChar value_type;
    typedef TChar* iterator;
    typedef const TChar* const_iterator;
    static constexpr size_t npos = static_cast<size_t>(-1);

    basic_string()
        : TStorage(kMemString)
    {
    }
    explicit basic_string(MemLabelId label)
        : TStorage(label)
    {
    }
    basic_string(const TChar* text)
        : TStorage(kMemString)
    {
        assign(text);
    }
    basic_string(const TChar* text, MemLabelId label)
        : TStorage(label)
    {
        assign(text);
    }
    basic_string(const TChar* chars, size_t n, MemLabelId label = kMemString)
        : TStorage(label)
    {
        assign(chars, n);
    }
    explicit basic_string(string_ref text, MemLabelId label = kMemString)
        : TStorage(label)
    {
        assign(text);
    }
    // From the character range [first, last), sized exactly.
    template<typename TPointer>
    requires(std::is_pointer_v<TPointer>&& std::convertible_to<TPointer, const TChar*>) basic_string(TPointer first, TPointer last, MemLabelId label)
        : TStorage(label)
    {
        assign(first, static_cast<size_t>(last - first));
    }
    // Copies keep the source's label unless given one; a borrowed source stays borrowed.
    basic_string(const basic_string& other)
        : TStorage(other.get_memory_label())
    {
        *this = other;
    }
    basic_string(const basic_string& other, MemLabelId label)
        : TStorage(label)
    {
        *this = other;
    }
    // Takes over the buffer together with the label it was allocated with.
    basic_string(basic_string&& other) noexcept
        : TStorage(other.get_memory_label())
    {
        this->swap(other);
    }

    // A borrowed source is shared, any other copied (self-assignment does nothing).
    basic_string& operator=(const basic_string& other)
    {
        if (this == &other)
            return *this;
        if (other.is_borrowed())
            this->assign_borrowed(other);
        else
            TStorage::assign(other.data(), other.size());
        return *this;
    }
    // Takes over a heap buffer when both labels agree, otherwise copies.
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const TChar* text)
    {
        assign(text);
        return *this;
    }
    basic_string& operator=(string_ref text)
    {
        assign(text);
        return *this;
    }

    using TStorage::assign;
    void assign(string_ref text) { TStorage::assign(text.data(), text.size()); }

    // Mutable access makes a borrowed string own its characters first.
    iterator begin() { return this->mutable_data(); }
    iterator end() { return this->mutable_data() + this->size(); }
    const_iterator begin() const { return this->data(); }
    const_iterator end() const { return this->data() + this->size(); }
    TChar& operator[](size_t index) { return this->mutable_data()[index]; }
    const TChar& operator[](size_t index) const { return this->data()[index]; }
    TChar& front() { return (*this)[0]; }
    TChar& back() { return (*this)[this->size() - 1]; }
    const TChar& front() const { return (*this)[0]; }
    const TChar& back() const { return (*this)[this->size() - 1]; }

    // Characters that fit the owned storage are copied in place; growth and borrowed strings
    // take the out-of-line path.
    basic_string& append(const TChar* chars, size_t n)
    {
        if (n == 0)
            return *this;
        const size_t oldSize = this->size();
        TChar* target = this->try_resize_in_place(oldSize + n, true);
        if (target == nullptr)
            return AppendGrowing(chars, n);
        // The source may be a part of this string.
        this->MoveCharacters(target + oldSize, chars, n);
        return *this;
    }
    basic_string& append(string_ref text) { return append(text.data(), text.size()); }
    basic_string& operator+=(string_ref text) { return append(text.data(), text.size()); }
    basic_string& operator+=(TChar c)
    {
        push_back(c);
        return *this;
    }
    void push_back(TChar c)
    {
        const size_t oldSize = this->size();
        if (TChar* target = this->try_resize_in_place(oldSize + 1, true))
            target[oldSize] = c;
        else
            PushBackGrowing(c);
    }

    // Removes up to n characters at pos (n clamped to the end).
    basic_string& erase(size_t pos = 0, size_t n = npos);
    // Replaces up to n characters at pos with len characters (a null source leaves them uninitialised).
    basic_string& replace(size_t pos, size_t n, const TChar* chars, size_t len);
    basic_string& replace(size_t pos, size_t n, string_ref text) { return replace(pos, n, text.data(), text.size()); }
    basic_string& insert(size_t pos, string_ref text) { return replace(pos, 0, text.data(), text.size()); }

    // Empties the string; an owned heap buffer is kept for reuse.
    void clear()
    {
        static const TChar kEmpty = 0;
        TStorage::assign(&kEmpty, 0);
    }
    // Storage for at least n characters (never fewer than the size); small counts return to inline storage.
    void reserve(size_t n) { this->ReallocateStorage(n > this->size() ? n : this->size()); }

    // Searches; positions are character indices, npos when not found.
    size_t find(const TChar* chars, size_t pos, size_t n) const;
    size_t find(string_ref text, size_t pos = 0) const { return find(text.data(), pos, text.size()); }
    size_t find(TChar c, size_t pos = 0) const { return find(&c, pos, 1); }
    size_t rfind(const TChar* chars, size_t pos, size_t n) const;
    size_t rfind(string_ref text, size_t pos = npos) const { return rfind(text.data(), pos, text.size()); }
    size_t rfind(TChar c, size_t pos = npos) const { return rfind(&c, pos, 1); }
    // First position at or after pos / last at or before pos holding a byte of the NUL-terminated set.
    size_t find_first_of(const TChar* set, size_t pos = 0) const;
    size_t find_last_of(const TChar* set, size_t pos = npos) const;

    // Characters [pos, pos + n) clamped to the string, under this string's label.
    basic_string substr(size_t pos, size_t n = npos) const;
    // Unsigned byte-wise comparison: negative, 0 or positive.
    int compare(string_ref other) const;

private:
    // Appends n characters that need new or owned storage first.
    basic_string& AppendGrowing(const TChar* chars, size_t n);
    // Takes the character by value so that the inline caller need not keep it in memory.
    void PushBackGrowing(TChar c);
    // Moves the tail, resizes (amortized) and copies len characters in at pos; n is already clamped.
    void ReplaceCore(size_t pos, size_t n, const TChar* chars, size_t len);
};

extern template class basic_string<char, StringStorageDefault<char>>;
typedef basic_string<char, StringStorageDefault<char>> string;

bool operator==(const string& a, const string& b);
bool operator==(const string& a, const char* b);
// Unsigned byte order; on a common prefix the shorter string is less.
bool operator<(const string& a, const string& b);
// Concatenations take the label of the engine-string operand (the left one when both are).
string operator+(const string& a, const char* b);
string operator+(const string& a, const string& b);
string operator+(const string& a, string_ref b);
string operator+(const char* a, const string& b);
}
