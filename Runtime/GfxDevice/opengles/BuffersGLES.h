#pragma once
// The engine's vertex, index, constant and compute buffers on this backend. A BufferGLES never
// owns a GL buffer itself: it holds a pooled DataBufferGLES and trades it for another whenever
// the GPU may still read it, so that writes never wait.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/Utilities/dynamic_array.h"

// Target bits of a buffer description beyond vertex and index: the compute kinds (0x40 and 0x80
// carry a counter word; the device layer's transient bit 0x100 is not one of them) and constant.
constexpr uint32_t kGLESBufferComputeKinds = 0xF0;
constexpr uint32_t kGLESBufferCounterKinds = 0xC0;
constexpr uint32_t kGLESBufferConstant = 0x200;
// Update modes beyond 0 (immutable) and 1 (dynamic).
constexpr uint32_t kGLESBufferModeStream = 2;
constexpr uint32_t kGLESBufferModeStaticCopy = 3;
constexpr uint32_t kGLESBufferModeSubUpdates = 4;

// The usage class of a description: -1 for a compute kind without compute support.
int32_t ChooseDataBufferUsageGLES(const GfxBufferDesc& desc, bool hasComputeShaders);

// What a buffer of the compute kinds carries for the barriers and its append counter: the
// barrier stamp of its last shader write, the counter binding and byte offset it was last bound
// with, the slot of the shared counter buffer its count lives in (-1: in its own counter word),
// the stamp of the last shader write of the count, and the texture ID it is sampled through as a
// texel buffer (0 none).
struct ComputeBufferRecordGLES
{
    uint64_t writeStamp = 0;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
    int32_t counterSlot = -1;
    uint64_t counterStamp = 0;
    uint32_t texelTexture = 0;
};

class BufferGLES : public GfxBuffer
{
public:
    BufferGLES(const GfxBufferDesc& desc, int32_t bufferID);
    ~BufferGLES() override;

    // A data buffer of the description's size (and a counter word for the counter kinds); with
    // data, the whole size is uploaded from offset 0.
    void Initialize(const void* data);
    // Makes sure the current data buffer has at least the size and is not in flight: a smaller
    // one or one the GPU may still read is given back and another taken.
    void EnsureDataBuffer(uint64_t size);

    DataBufferGLES* GetDataBuffer() const { return m_Data; }
    DataBufferGLES* GetCounterBuffer() const { return m_Counter; }
    GLuint GetGLName() const { return m_Data != nullptr ? m_Data->GetName() : 0; }
    int32_t GetUsage() const { return m_Usage; }
    bool HasComputeRecord() const { return (GetDesc().usage & kGLESBufferComputeKinds) != 0; }

    ComputeBufferRecordGLES m_Compute;

    // The write in progress (BeginBufferWrite to EndBufferWrite).
    bool m_Mapped = false;
    uint32_t m_WriteOffset = 0;
    // The CPU copy written when the device cannot map buffers.
    dynamic_array<uint8_t> m_Staging{kMemDynamicArray};

private:
    DataBufferGLES* m_Data = nullptr;
    DataBufferGLES* m_Counter = nullptr;
    int32_t m_Usage;
};
