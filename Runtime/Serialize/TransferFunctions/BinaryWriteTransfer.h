#pragma once
// The binary writing kind: every visited value is appended to the embedded CachedWriter in
// visiting order and machine byte order; names, types and versions cost nothing.
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/BinaryTransferBase.h"

class BinaryWriteTransfer : public BinaryTransferBase<BinaryWriteTransfer>
{
public:
    // buildTarget and targetFlags are carried for the creator (the in-memory copy passes -2, 0).
    explicit BinaryWriteTransfer(int32_t options = kNoTransferInstructionFlags, int32_t buildTarget = -2, int32_t targetFlags = 0)
        : BinaryTransferBase(options)
        , m_BuildTarget(buildTarget)
        , m_TargetFlags(targetFlags)
    {
    }

    CachedWriter& GetCachedWriter() { return m_Cache; }
    int32_t GetBuildTarget() const { return m_BuildTarget; }
    int32_t GetTargetFlags() const { return m_TargetFlags; }

    static constexpr bool IsWriting() { return true; }

    void BeginArrayTransfer(const char*, const char*, int32_t& count, int32_t) { m_Cache.Write(count); }
    void Align() { m_Cache.Align(); }

    template<typename T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            m_Cache.Write(static_cast<uint8_t>(data ? 1 : 0));
        else
            m_Cache.Write(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeContainer<Container>::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        m_Cache.Write(count);
        if constexpr (SerializeTraits<Element>::kAllowTransferOptimization)
            m_Cache.WriteBytes(SerializeContainer<Container>::ConstData(data), static_cast<size_t>(count) * sizeof(Element));
        else
            for (Element& element : data)
                Transfer(element, "data");
    }

    template<typename Container>
    void TransferSTLStyleMap(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeAssociative<Container>::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        m_Cache.Write(count);
        for (const auto& entry : data)
        {
            Element copy(entry);
            Transfer(copy, "data");
        }
    }

    // Writes the byte count; the bytes follow with TransferTypelessDataData.
    int32_t TransferTypelessData(int32_t byteCount, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        m_Cache.Write(byteCount);
        return byteCount;
    }
    // Writes the bytes, then aligns; a count of 0 writes nothing (the reader then reads nothing).
    void TransferTypelessDataData(int32_t byteCount, const void* data)
    {
        if (byteCount <= 0)
            return;
        m_Cache.WriteBytes(data, static_cast<size_t>(byteCount));
        m_Cache.Align();
    }

    void TransferStreamingInfo(const char* name, StreamingInfo& info) { Transfer(info, name); }

private:
    CachedWriter m_Cache;
    int32_t m_BuildTarget;
    int32_t m_TargetFlags;
};
