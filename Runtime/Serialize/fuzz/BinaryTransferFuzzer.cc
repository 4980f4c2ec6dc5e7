// Fuzz target of the binary reading transfer: the input (after one byte that picks the block
// size) is a stream read into the fuzz record through a CachedReader over memory blocks, each
// block a separate allocation of exactly its bytes. Whatever was read must write and read back
// to the same bytes, and a read that stayed in bounds ends inside the stream (or in the
// alignment padding after its end).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/fuzz/TransferFuzzRecord.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
const size_t kBlockSizes[] = {4, 8, 16, 64, 256};

struct ReadResult
{
    size_t end;
    bool outOfBounds;
};

ReadResult Read(const uint8_t* data, size_t size, size_t blockSize, fuzz_record::Record& record)
{
    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<char*> blocks;
    for (size_t start = 0; start == 0 || start < size; start += blockSize)
    {
        const size_t length = std::min(blockSize, size - start);
        storage.emplace_back(new char[length]);
        std::copy(data + start, data + start + length, storage.back().get());
        blocks.push_back(storage.back().get());
    }
    MemoryCacherReadBlocks source(blocks.data(), size, blockSize);
    BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
    transfer.GetCachedReader().Open(&source, 0, size);
    transfer.Transfer(record, "Base");
    const bool outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    return ReadResult{transfer.GetCachedReader().Close(), outOfBounds};
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (size == 0)
        return 0;
    const size_t blockSize = kBlockSizes[data[0] % (sizeof(kBlockSizes) / sizeof(kBlockSizes[0]))];
    fuzz_record::Record record;
    const ReadResult read = Read(data + 1, size - 1, blockSize, record);
    VZ_FUZZ_CHECK(read.outOfBounds || read.end <= ((size - 1 + 3) & ~size_t(3)));

    const std::vector<uint8_t> written = fuzz_record::Write(record);
    fuzz_record::Record again;
    const ReadResult reread = Read(written.data(), written.size(), 256, again);
    VZ_FUZZ_CHECK(!reread.outOfBounds && reread.end == written.size());
    VZ_FUZZ_CHECK(fuzz_record::Write(again) == written);
    return 0;
}
