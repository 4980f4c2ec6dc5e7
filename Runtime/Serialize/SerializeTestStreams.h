#pragma once
// Test helpers: values written with the binary writing kind into bytes, and bytes read back with
// the binary reading kind.
#include <cstdint>
#include <optional>
#include <vector>
#include "Runtime/Serialize/SerializeTestSupport.h"

namespace serialize_test
{
// The bytes the function writes through a BinaryWriteTransfer.
template<typename Function>
std::vector<uint8_t> WriteBytes(Function write, int32_t options = kNoTransferInstructionFlags)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Open(&sink);
    write(transfer);
    transfer.GetCachedWriter().Close();
    return Bytes(sink);
}

// A block source over a copy of some bytes.
class ByteStream
{
public:
    explicit ByteStream(std::vector<uint8_t> bytes, size_t blockSize = 256)
        : m_Bytes(std::move(bytes))
    {
        m_Bytes.reserve(m_Bytes.size() + 1);
        for (size_t i = 0; i == 0 || i < m_Bytes.size(); i += blockSize)
            m_Blocks.push_back(reinterpret_cast<char*>(m_Bytes.data()) + i);
        m_Source.emplace(m_Blocks.data(), m_Bytes.size(), blockSize);
    }
    CacheReaderBase* Source() { return &*m_Source; }
    size_t Size() const { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<char*> m_Blocks;
    std::optional<MemoryCacherReadBlocks> m_Source;
};

// Runs the function over a BinaryReadTransfer on the bytes; the reader's final position.
template<typename Function>
size_t ReadBytes(const std::vector<uint8_t>& bytes, Function read, int32_t options = kNoTransferInstructionFlags, bool* outOfBounds = nullptr)
{
    ByteStream stream(bytes);
    BinaryReadTransfer transfer(options, kMemTempAlloc);
    transfer.GetCachedReader().Open(stream.Source(), 0, stream.Size());
    read(transfer);
    if (outOfBounds != nullptr)
        *outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    return transfer.GetCachedReader().Close();
}

inline void AppendInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + 4);
}
}
