#pragma once
// How the transfer kinds treat the parts of a blob: offset pointers, blob arrays and the
// fixed-capacity arrays inside blob records, and the operations that copy and free blobs.
//
// A blob record describes its fields once, in one Transfer member, for every kind:
//
//     transfer.Transfer(m_Root, "m_Root");                          // an OffsetPtr<T> field
//     TransferBlobArray(transfer, m_Count, m_Nodes, "m_Nodes");     // a count and its array
//     TransferStaticArray(transfer, m_Bones, "m_Bones");            // a fixed-capacity array
//
// The serialized kinds (binary read and write, tolerant read, type trees) see a pointer as a
// node "OffsetPtr" holding the pointee as "data", a blob array as a "vector" whose count is its
// "size", and a fixed-capacity array as a "staticvector" written full and read up to its
// capacity. The blob layout kinds (BlobWriter, BlobSizeTransfer) walk the record's memory: the
// count where it lies, then the pointer. Every allocation a read or write makes comes from the
// RuntimeBaseAllocator the blob's owner put into the transfer's user data.
#include <cstring>
#include <new>
#include <type_traits>
#include "Runtime/Serialize/Blobification/BlobWriter.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/dynamic_array.h"

// The allocator the blob's owner put into the transfer's user data, or null.
template<typename TransferFunction>
RuntimeBaseAllocator* GetBlobAllocator(TransferFunction& transfer)
{
    return static_cast<RuntimeBaseAllocator*>(transfer.GetUserData());
}

// The kinds that lay a blob out in memory rather than serialize it.
template<typename TransferFunction>
inline constexpr bool kIsBlobLayoutTransfer = std::is_same_v<TransferFunction, BlobWriter> || std::is_same_v<TransferFunction, BlobSizeTransfer>;

// One default-constructed T from allocator; null when the allocator cannot provide it.
template<typename T>
T* NewBlobRecord(RuntimeBaseAllocator& allocator, size_t alignment = alignof(T))
{
    void* memory = allocator.Allocate(sizeof(T), alignment);
    return memory == nullptr ? nullptr : new (memory) T();
}

// Frees one allocation of a blob (its records are plain data); null does nothing.
inline void DestroyBlob(void* blob, RuntimeBaseAllocator& allocator)
{
    if (blob != nullptr)
        allocator.Deallocate(blob);
}

// n null offset pointers at the given alignment; null for n = 0.
template<typename T>
OffsetPtr<T>* AllocateOffsetPtrArray(RuntimeBaseAllocator& allocator, uint32_t count, size_t alignment = alignof(OffsetPtr<T>))
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(OffsetPtr<T>) * count, alignment);
    if (memory == nullptr)
        return nullptr;
    OffsetPtr<T>* slots = static_cast<OffsetPtr<T>*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (&slots[i]) OffsetPtr<T>();
    return slots;
}

// A copy of data as one self-contained allocation from allocator: the blob writer's image of it
// for the running platform. size receives the image's byte size, whether or not the copy fits;
// null when the allocator cannot provide that many bytes (nothing is written then).
template<typename T>
T* CopyBlob(T& data, RuntimeBaseAllocator& allocator, size_t& size)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWriter writer(image, kNoTransferInstructionFlags);
    writer.Transfer(data, "Base");
    size = image.size();
    void* copy = allocator.Allocate(size, alignof(T) > 16 ? alignof(T) : 16);
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, image.data(), size);
    return static_cast<T*>(copy);
}

// ---------------------------------------------------------------------------------------------
// Offset pointers: a null pointer met by a reader or writer first gets a default-constructed
// target from the blob's allocator, linked into the record; a type tree is generated from a
// default-constructed target without linking one.

template<typename T>
struct SerializeTraits<OffsetPtr<T>>
{
    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainObjectReference = false;
    static constexpr size_t kMinimumByteSize = 1;

    template<typename TransferFunction>
    static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer)
    {
        if (data.IsNull() && (TransferFunction::IsReading() || TransferFunction::IsWriting()))
            if (RuntimeBaseAllocator* allocator = GetBlobAllocator(transfer))
                data.Set(NewBlobRecord<T>(*allocator));
        if (!data.IsNull())
        {
            transfer.Transfer(*data.Get(), "data");
            return;
        }
        T standIn{};
        transfer.Transfer(standIn, "data");
    }
};

// ---------------------------------------------------------------------------------------------
// Blob arrays: the view the serialized kinds transfer, over a record's count and pointer.

template<typename T>
class BlobArrayTransferProxy
{
public:
    typedef T value_type;

    BlobArrayTransferProxy(OffsetPtr<T>& data, uint32_t& count, RuntimeBaseAllocator* allocator)
        : m_Data(&data)
        , m_Count(&count)
        , m_Allocator(allocator)
    {
    }

    size_t size() const { return *m_Count; }
    T* data() const { return m_Data->Get(); }
    T* begin() const { return data(); }
    T* end() const { return data() + size(); }
    RuntimeBaseAllocator* GetAllocator() const { return m_Allocator; }

    // The array becomes count default elements from the allocator (null for 0); the previous
    // elements stay with the allocator, which owns them.
    void Resize(size_t count)
    {
        T* elements = nullptr;
        if (count > 0)
        {
            elements = static_cast<T*>(m_Allocator->Allocate(sizeof(T) * count, alignof(T)));
            for (size_t i = 0; i < count; ++i)
                new (&elements[i]) T();
        }
        *m_Count = static_cast<uint32_t>(count);
        m_Data->Set(elements);
    }

private:
    OffsetPtr<T>* m_Data;
    uint32_t* m_Count;
    RuntimeBaseAllocator* m_Allocator;
};

template<typename T>
void ResizeBlobArray(BlobArrayTransferProxy<T>& proxy, size_t count)
{
    proxy.Resize(count);
}

template<typename T>
struct SerializeContainer<BlobArrayTransferProxy<T>>
{
    typedef T value_type;
    static void ResizeForRead(BlobArrayTransferProxy<T>& data, size_t count) { data.Resize(count); }
    static void ResizeZeroed(BlobArrayTransferProxy<T>& data, size_t count) { data.Resize(count); }
    static T* Data(BlobArrayTransferProxy<T>& data) { return data.data(); }
    static const T* ConstData(const BlobArrayTransferProxy<T>& data) { return data.data(); }
};

template<typename T>
struct SerializeTraits<BlobArrayTransferProxy<T>> : serialize_detail::ArrayTraitsBase<T>
{
    static const char* GetTypeString() { return kCommonString.vector; }
    template<typename TransferFunction>
    static void Transfer(BlobArrayTransferProxy<T>& data, TransferFunction& transfer)
    {
        // The binary kinds read straight into the blob; other readers (text) read into a staged
        // array that the blob then copies. A read without an allocator has nowhere to keep the
        // elements: they are read and dropped.
        constexpr bool kReadsInPlace = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeBinaryRead>;
        if constexpr (TransferFunction::IsReading() && !kReadsInPlace)
        {
            dynamic_array<T> staged(kMemTempAlloc);
            transfer.TransferSTLStyleArray(staged);
            if (data.GetAllocator() == nullptr)
                return;
            data.Resize(staged.size());
            for (size_t i = 0; i < staged.size(); ++i)
                data.data()[i] = staged[i];
        }
        else
        {
            if constexpr (TransferFunction::IsReading())
                if (data.GetAllocator() == nullptr)
                {
                    dynamic_array<T> dropped(kMemTempAlloc);
                    transfer.TransferSTLStyleArray(dropped);
                    return;
                }
            transfer.TransferSTLStyleArray(data);
        }
    }
};

// Whether a blob array has a count field of its own or uses the count of the array before it.
enum BlobArrayCount
{
    kBlobArrayOwnCount,
    kBlobArraySharedCount,
};

template<typename T, typename TransferFunction>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name,
                       BlobArrayCount countKind = kBlobArrayOwnCount)
{
    if constexpr (kIsBlobLayoutTransfer<TransferFunction>)
    {
        if (countKind == kBlobArrayOwnCount)
            transfer.Transfer(count, "count");
        transfer.TransferOffsetPtrArray(data, count, name);
    }
    else
    {
        BlobArrayTransferProxy<T> proxy(data, count, GetBlobAllocator(transfer));
        transfer.Transfer(proxy, name);
    }
}

template<typename T, typename TransferFunction>
void TransferBlobArray(TransferFunction& transfer, BlobArray<T>& array, const char* name)
{
    TransferBlobArray(transfer, array.m_Count, array.m_Data, name);
}

// ---------------------------------------------------------------------------------------------
// Fixed-capacity arrays ("staticvector"): full in memory; written with the capacity as the
// count; a read keeps the first min(stored count, capacity) elements, leaves the others as they
// were and steps over the surplus, so that the fields after the array are read in step.

template<typename T, size_t N>
struct StaticArrayTransferProxy
{
    T* elements;
    size_t delivered; // the elements the read delivered; N for the other kinds or an absent field
};

template<typename T, size_t N>
struct SerializeTraits<StaticArrayTransferProxy<T, N>> : serialize_detail::ArrayTraitsBase<T>
{
    static const char* GetTypeString() { return "staticvector"; }
    template<typename TransferFunction>
    static void Transfer(StaticArrayTransferProxy<T, N>& data, TransferFunction& transfer)
    {
        // Staged through an array of the stored length: the transfer kinds bound that length by
        // the data and read every stored element, so nothing lands past the capacity.
        dynamic_array<T> staged(kMemTempAlloc);
        staged.resize_initialized(N);
        for (size_t i = 0; i < N; ++i)
            staged[i] = data.elements[i];
        transfer.TransferSTLStyleArray(staged);
        if constexpr (TransferFunction::IsReading())
        {
            data.delivered = staged.size();
            const size_t kept = staged.size() < N ? staged.size() : N;
            for (size_t i = 0; i < kept; ++i)
                data.elements[i] = staged[i];
        }
    }
};

// Transfers a fixed-capacity array; the number of elements a read delivered (N otherwise).
template<typename T, size_t N, typename TransferFunction>
size_t TransferStaticArray(TransferFunction& transfer, T (&elements)[N], const char* name)
{
    if constexpr (kIsBlobLayoutTransfer<TransferFunction>)
    {
        for (T& element : elements)
            transfer.Transfer(element, "data");
        return N;
    }
    else
    {
        StaticArrayTransferProxy<T, N> proxy{elements, N};
        transfer.Transfer(proxy, name);
        return proxy.delivered;
    }
}
