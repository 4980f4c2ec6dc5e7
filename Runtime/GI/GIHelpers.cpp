#include "Runtime/GI/GIHelpers.h"
#include <cmath>
#include <cstring>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct TextureTypeRow
{
    const char* suffix;
    int32_t format;
    int32_t lightmapFormat;
    int32_t colorSpace;
    uint32_t creationFlags;
    bool pointFiltering;
};

constexpr uint32_t kGITextureHideFlags = 61;
constexpr uint32_t kLabelGivenFlag = 0x10;
constexpr int32_t kClampWrap = 1;

TextureTypeRow RowOfType(int32_t type)
{
    switch (type)
    {
        case kGITextureCharting: return {" Charting", 4, 0, 1, 0, true};
        case kGITextureAlbedo: return {" Albedo", 4, 0, 1, 0, true};
        case kGITextureEmissive: return {" Emissive fp16", 17, 0, 0, 0, true};
        case kGITextureIrradiance:
            return CanSampleGIIrradianceFormat() ? TextureTypeRow{" Irradiance RGB9e5", 22, 0, 0, 0, false}
                                                 : TextureTypeRow{" Irradiance RGBM", 4, 9, 0, 0, false};
        case kGITextureDirectionality: return {" Realtime Directionality", 4, 0, 0, 0, false};
        case kGITextureBaked: return {" Baked", 4, 2, 1, 32, false};
        case kGITextureBakedDirectional: return {" Baked Dir", 4, 0, 1, 32, false};
        case kGITextureInputWorkspace: return {" Input Workspace", 4, 0, 1, 0, true};
        case kGITextureBakedAlbedo: return {" Baked Albedo", 5, 0, 1, 0, true};
        case kGITextureBakedEmissive: return {" Baked Emissive fp16", 17, 0, 0, 0, true};
        case kGITextureBakedCharting: return {" Baked Charting", 4, 0, 1, 0, true};
        case kGITextureBakedTexelValidity: return {" Baked Texel Validity", 4, 0, 1, 0, true};
        case kGITextureBakedUVOverlap: return {" Baked UV Overlap", 4, 0, 1, 0, true};
        case kGITextureBakedLightmapCulling: return {" Baked Lightmap Culling", 4, 0, 1, 0, true};
        default: ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture."); return {"", 4, 0, 1, 0, false};
    }
}
}

bool CanSampleGIIrradianceFormat()
{
    return (GetGraphicsCaps().formatCaps[kGIIrradianceGraphicsFormat] & (1u << kFormatUsageBitSample)) != 0;
}

Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t type, const MemLabelId* label)
{
    const TextureTypeRow row = RowOfType(type);
    const core::string name = Format("Vuzad GI (%dx%d)%s", width, height, row.suffix);
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated, label != nullptr ? *label : kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    const uint32_t flags = row.creationFlags | (label != nullptr ? kLabelGivenFlag : 0u);
    if (!texture->InitTexture(width, height, row.format, flags, 1, -1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name.c_str());
    texture->SetUsageMode(row.lightmapFormat);
    texture->SetWrapMode(kClampWrap);
    texture->SetStoredColorSpace(row.colorSpace);
    if (row.pointFiltering)
        texture->SetFilterMode(0);
    ImageReference pixels;
    if (texture->GetWritableImageReference(pixels, 0, 0) && pixels.GetImageData() != nullptr)
        memset(pixels.GetImageData(), 0, size_t(pixels.GetRowBytes()) * size_t(pixels.GetHeight()));
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

bool GetSystemTextureSize(const Enlighten::InputWorkspace* workspace, const Enlighten::RadSystemCore* core, bool hasAlbedo, bool hasEmission,
                          int32_t type, int32_t& width, int32_t& height)
{
    switch (type)
    {
        case kGITextureAlbedo:
        case kGITextureEmissive:
            if (core == nullptr || (type == kGITextureAlbedo ? !hasAlbedo : !hasEmission))
                return false;
            return Enlighten::GetTextureSize(*core, Enlighten::kAlbedoTextureSize, width, height);
        case kGITextureCharting:
        case kGITextureIrradiance:
        case kGITextureDirectionality:
            if (core == nullptr)
                return false;
            width = core->m_OutputWidth;
            height = core->m_OutputHeight;
            return true;
        case kGITextureInputWorkspace:
        {
            if (workspace == nullptr)
                return false;
            const int32_t points = Enlighten::GetInputWorkspacePointCount(*workspace);
            if (points <= 0)
                return false;
            width = int32_t(std::sqrt(double(points)));
            if (width < 2)
                width = 1;
            height = int32_t(double(points) / width + 1.0);
            return true;
        }
        default: return false;
    }
}
