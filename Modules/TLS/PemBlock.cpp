/*
 * Finds PEM blocks by plain text search and reports them as offsets into the caller's text,
 * copying only the type. A caller walks several blocks by passing each result's next as the
 * following from. The Base64 text is neither decoded nor checked here.
 */
#include "Modules/TLS/PemBlock.h"
#include <cstring>

namespace
{
constexpr char kBegin[] = "-----BEGIN ";
constexpr char kEnd[] = "\n-----END ";

// The position of pattern in text[from, length), or length when absent.
size_t Find(const char* text, size_t length, size_t from, const char* pattern)
{
    const size_t n = std::strlen(pattern);
    for (size_t i = from; i + n <= length; ++i)
        if (std::memcmp(text + i, pattern, n) == 0)
            return i;
    return length;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}

bool FindPemBlock(const char* text, size_t length, size_t from, PemBlock& block)
{
    block = PemBlock{};
    block.next = length;
    if (text == nullptr)
        return false;
    const size_t begin = Find(text, length, from, kBegin);
    if (begin == length)
        return false;
    block.begin = begin;
    block.foundBegin = true;
    size_t at = begin + std::strlen(kBegin);
    // Set before the END search, so that a caller can still go on past a BEGIN line that has no
    // END.
    block.next = at;
    size_t typeLength = 0;
    while (at < length && text[at] != '-')
    {
        if (typeLength < PemBlock::kTypeMax)
            block.type[typeLength++] = text[at];
        ++at;
    }
    while (at < length && (text[at] == '-' || IsSpace(text[at])))
        ++at;
    const size_t end = Find(text, length, at, kEnd);
    if (end == length)
        return false;
    block.dataBegin = at;
    block.dataEnd = end;
    // With "-----BEGIN A-----", "QQ==" and "-----END A-----" on three lines, dataBegin is 18,
    // dataEnd 22 and next 32, at the END line's type.
    block.next = end + std::strlen(kEnd);
    return true;
}

bool IsPemWhiteSpace(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (!IsSpace(text[i]))
            return false;
    return true;
}
