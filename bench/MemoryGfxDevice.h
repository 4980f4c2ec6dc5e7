#pragma once
// A device whose buffers live in memory: writes map straight into the buffer's bytes and end
// without a call, so a benchmark measures only the code above the device.
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"

class MemoryGfxDevice : public RecordingGfxDevice
{
public:
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t) override
    {
        return static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, uint32_t) override {}
};

// The memory device without the call log on the state calls a pass application makes.
class QuietMemoryGfxDevice : public MemoryGfxDevice
{
public:
    QuietMemoryGfxDevice() { SetTakesPreparedShaderParameters(true); }
    void SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) override {}
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetOddNegativeScale(bool) override {}
};
