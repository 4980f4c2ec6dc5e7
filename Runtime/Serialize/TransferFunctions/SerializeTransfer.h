#pragma once
// Serialization of engine classes: the transfer kinds and the declarations object classes use.
//
// A class describes its stored fields once, in one member template that every transfer kind
// runs (binary write and read, reference remapping, type-tree generation and tolerant reading):
//
//     template<typename TransferFunction>
//     void Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);                  // the base class's fields first
//         transfer.SetVersion(2);                     // only when the stored layout has changed
//         transfer.Transfer(m_Enabled, "m_Enabled", kMetaIntegerAsBoolean);
//         transfer.Align();                           // after 1- and 2-byte fields
//         transfer.Transfer(m_Target, "m_Target", kMetaStrongReference);  // PPtr<T> or T*
//         transfer.Transfer(m_Points, "m_Points");    // dynamic_array<Vector3f>
//     }
//
// Field types: bool, integers, float, double, enums, core::string, ConstantString,
// dynamic_array, std::vector, std::map, std::set, std::pair, PPtr<T>, pointers to objects,
// Vector2f/3f/4f, Quaternionf, ColorRGBAf, ColorRGBA32, Matrix4x4f, AABB, GUID, Hash128, BitField,
// StreamingInfo, and any struct with such a Transfer member (its type name in type trees is its
// kSerializedTypeName when it declares one, else its C++ name). Large byte blocks use
// TransferTypelessData (the count) and TransferTypelessDataData (the bytes).
//
// Queries a transfer function may make: IsReading(), IsWriting(), IsRemapPPtrTransfer(),
// GetFlags() (TransferInstructionFlags, e.g. kSerializedFileTransfer), IsVersion(n),
// GetMemoryLabel(). Under tolerant reading IsVersion(n) asks the stored data's version, and
// SafeBinaryRead also answers IsVersionAtMost(n) and LastFieldWasRead() (for migrations).
//
// An object class puts VZ_DECLARE_OBJECT_SERIALIZE() in its body (after
// VZ_DECLARE_OBJECT_CLASS) and VZ_IMPLEMENT_OBJECT_SERIALIZE(Class) in its .cpp, which includes
// this header. Running a kind over an object:
//
//     BlockMemoryCacheWriter sink(kMemTempAlloc);
//     BinaryWriteTransfer write(kNoTransferInstructionFlags);
//     write.GetCachedWriter().Open(&sink);
//     object.VirtualRedirectTransfer(write);
//     write.GetCachedWriter().Close();
//
//     MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
//     BinaryReadTransfer read(kNoTransferInstructionFlags, copy.GetMemoryLabel());
//     read.GetCachedReader().Open(&source, 0, sink.GetLength());
//     copy.VirtualRedirectTransfer(read);
//     read.GetCachedReader().Close();
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"

// The definitions of VZ_DECLARE_OBJECT_SERIALIZE's overrides, each running the class's transfer
// function for its kind.
#define VZ_IMPLEMENT_OBJECT_SERIALIZE(TYPE)                                                                                                          \
    void TYPE::VirtualRedirectTransfer(BinaryWriteTransfer& transfer)                                                                                \
    {                                                                                                                                                \
        transfer.TransferObject(*this);                                                                                                              \
    }                                                                                                                                                \
    void TYPE::VirtualRedirectTransfer(BinaryReadTransfer& transfer)                                                                                 \
    {                                                                                                                                                \
        transfer.TransferObject(*this);                                                                                                              \
    }                                                                                                                                                \
    void TYPE::VirtualRedirectTransfer(ReferenceRemapTransfer& transfer)                                                                             \
    {                                                                                                                                                \
        transfer.TransferObject(*this);                                                                                                              \
    }                                                                                                                                                \
    void TYPE::VirtualRedirectTransfer(TypeTreeGenerator& transfer)                                                                                  \
    {                                                                                                                                                \
        transfer.TransferObject(*this);                                                                                                              \
    }                                                                                                                                                \
    void TYPE::VirtualRedirectTransfer(SafeBinaryRead& transfer)                                                                                     \
    {                                                                                                                                                \
        transfer.TransferObject(*this);                                                                                                              \
    }

// Whether the transfer reads a stream of the other byte order (only readers that swap say so).
template<typename TransferFunction>
bool TransferConvertsEndianess(TransferFunction& transfer)
{
    if constexpr (requires { transfer.ConvertEndianess(); })
        return transfer.ConvertEndianess();
    return false;
}
