#pragma once
// The class every real backend derives from: it appends the operations the render-thread worker
// uses and refuses the main-thread shader set, which only reaches a threadable device through
// SetShadersThreadable.
#include "Runtime/GfxDevice/GfxDevice.h"

class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelId label = kMemGfxDevice)
        : GfxDevice(label)
    {
    }

    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters) override;

    virtual void OnDeviceCreated(bool flag);
    virtual void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                      const uint8_t* const* packedBuffers);
    // The threaded client's shader set, replayed or passed through: the programs take the packed
    // values with the current matrices, so the matrix-changed bits are cleared after them.
    void SetShadersFromClient(GpuProgram* const* programs, const GpuProgramParameters* const* parameters, const uint8_t* const* packedBuffers);
    virtual void* BeginBufferWriteThreadSafe(GfxBuffer* buffer, uint32_t offset, uint32_t size);
    virtual void EndBufferWriteThreadSafe(GfxBuffer* buffer, uint32_t bytesWritten);
};
