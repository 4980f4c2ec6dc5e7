#pragma once
// Stored objects in the fuzz targets of their readers: an object of a class made with the
// temporary label, read by the binary reader from one allocation of exactly the input's bytes, and
// written back, so that a target can walk what was read and check that it writes and reads back to
// the same bytes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace fuzz_support
{
template<typename T>
struct TemporaryDeleter
{
    void operator()(T* object) const { VZ_DELETE(object, kMemTempAlloc); }
};
template<typename T>
using TemporaryObject = std::unique_ptr<T, TemporaryDeleter<T>>;

template<typename T>
TemporaryObject<T> ReadStored(const uint8_t* data, size_t size)
{
    TemporaryObject<T> object(VZ_NEW(T, kMemTempAlloc)(kMemTempAlloc));
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    std::copy(data, data + size, block.get());
    char* blocks[1] = {block.get()};
    MemoryCacherReadBlocks source(blocks, size, size == 0 ? 1 : size);
    BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
    transfer.GetCachedReader().Open(&source, 0, size);
    object->VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().Close();
    return object;
}

template<typename T>
std::vector<uint8_t> WriteStored(T& object)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { object.VirtualRedirectTransfer(t); });
}

// Checks that what was read writes and reads back to the same bytes.
template<typename T>
void CheckWritesBack(T& object)
{
    const std::vector<uint8_t> written = WriteStored(object);
    TemporaryObject<T> again = ReadStored<T>(written.data(), written.size());
    VZ_FUZZ_CHECK(WriteStored(*again) == written);
}

// Reads the input as a stored T, hands it to walk, and checks that it writes back.
template<typename T, typename Walk>
void CheckStoredForm(const uint8_t* data, size_t size, Walk walk)
{
    TemporaryObject<T> object = ReadStored<T>(data, size);
    walk(*object);
    CheckWritesBack(*object);
}
}
