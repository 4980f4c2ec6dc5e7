/*
 * Supplies the base behaviour of a threadable device: the main-thread shader call reports an
 * error, the client call forwards to the overridable SetShadersThreadable, and the other
 * operations do nothing until a backend overrides them.
 */
#include "Runtime/GfxDevice/GfxThreadableDevice.h"

#include "Runtime/Logging/LogAssert.h"

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const*, const GpuProgramParameters* const*)
{
    VZ_REPORT(kModeError, "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::OnDeviceCreated(bool) {}

void GfxThreadableDevice::SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) {}

void GfxThreadableDevice::SetShadersFromClient(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                               const uint8_t* const* packedBuffers)
{
    SetShadersThreadable(programs, parameters, packedBuffers);
    ClearMatrixChangedBits();
}

void* GfxThreadableDevice::BeginBufferWriteThreadSafe(GfxBuffer*, uint32_t, uint32_t)
{
    // A caller gets no memory to write into unless the backend overrides this.
    return nullptr;
}

void GfxThreadableDevice::EndBufferWriteThreadSafe(GfxBuffer*, uint32_t) {}
