/*
 * Implements the larger editing, searching, comparison and concatenation operations of the engine
 * string on top of its storage base class. Edits work on characters the string owns, so a borrowed
 * string gets its own copy first, and resize maintains size and terminator. A source inside the
 * string itself is turned into an offset or a copy before its characters move. Searches and
 * comparisons only read, so they use borrowed characters directly.
 */
#include "Runtime/Core/Containers/String.h"
#include <algorithm>
#include <cstring>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"

namespace core
{
namespace
{
// Overlapping replace sources up to this many bytes are copied on the stack.
constexpr size_t kReplaceStackBytes = 1999;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    // Inline and borrowed sources cost nothing to copy, and copying keeps a buffer of ours.
    if (!other.owns_heap() || this->get_memory_label() != other.get_memory_label())
        return *this = static_cast<const basic_string&>(other);
    // Emptying this string first means the swap leaves other as an empty inline string; the labels
    // agree, so the buffer taken over is still freed under the label it was allocated with.
    this->deallocate();
    this->swap(other);
    return *this;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::AppendGrowing(const TChar* chars, size_t n)
{
    const size_t oldSize = this->size();
    // Must be tested before the resize, which may free or move the buffer chars points into; the
    // offset survives that move.
    const bool inside = this->contains(chars);
    const size_t offset = inside ? static_cast<size_t>(chars - this->data()) : 0;
    // A full heap buffer of 20 characters receiving one more grows to 40 rather than 21, so
    // repeated appends seldom reallocate.
    this->resize(oldSize + n, true);
    TChar* target = this->mutable_data();
    if (inside)
        chars = target + offset;
    memmove(target + oldSize, chars, n * sizeof(TChar));
    return *this;
}

template<typename TChar, typename TStorage>
void basic_string<TChar, TStorage>::PushBackGrowing(TChar c)
{
    // c is a local copy outside the string's storage, so its address stays valid while the buffer
    // moves.
    AppendGrowing(&c, 1);
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::erase(size_t pos, size_t n)
{
    const size_t oldSize = this->size();
    if (pos >= oldSize)
        return *this;
    // Comparing against the remaining length avoids adding pos and n, which would wrap for npos.
    n = std::min(n, oldSize - pos);
    TChar* target = this->mutable_data();
    // Closes the gap before the size shrinks: erasing 2 characters at 1 from "abcdef" moves "def"
    // to index 1, giving "adef".
    memmove(target + pos, target + pos + n, (oldSize - pos - n) * sizeof(TChar));
    this->resize(oldSize - n);
    return *this;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::replace(size_t pos, size_t n, const TChar* chars, size_t len)
{
    const size_t oldSize = this->size();
    pos = std::min(pos, oldSize);
    n = std::min(n, oldSize - pos);
    // Gives a borrowed string its own storage before the overlap test; a source in the borrowed
    // memory is then outside this string and needs no copy.
    this->mutable_data();
    if (chars == nullptr || !this->contains(chars))
    {
        ReplaceCore(pos, n, chars, len);
        return *this;
    }
    // The source is part of the characters being moved: work from a copy.
    const size_t bytes = len * sizeof(TChar);
    TChar stackCopy[kReplaceStackBytes / sizeof(TChar)];
    TChar* copy = bytes <= sizeof(stackCopy)
                      ? stackCopy
                      : static_cast<TChar*>(AllocateWithLabel(bytes, 16, kMemTempAlloc, kAllocateOptionNone, kStringStorageUnit, __LINE__));
    memcpy(copy, chars, bytes);
    ReplaceCore(pos, n, copy, len);
    if (copy != stackCopy)
        FreeWithLabel(copy, kMemTempAlloc);
    return *this;
}

template<typename TChar, typename TStorage>
void basic_string<TChar, TStorage>::ReplaceCore(size_t pos, size_t n, const TChar* chars, size_t len)
{
    const size_t oldSize = this->size();
    const size_t tail = oldSize - pos - n;
    // Growth comes before the tail move so that there is room; shrinking comes after it, because
    // resize writes a terminator at the new end and could overwrite a tail character still to be
    // moved.
    if (len > n)
        this->resize(oldSize + len - n, true);
    TChar* target = this->mutable_data();
    memmove(target + pos + len, target + pos + n, tail * sizeof(TChar));
    if (len < n)
        this->resize(oldSize + len - n, true);
    if (chars != nullptr && len != 0)
        memcpy(this->mutable_data() + pos, chars, len * sizeof(TChar));
}

template<typename TChar, typename TStorage>
size_t basic_string<TChar, TStorage>::find(const TChar* chars, size_t pos, size_t n) const
{
    typedef std::char_traits<TChar> Traits;
    const size_t length = this->size();
    // Subtracting only after pos is known to be in range keeps a large n from wrapping the test.
    if (pos > length || n > length - pos)
        return npos;
    if (n == 0)
        return pos;
    const TChar* text = this->data();
    const TChar* candidate = text + pos;
    // Last place where a full match fits: 6 characters and n of 2 give index 4, so compare never
    // reads past the end.
    const TChar* lastStart = text + length - n;
    while (candidate <= lastStart)
    {
        candidate = Traits::find(candidate, lastStart - candidate + 1, chars[0]);
        if (candidate == nullptr)
            return npos;
        if (Traits::compare(candidate, chars, n) == 0)
            return candidate - text;
        ++candidate;
    }
    return npos;
}

template<typename TChar, typename TStorage>
size_t basic_string<TChar, TStorage>::rfind(const TChar* chars, size_t pos, size_t n) const
{
    const size_t length = this->size();
    if (n > length)
        return npos;
    if (n == 0)
        return std::min(pos, length);
    const TChar* text = this->data();
    // The index is unsigned, so the loop ends by testing for 0 inside; a condition of i >= 0 would
    // always hold.
    for (size_t i = std::min(pos, length - n);; --i)
    {
        if (std::char_traits<TChar>::compare(text + i, chars, n) == 0)
            return i;
        if (i == 0)
            return npos;
    }
}

template<typename TChar, typename TStorage>
size_t basic_string<TChar, TStorage>::find_first_of(const TChar* set, size_t pos) const
{
    typedef std::char_traits<TChar> Traits;
    const size_t setLength = Traits::length(set);
    const TChar* text = this->data();
    for (size_t i = pos; i < this->size(); ++i)
        if (Traits::find(set, setLength, text[i]) != nullptr)
            return i;
    return npos;
}

template<typename TChar, typename TStorage>
size_t basic_string<TChar, TStorage>::find_last_of(const TChar* set, size_t pos) const
{
    typedef std::char_traits<TChar> Traits;
    const size_t setLength = Traits::length(set);
    // An empty string must leave here, since size() - 1 below would wrap.
    if (this->empty() || setLength == 0)
        return npos;
    const TChar* text = this->data();
    for (size_t i = std::min(pos, this->size() - 1);; --i)
    {
        if (Traits::find(set, setLength, text[i]) != nullptr)
            return i;
        if (i == 0)
            return npos;
    }
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage> basic_string<TChar, TStorage>::substr(size_t pos, size_t n) const
{
    pos = std::min(pos, this->size());
    return basic_string(this->data() + pos, std::min(n, this->size() - pos), this->get_memory_label());
}

template<typename TChar, typename TStorage>
int basic_string<TChar, TStorage>::compare(string_ref other) const
{
    const size_t common = std::min(this->size(), other.size());
    const int order = common != 0 ? memcmp(this->data(), other.data(), common) : 0;
    if (order != 0)
        return order < 0 ? -1 : 1;
    return this->size() < other.size() ? -1 : (this->size() > other.size() ? 1 : 0);
}

template class basic_string<char, StringStorageDefault<char>>;

namespace
{
string Concatenate(const char* a, size_t aLength, const char* b, size_t bLength, MemLabelId label)
{
    string result(label);
    const size_t total = aLength + bLength;
    // Reserving up front lets both copies share one allocation; at 15 the text still fits inline
    // and reserve changes nothing.
    if (total > 14)
        result.reserve(total);
    result.assign(a, aLength);
    result.append(b, bLength);
    return result;
}
}

bool operator==(const string& a, const string& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}

bool operator==(const string& a, const char* b)
{
    // b is read one character at a time and no further than its terminator, so it may be shorter
    // than a; a zero byte inside a never matches.
    const char* text = a.data();
    for (size_t i = 0; i < a.size(); ++i)
        if (b[i] == 0 || b[i] != text[i])
            return false;
    return b[a.size()] == 0;
}

bool operator<(const string& a, const string& b)
{
    return a.compare(b) < 0;
}

string operator+(const string& a, const char* b)
{
    return Concatenate(a.data(), a.size(), b, strlen(b), a.get_memory_label());
}

string operator+(const string& a, const string& b)
{
    return Concatenate(a.data(), a.size(), b.data(), b.size(), a.get_memory_label());
}

string operator+(const string& a, string_ref b)
{
    return Concatenate(a.data(), a.size(), b.data(), b.size(), a.get_memory_label());
}

string operator+(const char* a, const string& b)
{
    return Concatenate(a, strlen(a), b.data(), b.size(), b.get_memory_label());
}
}
