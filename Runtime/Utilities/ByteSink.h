#pragma once
// Appends raw bytes, integers and NUL-terminated strings to a byte array: the writers of stored
// formats (serialized files, archives) build their bytes with it. Values go in the machine's
// byte order (little-endian on every target), or big-endian for formats that fix that order.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Utilities/dynamic_array.h"

enum class ByteOrder
{
    kMachine,
    kBigEndian,
};

template<ByteOrder Order>
struct ByteSink
{
    dynamic_array<uint8_t>& bytes;

    void Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    template<typename T>
    void Value(T value)
    {
        if constexpr (Order == ByteOrder::kMachine)
            Raw(&value, sizeof(T));
        else
        {
            static_assert(std::is_integral_v<T>, "big-endian values are integers");
            for (int shift = int(sizeof(T) * 8) - 8; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> shift));
        }
    }
    void Text(const char* text) { Raw(text, strlen(text) + 1); }
    void Zeros(size_t count) { bytes.resize_initialized(bytes.size() + count); }
    // Zero padding to the next multiple of 4, counted from start.
    void AlignFrom(size_t start) { Zeros((4 - (bytes.size() - start) % 4) % 4); }
};
