#pragma once
// One command as the render thread reads it: every field's number and, for raw members, arrays
// and data blocks, where its bytes are (in place in the stream, in the caller's memory, or in the
// worker's streamed-data buffer). The fields stay valid until the command has run.
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceWorker;

struct GfxWorkerField
{
    uint64_t value = 0;
    const uint8_t* data = nullptr;
};

struct GfxWorkerCommand
{
    uint32_t id = 0;
    dynamic_array<GfxWorkerField> fields{kMemGfxThread};
    // A data block was read: its use ends after the command (ReleaseBufferData).
    bool readData = false;

    uint64_t U(size_t i) const { return fields[i].value; }
    uint32_t U32(size_t i) const { return static_cast<uint32_t>(fields[i].value); }
    TextureID Tex(size_t i) const { return TextureID(U32(i)); }
    int32_t I(size_t i) const { return static_cast<int32_t>(fields[i].value); }
    bool B(size_t i) const { return (fields[i].value & 0xFF) != 0; }
    float F(size_t i) const
    {
        const uint32_t bits = static_cast<uint32_t>(fields[i].value);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<typename T>
    T* P(size_t i) const
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(fields[i].value));
    }
    const uint8_t* D(size_t i) const { return fields[i].data; }
    template<typename T>
    T Copy(size_t i) const
    {
        T value;
        std::memcpy(&value, fields[i].data, sizeof(T));
        return value;
    }
};

// The reading side of the command walker for the render thread: values are read in place, data
// blocks through the worker's ReadBufferData.
class GfxWorkerReader
{
public:
    GfxWorkerReader(GfxDeviceWorker& worker, ThreadedStreamBuffer& stream, GfxWorkerCommand& out)
        : m_Worker(worker)
        , m_Stream(stream)
        , m_Out(out)
    {
    }
    static uint64_t BufferSize(uint64_t buffer);
    uint64_t Word32();
    uint64_t Word64(uint32_t alignment);
    uint8_t* Block(uint32_t size, uint32_t alignment);
    uint64_t Member(uint8_t* at, uint32_t size, bool raw);
    uint64_t Bytes(uint64_t size, uint32_t alignment);
    uint64_t Absent();
    uint64_t Data(uint64_t size, bool byPointer);
    uint64_t Streamed(uint64_t size);

private:
    GfxWorkerField& Add();

    GfxDeviceWorker& m_Worker;
    ThreadedStreamBuffer& m_Stream;
    GfxWorkerCommand& m_Out;
};
