#pragma once
// Test helpers for tolerant reading: the stored form (type tree and bytes) of a value or an
// object as it is written today, and the tolerant read of such a form into another value or
// object, whose layout may differ.
#include <cstdint>
#include <cstddef>
#include <vector>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"

namespace serialize_test
{
struct StoredForm
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

// The tree and the bytes of value as the root field "Base".
template<typename T>
StoredForm Store(T& value, int32_t options = kNoTransferInstructionFlags)
{
    StoredForm form;
    Generate(form.tree, value, options);
    form.bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(value, "Base"); }, options);
    return form;
}

// The tree and the bytes of an object through its transfer entry points.
inline StoredForm StoreObject(Object& object, int32_t options = kNoTransferInstructionFlags)
{
    StoredForm form;
    TypeTreeGenerator generator(form.tree, options, &object, static_cast<int32_t>(object.GetClassType()->size));
    object.VirtualRedirectTransfer(generator);
    form.bytes = WriteBytes([&](BinaryWriteTransfer& t) { object.VirtualRedirectTransfer(t); }, options);
    return form;
}

// Runs read over a SafeBinaryRead prepared for the object at the start of the bytes against the
// stored tree; the reader's end position. The object takes objectSize bytes (all by default), as
// an object takes its part of a file.
template<typename Function>
size_t ReadTolerantly(const TypeTree& tree, const std::vector<uint8_t>& bytes, Function read, int32_t options = kNoTransferInstructionFlags,
                      bool* outOfBounds = nullptr, size_t objectSize = SIZE_MAX)
{
    ByteStream stream(bytes);
    SafeBinaryRead transfer;
    const size_t size = objectSize < bytes.size() ? objectSize : bytes.size();
    CachedReader& reader = transfer.Prepare(tree.Root(), 0, size, options, kMemTempAlloc);
    reader.Open(stream.Source(), 0, size);
    read(transfer);
    if (outOfBounds != nullptr)
        *outOfBounds = reader.IsOutOfBounds();
    return reader.Close();
}

// Reads the stored form into target as the root field "Base".
template<typename T>
size_t ReadTolerantly(const StoredForm& form, T& target, int32_t options = kNoTransferInstructionFlags)
{
    return ReadTolerantly(
        form.tree, form.bytes, [&](SafeBinaryRead& t) { t.Transfer(target, "Base"); }, options);
}

// Reads the stored form into an object through its tolerant entry point.
inline size_t ReadObjectTolerantly(const StoredForm& form, Object& target, int32_t options = kNoTransferInstructionFlags)
{
    return ReadTolerantly(
        form.tree, form.bytes, [&](SafeBinaryRead& t) { target.VirtualRedirectTransfer(t); }, options);
}

// The conversions as the engine registers them, with the process's type registry behind "Type*".
inline void RegisterConversionsForTests()
{
    RegisterAllowedTypeConversions([](int32_t classID) {
        const ClassType* type = GetTypeManager().FindByClassID(classID);
        return type != nullptr ? type : GetTypeManager().GetOrCreateUnregisteredType(classID);
    });
}
}
