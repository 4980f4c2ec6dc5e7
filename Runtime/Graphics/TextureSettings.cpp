/*
 * Turns a texture's sampler settings into device parameters, allowing for what the device supports
 * and for the process-wide anisotropy limits. CheckConsistency and the two filter invalidations
 * change the stored settings, while MakeDeviceParams leaves them alone and puts its fallbacks in
 * the result. The limits are read when parameters are made, so new limits reach a texture only
 * once its settings are applied again.
 */
#include "Runtime/Graphics/TextureSettings.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
int32_t s_AnisoMinimum = 1;
int32_t s_AnisoMaximum = 16;

constexpr uint32_t kUsageSample = 0;
constexpr uint32_t kUsageLinearFilter = 1;
constexpr uint32_t kUsageRender = 4;

void InvalidateFilterForCompatibleFormat(int32_t& filterMode, uint32_t graphicsFormat, uint32_t usage)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The device may stand in another format for this one, so linear filtering is asked of the
    // substitute, not of the format passed in.
    const uint32_t compatible = caps.GetCompatibleFormat(graphicsFormat, usage);
    if (!caps.HasUsage(compatible, kUsageLinearFilter))
        filterMode = 0;
}
}

void SetAnisoLimits(int32_t minimum, int32_t maximum)
{
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    s_AnisoMinimum = minimum;
    s_AnisoMaximum = maximum;
}

void GetAnisoLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = s_AnisoMinimum;
    maximum = s_AnisoMaximum;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapU = std::clamp(m_WrapU, 0, 3);
    m_WrapV = std::clamp(m_WrapV, 0, 3);
    m_WrapW = std::clamp(m_WrapW, 0, 3);
}

void GLTextureSettings::InvalidateFilterForTextureFormat(uint32_t textureFormat)
{
    InvalidateFilterForCompatibleFormat(m_FilterMode, GetGraphicsFormat(textureFormat, false), kUsageSample);
}

void GLTextureSettings::InvalidateFilterForGraphicsFormat(uint32_t graphicsFormat)
{
    InvalidateFilterForCompatibleFormat(m_FilterMode, graphicsFormat, kUsageRender);
}

GfxTextureParams GLTextureSettings::MakeDeviceParams(int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t samplingMode,
                                                     bool nonPowerOfTwo) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxTextureParams params;
    params.dimension = dimension;
    params.wrapU = std::clamp(m_WrapU, 0, 3);
    params.wrapV = std::clamp(m_WrapV, 0, 3);
    params.wrapW = std::clamp(m_WrapW, 0, 3);
    // Overrides all three wraps whatever the settings say. It runs before the mirror-once check,
    // so a texture forced here does not log that warning.
    if (nonPowerOfTwo && caps.npotLevel == 1 && dimension == 2)
        params.wrapU = params.wrapV = params.wrapW = 1;
    if (!caps.hasMirrorOnce && (params.wrapU == 3 || params.wrapV == 3 || params.wrapW == 3))
    {
        WarningString("Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, check "
                      "SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
        // Pointers let the loop rewrite the fields in place; the warning above is logged once
        // however many coordinates use mode 3.
        for (int32_t* wrap : {&params.wrapU, &params.wrapV, &params.wrapW})
            if (*wrap == 3)
                *wrap = 2;
    }
    // Mode 2 needs mip levels to blend between, so without them it becomes 1.
    params.filter = (m_FilterMode == 2 && !hasMipMaps) ? 1 : m_FilterMode;
    // Filter 0 or anisotropy 0 bypasses the limits: with a minimum of 9, a setting of 0 stays at 1
    // while 3 is raised to 9.
    if (m_FilterMode == 0 || m_Aniso == 0)
        params.anisotropy = 1;
    else
        params.anisotropy = std::min(std::max(m_Aniso, s_AnisoMinimum), s_AnisoMaximum);
    params.mipBias = m_MipBias;
    params.hasMipmaps = hasMipMaps;
    params.colorSpace = colorSpace;
    params.samplingMode = samplingMode;
    return params;
}

void GLTextureSettings::ApplyToDevice(TextureID texture, int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t samplingMode,
                                      bool nonPowerOfTwo) const
{
    const GfxTextureParams params = MakeDeviceParams(dimension, hasMipMaps, colorSpace, samplingMode, nonPowerOfTwo);
    if (GfxDevice* device = GetGfxDevice())
        device->SetTextureParams(texture, params);
}
