#pragma once
// Lays out a relocatable blob: one growing byte array in which every structure, array and
// pointed-to object gets a block at an aligned offset and offset pointers store the distance to
// their target's block. Driven by transfer functions written for it: basic values, structures
// with a Transfer member, OffsetPtr fields and offset-pointer arrays. Bytes no value was
// written to are 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace blob_detail
{
inline size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// A pointed-to basic value opens a block of its own width; structures and arrays of them open
// blocks aligned to 8, or to their own alignment when it is larger (16-byte vectors).
template<typename T>
constexpr size_t PointeeAlignment()
{
    if constexpr (SerializeTraits<T>::kIsBasicType)
        return sizeof(T);
    else
        return alignof(T) > 8 ? alignof(T) : 8;
}
}

// The size pass: the bytes a structure occupies in a blob, by the writer's layout rules (each
// value at its own alignment, a structure aligned and padded to its alignment, 8 bytes per
// offset pointer; pointed-to data lives in blocks of its own and is not counted).
class BlobSizeTransfer : public TransferBase
{
public:
    BlobSizeTransfer()
        : TransferBase(kNoTransferInstructionFlags)
    {
    }

    static constexpr bool IsWriting() { return true; }
    size_t GetSize() const { return m_Size; }

    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kIsBasicType)
            m_Size = blob_detail::AlignUp(m_Size, sizeof(T)) + sizeof(T);
        else
        {
            m_Size = blob_detail::AlignUp(m_Size, alignof(T));
            SerializeTraits<T>::Transfer(data, *this);
            m_Size = blob_detail::AlignUp(m_Size, alignof(T));
        }
    }
    template<typename T>
    void Transfer(OffsetPtr<T>&, const char*, int32_t = kNoTransferFlags)
    {
        m_Size = blob_detail::AlignUp(m_Size, 8) + 8;
    }
    template<typename T>
    void TransferOffsetPtrArray(OffsetPtr<T>& data, uint32_t count, const char* name)
    {
        Transfer(data, name);
    }
    template<typename T>
    void TransferBasicData(T&)
    {
    }

    template<typename T>
    static size_t Of(T& data)
    {
        BlobSizeTransfer size;
        size.Transfer(data, "data");
        return size.GetSize();
    }

private:
    size_t m_Size = 0;
};

// Where an offset pointer was written: its position, its target and the blob size before the
// target; {0xFFFFF, 0xFFFFF, 0xFFFFF} for a null pointer.
struct BlobOffsetPtrRecord
{
    size_t position;
    size_t target;
    size_t sizeBeforeTarget;
};

class BlobWriter : public TransferBase
{
public:
    // target: the build target; -2, the running platform, stores offset pointers as 8-byte integers.
    BlobWriter(dynamic_array<uint8_t>& output, int32_t options, int32_t target = -2);

    static constexpr bool IsWriting() { return true; }
    int32_t GetBuildTarget() const { return m_Target; }

    // Opens a block of size bytes at the blob's end, rounded up to alignment.
    void PushAligned(size_t size, const void* object, size_t alignment);
    void Pop();
    // Writes an offset pointer at the current position of the top block; a non-null one points
    // at the blob's end rounded up to alignment, where the next value opens its block.
    void WriteOffsetPtr(bool nonNull, BlobOffsetPtrRecord& record, size_t alignment);

    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kIsBasicType)
            WriteValue(&data, sizeof(T));
        else if (NeedsNewBlock())
        {
            PushAligned(BlobSizeTransfer::Of(data), &data, blob_detail::PointeeAlignment<T>());
            SerializeTraits<T>::Transfer(data, *this);
            Pop();
        }
        else
        {
            AlignTop(alignof(T));
            SerializeTraits<T>::Transfer(data, *this);
            AlignTop(alignof(T));
        }
    }

    // The pointer, then (non-null) the pointed-to object in its own block.
    template<typename T>
    void Transfer(OffsetPtr<T>& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        BlobOffsetPtrRecord record;
        AlignTop(8);
        WriteOffsetPtr(!data.IsNull(), record, blob_detail::PointeeAlignment<T>());
        if (!data.IsNull())
            Transfer(*data.Get(), "data");
    }

    // An offset pointer to count elements, laid out one after another in one block.
    template<typename T>
    void TransferOffsetPtrArray(OffsetPtr<T>& data, uint32_t count, const char* name)
    {
        const bool nonNull = !data.IsNull() && count > 0;
        BlobOffsetPtrRecord record;
        AlignTop(8);
        WriteOffsetPtr(nonNull, record, blob_detail::PointeeAlignment<T>());
        if (!nonNull)
            return;
        T* elements = data.Get();
        const size_t stride = SerializeTraits<T>::kIsBasicType ? sizeof(T) : BlobSizeTransfer::Of(elements[0]);
        PushAligned(stride * count, elements, blob_detail::PointeeAlignment<T>());
        for (uint32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
        Pop();
    }

    template<typename T>
    void TransferBasicData(T& data)
    {
        WriteValue(&data, sizeof(T));
    }

private:
    struct Block
    {
        size_t start;
        size_t written;
    };

    bool NeedsNewBlock() const { return m_NewBlock || m_Blocks.empty(); }
    // Rounds the top block's written bytes up so that its next position is a multiple of alignment.
    void AlignTop(size_t alignment);
    void WriteValue(const void* value, size_t width);

    dynamic_array<uint8_t>& m_Output;
    int32_t m_Target;
    bool m_NewBlock = true;
    dynamic_array<Block> m_Blocks;
};
