/*
 * Forwards script-side format calls to the engine's format tables, one call each. No state is kept
 * and arguments pass through unchecked, so a range rule such as reading 151 as format 0 is the
 * callee's.
 */
#include "Runtime/Graphics/GraphicsFormatBindings.h"

#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"

bool GraphicsFormatUtility_IsCompressedTextureFormat(int32_t textureFormat)
{
    return IsAnyCompressedTextureFormat(textureFormat);
}

bool GraphicsFormatUtility_IsSRGBFormat(uint32_t format)
{
    return IsSRGBFormat(format);
}

// sRGB is a request: the active colour space also decides which member is returned.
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
