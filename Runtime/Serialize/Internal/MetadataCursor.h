#pragma once
// A bounded read cursor over the metadata block of a serialized file, shared by the file's parser
// and the type-tree reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace serialize_detail
{
struct MetadataCursor
{
    const uint8_t* position;
    const uint8_t* end;

    size_t Left() const { return static_cast<size_t>(end - position); }
    bool Skip(size_t size)
    {
        if (Left() < size)
            return false;
        position += size;
        return true;
    }
    // A string ends at its NUL or at the end of the metadata, whichever comes first.
    void ReadString(const char*& text, size_t& length)
    {
        text = reinterpret_cast<const char*>(position);
        const void* nul = memchr(position, 0, Left());
        length = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - position) : Left();
        position += nul != nullptr ? length + 1 : length;
    }
};
}
