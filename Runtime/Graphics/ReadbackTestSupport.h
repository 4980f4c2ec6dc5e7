#pragma once
// Test helper: a recording device whose asynchronous readback copies on the CPU. A request stays
// in flight until the next update of its object, which copies the source bytes (a compute buffer's
// memory, or for a texture the byte pattern of its request: byte i is (mip + i) & 0xFF) into the
// destination and reports the copy as arrived. Textures get IDs from a counter.
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"

class CPUReadbackDevice : public RecordingGfxDevice
{
public:
    struct Record : GfxAsyncReadbackData
    {
        GfxAsyncReadbackRequest request;
    };

    TextureID CreateTextureID() override { return TextureID(++m_LastTextureID); }
    void FreeTextureID(TextureID) override {}
    GfxAsyncReadbackData* CreateAsyncReadbackData() override { return new Record(); }
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override { delete static_cast<Record*>(data); }
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request) override
    {
        static_cast<Record*>(data)->request = request;
        m_Requests.push_back(request);
        data->m_Status.store(kAsyncReadbackInFlight);
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        m_Waits.push_back(wait);
        const GfxAsyncReadbackRequest& request = static_cast<Record*>(data)->request;
        uint8_t* destination = static_cast<uint8_t*>(request.destination);
        if (request.resourceKind == 0)
        {
            for (RecordingGfxBuffer* buffer : m_LiveBuffers)
                if (uint32_t(buffer->GetDesc().computeBufferID) == request.resourceID)
                    std::memcpy(destination, buffer->m_Bytes.data() + request.x, size_t(request.width));
        }
        else
            for (size_t i = 0; i < request.destinationSize; ++i)
                destination[i] = uint8_t(request.mipLevel + int32_t(i));
        data->m_Status.store(kAsyncReadbackArrived);
    }
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t offset) override
    {
        std::memcpy(static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes.data() + offset, data, size);
    }

    std::vector<GfxAsyncReadbackRequest> m_Requests;
    std::vector<bool> m_Waits;
    uint32_t m_LastTextureID = 7000;
};
