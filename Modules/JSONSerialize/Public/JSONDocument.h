#pragma once
// The JSON document model of both JSON transfer kinds: RapidJSON's values over JSONArena and
// documents whose parse stack takes JSONAllocator, and the transfer options and meta flags the
// two kinds test.
#include <cstdint>
#include <rapidjson/document.h>
#include "Modules/JSONSerialize/Public/JSONAllocator.h"

typedef rapidjson::GenericValue<rapidjson::UTF8<char>, JSONArena> JSONNode;
typedef rapidjson::GenericDocument<rapidjson::UTF8<char>, JSONArena, JSONAllocator> JSONDocument;

namespace rapidjson
{
// The parser reads a string in place through this hook before each byte it reads itself: the run
// of bytes up to the next quote, backslash or control byte (the text's terminating zero among
// them) is passed over at once, and moved down to the write position when escapes before it have
// shortened the string (RapidJSON's own hook reads one byte a turn).
template<>
template<>
inline void GenericReader<UTF8<char>, UTF8<char>, JSONAllocator>::ScanCopyUnescapedString(GenericInsituStringStream<UTF8<char>>& is,
                                                                                          GenericInsituStringStream<UTF8<char>>& os)
{
    (void)os;
    char* p = is.src_;
    char* q = is.dst_;
    if (p == q)
    {
        while (static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        q = p;
    }
    else
        while (static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            *q++ = *p++;
    is.src_ = p;
    is.dst_ = q;
}
}

// The initial capacity of a document's parse stack.
inline constexpr size_t kJSONParseStackCapacity = 1024;

enum JSONTransferFlags : int32_t
{
    // Object references are written and read as serialized-file references.
    kJSONTransferFileReferences = 0x1,
    // Fields marked kJSONMetaOmittable are left out, written and read alike.
    kJSONTransferOmitMarkedFields = 0x2,
};

enum JSONMetaFlags : int32_t
{
    // A field left out under kJSONTransferOmitMarkedFields.
    kJSONMetaOmittable = 0x80000,
    // 64-bit integers as 16 hexadecimal digits, the bytes in memory order.
    kJSONMetaHexadecimal64 = 0x1000000,
    // The members of object references.
    kJSONMetaReferenceMember = 0x800001,
};
