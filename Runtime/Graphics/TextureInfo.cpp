/*
 * Copies what binding needs from a texture into a plain record, with dataFlag choosing which ID
 * and size pair is taken.
 */
#include "Runtime/Graphics/TextureInfo.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDataSize.h"

void TextureInfo::SetFromTexture(TextureInfo& record, const Texture* texture, bool dataFlag)
{
    if (texture == nullptr)
    {
        // The other fields keep their earlier values, so a reused record still shows the previous
        // texture's size.
        record.textureID = TextureID();
        return;
    }
    record.textureID = dataFlag ? texture->GetUnscaledTextureID() : texture->GetTextureID();
    record.dimension = texture->GetDimension();
    record.vrUsage = 0;
    record.bindMS = 0;
    record.texelSize = texture->GetTexelSize();
    record.width = dataFlag ? texture->GetDataWidth() : texture->GetGLWidth();
    record.height = dataFlag ? texture->GetDataHeight() : texture->GetGLHeight();
    record.decodeValues = GetTextureDecodeValues(texture->GetUsageMode(), texture->GetActiveStoredColorSpace() == 1);
}
