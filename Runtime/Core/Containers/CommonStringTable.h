#pragma once
// The common string buffer: one static block of 108 NUL-terminated type and field names that
// occur in almost every serialized type, and the table that maps any C string to its copy in the
// block. Serialized type trees refer to a common string by its byte offset in the buffer.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

extern const char kCommonStringBuffer[1153];

// Pointers into the buffer used as type and field names, so that they are recognised by address.
struct CommonStringPointers
{
    const char* begin;
    const char* end;
    const char* Array;
    const char* Bool;
    const char* Char;
    const char* ColorRGBA;
    const char* Double;
    const char* first;
    const char* Float;
    const char* Int;
    const char* map;
    const char* pair;
    const char* PPtr_Object;
    const char* Quaternionf;
    const char* Rectf;
    const char* RectInt;
    const char* second;
    const char* set;
    const char* SInt16;
    const char* SInt32;
    const char* SInt64;
    const char* SInt8;
    const char* staticvector;
    const char* string;
    const char* UInt16;
    const char* UInt32;
    const char* UInt64;
    const char* UInt8;
    const char* unsigned_int;
    const char* vector;
    const char* Vector2f;
    const char* Vector3f;
    const char* Vector4f;
};
extern const CommonStringPointers kCommonString;

inline bool IsCommonString(const char* text)
{
    return text >= kCommonString.begin && text < kCommonString.end;
}

// 21 buckets of {FNV-1a hash, pointer into the buffer}, hash modulo 21. Created by the start-up
// pass (or on first use) under label "String"; read-only afterwards.
class CommonStringTable
{
public:
    static constexpr int kBucketCount = 21;

    explicit CommonStringTable(MemLabelId label);

    static CommonStringTable& Get();

    // Null for null; the argument itself when it points into the buffer; otherwise the buffer's
    // copy of an equal string, or null when the string is not common.
    const char* Find(const char* text) const;
    // The same for the length characters at chars (which need not be terminated).
    const char* Find(const char* chars, size_t length) const;

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    dynamic_array<Entry> m_Buckets[kBucketCount];
};
