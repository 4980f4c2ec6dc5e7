#include "Runtime/Bootstrap/VendorIdentifier.h"
#include <cstdio>
#include <cstring>

namespace
{
char s_Identifier[65];
}

const char* ReadVendorIdentifierFrom(const char* path)
{
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return nullptr;
    char line[sizeof(s_Identifier)] = {};
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    if (!read)
        return nullptr;
    const char* begin = line;
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    size_t length = std::strcspn(begin, "\r\n");
    while (length > 0 && (begin[length - 1] == ' ' || begin[length - 1] == '\t'))
        --length;
    if (length == 0)
        return nullptr;
    std::memcpy(s_Identifier, begin, length);
    s_Identifier[length] = '\0';
    return s_Identifier;
}

const char* GetVendorIdentifierText()
{
    static const char* const s_Text = ReadVendorIdentifierFrom("/etc/machine-id");
    return s_Text;
}
