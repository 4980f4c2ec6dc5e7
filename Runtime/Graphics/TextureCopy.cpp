/*
 * Moves texels in two steps, first between the CPU stores when both textures keep one, then on the
 * device, so a mismatch found in the CPU data stops the device copy that would have followed. Each
 * copy overload first checks the objects, which also creates render textures, then the sizes and
 * indexes it needs, and later steps rely on those checks. The overload for an element with all its
 * mips runs the single-level one once per mip. A conversion borrows a pooled render target, draws
 * into it, copies from it to the destination and hands it back.
 */
#include "Runtime/Graphics/TextureCopy.h"

#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// These are compared with Texture::GetDimension to choose how a conversion draws and whether its
// temporary target has to be a cube.
constexpr int32_t kDimension2D = 2;
constexpr int32_t kDimensionCube = 4;
constexpr int32_t kDimensionCubeArray = 6;
// Copy-support bit: render textures copy into textures.
constexpr uint32_t kCopyRenderTextureToTexture = 16;

// A cube has its six faces as elements 0 to 5. A 2D texture has one, so 0 is the only index
// ValidateElement lets through for it.
int32_t ElementCount(const Texture& texture)
{
    return texture.GetDimension() == 4 ? 6 : 1;
}

// A render texture without surfaces gets them; false when it cannot.
bool EnsureCreatedIfRenderTexture(Texture* texture)
{
    // The cast gives null for a texture that is no render texture, and such a texture passes
    // without further work. A null argument would pass too, which is why ValidateObjects tests for
    // null first.
    RenderTexture* renderTexture = dynamic_cast<RenderTexture*>(texture);
    return renderTexture == nullptr || RenderTexture::EnsureCreated(renderTexture) != nullptr;
}

// Runs before the other checks of each copy because it has a side effect they depend on: a render
// texture has its surfaces once this returns true. The source is handled completely before the
// destination is created, so a source that cannot be created leaves the destination as it was.
bool ValidateObjects(Texture* source, Texture* destination)
{
    VZ_CHECK_RETURN(source != nullptr, false, "Graphics.CopyTexture called with null source texture");
    VZ_CHECK_RETURN(destination != nullptr, false, "Graphics.CopyTexture called with null destination texture");
    VZ_CHECK_RETURN(EnsureCreatedIfRenderTexture(source), false, "Graphics.CopyTexture source render texture could not be created.");
    VZ_CHECK_RETURN(EnsureCreatedIfRenderTexture(destination), false, "Graphics.CopyTexture destination render texture could not be created.");
    return true;
}

// Looks at the colour format of the descriptor, which is where a depth render texture carries its
// depth format here. A Texture2D answers false whatever its format.
bool IsDepthTexture(const Texture& texture)
{
    const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(&texture);
    return renderTexture != nullptr && IsDepthFormat(renderTexture->GetRenderTextureDesc().colorFormat);
}

// Checks the source mip, the destination mip, the two elements and then identity, and logs only
// the first fault. Mip counts are exclusive limits: a 256 texture with a full chain has 9 levels,
// so mip 8 passes and mip 9 fails. MipSize and GetLevel take the indexes as given, so they must
// come after this.
bool ValidateElement(const Texture& source, int32_t sourceElement, int32_t sourceMip, const Texture& destination, int32_t destinationElement,
                     int32_t destinationMip)
{
    const InstanceID src = source.GetInstanceID(), dst = destination.GetInstanceID();
    if (sourceMip < 0 || sourceMip >= source.GetMipmapCount())
    {
        VZ_REPORT_OBJECT(
            kModeError, src, "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", sourceMip, source.GetMipmapCount());
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination.GetMipmapCount())
    {
        VZ_REPORT_OBJECT(kModeError,
                         dst,
                         "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                         destinationMip,
                         destination.GetMipmapCount());
        return false;
    }
    if (sourceElement < 0 || sourceElement >= ElementCount(source))
    {
        VZ_REPORT_OBJECT(kModeError,
                         src,
                         "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                         sourceElement,
                         ElementCount(source));
        return false;
    }
    if (destinationElement < 0 || destinationElement >= ElementCount(destination))
    {
        VZ_REPORT_OBJECT(kModeError,
                         dst,
                         "Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
                         destinationElement,
                         ElementCount(destination));
        return false;
    }
    // Only the very same level of the same element is refused. Copying mip 1 of a texture into mip
    // 0 of that texture passes here and is left to the size check. Textures are compared by device
    // ID, not by pointer.
    if (sourceElement == destinationElement && sourceMip == destinationMip && source.GetTextureID() == destination.GetTextureID())
    {
        VZ_REPORT_OBJECT(kModeError,
                         src,
                         "Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, dstElement %i, "
                         "dstMip %i).",
                         sourceElement,
                         sourceMip,
                         destinationElement,
                         destinationMip);
        return false;
    }
    return true;
}

// Halves the size once per level and stops at 1, so a chain that is not square keeps valid sizes:
// a width of 8 gives 1 at mip 3, and at mip 4 the shift gives 0, which becomes 1. The mip must
// already be in range.
int32_t MipSize(int32_t size, int32_t mip)
{
    return std::max(1, size >> mip);
}

// A view of one mip level of an element's readable pixels (offset past the chain before it).
struct LevelView
{
    // Points into the texture's own store and owns nothing, so the view must not outlive the copy
    // that asked for it.
    uint8_t* data = nullptr;
    uint32_t format = 0;
    // Bytes in this level alone. Equal lengths on both sides are what allows a plain memcpy
    // instead of a converting blit.
    uint64_t length = 0;
    ImageReference image;
};

// Finds the level by adding the bytes of all larger levels to the start of the element. For mip 1
// of a 256x256 RGBA32 texture the offset is 256 * 256 * 4 = 262144 and the length 128 * 128 * 4 =
// 65536. The answer is false when the texture has no CPU pixels; only the format is filled in
// then, and the callers go on with the device copy alone.
bool GetLevel(Texture& texture, int32_t element, int32_t mip, bool blockChain, LevelView& out)
{
    uint8_t* pixels = GetTexturePixelDataForElement(texture, element, out.format);
    if (pixels == nullptr)
        return false;
    const int32_t w = texture.GetGLWidth(), h = texture.GetGLHeight();
    const uint64_t offset = blockChain ? ComputeBlockMipChainSize(w, h, 1, out.format, mip) : ComputeMipChainSize(w, h, out.format, mip);
    out.data = pixels + offset;
    out.length = ComputeMipLevelSize(w, h, out.format, mip);
    const int32_t mw = MipSize(w, mip), mh = MipSize(h, mip);
    // The row length comes from the level's own width, not from that of mip 0, so rows of the
    // smaller levels follow each other without gaps.
    out.image = ImageReference(mw, mh, int32_t(ComputeRowBytes(mw, out.format)), GetTextureFormat(out.format), out.data);
    return true;
}

// The message is logged against the texture that is compressed, so the log entry leads to the
// right object even when the other side is plain.
void WarnCompressed(const Texture& texture, bool isSource, uint32_t format)
{
    if (isSource)
        VZ_REPORT_OBJECT(kModeWarning,
                         texture.GetInstanceID(),
                         "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format %i)",
                         int(format));
    else
        VZ_REPORT_OBJECT(
            kModeWarning,
            texture.GetInstanceID(),
            "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format %i)",
            int(format));
}

// Warns for the first compressed side; true when one is.
bool EitherCompressed(const Texture& source, const LevelView& src, const Texture& destination, const LevelView& dst)
{
    // The source is tested first, so two compressed textures give one warning, for the source.
    if (IsCompressedFormat(src.format))
    {
        WarnCompressed(source, true, src.format);
        return true;
    }
    if (IsCompressedFormat(dst.format))
    {
        WarnCompressed(destination, false, dst.format);
        return true;
    }
    return false;
}

// Dereferences the current device, so one must be installed before a copy gets as far as its
// device step.
GfxDevice& Device()
{
    return *GetGfxDevice();
}
}

// The render texture is asked for the format it can really use. A Texture2D stores a texture
// format instead, which is translated here; the sRGB variant is chosen only when the active colour
// space is linear and the texture's stored colour space is 1, so the same texture can give another
// answer after the colour space changes.
uint32_t GetTextureGraphicsFormat(const Texture& texture)
{
    if (const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(&texture))
        return renderTexture->GetUsableColorFormat();
    if (const Texture2D* texture2D = dynamic_cast<const Texture2D*>(&texture))
        return GetGraphicsFormat(uint32_t(texture2D->GetStoredTextureFormat()),
                                 GetQueriedActiveColorSpace() == kLinearColorSpace && texture.GetStoredColorSpace() == 1);
    // Other kinds of texture have no CPU pixels here either, since GetTexturePixelDataForElement
    // serves Texture2D alone.
    return 0;
}

uint8_t* GetTexturePixelDataForElement(Texture& texture, int32_t element, uint32_t& outGraphicsFormat)
{
    // Written before the tests for pixels, so the caller has the format even when the result is
    // null.
    outGraphicsFormat = GetTextureGraphicsFormat(texture);
    Texture2D* texture2D = dynamic_cast<Texture2D*>(&texture);
    if (texture2D == nullptr || texture2D->GetSharedTextureData() == nullptr)
        return nullptr;
    // Makes the store the texture's own (also for compressed formats, which have no image view).
    ImageReference view;
    // Called for its effect on the store; the view itself is not used. Writing through the pointer
    // without this step could change pixels held in common with another user of the store.
    texture2D->GetWritableImageReference(view, 0, 0);
    // Fetched again after the call above, because making the store the texture's own can replace
    // it. A pointer taken before that could refer to the old data.
    SharedTextureData* data = const_cast<SharedTextureData*>(texture2D->GetSharedTextureData());
    return data->GetImageData(element);
}

// Requires the same kind, size, element count and mip count, and compares no formats directly.
// Formats come into it through the byte size of the CPU data; when one side has no CPU pixels the
// device gets the pair as it is.
bool CopyTexture(Texture* source, Texture* destination)
{
    if (!ValidateObjects(source, destination))
        return false;
    const InstanceID src = source->GetInstanceID();
    if (source->GetDimension() != destination->GetDimension())
    {
        VZ_REPORT_OBJECT(kModeError,
                         src,
                         "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                         source->GetDimension(),
                         destination->GetDimension());
        return false;
    }
    if (source->GetDataWidth() != destination->GetDataWidth() || source->GetDataHeight() != destination->GetDataHeight() ||
        ElementCount(*source) != ElementCount(*destination))
    {
        VZ_REPORT_OBJECT(kModeError,
                         src,
                         "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                         source->GetDataWidth(),
                         source->GetDataHeight(),
                         ElementCount(*source),
                         destination->GetDataWidth(),
                         destination->GetDataHeight(),
                         ElementCount(*destination));
        return false;
    }
    if (source->GetMipmapCount() != destination->GetMipmapCount())
    {
        VZ_REPORT_OBJECT(kModeError,
                         src,
                         "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                         source->GetMipmapCount(),
                         destination->GetMipmapCount());
        return false;
    }
    // Comes after the size checks, which a texture compared with itself passes, so copying a
    // texture onto itself is reported with this message.
    if (source->GetTextureID() == destination->GetTextureID())
    {
        VZ_REPORT_OBJECT(kModeError, src, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
        return false;
    }
    Texture2D* src2D = dynamic_cast<Texture2D*>(source);
    Texture2D* dst2D = dynamic_cast<Texture2D*>(destination);
    uint32_t format;
    // Pixels are asked for only when both sides are Texture2D, and those of the destination only
    // when the source has some. One side without CPU pixels therefore skips the memory copy but
    // not the device copy.
    uint8_t* from = src2D != nullptr && dst2D != nullptr ? GetTexturePixelDataForElement(*source, 0, format) : nullptr;
    uint8_t* to = from != nullptr ? GetTexturePixelDataForElement(*destination, 0, format) : nullptr;
    if (to != nullptr)
    {
        const int64_t srcSize = src2D->GetSharedTextureData()->GetImageSize(), dstSize = dst2D->GetSharedTextureData()->GetImageSize();
        // The memcpy below writes the source's size into the destination, so this equality is what
        // keeps it in bounds. A 4x4 RGBA32 texture has 64 bytes and a 4x4 Alpha8 one 16, and that
        // pair is refused before the device is asked.
        if (srcSize != dstSize)
        {
            VZ_REPORT_OBJECT(
                kModeError,
                src,
                "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=%i dstsize=%i)",
                int(srcSize),
                int(dstSize));
            return false;
        }
        std::memcpy(to, from, size_t(srcSize));
    }
    // The device takes the destination first here, while CopyTextureElement and CopyTextureRegion
    // take the source first. Swapping the two would overwrite the source.
    Device().CopyTexture(destination->GetTextureID(), source->GetTextureID());
    return true;
}

// Validates mip 0 once for the element indexes, and needs equal mip counts so that each source
// level has a partner.
bool CopyTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement)
{
    if (!ValidateObjects(source, destination) || !ValidateElement(*source, sourceElement, 0, *destination, destinationElement, 0))
        return false;
    if (source->GetMipmapCount() != destination->GetMipmapCount())
    {
        VZ_REPORT_OBJECT(kModeError,
                         source->GetInstanceID(),
                         "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                         source->GetMipmapCount(),
                         destination->GetMipmapCount());
        return false;
    }
    // Each level goes through the single-level overload, which repeats its checks and compares the
    // sizes of that level. The loop stops at the first failure; levels copied before it stay
    // copied.
    for (int32_t mip = 0; mip < source->GetMipmapCount(); ++mip)
        if (!CopyTexture(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement, int32_t destinationMip)
{
    if (!ValidateObjects(source, destination) ||
        !ValidateElement(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    // The sizes compared are those of the chosen levels, not of the textures. Mip 1 of a 256
    // texture is 128 wide and fits mip 0 of a 128 texture, while mip 2 is 64 wide and is refused.
    const int32_t sw = MipSize(source->GetDataWidth(), sourceMip), sh = MipSize(source->GetDataHeight(), sourceMip);
    const int32_t dw = MipSize(destination->GetDataWidth(), destinationMip), dh = MipSize(destination->GetDataHeight(), destinationMip);
    if (sw != dw || sh != dh)
    {
        VZ_REPORT_OBJECT(
            kModeError, source->GetInstanceID(), "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw, sh, dw, dh);
        return false;
    }
    LevelView from, to;
    // Both levels must have CPU pixels for anything to be copied in memory; otherwise control goes
    // straight to the device copy.
    if (GetLevel(*source, sourceElement, sourceMip, false, from) && GetLevel(*destination, destinationElement, destinationMip, false, to))
    {
        // Equal lengths are copied as raw bytes without looking at the formats, so 2x2 RGBA32 into
        // 2x2 ARGB32 moves 16 bytes and reorders no channels. Other lengths are converted by the
        // blit, as RGBA32 (16 bytes) into Alpha8 (4 bytes). The blit works on plain pixels, so a
        // compressed side ends the copy before the device is asked.
        if (from.length == to.length)
            std::memcpy(to.data, from.data, size_t(from.length));
        else if (EitherCompressed(*source, from, *destination, to))
            return false;
        else
            to.image.BlitImage(from.image, BLIT_COPY);
    }
    Device().CopyTextureElement(source->GetTextureID(),
                                source->GetDimension() == 3 ? 0 : sourceElement,
                                sourceMip,
                                destination->GetTextureID(),
                                destination->GetDimension() == 3 ? 0 : destinationElement,
                                destinationMip);
    return true;
}

bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                 Texture* destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    if (!ValidateObjects(source, destination) ||
        !ValidateElement(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    const InstanceID src = source->GetInstanceID();
    // Signs are tested before the fit, because a negative start could hide in the sum: x = -1 with
    // width 4 ends at 3 and would seem to fit a level 8 wide. A width or height of zero passes.
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        VZ_REPORT_OBJECT(kModeError,
                         src,
                         "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, srcHeight %i, dstX %i, "
                         "dstY %i)",
                         sourceX,
                         sourceY,
                         width,
                         height,
                         destinationX,
                         destinationY);
        return false;
    }
    // The end of the region is exclusive, so in a level 8 wide x = 4 with width 4 ends at 8 and
    // fits, while x = 5 ends at 9 and is refused. The limits are those of the chosen mip.
    if (sourceX + width > MipSize(source->GetDataWidth(), sourceMip) || sourceY + height > MipSize(source->GetDataHeight(), sourceMip))
    {
        VZ_REPORT_OBJECT(
            kModeError,
            src,
            "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, srcHeight %i, srcMip %i)",
            sourceX,
            sourceY,
            width,
            height,
            sourceMip);
        return false;
    }
    if (destinationX + width > MipSize(destination->GetDataWidth(), destinationMip) ||
        destinationY + height > MipSize(destination->GetDataHeight(), destinationMip))
    {
        VZ_REPORT_OBJECT(kModeError,
                         src,
                         "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth %i, srcHeight %i, "
                         "dstMip %i)",
                         destinationX,
                         destinationY,
                         width,
                         height,
                         destinationMip);
        return false;
    }
    LevelView from, to;
    // The compression test runs only when both sides have CPU pixels, so its warning appears only
    // where a memory copy is being skipped. Unlike in the single-level overload, a compressed side
    // does not end the call: the CPU pixels stay as they were and the device still copies the
    // region.
    if (GetLevel(*source, sourceElement, sourceMip, true, from) && GetLevel(*destination, destinationElement, destinationMip, true, to) &&
        !EitherCompressed(*source, from, *destination, to))
        to.image.ClipImage(destinationX, destinationY, width, height).BlitImage(from.image.ClipImage(sourceX, sourceY, width, height), BLIT_COPY);
    const int32_t deviceSourceElement = source->GetDimension() == 3 ? 0 : sourceElement;
    const int32_t deviceDestinationElement = destination->GetDimension() == 3 ? 0 : destinationElement;
    // The source offset needs no test of its own: a region as wide and high as the level that has
    // already been found to fit can only start at 0,0. A depth source is a render texture and so
    // has no CPU pixels, which means that nothing has been copied yet when this refuses.
    if (IsDepthTexture(*source))
    {
        // Depth is copied only as a whole subresource.
        if (width != MipSize(source->GetDataWidth(), sourceMip) || height != MipSize(source->GetDataHeight(), sourceMip) || destinationX != 0 ||
            destinationY != 0)
        {
            VZ_REPORT_OBJECT(kModeError, src, "Graphics.CopyTexture called with depth resource with region not fitting whole subresource");
            return false;
        }
        // The whole level goes through the element copy, so the device is not asked for a region
        // of a depth surface.
        Device().CopyTextureElement(
            source->GetTextureID(), deviceSourceElement, sourceMip, destination->GetTextureID(), deviceDestinationElement, destinationMip);
        return true;
    }
    Device().CopyTextureRegion(source->GetTextureID(),
                               deviceSourceElement,
                               sourceMip,
                               RectInt{sourceX, sourceY, width, height},
                               destination->GetTextureID(),
                               deviceDestinationElement,
                               destinationMip,
                               destinationX,
                               destinationY);
    return true;
}

namespace
{
// Draws the source element into the temporary target; false (logged) for a pair of kinds that
// cannot be converted.
bool DrawConversion(Texture& source, int32_t sourceElement, const Texture& destination, RenderTexture& target)
{
    ShaderPassContext& passContext = GetGlobalPassContext();
    const Vector2f scale(1.0f, 1.0f), offset(0.0f, 0.0f);
    // A 2D source takes this path whatever the destination's kind. The blit fills the target,
    // which has the destination's size, so this is also where the image is scaled.
    if (source.GetDimension() == kDimension2D)
    {
        ImageFilterBlit::Blit(passContext, &source, &target, -1, 0, scale, offset, kBlitSetRenderTarget);
        return true;
    }
    if (source.GetDimension() != kDimensionCube)
        return true;
    const int32_t destinationDimension = destination.GetDimension();
    // Refused only here, after the target has been taken from the pool, so the caller must release
    // it when this answers false.
    if (destinationDimension != kDimensionCube && destinationDimension != kDimensionCubeArray)
    {
        VZ_REPORT_OBJECT(kModeError,
                         source.GetInstanceID(),
                         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=%i dst=%i)",
                         source.GetDimension(),
                         destinationDimension);
        return false;
    }
    // Without a material nothing is drawn, yet the answer is still true and the caller goes on to
    // copy the target.
    Material* material = GetConvertTextureMaterial(&source);
    if (material == nullptr)
        return true;
    // The index of the name is looked up on the first call and kept for later ones.
    static const int32_t s_FaceIndex = FastPropertyName("_faceIndex").index;
    // For a cube destination all six faces are drawn, for a cube array only the face of the source
    // element. Source element 3 gives faces 0 to 5 in the first case and just 3 in the second; in
    // both, face 3 of the target is filled, the one the caller copies.
    const int32_t first = destinationDimension == kDimensionCube ? 0 : sourceElement;
    const int32_t last = destinationDimension == kDimensionCube ? 5 : sourceElement;
    for (int32_t face = first; face <= last; ++face)
    {
        // Set again before each draw, because the shader reads the face to sample from this
        // property while the blit gets the same number as the face to draw into.
        passContext.properties.SetFloat(s_FaceIndex, 0, float(face));
        ImageFilterBlit::BlitWithMaterial(passContext, &source, &target, 0, *material, 0, kBlitSetRenderTarget, face, scale, offset);
    }
    return true;
}
}

bool ConvertTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement)
{
    // Tested before the textures are looked at, since the result can reach the destination only by
    // a copy from a render texture.
    if ((GetGraphicsCaps().copyTextureSupport & kCopyRenderTextureToTexture) == 0)
    {
        ErrorString("Graphics.ConvertTexture is not supported on the target device.");
        return false;
    }
    // The cast of a null destination gives null, so a missing destination gets past this and is
    // reported by ValidateObjects. Coming before that call also means that a refused render
    // texture is not created.
    if (dynamic_cast<RenderTexture*>(destination) != nullptr)
    {
        // The source has not been checked for null yet at this point.
        VZ_REPORT_OBJECT(kModeError,
                         source != nullptr ? source->GetInstanceID() : InstanceID(),
                         "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead.");
        return false;
    }
    if (!ValidateObjects(source, destination) || !ValidateElement(*source, sourceElement, 0, *destination, destinationElement, 0))
        return false;
    // Drawing happens in the destination's format, so the final device copy needs no conversion.
    // Formats that cannot be rendered to, as compressed ones commonly are, end here.
    const uint32_t format = GetTextureGraphicsFormat(*destination);
    if (!GetGraphicsCaps().IsFormatSupported(format, kFormatUsageRender, 0))
    {
        VZ_REPORT_OBJECT(kModeError,
                         source->GetInstanceID(),
                         "Unsupported destination format in Graphics.ConvertTexture (%i). This is likely because the device does not support this "
                         "format as a rendertarget format.",
                         int(format));
        return false;
    }
    // The target is a cube only when both ends are cube kinds. A cube source with a 2D destination
    // gets a flat target, and DrawConversion then refuses the pair.
    const bool cube = source->GetDimension() == kDimensionCube &&
                      (destination->GetDimension() == kDimensionCube || destination->GetDimension() == kDimensionCubeArray);
    const bool mips = destination->HasMipMap();
    // Automatic mip generation is switched off because the chain is built by one explicit call
    // after all drawing is done.
    uint32_t flags = RenderBufferManager::kTempNoGenerateMips;
    if (cube)
        flags |= RenderBufferManager::kTempCube;
    if (mips)
        flags |= RenderBufferManager::kTempMipMap;
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return false;
    RenderBufferManager::Textures& temporaries = manager->GetTextures();
    RenderTexture* target = temporaries.GetTempBufferBySize(destination->GetGLWidth(), destination->GetGLHeight(), 0, format, flags, 1, 0);
    if (target == nullptr)
        return false;
    GfxDevice& device = Device();
    // The sRGB-write state belongs to the device and outlives this call, so it is saved, set to
    // suit the format for the draw, and put back before the result is tested. That order restores
    // it on the refused path too.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(IsSRGBFormat(format));
    const bool drawn = DrawConversion(*source, sourceElement, *destination, *target);
    device.SetSRGBWrite(sRGBWrite);
    if (!drawn)
    {
        temporaries.ReleaseTempBuffer(target);
        return false;
    }
    if (mips)
    {
        target->GenerateMips();
        // The target is read at the source's element, since DrawConversion drew the face there,
        // and only the destination uses its own index. Face 3 converted into element 0 of a cube
        // array is read from face 3 of the target.
        for (int32_t mip = 0; mip < target->GetMipmapCount(); ++mip)
            device.CopyTextureElement(target->GetTextureID(), sourceElement, mip, destination->GetTextureID(), destinationElement, mip);
    }
    else
        device.CopyTextureElement(target->GetTextureID(), sourceElement, 0, destination->GetTextureID(), destinationElement, 0);
    // Released only after the copies have been issued, since the pool may hand the target to the
    // next caller.
    temporaries.ReleaseTempBuffer(target);
    return true;
}
