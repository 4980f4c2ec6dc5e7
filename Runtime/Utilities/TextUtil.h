#pragma once
// The engine's UTF-8 / UTF-16 conversions, and a UTF-16 text buffer that either owns its code
// units (converted from UTF-8 or copied) or borrows the characters of a managed string, which
// must then outlive their use. The buffer is not synchronised.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class UTF16String
{
public:
    explicit UTF16String(MemLabelId label = kMemUTF16String);
    // Converts the NUL-terminated UTF-8 text; an empty text gives an empty, non-owning string.
    UTF16String(const char* utf8, MemLabelId label);
    UTF16String(const UTF16String& other);
    UTF16String(const UTF16String& other, MemLabelId label);
    // Copies into storage under this string's label.
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Replaces the text with the conversion of byteCount UTF-8 bytes.
    void AssignUTF8(const char* utf8, size_t byteCount);
    // Borrows a managed string's characters: null or length 0 gives an empty string.
    void AssignManaged(const uint16_t* chars, int32_t length);

    const uint16_t* data() const { return m_Data; }
    int32_t length() const { return m_Length; }
    bool owns() const { return m_Owns; }
    MemLabelId get_memory_label() const { return m_Label; }

private:
    void FreeOwned();
    // Takes over freshly built storage (or none), releasing the current one afterwards.
    void Adopt(uint16_t* data, int32_t length, bool owns);

    uint16_t* m_Data;
    int32_t m_Length;
    bool m_Owns;
    MemLabelId m_Label;
};

// Decodes UTF-8 into at most byteCount UTF-16 code units; each byte that starts no well-formed
// sequence becomes U+FFFD. Answers the number of code units written.
size_t ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* out);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF), that is when ConvertUTF8toUTF16 replaces nothing.
bool IsValidUTF8(const char* text, size_t byteCount);
// Encodes UTF-16 as UTF-8, at most 3 bytes per unit (4 per surrogate pair); a lone surrogate
// becomes U+FFFD. Answers the number of bytes written.
size_t ConvertUTF16toUTF8(const uint16_t* units, size_t count, char* out);
// The number of code units ConvertUTF8toUTF16 writes for the bytes; valid as IsValidUTF8 answers.
size_t MeasureUTF8AsUTF16(const char* utf8, size_t byteCount, bool& valid);
// The number of bytes ConvertUTF16toUTF8 writes for the units.
size_t MeasureUTF16AsUTF8(const uint16_t* units, size_t count);
