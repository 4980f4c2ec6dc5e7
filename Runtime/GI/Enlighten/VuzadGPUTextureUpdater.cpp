#include "Runtime/GI/Enlighten/VuzadGPUTextureUpdater.h"
#include <new>

int32_t GetGIOutputFormatCode(int32_t outputIndex, int32_t irradianceTextureFormat)
{
    return outputIndex == 0 && irradianceTextureFormat == 22 ? 11 : 3;
}

VuzadGPUTextureUpdater* VuzadGPUTextureUpdater::Create(int32_t formatCode, int32_t rowPitch, uint64_t systemWord, void* texels, int32_t colorSpace,
                                                       int32_t outputIndex)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(VuzadGPUTextureUpdater), alignof(VuzadGPUTextureUpdater), "VuzadGPUTextureUpdater");
    if (memory == nullptr)
        return nullptr;
    VuzadGPUTextureUpdater* updater = new (memory) VuzadGPUTextureUpdater();
    updater->m_FormatCode = formatCode;
    updater->m_RowPitch = rowPitch;
    updater->m_SystemWord = systemWord;
    updater->m_Texels = texels;
    updater->m_ColorSpace = colorSpace;
    updater->m_OutputIndex = outputIndex;
    return updater;
}

void VuzadGPUTextureUpdater::Release()
{
    this->~VuzadGPUTextureUpdater();
    Geo::GeoAlignedFree(this, "VuzadGPUTextureUpdater this");
}

VuzadGPUTexture* VuzadGPUTexture::Create(VuzadGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(sizeof(VuzadGPUTexture), alignof(VuzadGPUTexture), "VuzadGPUTexture");
    if (memory == nullptr)
        return nullptr;
    VuzadGPUTexture* texture = new (memory) VuzadGPUTexture();
    texture->m_Updater = updater;
    return texture;
}

void VuzadGPUTexture::Release()
{
    if (m_Updater != nullptr)
    {
        m_Updater->Release();
        m_Updater = nullptr;
    }
    this->~VuzadGPUTexture();
    Geo::GeoAlignedFree(this, "VuzadGPUTexture this");
}
