/*
 * Turns level 0 of a texture into file bytes by checking the texture, borrowing a reference to its
 * pixels and passing that to the encoder for the requested format. Each failure made here is
 * logged and returned as false. The label function supplies the format's name for the general
 * failure message.
 */
#include "Modules/ImageConversion/Texture2D_EncodeTo.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

const char* GetTextureEncodeFormatLabel(int32_t format)
{
    switch (format)
    {
        case kTexEncodePNG: return "PNG";
        case kTexEncodeJPG: return "JPG";
        case kTexEncodeEXR: return "EXR";
        case kTexEncodeTGA: return "TGA";
        default: return "<Unknown 'TextureEncodeFormat' value>";
    }
}

bool EncodeTo(Texture2D& texture, dynamic_array<uint8_t>& output, int32_t format, int32_t flagsOrQuality)
{
    const int32_t textureFormat = texture.GetStoredTextureFormat();
    // Checked first, since the encoders work on plain pixels and not on compressed blocks.
    if (IsAnyCompressedTextureFormat(textureFormat))
    {
        ErrorStringObject("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.",
                          texture.GetInstanceID());
        return false;
    }
    ImageReference image;
    // Fails for a texture without CPU pixels, for example one whose shared data was set to null.
    if (!texture.GetWritableImageReference(image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", texture.GetInstanceID());
        return false;
    }
    bool encoded = false;
    switch (format)
    {
        case kTexEncodePNG: encoded = EncodeImageWithWriter(image, output, &WritePNG); break;
        case kTexEncodeJPG: encoded = EncodeImageToJPG(image, output, flagsOrQuality); break;
        case kTexEncodeEXR:
            // Returns directly, so this refusal logs its own message and not the general one as
            // well.
            if (!IsHighRangeTextureFormat(uint32_t(textureFormat)))
            {
                ErrorStringObject("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.",
                                  texture.GetInstanceID());
                return false;
            }
            encoded = EncodeImageToEXR(image, output, flagsOrQuality);
            break;
        case kTexEncodeTGA: encoded = EncodeImageWithWriter(image, output, &WriteTGA); break;
        // An unknown format leaves encoded false and ends in the report below.
        default: break;
    }
    if (encoded)
        return true;
    VZ_REPORT(kModeError, "Failed to encode to %s", GetTextureEncodeFormatLabel(format));
    return false;
}
