// The stored form of a render texture: its size, samples, mips, formats and the six stored
// flags, the sampler settings, dimension and volume depth. Reading rebuilds the flags and the
// colour format for the active colour space.
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

template<typename TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_Desc.mipCount, "m_MipCount");
    transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
    int32_t colorFormat = int32_t(m_Desc.colorFormat);
    transfer.Transfer(colorFormat, "m_ColorFormat");
    // An inverted row stores the opposite of its flag. With kRTFlagNoCompatibleFormat set, true !=
    // true writes false to m_EnableCompatibleFormat; reading that false back gives false != true,
    // which sets the flag again.
    static const struct
    {
        uint32_t flag;
        const char* name;
        bool inverted;
    } kStoredFlags[] = {{kRTFlagMipMap, "m_MipMap", false},
                        {kRTFlagGenerateMips, "m_GenerateMips", false},
                        {kRTFlagSRGB, "m_SRGB", false},
                        {kRTFlagUseDynamicScale, "m_UseDynamicScale", false},
                        {kRTFlagBindMS, "m_BindMS", false},
                        {kRTFlagNoCompatibleFormat, "m_EnableCompatibleFormat", true}};
    bool values[6];
    for (int i = 0; i < 6; ++i)
    {
        // Filled from the current flag before the transfer, so a transfer that leaves the value
        // alone also leaves the flag as it was.
        values[i] = HasFlag(kStoredFlags[i].flag) != kStoredFlags[i].inverted;
        transfer.Transfer(values[i], kStoredFlags[i].name);
    }
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    if constexpr (TransferFunction::IsReading())
    {
        // The flags are restored first because the format steps below ask HasFlag(kRTFlagSRGB) and
        // need the stored answer.
        for (int i = 0; i < 6; ++i)
            SetFlag(kStoredFlags[i].flag, values[i] != kStoredFlags[i].inverted);
        uint32_t format = uint32_t(colorFormat);
        // Compiled only for transfer types that can tell the stored version. In data of version 1
        // or lower the number has to be converted before it can be used as a graphics format.
        if constexpr (requires { transfer.IsVersionAtMost(1); })
            if (transfer.IsVersionAtMost(1))
                format = GetRenderTextureGraphicsFormat(
                    format, HasFlag(kRTFlagSRGB) ? kRTReadWriteSRGB : kRTReadWriteLinear, GetQueriedActiveColorSpace());
        // Outside linear colour space even an sRGB texture takes the linear variant, but its flag
        // stays set: format 4 read in gamma space becomes 8 with kRTFlagSRGB still on.
        const bool sRGB = GetQueriedActiveColorSpace() == kLinearColorSpace && HasFlag(kRTFlagSRGB);
        m_Desc.colorFormat = sRGB ? GetSRGBFormat(format) : GetLinearFormat(format);
        if (sRGB)
            SetFlag(kRTFlagSRGB, true);
    }
}
