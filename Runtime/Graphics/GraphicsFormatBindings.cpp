#include "Runtime/Graphics/GraphicsFormatBindings.h"

#include <iterator>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/RegistrationTables.h"

namespace
{
bool GraphicsFormatUtility_IsCompressedTextureFormat(int32_t textureFormat)
{
    return IsAnyCompressedTextureFormat(textureFormat);
}

bool GraphicsFormatUtility_IsSRGBFormat(uint32_t format)
{
    return IsSRGBFormat(format);
}

uint32_t GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(uint32_t textureFormat, bool sRGB)
{
    return GetGraphicsFormat(textureFormat, sRGB);
}

uint32_t GraphicsFormatUtility_GetGraphicsFormat_Native_RenderTextureFormat(uint32_t renderTextureFormat, bool sRGB)
{
    return GetGraphicsFormatFromRenderTextureFormat(renderTextureFormat, sRGB);
}

uint32_t GraphicsFormatUtility_GetRenderTextureFormat(uint32_t format)
{
    return GetRenderTextureFormat(format);
}

const InternalCallBinding kGraphicsFormatBindings[] = {
    {"VuzadEngine.Experimental.Rendering.GraphicsFormatUtility::IsCompressedTextureFormat",
     reinterpret_cast<const void*>(&GraphicsFormatUtility_IsCompressedTextureFormat)},
    {"VuzadEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat", reinterpret_cast<const void*>(&GraphicsFormatUtility_IsSRGBFormat)},
    {"VuzadEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat",
     reinterpret_cast<const void*>(&GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat)},
    {"VuzadEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_RenderTextureFormat",
     reinterpret_cast<const void*>(&GraphicsFormatUtility_GetGraphicsFormat_Native_RenderTextureFormat)},
    {"VuzadEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat",
     reinterpret_cast<const void*>(&GraphicsFormatUtility_GetRenderTextureFormat)},
};
}

void AddGraphicsFormatBindings()
{
    AddInternalCallBindings(kGraphicsFormatBindings, std::size(kGraphicsFormatBindings));
}
