#pragma once
// UTF-16 to UTF-8 conversion for managed strings, and UTF-8 validation.
#include <cstddef>
#include <cstdint>

// Writes at most 3 bytes per unit (4 per surrogate pair) and answers the bytes written. A lone
// surrogate becomes U+FFFD.
size_t ConvertUTF16ToUTF8(const uint16_t* units, size_t count, char* out);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUTF8(const char* text, size_t byteCount);
