#pragma once
// Streams of the binary transfer kinds in memory, for laying authored values over defaults:
// what a transfer function writes, and reading such bytes back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

// The stream the binary writing kind gives for what transferInto transfers.
template<typename Function>
void WriteStreamWith(int32_t options, dynamic_array<uint8_t>& out, Function&& transferInto)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(options, serialized_file::kTargetPlatform);
    transfer.GetCachedWriter().Open(&sink);
    transferInto(transfer);
    transfer.GetCachedWriter().Close();
    out.resize_uninitialized(sink.GetLength());
    for (size_t at = 0; at < out.size(); at += sink.GetBlockSize())
        memcpy(out.data() + at, sink.GetBlocks()[at / sink.GetBlockSize()], std::min(sink.GetBlockSize(), out.size() - at));
}

// Reads the bytes with the binary reading kind into what transferFrom transfers; the bytes it took.
template<typename Function>
size_t ReadStreamWith(dynamic_array<uint8_t>& bytes, MemLabelId label, Function&& transferFrom)
{
    char* block = reinterpret_cast<char*>(bytes.data());
    MemoryCacherReadBlocks source(&block, bytes.size(), std::max<size_t>(bytes.size(), 1));
    BinaryReadTransfer transfer(kNoTransferInstructionFlags, label);
    transfer.GetCachedReader().Open(&source, 0, bytes.size());
    transferFrom(transfer);
    return transfer.GetCachedReader().Close();
}
