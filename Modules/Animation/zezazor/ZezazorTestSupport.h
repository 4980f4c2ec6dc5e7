#pragma once
// Test helpers of the zezazor records: binary and tolerant round trips with a blob allocator in
// the transfer's user data, as the assets that own blobs put theirs there.
#include <cstdint>
#include <vector>
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace zezazor_test
{
template<typename T>
std::vector<uint8_t> WriteBinary(T& value, RuntimeBaseAllocator* allocator = nullptr)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetUserData(allocator);
        t.Transfer(value, "Base");
    });
}

// The reader's final position.
template<typename T>
size_t ReadBinary(const std::vector<uint8_t>& bytes, T& value, RuntimeBaseAllocator& allocator, bool* outOfBounds = nullptr)
{
    return serialize_test::ReadBytes(
        bytes,
        [&](BinaryReadTransfer& t) {
            t.SetUserData(&allocator);
            t.Transfer(value, "Base");
        },
        kNoTransferInstructionFlags,
        outOfBounds);
}

template<typename T>
void ReadTolerant(const serialize_test::StoredForm& form, T& value, RuntimeBaseAllocator& allocator)
{
    serialize_test::ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) {
        t.SetUserData(&allocator);
        t.Transfer(value, "Base");
    });
}

// The stored form of value under its own type name but another version (data of older builds).
template<typename T, int Version>
struct StoredAsVersion
{
    T& value;
    static constexpr const char* kSerializedTypeName = T::kSerializedTypeName;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        value.Transfer(transfer);
        transfer.SetVersion(Version);
    }
};
}
