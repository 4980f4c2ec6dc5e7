#pragma once
// A non-owning view of characters: a pointer and a length. The characters need not be
// NUL-terminated and must outlive the view.
#include <cstddef>
#include <concepts>
#include <cstring>
#include <type_traits>

namespace core
{
class string_ref
{
public:
    typedef char value_type;
    typedef const char* const_iterator;
    static constexpr size_t npos = static_cast<size_t>(-1);

    constexpr string_ref()
        : m_data(nullptr)
        , m_size(0)
    {
    }
    constexpr string_ref(const char* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    string_ref(const char* text)
        : m_data(text)
        , m_size(text != nullptr ? strlen(text) : 0)
    {
    }
    // Any contiguous character container with data() and size() (engine strings among them).
    template<typename TString>
    requires(!std::is_convertible_v<const TString&, const char*> &&
             requires(const TString& s) {
                 {
                     s.data()
                     } -> std::convertible_to<const char*>;
                 {
                     s.size()
                     } -> std::convertible_to<size_t>;
             }) string_ref(const TString& text)
        : m_data(text.data())
        , m_size(text.size())
    {
    }

    constexpr const char* data() const { return m_data; }
    constexpr size_t size() const { return m_size; }
    constexpr size_t length() const { return m_size; }
    constexpr bool empty() const { return m_size == 0; }
    constexpr const char* begin() const { return m_data; }
    constexpr const char* end() const { return m_data + m_size; }
    constexpr char operator[](size_t index) const { return m_data[index]; }

    // The view of characters [pos, pos + n), clamped to the view.
    constexpr string_ref substr(size_t pos, size_t n = npos) const
    {
        if (pos > m_size)
            pos = m_size;
        if (n > m_size - pos)
            n = m_size - pos;
        return string_ref(m_data + pos, n);
    }

    // Position of the first byte equal to c at or after pos, npos when there is none.
    size_t find(char c, size_t pos = 0) const
    {
        if (pos >= m_size)
            return npos;
        const void* hit = memchr(m_data + pos, c, m_size - pos);
        return hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - m_data) : npos;
    }

    friend bool operator==(string_ref a, string_ref b)
    {
        return a.m_size == b.m_size && (a.m_size == 0 || memcmp(a.m_data, b.m_data, a.m_size) == 0);
    }

private:
    const char* m_data;
    size_t m_size;
};
}
