#pragma once
// One scripted frame of device calls for comparing threading modes: 2,000 draws between state
// changes, an upload of each given size, a read-back, a fence and a present.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"

inline void RunScriptedFrame(GfxDevice& device, GfxBuffer* vertices, const std::vector<uint8_t>& small, const std::vector<uint8_t>& large)
{
    const uint32_t stride = 16;
    DrawBuffersRange range;
    range.vertexCount = 3;
    device.BeginFrame();
    for (int32_t i = 0; i < 2000; ++i)
    {
        device.SetViewport(RectInt{i, 0, 64, 64});
        device.SetScissorRect(RectInt{0, i, 8, 8});
        if (i < 1000)
            device.SetWireframe(i % 2 == 0);
        device.DrawBuffersStereoAware(nullptr, 0, &vertices, &stride, 1, &range, 1, nullptr);
    }
    device.UploadTexture2D(TextureID(4), 2, small.data(), small.size(), 16, 16, 4, 1, 0);
    device.UploadTexture2D(TextureID(5), 2, large.data(), large.size(), 512, 512, 4, 1, 0);
    uint8_t pixels[16];
    device.ReadPixels(0, 0, 2, 2, pixels, 4);
    device.WaitOnCPUFence(device.InsertCPUFence());
    device.EndFrame();
    device.PresentFrame();
}
