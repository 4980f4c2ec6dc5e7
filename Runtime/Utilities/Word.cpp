/*
 * Formats, parses, compares, searches, trims, splits and joins text, keeping no state between
 * calls. Many public functions are thin layers over shared helpers: the integer parsers go through
 * ParseDecimal, both split forms through SplitPieces, both trims through TrimRange and the
 * concatenations through JoinPieces. The printf-style functions write into a buffer of fixed size
 * and cut longer output, while FormatPlaceholders measures its result first and picks a buffer
 * that holds it. Character classes and case folding cover ASCII only and ignore the locale.
 */
#include "Runtime/Utilities/Word.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/WordDecimalToFloat.h"

namespace
{
const char* const kWordUnit = "Runtime/Utilities/Word";
constexpr size_t kFormatToStringBufferSize = 10240;
constexpr size_t kFormatBufferSize = 10241;
// Placeholder expansions below this many bytes are built on the stack.
constexpr size_t kPlaceholderStackBytes = 2000;
// Placeholders name their argument with a single digit, so ten is as many as a format can reach.
constexpr size_t kMaxPlaceholderArguments = 10;

bool IsWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns unsigned char so that differences between folded bytes order values from 0x80 up after
// ASCII. Folding goes to lower case, which puts '_' before the letters.
unsigned char FoldCase(char c)
{
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Decimal digits after whitespace and an optional sign, accumulated unsigned (wrapping on
// overflow); overflowed tells whether the digits exceeded 64 bits.
uint64_t ParseDecimal(core::string_ref text, bool& negative, bool* overflowed = nullptr)
{
    negative = false;
    size_t i = 0;
    while (i < text.size() && IsWhitespace(text[i]))
        ++i;
    if (i == text.size())
        return 0;
    // Only one sign is taken; after it, parsing stops at the first character that isn't a digit. "
    // -12ab" gives 12 with negative set, and text without digits gives 0.
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
    {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before the multiplication, since the wrapped result could no longer tell. The
        // flag is only ever set here, so the caller must start it at false.
        if (overflowed != nullptr && value > (UINT64_MAX - digit) / 10)
            *overflowed = true;
        value = value * 10 + digit;
    }
    return value;
}

uint64_t ParseSigned(core::string_ref text)
{
    bool negative;
    uint64_t value = ParseDecimal(text, negative);
    // Negation in unsigned arithmetic wraps: "-5" becomes 2^64 - 5, which reads as -5 once the
    // caller casts it to a signed type.
    return negative ? 0 - value : value;
}

uint64_t ParseUnsigned(core::string_ref text)
{
    bool negative;
    uint64_t value = ParseDecimal(text, negative);
    // A negative number has no unsigned value and becomes 0 instead of wrapping to a huge one.
    return negative ? 0 : value;
}

// Concatenation of the pieces into one exactly reserved string.
core::string JoinPieces(std::initializer_list<core::string_ref> pieces, MemLabelId label)
{
    size_t total = 0;
    for (core::string_ref piece : pieces)
        total += piece.size();
    core::string result(label);
    result.reserve(total);
    for (core::string_ref piece : pieces)
        result.append(piece);
    return result;
}

// One pass of placeholder expansion: returns the output size and writes it when out is given.
size_t ExpandPlaceholders(const char* format, const char* const* arguments, size_t argumentCount, char* out)
{
    size_t length = 0;
    auto put = [&](const char* chars, size_t n) {
        if (out != nullptr)
            memcpy(out + length, chars, n);
        length += n;
    };
    const char* p = format;
    while (*p != 0)
    {
        const size_t plain = strcspn(p, "{}");
        put(p, plain);
        p += plain;
        if (*p == '}')
        {
            // A doubled closing brace gives one brace, and so does a single stray one.
            put("}", 1);
            p += p[1] == '}' ? 2 : 1;
            continue;
        }
        // Neither brace was found, so this is the end of the format.
        if (*p != '{')
            break;
        if (p[1] == '{')
        {
            put("{", 1);
            p += 2;
            continue;
        }
        // Only the first digit counts: "{12}" inserts argument 1 and the 2 is dropped below. A
        // placeholder that doesn't start with a digit, such as "{name}", expands to nothing.
        if (IsDigit(p[1]))
        {
            const size_t index = static_cast<size_t>(p[1] - '0');
            if (index < argumentCount)
                put(arguments[index], strlen(arguments[index]));
            else
            {
                // Unknown argument: the placeholder stays as written.
                const size_t body = strcspn(p + 1, "}");
                put("{", 1);
                put(p + 1, body);
                put("}", 1);
            }
        }
        // Whatever follows the placeholder up to its closing brace is dropped.
        const char* close = strchr(p + 1, '}');
        // Without a closing brace the rest of the format is dropped.
        if (close == nullptr)
            break;
        p = close + 1;
    }
    return length;
}

template<typename TPiece>
void SplitPieces(core::string_ref text, char separator, std::vector<TPiece>& out, int maxCount)
{
    size_t start = 0;
    if (maxCount != 1)
    {
        for (size_t found = text.find(separator); found != core::string_ref::npos; found = text.find(separator, start))
        {
            const size_t pieceStart = start;
            start = found + 1;
            if (found == pieceStart)
                continue;
            out.emplace_back(text.data() + pieceStart, found - pieceStart);
            // One piece is left to give, and it takes the whole remainder, separators included:
            // "a,b,c,d" with maxCount 3 gives "a", "b" and "c,d".
            if (maxCount == 2)
                break;
            --maxCount;
        }
    }
    if (start < text.size())
        out.emplace_back(text.data() + start, text.size() - start);
}

core::string_ref TrimRange(core::string_ref text, core::string_ref characters)
{
    // An empty set trims nothing; it doesn't stand for whitespace.
    if (characters.empty())
        return text;
    size_t first = 0;
    size_t last = text.size();
    while (first < last && characters.find(text[first]) != core::string_ref::npos)
        ++first;
    while (last > first && characters.find(text[last - 1]) != core::string_ref::npos)
        --last;
    // Text made up entirely of trimmed characters gives a default view, which no longer points
    // into the text.
    if (first == last)
        return core::string_ref();
    return text.substr(first, last - first);
}
}

core::string FormatToString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    core::string result = VFormatToString(format, arguments);
    va_end(arguments);
    return result;
}

core::string VFormatToString(const char* format, va_list arguments)
{
    char buffer[kFormatToStringBufferSize];
    // Leaves an empty string if formatting fails before writing. Output is cut at 10239
    // characters, one less than the buffer.
    buffer[0] = 0;
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    return core::string(buffer);
}

core::string Format(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = VFormatToBuffer(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length <= 0)
        return core::string(kMemTempAlloc);
    // For cut output VFormatToBuffer returns the full buffer size, one more than the characters
    // stored. A 20000-character result returns 10241 and is clamped to 10240 here.
    return core::string(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1), kMemTempAlloc);
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = VFormatToBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    const int length = vsnprintf(buffer, size, format, arguments);
    // With no room for a terminator nothing may be written. The result is 0, or the negative error
    // value.
    if (size == 0)
        return std::min(length, 0);
    buffer[size - 1] = 0;
    if (length < 0)
        return length;
    // A result equal to size therefore means the text was cut. With size 8, a 20-character text
    // returns 8 and stores 7 characters, while a 7-character text returns 7 and is complete.
    return static_cast<size_t>(length) > size ? static_cast<int>(size) : length;
}

core::string IntToString(int32_t value)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%i", value);
    return core::string(buffer);
}

core::string UnsignedIntToString(uint32_t value)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%u", value);
    return core::string(buffer);
}

core::string Int64ToString(int64_t value)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%lli", static_cast<long long>(value));
    return core::string(buffer);
}

core::string UnsignedInt64ToString(uint64_t value)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value));
    return core::string(buffer);
}

core::string DoubleToString(double value)
{
    char buffer[320]; // the longest "%f" rendering of a double is 317 characters
    snprintf(buffer, sizeof(buffer), "%f", value);
    return core::string(buffer);
}

int32_t StringToInt(core::string_ref text)
{
    // Values beyond 32 bits keep their low bits: "4294967297" gives 1.
    return static_cast<int32_t>(ParseSigned(text));
}

uint32_t StringToUInt32(core::string_ref text)
{
    return static_cast<uint32_t>(ParseUnsigned(text));
}

int64_t StringToSInt64(core::string_ref text)
{
    return static_cast<int64_t>(ParseSigned(text));
}

uint64_t StringToUInt64(core::string_ref text)
{
    return ParseUnsigned(text);
}

bool StringToSInt64Checked(core::string_ref text, int64_t& value)
{
    bool negative;
    bool overflowed = false;
    const uint64_t magnitude = ParseDecimal(text, negative, &overflowed);
    // The negative side reaches one further, so "-9223372036854775808" is accepted while the same
    // digits without the sign are refused. On failure value is left untouched. Text without digits
    // succeeds with 0.
    if (overflowed || magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX)))
        return false;
    value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

float StringToFloat(const char* text, size_t* consumed)
{
    // Leading whitespace is not skipped and exponents are not read: "1e5" gives 1 with one
    // character consumed, and "-1.5x" consumes four.
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char* integerDigits = p;
    while (IsDigit(*p))
        ++p;
    const core::string_ref integerPart(integerDigits, size_t(p - integerDigits));
    core::string_ref fractionPart;
    if (*p == '.')
    {
        const char* fractionDigits = ++p;
        while (IsDigit(*p))
            ++p;
        fractionPart = core::string_ref(fractionDigits, size_t(p - fractionDigits));
    }
    // Rounded once, from all the digits: summing them in double and narrowing to float would
    // round twice and drop the far digits.
    const float value = DecimalDigitsToFloat(integerPart, fractionPart);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(p - text);
    // The sign is applied after rounding, which also keeps the sign of "-0".
    return negative ? -value : value;
}

core::string FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return Format("Unknown");
    // Each unit takes over at half its size, so 512 bytes print as "0.5 KB" and 524288 as "0.5
    // MB".
    if (bytes < 512)
        return Format("%lld B", static_cast<long long>(bytes));
    if (bytes < 524288)
        return Format("%01.1f KB", bytes / 1024.0);
    // The shift drops the part below one KB before the division; the GB line does the same below
    // one MB.
    if (bytes < 536870912)
        return Format("%01.1f MB", (bytes >> 10) / 1024.0);
    return Format("%01.2f GB", (bytes >> 20) / 1024.0);
}

// Writes 2 * count characters, high half of the byte first, and adds no terminator: 0x3F becomes
// "3f".
void BytesToHexString(const void* data, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

void HexStringToBytes(const char* text, size_t count, void* out)
{
    // Relies on ASCII order, where digits come before upper case and upper case before lower case.
    // Characters are not checked, so the caller must pass 2 * count hex digits. "3F" gives 3 << 4
    // | 15, which is 63.
    auto nibble = [](char c) -> unsigned {
        if (c <= '9')
            return static_cast<unsigned>(c - '0');
        if (c <= 'Z')
            return static_cast<unsigned>(c - 'A' + 10);
        return static_cast<unsigned>(c - 'a' + 10);
    };
    unsigned char* bytes = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>((nibble(text[2 * i]) << 4) | nibble(text[2 * i + 1]));
}

core::string FormatPlaceholders(const char* format, ...)
{
    const char* arguments[kMaxPlaceholderArguments];
    size_t argumentCount = 0;
    va_list list;
    va_start(list, format);
    // The list ends at a null pointer, which callers must pass when they give fewer than ten
    // arguments; after ten no further one is read.
    while (argumentCount < kMaxPlaceholderArguments)
    {
        const char* argument = va_arg(list, const char*);
        if (argument == nullptr)
            break;
        arguments[argumentCount++] = argument;
    }
    va_end(list);
    // Without arguments the format is returned as it stands, so doubled braces stay doubled.
    if (argumentCount == 0)
        return core::string(format);

    const size_t length = ExpandPlaceholders(format, arguments, argumentCount, nullptr);
    char stackBuffer[kPlaceholderStackBytes];
    char* buffer = length < sizeof(stackBuffer)
                       ? stackBuffer
                       : static_cast<char*>(AllocateWithLabel(length, 16, kMemTempAlloc, kAllocateOptionNone, kWordUnit, 1026));
    ExpandPlaceholders(format, arguments, argumentCount, buffer);
    // The expansion has no terminator, so the length must be passed, and the result is built
    // before the buffer is freed.
    core::string result(buffer, length);
    if (buffer != stackBuffer)
        FreeWithLabel(buffer, kMemTempAlloc);
    return result;
}

int StrCmp(const char* a, const char* b)
{
    // Testing the end of a is enough: if b ends first, the bytes differ and the loop stops there.
    for (; *a != 0 && *a == *b; ++a, ++b)
    {
    }
    // Compared as unsigned bytes, so values from 0x80 up sort after ASCII whether or not char is
    // signed.
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

int StrICmp(const char* a, const char* b)
{
    for (; *a != 0 && FoldCase(*a) == FoldCase(*b); ++a, ++b)
    {
    }
    return FoldCase(*a) - FoldCase(*b);
}

int StrNCmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        // Equal up to a shared terminator, so whatever follows it is not read.
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return FoldCase(a[i]) - FoldCase(b[i]);
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its own terminator, so it is not read beyond its
    // end. An empty prefix matches.
    for (; *prefix != 0; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
        if (FoldCase(*text) != FoldCase(*prefix))
            return false;
    return true;
}

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    // The length test must come first, as the subtraction would otherwise point before the text.
    // An empty suffix matches.
    return length >= suffixLength && memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    return length >= suffixLength && StrNICmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

const char* StrStr(const char* text, const char* pattern)
{
    return strstr(text, pattern);
}

const char* StrNStr(const char* text, const char* pattern, size_t textLength)
{
    const size_t patternLength = strlen(pattern);
    if (patternLength == 0)
        return text;
    if (textLength < patternLength)
        return nullptr;
    // A match must lie wholly within textLength, and the search also ends at a terminator found
    // before that.
    for (size_t i = 0; i + patternLength <= textLength && text[i] != 0; ++i)
        if (strncmp(text + i, pattern, patternLength) == 0)
            return text + i;
    return nullptr;
}

bool HasURLScheme(const char* text)
{
    size_t letters = 0;
    while (IsAsciiLetter(text[letters]))
        ++letters;
    return letters != 0 && strncmp(text + letters, "://", 3) == 0;
}

void CopyStringTruncated(char* destination, const char* source, size_t bufferSize, size_t count)
{
    if (bufferSize == 0)
        return;
    // Leaves room for the terminator: with bufferSize 8 and count 20, seven bytes are copied. The
    // copy doesn't stop at a terminator in the source, so that many bytes must be readable there.
    const size_t n = std::min(count, bufferSize - 1);
    memcpy(destination, source, n);
    destination[n] = 0;
}

core::string ConcatStrings(const char* a, const char* b)
{
    return JoinPieces({a, b}, kMemString);
}

core::string ConcatWithSeparator(core::string_ref first, core::string_ref separator, core::string_ref second)
{
    // The separator appears only between two non-empty parts; otherwise the result is the
    // non-empty one, or empty.
    if (first.empty() || second.empty())
        return JoinPieces({first, second}, kMemString);
    return JoinPieces({first, separator, second}, kMemString);
}

core::string Trim(core::string_ref text, core::string_ref characters)
{
    return core::string(TrimRange(text, characters));
}

core::string_ref TrimView(core::string_ref text, const char* characters)
{
    // The result points into the text passed in, so it is valid only as long as those characters
    // are.
    return TrimRange(text, characters);
}

void Split(core::string_ref text, char separator, std::vector<core::string>& out, int maxCount)
{
    SplitPieces(text, separator, out, maxCount);
}

void SplitToViews(core::string_ref text, char separator, std::vector<core::string_ref>& out, int maxCount)
{
    SplitPieces(text, separator, out, maxCount);
}

core::string Join(core::string_ref separator, const std::vector<core::string>& strings)
{
    size_t total = 0;
    for (const core::string& s : strings)
        total += s.size() + separator.size();
    core::string result(kMemTempAlloc);
    result.reserve(total);
    for (size_t i = 0; i < strings.size(); ++i)
    {
        if (i != 0)
            result.append(separator);
        result.append(strings[i]);
    }
    return result;
}

void ReplaceAll(core::string& text, core::string_ref find, core::string_ref replacement, size_t startPosition)
{
    if (find.empty())
        return;
    size_t found = text.find(find, startPosition);
    if (found == core::string::npos)
        return;
    // Equal lengths leave the positions unchanged, so the text can be overwritten in place without
    // building a second string.
    if (find.size() == replacement.size())
    {
        char* chars = text.begin(); // a borrowed string gets its own copy here
        if (find.size() == 1)
        {
            for (size_t i = found; i < text.size(); ++i)
                if (chars[i] == find[0])
                    chars[i] = replacement[0];
            return;
        }
        // Searching resumes after the replacement, so a replacement that contains the searched
        // text is not replaced again.
        for (; found != core::string::npos; found = text.find(find, found + find.size()))
            memcpy(chars + found, replacement.data(), replacement.size());
        return;
    }
    core::string result(text.get_memory_label());
    // Characters before startPosition are taken over unsearched. Replacing "." by "::" in "a.b.c"
    // from position 2 keeps "a.", then adds "b", "::" and "c", giving "a.b::c".
    result.assign(text.data(), startPosition);
    size_t previous = startPosition;
    for (; found != core::string::npos; found = text.find(find, previous))
    {
        result.append(text.data() + previous, found - previous);
        result.append(replacement);
        previous = found + find.size();
    }
    result.append(text.data() + previous, text.size() - previous);
    text.swap(result);
}
