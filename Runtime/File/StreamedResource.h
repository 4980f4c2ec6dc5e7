#pragma once
// A byte range of a resource file that audio and video clips read their data from: the file's
// path, the first byte and the length of the range.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

struct StreamedResource
{
    static constexpr const char* kSerializedTypeName = "StreamedResource";

    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Source == b.m_Source && a.m_Offset == b.m_Offset && a.m_Size == b.m_Size;
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};
