#pragma once
// The Metal device's asynchronous readback record: a request blits the texture region or buffer
// range into a temporary shared buffer and commits the command buffer at once; the command
// buffer's completion handler, on the GPU's thread, converts the bytes into the destination and
// only then marks the record arrived. A waiting update yields until that happens.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MetalCommandContext;
class MetalBuffers;
class MTLDevice;

class AsyncReadbackDataMetal : public GfxAsyncReadbackData
{
public:
    // What a request needs of the device: the Metal device, its command context, its buffers by
    // ID, and the end of its render pass (keeping the targets).
    struct DeviceParts
    {
        MTLDevice* device = nullptr;
        MetalCommandContext* context = nullptr;
        const MetalBuffers* buffers = nullptr;
        void (*endRenderPass)(void* userData) = nullptr;
        void* userData = nullptr;
    };

    // Starts the copy; an invalid request or a missing resource leaves the status as it was, a
    // resource kind outside 0 to 5 sets it to not started.
    void Request(const DeviceParts& parts, const GfxAsyncReadbackRequest& request);
    // With wait, yields while the copy is in flight.
    void Update(bool wait);

private:
    void RequestTexture(const DeviceParts& parts, const GfxAsyncReadbackRequest& request);
    void RequestBuffer(const DeviceParts& parts, const GfxAsyncReadbackRequest& request);
};
