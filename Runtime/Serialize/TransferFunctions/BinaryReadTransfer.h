#pragma once
// The binary reading kind: reads every visited value from the embedded CachedReader in the order
// the same transfer functions wrote it. Counts read from the stream are checked against the
// bytes left in the reader's window before any container is sized; a corrupt count is reported
// as a corrupted file and leaves the container empty.
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/BinaryTransferBase.h"

class BinaryReadTransfer : public BinaryTransferBase<BinaryReadTransfer>
{
public:
    explicit BinaryReadTransfer(int32_t options = kNoTransferInstructionFlags, MemLabelId label = kMemDefault)
        : BinaryTransferBase(options, label)
    {
    }

    CachedReader& GetCachedReader() { return m_Cache; }

    static constexpr bool IsReading() { return true; }

    // Reads the element count; a count that cannot fit the rest of the window becomes 0.
    void BeginArrayTransfer(const char*, const char*, int32_t& count, int32_t) { count = ReadCount(1); }
    void Align() { m_Cache.Align(); }

    template<typename T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t stored;
            m_Cache.Read(stored);
            data = stored != 0;
        }
        else
            m_Cache.Read(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeContainer<Container>::value_type Element;
        const int32_t count = ReadCount(SerializeTraits<Element>::kMinimumByteSize);
        SerializeContainer<Container>::ResizeForRead(data, static_cast<size_t>(count));
        if constexpr (SerializeTraits<Element>::kAllowTransferOptimization)
            m_Cache.ReadBytes(SerializeContainer<Container>::Data(data), static_cast<size_t>(count) * sizeof(Element));
        else
            for (Element& element : data)
                Transfer(element, "data");
    }

    template<typename Container>
    void TransferSTLStyleMap(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeAssociative<Container>::value_type Element;
        const int32_t count = ReadCount(SerializeTraits<Element>::kMinimumByteSize);
        data.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            Element entry{};
            Transfer(entry, "data");
            data.insert(std::move(entry));
        }
    }

    // The stored byte count (checked against the window); the owner sizes its buffer before
    // TransferTypelessDataData.
    int32_t TransferTypelessData(int32_t, const char* name, int32_t metaFlags = kNoTransferFlags) { return ReadCount(1); }
    // Reads the bytes into buffer, or skips them without one, then aligns; a count of 0 reads nothing.
    void TransferTypelessDataData(int32_t byteCount, void* buffer);

    void TransferStreamingInfo(const char* name, StreamingInfo& info) { Transfer(info, name); }

    void ReadDirect(void* dst, size_t size) { m_Cache.ReadBytes(dst, size); }

private:
    // An int32 count of elements of at least elementSize stream bytes; 0 when corrupt.
    int32_t ReadCount(size_t elementSize);

    CachedReader m_Cache;
};
