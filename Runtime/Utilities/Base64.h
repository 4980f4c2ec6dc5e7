#pragma once
// Decoding of standard Base64 text (RFC 4648 alphabet). Whitespace and NUL bytes are skipped,
// "=" ends a group, any other byte outside the alphabet makes the whole decode yield nothing.
#include <cstddef>
#include <cstdint>

struct Base64DecodeResult
{
    size_t size;       // bytes written, or the size asked for by a sizing call
    size_t textLength; // the length of the text given
};

// Decodes into output. A zero length gives 0. A null text gives the upper bound
// length * 3 / 4 + 3; a null output or a zero capacity gives the exact decoded size. A capacity
// below the upper bound is checked against the exact size: 0 when the bytes do not fit.
Base64DecodeResult Base64Decode(const char* text, size_t length, uint8_t* output, size_t capacity);

// The exact number of bytes the text decodes to, 0 when it holds an invalid byte.
size_t Base64DecodedSize(const char* text, size_t length);
