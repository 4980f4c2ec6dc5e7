#pragma once
// A byte range of a companion file from which large data (texture pixels, audio) is loaded
// later: offset and size within the file named by path.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

struct StreamingInfo
{
    static constexpr const char* kSerializedTypeName = "StreamingInfo";

    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};
