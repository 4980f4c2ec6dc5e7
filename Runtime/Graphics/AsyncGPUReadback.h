#pragma once
// Copies of a texture region, or of a byte range of a compute buffer, from GPU memory into CPU
// memory without stalling the frame. A readback buffer validates a request, owns the destination
// memory and hands the copy to the device's readback object; the requester polls its status until
// the copy is done. Releasing a buffer whose copy is in flight waits for the copy first, so the
// device never writes into freed memory.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/AsyncReadbackRegion.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ComputeBuffer;
class Texture;

// Status values read from the device's readback object: 1 in progress, the largest signed value an
// error (or no request), anything else done.
constexpr int32_t kReadbackInProgress = 1;
constexpr int32_t kReadbackError = 0x7FFFFFFF;

// Checks of a texture request; the byte size of the region in the destination format, or 0 after
// logging the problem.
uint32_t ValidateTextureReadback(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                                 uint32_t depth, uint32_t destinationFormat);
// Checks of a buffer request; the byte count, or 0 after logging the problem.
uint32_t ValidateComputeBufferReadback(const ComputeBuffer* buffer, uint32_t byteCount, uint32_t byteOffset);

class AsyncGPUReadbackBuffer
{
public:
    static constexpr uint32_t kInlineBytes = 64;

    AsyncGPUReadbackBuffer() = default;
    ~AsyncGPUReadbackBuffer() { Release(); }
    AsyncGPUReadbackBuffer(const AsyncGPUReadbackBuffer&) = delete;
    AsyncGPUReadbackBuffer& operator=(const AsyncGPUReadbackBuffer&) = delete;

    // Takes the inline storage (64 bytes or less) or allocates; asks the device for its readback
    // object. Manager buffers allocate under "TempBackgroundJobAlloc", others under "Default".
    void Init(uint32_t capacity, bool forManager);
    void Release();
    int32_t GetStatus() const;
    int32_t Update(bool wait);
    int32_t RequestComputeBuffer(const ComputeBuffer* buffer, uint32_t byteCount, uint32_t byteOffset);
    int32_t RequestTexture(const Texture* texture, uint32_t mip);
    int32_t RequestTexture(const Texture* texture, uint32_t mip, uint32_t destinationFormat);
    int32_t RequestTextureRegion(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                                 uint32_t depth, uint32_t destinationFormat);

    void* GetData() const { return m_Data; }
    bool UsesInlineStorage() const { return m_Data == m_Inline; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetLayerDataSize() const { return m_LayerDataSize; }
    const AsyncReadbackRequestDesc& GetRequest() const { return m_Request; }

    // The size of a texture's mip level: width, height and (3D) depth shifted right by the mip,
    // at least 1; the layer count for other kinds.
    static void GetMipSize(const Texture& texture, uint32_t mip, uint32_t& width, uint32_t& height, uint32_t& depth);

private:
    void Link();
    void Unlink();
    int32_t Issue(const AsyncReadbackRequestDesc& desc, uint32_t required, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sourceDepth,
                  uint32_t mipCount);

    AsyncGPUReadbackBuffer* m_Next = nullptr;
    AsyncGPUReadbackBuffer* m_Previous = nullptr;
    GfxAsyncReadbackData* m_DeviceData = nullptr;
    AsyncReadbackRequestDesc m_Request;
    void* m_Data = nullptr;
    MemLabelId m_Label = kMemDefault;
    uint32_t m_LayerDataSize = 0;
    uint32_t m_Capacity = 0;
    alignas(16) uint8_t m_Inline[kInlineBytes] = {};
};
