// Fuzz target of the text conversions of text entry, which take the host script's and the
// keyboard's text: any bytes decode to UTF-16 without lone surrogates, that text survives a trip
// through UTF-8 unchanged, and its composed character sequences cover it end to end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Platform/UIKit/TextInput.h"

namespace
{
[[noreturn]] void Fail(const char* condition)
{
    std::fprintf(stderr, "Fuzz property failed: %s\n", condition);
    std::abort();
}
#define TEXT_FUZZ_CHECK(condition) ((condition) ? (void)0 : Fail(#condition))
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = UTF8ToUTF16(bytes);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            TEXT_FUZZ_CHECK(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
            ++i;
        }
        else
            TEXT_FUZZ_CHECK(unit < 0xDC00 || unit > 0xDFFF);
    }
    TEXT_FUZZ_CHECK(UTF8ToUTF16(UTF16ToUTF8(text)) == text);
    uint64_t next = 0;
    for (const NSRange& sequence : ComposedCharacterSequences(text))
    {
        TEXT_FUZZ_CHECK(sequence.location == next && sequence.length > 0);
        next = sequence.location + sequence.length;
    }
    TEXT_FUZZ_CHECK(next == text.size());
    return 0;
}
