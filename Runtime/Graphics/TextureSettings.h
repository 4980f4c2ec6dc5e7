#pragma once
// The sampler settings every texture carries (filter, anisotropy, mip bias, wrap per coordinate),
// the process-wide anisotropy limits, and their conversion into the device's sampler parameters.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxTextureParams.h"

struct GLTextureSettings
{
    static constexpr const char* kSerializedTypeName = "GLTextureSettings";

    int32_t m_FilterMode = 1;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = 0;
    int32_t m_WrapV = 0;
    int32_t m_WrapW = 0;

    // Filter into 0..2, each wrap mode into 0..3.
    void CheckConsistency();
    // A format the device cannot filter linearly turns filtering off for good.
    void InvalidateFilterForTextureFormat(uint32_t textureFormat);
    void InvalidateFilterForGraphicsFormat(uint32_t graphicsFormat);
    // The device's parameters for these settings (the steps of ApplyToDevice before the call).
    GfxTextureParams MakeDeviceParams(int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t samplingMode, bool nonPowerOfTwo) const;
    void ApplyToDevice(TextureID texture, int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t samplingMode, bool nonPowerOfTwo) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

void SetAnisoLimits(int32_t minimum, int32_t maximum);
void GetAnisoLimits(int32_t& minimum, int32_t& maximum);

template<typename TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        // Version 1 stored one wrap mode for all coordinates.
        if (transfer.IsVersionAtMost(1))
        {
            int32_t wrap = m_WrapU;
            transfer.Transfer(wrap, "m_WrapMode");
            if (transfer.LastFieldWasRead())
                m_WrapU = m_WrapV = m_WrapW = wrap;
            return;
        }
    }
    transfer.Transfer(m_WrapU, "m_WrapU");
    transfer.Transfer(m_WrapV, "m_WrapV");
    transfer.Transfer(m_WrapW, "m_WrapW");
}
