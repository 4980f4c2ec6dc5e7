/*
 * Carries script calls on textures over to the native Texture and Texture2D objects. Functions
 * that take a self resolve it through SelfOrRaise and test the result before use, so a failed
 * lookup ends in zero, false, null or an output left unwritten. Creation runs the other way: it
 * makes the native object first and ties it to the script object only once it is set up. Pixel
 * uploads borrow the script array for the length of the call, while pixel reads allocate a new
 * script array, sized here, and have it filled in place.
 */
#include "Runtime/Graphics/TextureBindings.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/Scripting.h"

bool Texture_get_isReadable(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr && texture->IsReadable();
}

int32_t Texture_GetDataHeight(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

int32_t Texture_GetDataWidth(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

// The result goes out through ret, which is written only when self resolves; otherwise it keeps
// whatever the caller put there.
void Texture_get_texelSize_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (Texture* texture = SelfOrRaise<Texture>(self))
        *ret = texture->GetTexelSize();
}

void Texture_set_filterMode(ScriptingObjectPtr self, int32_t value)
{
    if (Texture* texture = SelfOrRaise<Texture>(self))
        texture->SetFilterMode(value);
}

// Only the U setting is consulted, so a texture whose axes wrap differently is reported by its U
// mode.
int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr ? texture->GetSettings().m_WrapU : 0;
}

bool Texture2D_Internal_CreateImpl(ScriptingObjectPtr mono, int32_t w, int32_t h, int32_t mipCount, int32_t format, int32_t flags, void* nativeTex)
{
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    // mipCount comes after format and flags in this call, unlike in the script-facing signature,
    // so keep the order in mind when changing either.
    if (!texture->InitTextureFromGraphicsFormat(w, h, static_cast<uint32_t>(format), static_cast<uint32_t>(flags), mipCount, nativeTex))
    {
        // The wrapper is not attached yet, so a failed setup can drop the native object without
        // leaving mono bound to it.
        DestroySingleObject(texture);
        return false;
    }
    AttachScriptingWrapper(texture, mono);
    return true;
}

// The engine's built-in white texture; null before graphics have started.
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return ScriptingWrapperFor(BuiltinTextures::GetWhiteTexture());
}

// Changes the dimensions only: the stored format and the mip chain choice are read back from the
// texture and passed in again, so a texture created with kMipChain asks for mips at its new size
// too.
bool Texture2D_ResizeImpl(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    return texture != nullptr &&
           texture->Resize(width, height, texture->GetStoredTextureFormat(), (texture->GetCreationFlags() & Texture2D::kMipChain) != 0);
}

bool Texture2D_get_isReadable(ScriptingObjectPtr self)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    return texture != nullptr && texture->IsReadable();
}

void Texture2D_ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    if (Texture2D* texture = SelfOrRaise<Texture2D>(self))
        texture->Apply(updateMipmaps, makeNoLongerReadable);
}

int32_t Texture2D_get_format(ScriptingObjectPtr self)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    return texture != nullptr ? texture->GetStoredTextureFormat() : 0;
}

void Texture2D_GetPixelBilinearImpl_Injected(ScriptingObjectPtr self, int32_t image, float u, float v, ColorRGBAf* ret)
{
    if (Texture2D* texture = SelfOrRaise<Texture2D>(self))
        *ret = texture->GetPixelBilinear(image, u, v);
}

void Texture2D_ReadPixelsImpl_Injected(ScriptingObjectPtr self, Rectf* source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    // OpenGL ES reads rows bottom-up, as the pixel store keeps them: no flip is asked for.
    if (Texture2D* texture = SelfOrRaise<Texture2D>(self))
        texture->ReadPixels(0,
                            int32_t(source->x),
                            int32_t(source->y),
                            int32_t(source->width),
                            int32_t(source->height),
                            destX,
                            destY,
                            recalculateMipMaps ? 0x100u : 0u);
}

void Texture2D_SetAllPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t miplevel)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    // Stays in scope until the function returns, so the pointer handed to SetPixels32 remains
    // borrowed throughout the call.
    const BorrowedArray<ColorRGBA32> pixels(colors);
    if (texture != nullptr)
        texture->SetPixels32(pixels.begin(), int32_t(pixels.size()), miplevel);
}

void Texture2D_SetBlockOfPixels32(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ScriptingArrayPtr colors,
                                  int32_t miplevel)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    if (texture == nullptr)
        return;
    // The block is read from the array: an array shorter than the block is refused.
    const BorrowedArray<ColorRGBA32> pixels(colors);
    // SetPixels32Block receives no element count, so the length has to be compared here. A 4 by 4
    // block needs 16 elements: 15 are refused, 20 pass and the surplus is accepted. Widening
    // before the multiplication matters, since 65536 by 65536 would overflow 32 bits. A block with
    // a zero or negative side skips this test and is passed on.
    if (blockWidth > 0 && blockHeight > 0 && int64_t(pixels.size()) < int64_t(blockWidth) * blockHeight)
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", texture->GetInstanceID());
        return;
    }
    texture->SetPixels32Block(x, y, blockWidth, blockHeight, pixels.begin(), miplevel);
}

// Unlike the Color32 block upload, this passes the element count along with the pointer and does
// no length comparison of its own.
void Texture2D_SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t w, int32_t h, ScriptingArrayPtr pixel, int32_t miplevel,
                             int32_t frame)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    const BorrowedArray<ColorRGBAf> colors(pixel);
    if (texture != nullptr)
        texture->SetPixels(x, y, w, h, colors.begin(), int32_t(colors.size()), miplevel, frame);
}

ScriptingArrayPtr Texture2D_GetPixels32(ScriptingObjectPtr self, int32_t miplevel)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    // Readability has to be settled before the shared data is dereferenced below.
    if (texture == nullptr || !texture->CheckReadable())
        return nullptr;
    const SharedTextureData& data = *texture->GetSharedTextureData();
    const int32_t minimum = int32_t(GetTextureFormatMinimumSize(data.GetFormat()));
    // Each mip level halves the size, but never below one pixel or the format's minimum. A width
    // of 256 gives 32 at level 3; at level 10 the shift gives 0, which becomes 1, and then 4 if
    // the minimum is 4. The clamp keeps the shift count valid for a 32-bit integer.
    const int32_t width = std::max(std::max(1, data.GetWidth() >> std::clamp(miplevel, 0, 30)), minimum);
    const int32_t height = std::max(std::max(1, data.GetHeight() >> std::clamp(miplevel, 0, 30)), minimum);
    const int64_t count = int64_t(width) * height;
    ScriptingArrayPtr array = NewArrayOrRaise(GetCoreScriptingClasses().Class(kCore_Color32), sizeof(ColorRGBA32), count);
    if (array != nullptr)
        texture->GetPixels32(miplevel, static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(array, 0, sizeof(ColorRGBA32))), int32_t(count));
    return array;
}

ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    // A negative side returns null before anything is allocated; a zero side goes on and yields an
    // empty array.
    if (texture == nullptr || blockWidth < 0 || blockHeight < 0)
        return nullptr;
    const int64_t count = int64_t(blockWidth) * blockHeight;
    ScriptingArrayPtr array = NewArrayOrRaise(GetCoreScriptingClasses().Class(kCore_Color), sizeof(ColorRGBAf), count);
    // An empty array has no element 0 to take the address of, so the read is skipped.
    if (array != nullptr && count > 0)
        texture->GetPixels(
            x, y, blockWidth, blockHeight, miplevel, 0, static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(array, 0, sizeof(ColorRGBAf))));
    return array;
}

// A copy of the texture's CPU image data. A texture that keeps none answers an array of its image
// data's size, not filled, and logs why.
ScriptingArrayPtr Texture2D_GetRawTextureData(ScriptingObjectPtr self)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    if (texture == nullptr)
        return nullptr;
    // A null data pointer marks the unreadable case from here on: it selects how the size is
    // worked out and later stops the copy.
    const SharedTextureData* data = texture->IsReadable() ? texture->GetSharedTextureData() : nullptr;
    // Covers all images, not just the first: 1000 bytes per image and 6 images give 6000. Without
    // CPU data the same product is formed from the texture's own figures, widened to 64 bits
    // before multiplying.
    const int64_t size =
        data != nullptr ? data->GetImageSize() * data->GetImageCount() : int64_t(texture->GetImageDataSize()) * texture->GetImageCount();
    ScriptingArrayPtr array = NewArrayOrRaise(GetCommonScriptingClasses().byte, 1, size);
    if (array == nullptr)
        return nullptr;
    if (data == nullptr)
    {
        ErrorStringObject("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player", texture->GetInstanceID());
        // The caller gets a non-null array here, so null is not the sign of an unreadable texture.
        return array;
    }
    if (size > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), data->GetData(), size_t(size));
    return array;
}
