/*
 * Cuts guarded sections out of shader text and takes uniform names apart, all by plain substring
 * search without a preprocessor. Block extraction walks the source once from front to back: it
 * finds a marker, looks for the "#endif" that balances it, appends the body to the result and the
 * text before the block to the remainder, then goes on behind that block. The two name functions
 * are independent of this walk and need null-terminated names.
 */
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr char kEndif[] = "#endif";
constexpr size_t kEndifLength = 6;

bool IsBlockDelimiter(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The position of the "#endif" that closes a block whose body starts at from; npos when missing.
size_t FindMatchingEndif(const core::string& source, size_t from)
{
    // The block's own opening line is already passed, so depth starts at 1. For a body "#if X a
    // #endif b #endif" it runs 1, 2, 1, 0, and the second "#endif" is returned.
    int32_t depth = 1;
    size_t position = from;
    for (;;)
    {
        const size_t endif = source.find(kEndif, position);
        if (endif == core::string::npos)
            return core::string::npos;
        // "#if" also matches the start of "#ifdef" and "#ifndef", so one search counts each kind
        // of nested conditional; "#endif" does not contain it.
        const size_t nestedIf = source.find("#if", position);
        if (nestedIf != core::string::npos && nestedIf < endif)
        {
            ++depth;
            position = nestedIf + 3;
            continue;
        }
        if (--depth == 0)
            return endif;
        position = endif + kEndifLength;
    }
}

// The text after an "#endif" and the one character following it (normally the line end).
size_t AfterEndif(size_t endif)
{
    return endif + kEndifLength + 1;
}
}

// The remainder must be a different string from the source, because it is cleared before the
// source is read.
core::string ExtractIfdefBlocks(const char* name, const core::string& source, core::string* remainder)
{
    core::string result(source.get_memory_label());
    core::string marker("#ifdef ", source.get_memory_label());
    marker.append(name, std::strlen(name));
    if (remainder != nullptr)
        remainder->clear();

    bool anyBlock = false;
    size_t lastEndif = 0;
    size_t position = 0;
    for (;;)
    {
        const size_t open = source.find(marker, position);
        if (open == core::string::npos)
            break;
        const size_t bodyStart = open + marker.size();
        // Without this test "#ifdef VERTEX" would also match the start of "#ifdef VERTEXX".
        if (bodyStart >= source.size() || !IsBlockDelimiter(source[bodyStart]))
        {
            position = open + 1;
            continue;
        }
        const size_t endif = FindMatchingEndif(source, bodyStart);
        if (endif == core::string::npos)
            break;
        result.append(source.data() + bodyStart, endif - bodyStart);
        if (remainder != nullptr)
        {
            // When the next marker directly follows an "#endif", the skipped character is that
            // marker's '#', one past open. The minimum keeps the length below from wrapping
            // around.
            const size_t textStart = anyBlock ? std::min(AfterEndif(lastEndif), open) : 0;
            remainder->append(source.data() + textStart, open - textStart);
        }
        anyBlock = true;
        lastEndif = endif;
        position = endif + 1;
    }

    if (remainder != nullptr)
    {
        // A taken body holds at least the delimiter after the name, so an empty result means that
        // no block was taken.
        if (result.size() == 0)
            *remainder = source;
        if (anyBlock && AfterEndif(lastEndif) < source.size())
            remainder->append(source.data() + AfterEndif(lastEndif), source.size() - AfterEndif(lastEndif));
    }
    return result;
}

bool IsArrayParameterName(const char* name, size_t nameLength, int32_t arraySize, bool* endsWithZeroIndex)
{
    const bool zeroIndex = nameLength >= 4 && std::strcmp(name + nameLength - 3, "[0]") == 0;
    if (endsWithZeroIndex != nullptr)
        *endsWithZeroIndex = zeroIndex;
    return zeroIndex || arraySize > 1;
}

bool ParseStructParameterName(const char* name, core::string& structName, core::string& memberName, int32_t& index, core::string& error)
{
    const char* member = std::strstr(name, "].");
    if (member == nullptr)
    {
        const char* arrayMember = std::strstr(name, "Array.");
        if (arrayMember == nullptr)
            return false;
        // Here "Array" stays part of the structure name: "PropsArray.color" gives "PropsArray" and
        // "color".
        structName.assign(name, size_t(arrayMember - name) + 5);
        memberName = arrayMember + 6;
        index = 0;
        return true;
    }
    if (std::strstr(member + 2, "].") != nullptr)
    {
        error = Format("struct parameter '%s' has nested arrays", name);
        return true;
    }
    const char* open = std::strchr(name, '[');
    const core::string indexText(open + 1, size_t(member - open - 1), kMemString);
    index = std::atoi(indexText.c_str());
    // atoi returns 0 for text that is no number, so a 0 counts only when the text is exactly "0".
    if (index != 0 || indexText.compare("0") == 0)
    {
        structName.assign(name, size_t(open - name));
        memberName = member + 2;
        return true;
    }
    error = Format("array index of struct parameter '%s' cannot be recognized", name);
    return true;
}
