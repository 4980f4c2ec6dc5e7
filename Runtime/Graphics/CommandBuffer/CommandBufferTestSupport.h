#pragma once
// Test helper: writes command records into a buffer's stream as the replay expects them (the ID at
// the next 4-byte boundary, the record at its own alignment, padded), and raw bytes for streams
// that break the format.
#include <cstring>
#include <vector>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

class CommandStreamWriter
{
public:
    explicit CommandStreamWriter(RenderingCommandBuffer& buffer)
        : m_Stream(buffer.GetMutableStream())
    {
    }

    template<typename Record>
    void Write(uint32_t id, const Record& record, const void* payload = nullptr, size_t payloadSize = 0)
    {
        WriteID(id);
        Pad(alignof(Record));
        Append(&record, sizeof(Record));
        if (payloadSize != 0)
            Append(payload, payloadSize);
        Pad(alignof(Record));
    }
    // A command without a record.
    void Write(uint32_t id) { WriteID(id); }
    void WriteID(uint32_t id)
    {
        Pad(4);
        Append(&id, sizeof(id));
    }
    void Append(const void* bytes, size_t size)
    {
        const size_t at = m_Stream.size();
        m_Stream.resize_uninitialized(at + size);
        std::memcpy(m_Stream.data() + at, bytes, size);
    }
    void Pad(size_t alignment)
    {
        while (m_Stream.size() % alignment != 0)
            m_Stream.push_back(0);
    }

private:
    dynamic_array<uint8_t>& m_Stream;
};

// A target reference: a listed object, a built-in type or a temporary name.
inline CommandTargetRecord ListedTarget(int32_t index)
{
    return {index, kCommandTargetNone, -1};
}
inline CommandTargetRecord BuiltinTarget(int32_t type)
{
    return {-1, type, -1};
}
inline CommandTargetRecord TemporaryTarget(int32_t nameID)
{
    return {-1, kCommandTargetNone, nameID};
}
