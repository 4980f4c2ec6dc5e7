#pragma once
// ASCII case folding: only the letters 'A' to 'Z' change; every other byte stays, so UTF-8 text
// keeps its multi-byte characters.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"

inline char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lowers the ASCII letters in place.
inline void ToLowerInPlace(core::string& text)
{
    for (char* c = text.begin(); c != text.end(); ++c)
        *c = ToLowerAscii(*c);
}

// A copy with the ASCII letters lowered.
inline core::string ToLower(core::string_ref text)
{
    core::string lowered(text);
    ToLowerInPlace(lowered);
    return lowered;
}
