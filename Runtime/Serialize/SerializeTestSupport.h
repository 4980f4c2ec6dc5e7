/*
 * Round-trips test objects through the binary transfer kinds in memory. WriteObject opens the
 * transfer's cached writer on a block sink, runs the object's virtual transfer and closes the
 * writer; ReadObject then opens a reader over that sink's blocks and drives the same Transfer code
 * in the other direction. Writing must therefore come first, and the order of calls in a Transfer
 * method is the order of the bytes. Bytes flattens the sink so that the raw stream can be
 * examined.
 */
#pragma once
// Test support for the serialization layer: object classes with fields of every kind (registered
// by this executable's test environment) and helpers that run a transfer kind over an object
// through memory blocks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// The fixed underlying type sets the stored width: enumerations go through the traits as their
// underlying integer, so a value takes two bytes and is named as a 16-bit integer.
enum class SerializeTestMode : int16_t
{
    kIdle = 0,
    kRunning = 7,
};

// A nested structure with a version and an alignment of its own.
struct SerializeTestEntry
{
    // SerializeTypeName prefers this constant to the name taken from the compiler's signature.
    static constexpr const char* kSerializedTypeName = "SerializeTestEntry";

    core::string label;
    uint8_t weight = 0;
    PPtr<Object> target;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(label, "label");
        transfer.Transfer(weight, "weight");
        // The single byte of weight leaves the stream off a 4-byte boundary. From an aligned
        // start, label "abc" takes 4 bytes of count and 3 of text, padded to 8; weight ends at 9,
        // and this call moves target to 12.
        transfer.Align();
        transfer.Transfer(target, "target", kMetaStrongReference);
    }

    friend bool operator==(const SerializeTestEntry& a, const SerializeTestEntry& b)
    {
        return a.label == b.label && a.weight == b.weight && a.target == b.target;
    }
};

// An object with a field of every kind the transfer protocol knows.
class SerializeTestAllFields : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(SerializeTestAllFields, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit SerializeTestAllFields(MemLabelId label);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool flag = false;
    uint8_t byteValue = 0;
    char letter = 0;
    int8_t signedByte = 0;
    int16_t shortValue = 0;
    uint16_t ushortValue = 0;
    SerializeTestMode mode = SerializeTestMode::kIdle;
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    int64_t longValue = 0;
    uint64_t ulongValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    core::string text;
    dynamic_array<int32_t> numbers;
    dynamic_array<core::string> words;
    std::vector<Vector3f> points;
    dynamic_array<SerializeTestEntry> entries;
    std::map<core::string, int32_t> scores;
    std::set<int32_t> tags;
    std::pair<int32_t, core::string> pairValue;
    PPtr<Object> reference;
    // Stored like a PPtr, so the stream holds an ID and not an address; reading resolves that ID
    // back to a pointer.
    Object* pointer = nullptr;
    Vector2f vector2 = {0, 0};
    Vector3f vector3 = {0, 0, 0};
    Vector4f vector4 = {0, 0, 0, 0};
    Quaternionf rotation = {0, 0, 0, 1};
    ColorRGBAf color = {0, 0, 0, 0};
    ColorRGBA32 color32 = {0, 0, 0, 0};
    Matrix4x4f matrix = kMatrix4x4Identity;
    AABB bounds = AABB::zero;
    GUID guid;
    Hash128 hash;
    StreamingInfo streamingInfo;
    dynamic_array<uint8_t> blob;
};

template<typename TransferFunction>
void SerializeTestAllFields::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(flag, "flag");
    transfer.Transfer(byteValue, "byteValue");
    transfer.Transfer(letter, "letter");
    transfer.Transfer(signedByte, "signedByte");
    transfer.Transfer(shortValue, "shortValue");
    transfer.Transfer(ushortValue, "ushortValue");
    transfer.Transfer(mode, "mode");
    // The seven fields above take 1+1+1+1+2+2+2 = 10 bytes, so from an aligned start two bytes of
    // padding put intValue at 12.
    transfer.Align();
    transfer.Transfer(intValue, "intValue");
    transfer.Transfer(uintValue, "uintValue");
    transfer.Transfer(longValue, "longValue");
    transfer.Transfer(ulongValue, "ulongValue");
    transfer.Transfer(floatValue, "floatValue");
    transfer.Transfer(doubleValue, "doubleValue");
    transfer.Transfer(text, "text");
    // Integers are bulk-copied array elements, whereas words and entries hold types that don't
    // allow it, so those run their own transfer per element.
    transfer.Transfer(numbers, "numbers");
    transfer.Transfer(words, "words");
    transfer.Transfer(points, "points");
    transfer.Transfer(entries, "entries");
    transfer.Transfer(scores, "scores");
    transfer.Transfer(tags, "tags");
    transfer.Transfer(pairValue, "pairValue");
    transfer.Transfer(reference, "reference", kMetaStrongReference);
    transfer.Transfer(pointer, "pointer");
    transfer.Transfer(vector2, "vector2");
    transfer.Transfer(vector3, "vector3");
    transfer.Transfer(vector4, "vector4");
    transfer.Transfer(rotation, "rotation");
    transfer.Transfer(color, "color");
    transfer.Transfer(color32, "color32");
    // Written row by row although memory is column-major, so the stream bytes differ from the
    // bytes of the member.
    transfer.Transfer(matrix, "matrix");
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(guid, "guid");
    transfer.Transfer(hash, "hash");
    transfer.TransferStreamingInfo("streamingInfo", streamingInfo);
    // The returned count, not blob.size(), drives the steps below, since on reading the size comes
    // from the data.
    const int32_t size = transfer.TransferTypelessData(static_cast<int32_t>(blob.size()), "blob");
    // Must happen before blob.data() is taken below: resizing can move the storage, and the bytes
    // need room to land in.
    if (transfer.IsReading())
        blob.resize_initialized(static_cast<size_t>(size));
    transfer.TransferTypelessDataData(size, blob.data());
}

// A node of a reference graph: a strong and a weak reference and a list of strong ones.
class SerializeTestNode : public Object
{
    VZ_DECLARE_OBJECT_CLASS(SerializeTestNode, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit SerializeTestNode(MemLabelId label)
        : Object(label)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // strong and children carry the strong-reference flag; weak and owner are transferred
        // without it, which is what sets the two kinds of edge apart.
        transfer.Transfer(strong, "strong", kMetaStrongReference);
        transfer.Transfer(weak, "weak");
        transfer.Transfer(children, "children", kMetaStrongReference);
        transfer.Transfer(owner, "owner");
    }

    PPtr<Object> strong;
    PPtr<Object> weak;
    dynamic_array<PPtr<SerializeTestNode>> children;
    SerializeTestNode* owner = nullptr;
};

namespace serialize_test
{
template<typename T>
T* Create()
{
    // The cast is unchecked; it relies on T's own type being passed as the class to produce.
    return static_cast<T*>(Object::Produce(&T::GetClassTypeStatic(), &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// Writes object with the binary writing kind into sink.
inline void WriteObject(Object& object, BlockMemoryCacheWriter& sink, int32_t options = kNoTransferInstructionFlags)
{
    BinaryWriteTransfer write(options);
    write.GetCachedWriter().Open(&sink);
    object.VirtualRedirectTransfer(write);
    write.GetCachedWriter().Close();
}

// Reads object back from what sink holds; the reader's final position.
inline size_t ReadObject(Object& object, BlockMemoryCacheWriter& sink, int32_t options = kNoTransferInstructionFlags)
{
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    // Immutable strings that are read get allocated under the transfer's label, so the object's
    // own label is passed.
    BinaryReadTransfer read(options, object.GetMemoryLabel());
    read.GetCachedReader().Open(&source, 0, sink.GetLength());
    object.VirtualRedirectTransfer(read);
    // Comparing this position with sink.GetLength() shows whether reading consumed everything that
    // was written.
    return read.GetCachedReader().Close();
}

// The bytes sink holds, in order.
inline std::vector<uint8_t> Bytes(const BlockMemoryCacheWriter& sink)
{
    std::vector<uint8_t> bytes(sink.GetLength());
    // at stays a multiple of the block size, so the division gives the block index, and the min
    // trims the last block. With 10 bytes in blocks of 4, the copies are 4, 4 and 2; an empty sink
    // copies nothing.
    for (size_t at = 0; at < bytes.size(); at += sink.GetBlockSize())
        std::memcpy(bytes.data() + at, sink.GetBlocks()[at / sink.GetBlockSize()], std::min<size_t>(sink.GetBlockSize(), bytes.size() - at));
    return bytes;
}
}
