#pragma once
// A reader over a fuzz input for targets that build their objects step by step: numbers and
// texts taken from the front, zero once the bytes are used up.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz_support
{
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size)
        : m_Data(data)
        , m_Size(size)
    {
    }
    bool Empty() const { return m_Size == 0; }
    size_t Size() const { return m_Size; }
    const uint8_t* Data() const { return m_Data; }
    uint8_t U8() { return uint8_t(Take(1)); }
    uint16_t U16() { return uint16_t(Take(2)); }
    uint32_t U32() { return uint32_t(Take(4)); }
    uint64_t U64() { return Take(8); }
    double F64()
    {
        const uint64_t bits = U64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A text of the length the next byte gives (any bytes, NULs among them).
    std::string Text()
    {
        const size_t length = std::min<size_t>(U8(), m_Size);
        std::string text(reinterpret_cast<const char*>(m_Data), length);
        Skip(length);
        return text;
    }
    void Skip(size_t count)
    {
        count = std::min(count, m_Size);
        m_Data += count;
        m_Size -= count;
    }

private:
    uint64_t Take(size_t count)
    {
        uint64_t value = 0;
        count = std::min(count, m_Size);
        std::memcpy(&value, m_Data, count);
        Skip(count);
        return value;
    }

    const uint8_t* m_Data;
    size_t m_Size;
};
} // namespace fuzz_support
