/*
 * Turns a render texture description into device surfaces and gives them back on release. Setters
 * edit the description, AwakeFromLoad clamps it, and Create validates it, settles the format and
 * sample count, then makes a colour surface, a depth surface and, where needed, a resolved one.
 * Once created, size, format and layout are frozen, because releasing recomputes from them the
 * memory that Create counted. Textures share a linked list, which ReleaseAll walks, and a map from
 * surface to texture, whose entries also mark a creation that ran to its end.
 */
#include "Runtime/Graphics/RenderTexture.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Logging/LogAssert.h"

VZ_DEFINE_OBJECT_CLASS(RenderTexture)
VZ_DEFINE_OBJECT_CLASS(LowerResBlitTexture)

namespace
{
// SetDimension tests the range from kDimension2D to kDimensionCubeArray, so these values must stay
// contiguous.
constexpr int32_t kDimension2D = 2;
constexpr int32_t kDimension3D = 3;
constexpr int32_t kDimensionCube = 4;
constexpr int32_t kDimension2DArray = 5;
constexpr int32_t kDimensionCubeArray = 6;
// With native support in the caps, these two formats make the depth surface the one that is
// sampled; see IsDepthTarget.
constexpr uint32_t kFormatDepthOnly = 142;
constexpr uint32_t kFormatShadowMap = 143;
// Applied both when a description is sanitized and again in Create, since SetAntiAliasing sets no
// upper limit of its own.
constexpr int32_t kMaxSamples = 32;

// Colour and depth surface flags handed to the device.
constexpr uint32_t kSurfaceMips = 0x2;
constexpr uint32_t kSurfaceSRGBWrite = 0x4;
constexpr uint32_t kSurfaceShadowMap = 0x8;
constexpr uint32_t kSurfaceRandomWrite = 0x10;
constexpr uint32_t kSurfaceDepthOption = 0x20;
// Besides its use by the device, this bit exempts a surface from the platform failure test at the
// end of Create.
constexpr uint32_t kSurfaceNoTextureID = 0x40;
constexpr uint32_t kSurfaceGenerateMips = 0x80;
constexpr uint32_t kSurfaceDynamicScale = 0x100;
constexpr uint32_t kSurfaceVR = 0x200;
constexpr uint32_t kSurfaceNoDepthBuffer = 0x1000;
constexpr uint32_t kSurfaceMemoryless = 0x2000;
constexpr uint32_t kSurfaceBindMS = 0x4000;
constexpr uint32_t kSurfaceNoVerticalFlip = 0x8000;

// The render textures "release all" walks.
RenderTexture* s_AllRenderTextures = nullptr;

// Surfaces are keyed by address, so an entry has to leave the map before its surface is destroyed;
// a later surface at the same address would otherwise find the old texture.
struct SurfaceHash
{
    uint32_t operator()(RenderSurfaceBase* surface) const { return HashPointer(surface); }
};

hash_map<RenderSurfaceBase*, RenderTexture*, SurfaceHash>& RenderTextureMap()
{
    // Built on the first call rather than at program start, so it does not depend on the order in
    // which static objects are initialized.
    static hash_map<RenderSurfaceBase*, RenderTexture*, SurfaceHash> s_Map(kMemRenderer);
    return s_Map;
}

bool IsPowerOfTwoSize(int32_t value)
{
    // A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4. The test for a positive
    // value is needed because 0 would pass the bit test.
    return value > 0 && (value & (value - 1)) == 0;
}

bool IsLinear()
{
    return GetQueriedActiveColorSpace() == kLinearColorSpace;
}

int32_t InstanceOf(const RenderTexture* owner)
{
    // ID 0 stands for a description that is validated without a texture behind it.
    return owner != nullptr ? owner->GetInstanceID() : 0;
}

bool IsDepthTarget(uint32_t format, const GraphicsCaps& caps)
{
    // Without the matching native capability the same format counts as an ordinary colour target,
    // and the colour surface keeps the texture ID.
    return (format == kFormatDepthOnly && caps.hasNativeDepthTexture) || (format == kFormatShadowMap && caps.hasNativeShadowMap);
}

bool IsLayered(int32_t dimension)
{
    // A plain cube is left out: its six faces are counted separately by GetGLDepth and
    // GetRuntimeMemorySize.
    return dimension == kDimension3D || dimension == kDimension2DArray || dimension == kDimensionCubeArray;
}

// The first sample count from `samples` down that the device renders both formats with.
int32_t SupportedSampleCount(int32_t samples, uint32_t colorFormat, uint32_t depthStencilFormat, const GraphicsCaps& caps)
{
    // Halves the count until both formats pass. With a request for 8 where 2 is the highest usable
    // count, it tests 8, 4 and 2 and returns 2; if 2 fails as well, the result is 1.
    for (int32_t s = samples; s >= 2; s /= 2)
    {
        const uint32_t index = GetMSAAUsageIndex(uint32_t(s));
        // A count without a usage index of its own is tested as plain rendering.
        const uint32_t usage = index != 0 ? GetMSAAUsage(index) : kFormatUsageRender;
        // Depth format 0 means that there is no depth buffer, so the colour format alone decides.
        if (caps.IsFormatSupported(colorFormat, usage, 0) && (depthStencilFormat == 0 || caps.IsFormatSupported(depthStencilFormat, usage, 0)))
            return s;
    }
    return 1;
}
}

// Repairs values silently, unlike ValidateRenderTextureDesc, which reports what it finds. It runs
// when a texture awakes, before the texel size is worked out from the width and height.
void SanitizeRenderTextureDesc(RenderTextureDesc& desc)
{
    desc.width = std::max(desc.width, 1);
    desc.height = std::max(desc.height, 1);
    desc.volumeDepth = std::max(desc.volumeDepth, 1);
    // Counts below 2 become 1 and counts above 32 become 32; 64 ends as 32, while 4 stays 4.
    desc.antiAliasing = desc.antiAliasing > kMaxSamples ? kMaxSamples : desc.antiAliasing < 2 ? 1 : desc.antiAliasing;
    if (IsDepthFormat(desc.colorFormat))
        desc.flags &= ~kRTFlagMipMap;
    // The width wins for a cube: 256 x 128 becomes 256 x 256. This follows the clamping, so both
    // sides are at least 1.
    if (desc.dimension == kDimensionCube)
        desc.height = desc.width;
}

// Returns false after logging an error, but it may also change the description of a request it
// accepts: it can shrink the size, drop colour memoryless, add a depth buffer and reset the shadow
// sampling mode. Callers must therefore read the description again afterwards. The owner may be
// null, in which case the requested format is tested as it stands.
bool ValidateRenderTextureDesc(RenderTextureDesc& desc, const RenderTexture* owner)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t id = InstanceOf(owner);
    if (desc.width <= 0 || desc.height <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (desc.dimension == kDimensionCube && (!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height) || desc.width != desc.height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    const int32_t maxSize = caps.maxRenderTextureSize;
    if (desc.width > maxSize || desc.height > maxSize)
    {
        // An oversized request is shrunk when both sides are powers of two and refused otherwise.
        if (!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        // The loop below never takes a side under 4, so with a smaller limit it would not end.
        if (maxSize < 4)
        {
            VZ_REPORT_OBJECT(kModeError, id, "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", maxSize);
            return false;
        }
        // Both sides are halved together, even if one of them already fits, which keeps the
        // proportions until a side reaches 4. With a limit of 8192, 16384 x 4096 becomes 8192 x
        // 2048.
        while (desc.width > maxSize || desc.height > maxSize)
        {
            desc.width = std::max(desc.width / 2, 4);
            desc.height = std::max(desc.height / 2, 4);
        }
    }
    // With an owner the test runs on the format that will really be used, after any fallback, and
    // the lookup may log messages of its own.
    const uint32_t format = owner != nullptr ? owner->GetUsableColorFormat() : desc.colorFormat;
    if (!caps.IsFormatSupported(format, kFormatUsageRender, 0))
    {
        VZ_REPORT_OBJECT(
            kModeError, id, "RenderTexture.Create failed: format unsupported - %s (%d).", GetFormatString(format).c_str(), int(desc.colorFormat));
        return false;
    }
    // The linear twin is tested, so an sRGB format is accepted for random writes if its linear
    // form supports load and store.
    if ((desc.flags & kRTFlagRandomWrite) != 0 && !caps.IsFormatSupported(GetLinearFormat(format), kFormatUsageBitLoadStore, 0))
    {
        VZ_REPORT_OBJECT(kModeError,
                         id,
                         "RenderTexture.Create failed: format unsupported for random writes - %s (%d).",
                         GetFormatString(format).c_str(),
                         int(desc.colorFormat));
        return false;
    }
    const bool depthProperty = IsDepthFormat(desc.colorFormat);
    // The first matching case supplies the message. A volume passes without render-to-3D support
    // when random write is requested, but it still needs 3D textures as such.
    const char* dimensionError = nullptr;
    if (desc.dimension == kDimensionCube && depthProperty && !caps.hasRenderToCubemapDepth)
        dimensionError = "RenderTexture.Create failed: depth cubemap not supported.";
    else if (desc.dimension == kDimensionCubeArray && !caps.hasCubeArrayTexture)
        dimensionError = "RenderTexture.Create failed: CubeArray textures are not supported.";
    else if (desc.dimension == kDimension2DArray && !caps.has2DArrayTexture)
        dimensionError = "RenderTexture.Create failed: 2DArray textures are not supported.";
    else if (desc.dimension == kDimension3D && (!caps.has3DTexture || (!caps.hasRenderTo3D && (desc.flags & kRTFlagRandomWrite) == 0)))
        dimensionError = "RenderTexture.Create failed: volume texture not supported.";
    if (dimensionError != nullptr)
    {
        ErrorStringObject(dimensionError, id);
        return false;
    }
    if ((desc.flags & kRTFlagRandomWrite) != 0 && (desc.memoryless & kRTMemorylessColor) != 0)
    {
        WarningStringObject("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
                            "RenderTextureMemoryles.Color.",
                            id);
        desc.memoryless &= ~kRTMemorylessColor;
    }
    const bool depthTarget = IsDepthTarget(desc.colorFormat, caps);
    // Volumes may have no depth at all, while a depth target of another dimension cannot do
    // without it: format 0 is raised to 1, the 16 bit one, with a warning instead of a failure.
    if (desc.dimension != kDimension3D)
    {
        if (depthTarget && desc.depthFormat == 0)
        {
            WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth "
                                "buffer.",
                                id);
            desc.depthFormat = 1;
        }
    }
    else if (depthTarget || desc.depthFormat != 0)
    {
        ErrorStringObject("RenderTexture.Create failed: 3D textures with depth are not supported.", id);
        return false;
    }
    // A validated shadow map starts from mode 0. SetShadowSamplingMode has no check for a created
    // texture, so the mode can be changed afterwards.
    if (desc.colorFormat == kFormatShadowMap)
        desc.shadowSamplingMode = 0;
    return true;
}

RenderTexture::RenderTexture(MemLabelId label)
    : Texture(label)
{
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    // The second ID is reserved for the object's whole life and lent to the depth surface whenever
    // Create decides that depth can be sampled beside colour.
    if (GfxDevice* device = GetGfxDevice())
        m_SecondaryTexID = device->CreateTextureID();
    m_ContentsNotFlipped = !GetGraphicsCaps().usesBottomUpTextureCoords;
}

RenderTexture::~RenderTexture()
{
    // Returns the ID to the device; its registration is undone earlier, in Teardown. ID 0 means
    // that the constructor had no device to take one from.
    if (m_SecondaryTexID.m_ID != 0)
        if (GfxDevice* device = GetGfxDevice())
            device->FreeTextureID(m_SecondaryTexID);
}

RenderTexture* RenderTexture::NewRenderTexture(MemLabelId label)
{
    // The result has no surfaces yet: it is registered, reset to defaults and linked into the list
    // by AwakeFromLoad, but Create or EnsureCreated must still be called before rendering.
    RenderTexture* texture = VZ_NEW(RenderTexture, label)(label);
    texture->AllocateAndRegisterInstanceID();
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    return texture;
}

void RenderTexture::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<RenderTexture>(row, false));
}

namespace
{
RenderTextureDestroyedCallback s_DestroyedCallback = nullptr;
}

void SetRenderTextureDestroyedCallback(RenderTextureDestroyedCallback callback)
{
    // There is a single slot, so a new callback replaces the previous one and null switches the
    // notification off.
    s_DestroyedCallback = callback;
}

// The callback comes first, while the surfaces and the description are still intact for it to look
// at. The surfaces go next, then the list entry, and the base class is torn down last.
void RenderTexture::Teardown()
{
    if (s_DestroyedCallback != nullptr)
        s_DestroyedCallback(*this);
    Release();
    // A texture that never awoke is not in the list. The expression below picks whichever pointer
    // refers to this texture, the previous entry's link or the list head, and makes it skip to the
    // next entry.
    if (m_Linked)
    {
        (m_ListPrevious != nullptr ? m_ListPrevious->m_ListNext : s_AllRenderTextures) = m_ListNext;
        if (m_ListNext != nullptr)
            m_ListNext->m_ListPrevious = m_ListPrevious;
        m_ListPrevious = m_ListNext = nullptr;
        m_Linked = false;
    }
    UnregisterTextureID(m_SecondaryTexID);
    Super::Teardown();
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SanitizeRenderTextureDesc(m_Desc);
    // Awaking can happen more than once. Linking the list head a second time would make it its own
    // successor, and ReleaseAll would never reach the end.
    if (!m_Linked)
    {
        m_ListNext = s_AllRenderTextures;
        if (m_ListNext != nullptr)
            m_ListNext->m_ListPrevious = this;
        s_AllRenderTextures = this;
        m_Linked = true;
    }
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

int32_t RenderTexture::GetGLDepth() const
{
    if (m_Desc.dimension == kDimensionCube)
        return 6;
    // For a cube array the volume depth is returned as it stands, not multiplied by six.
    return IsLayered(m_Desc.dimension) ? m_Desc.volumeDepth : 1;
}

uint32_t RenderTexture::GetUsableColorFormat() const
{
    return GetUsableColorFormat(m_Desc.colorFormat, !HasFlag(kRTFlagNoCompatibleFormat));
}

// Finds the format to create surfaces with, or returns 0 after logging an error. With fallback
// allowed, a compatible format replaces the requested one with a warning; without it, the
// requested format must itself be renderable. Create, its validation and ApplySettings each go
// through here, so each of them can log.
uint32_t RenderTexture::GetUsableColorFormat(uint32_t format, bool allowFallback) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t id = GetInstanceID();
    const uint32_t compatible = caps.GetCompatibleFormat(format, kFormatUsageRender);
    if (compatible == 0)
    {
        VZ_REPORT_OBJECT(kModeError,
                         id,
                         "Failed to create RenderTexture with %s (%d) format. The platform doesn't support that format, and it doesn't have a "
                         "compatible format.",
                         GetFormatString(format).c_str(),
                         int(format));
        return 0;
    }
    // This is tested before the general fallback, because an sRGB request outside linear colour
    // space is turned down even if the device supports the format.
    if (!IsLinear() && IsSRGBFormat(format))
    {
        if (allowFallback)
        {
            WarningStringObject("Requested RenderTexture with sRGB format. sRGB formats are not supported in gamma mode, fallback to a UNorm format.",
                                id);
            return compatible;
        }
        ErrorStringObject("Failed to create RenderTexture with an sRGB format. sRGB formats are not supported in gamma mode.", id);
        return 0;
    }
    if (allowFallback)
    {
        if (compatible != format)
            VZ_REPORT_OBJECT(kModeWarning,
                             id,
                             "Requested RenderTexture format %s (%d) is not supported on this platform, using %s (%d) fallback format",
                             GetFormatString(format).c_str(),
                             int(format),
                             GetFormatString(compatible).c_str(),
                             int(compatible));
        return compatible;
    }
    // In the strict case the compatible format merely appears in the error text as a suggestion.
    if (caps.IsFormatSupported(format, kFormatUsageRender, 0))
        return format;
    VZ_REPORT_OBJECT(kModeError,
                     id,
                     "Failed to create RenderTexture with %s (%d) format. That format isn't supported. You can use %s (%d) format instead.",
                     GetFormatString(format).c_str(),
                     int(format),
                     GetFormatString(compatible).c_str(),
                     int(compatible));
    return 0;
}

bool RenderTexture::IsDynamicallyScaled() const
{
    // The flag alone is a request; without device support the surfaces are created at a fixed
    // size.
    return HasFlag(kRTFlagUseDynamicScale) && GetGraphicsCaps().hasDynamicResolution;
}

int32_t RenderTexture::GetScaledWidth() const
{
    // Without a dynamic-resolution scaler the scale is 1.
    return m_Desc.width;
}

int32_t RenderTexture::GetScaledHeight() const
{
    return m_Desc.height;
}

// Does nothing and returns true for a texture that is already created. Passing skipValidation also
// skips the corrections that validation makes, such as shrinking an oversized texture, so the
// description must already fit the device.
bool RenderTexture::Create(bool skipValidation)
{
    if (IsCreated())
        return true;
    // Drops handles left from an earlier attempt, which would otherwise be overwritten without
    // being destroyed.
    ReleaseSurfaces();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Conversion on write needs the flag, linear colour space and a format that is not floating
    // point. The same result is stored as the texture's colour space at the end.
    const bool sRGBWrite = HasFlag(kRTFlagSRGB) && IsLinear() && !IsIEEEFloatFormat(m_Desc.colorFormat);
    if (!skipValidation && !ValidateRenderTextureDesc(m_Desc, this))
        return false;
    const uint32_t format = GetUsableColorFormat();
    const bool depthTarget = IsDepthTarget(format, caps);
    // This refers to m_Desc itself, so everything below works with the values validation may just
    // have changed.
    const RenderTextureDesc& d = m_Desc;
    bool mips = HasFlag(kRTFlagMipMap);
    // A size such as 640 x 480 keeps its mips only at npotLevel 2.
    if (!IsPowerOfTwoSize(d.width) || !IsPowerOfTwoSize(d.height))
        mips = mips && caps.npotLevel == 2;

    int32_t samples = std::min(d.antiAliasing, kMaxSamples);
    bool multisampled = false;
    if (d.depthFormat == 0)
    {
        samples = samples < 2 ? 1 : samples;
        multisampled = samples >= 2;
    }
    else
    {
        // With a depth buffer, multisampling is limited to 2D and, where the device can do it, 2D
        // arrays. A cube that asks for 8 samples gets 1, while a 2D texture gets the highest
        // halved count that suits both colour and depth.
        const bool msaaDimension = d.dimension == kDimension2D || (d.dimension == kDimension2DArray && caps.hasRenderTargetArrayMSAA);
        samples =
            caps.hasRenderTargetMSAA && msaaDimension ? SupportedSampleCount(samples, format, GetDepthStencilGraphicsFormat(d.depthFormat), caps) : 1;
        multisampled = samples >= 2;
    }
    // True when no separate resolved surface is needed, either because the device resolves by
    // itself or because shaders bind the multisampled surface directly.
    bool autoResolved = false;
    if (multisampled)
    {
        mips = false;
        autoResolved = HasFlag(kRTFlagBindMS) || (d.dimension == kDimension2DArray ? caps.hasAutoResolveArrayMSAA : caps.hasAutoResolveMSAA);
    }

    // Texture IDs of the surfaces.
    TextureID colorID, resolvedID, depthID;
    m_DepthHasTextureId = false;
    // The main texture ID goes to the surface that is sampled: the resolved one if a separate
    // resolve is needed, otherwise the colour surface. A depth target gives it to the depth
    // surface instead; when multisampled, that takes the bind or keep flag.
    if (!depthTarget)
    {
        (multisampled && !autoResolved ? resolvedID : colorID) = m_TexID;
        bool depthGetsID = HasFlag(kRTFlagSampleableDepth);
        // Depth may also become sampleable without being asked for. A 2D texture must be
        // single-sampled; a 2D array may be multisampled if it resolves automatically and has a VR
        // usage. An array with 4 samples and VR usage 0 therefore gets no depth ID here.
        if (!depthGetsID && d.depthFormat != 0 && caps.hasSampleableDepthSurfaces)
            depthGetsID = (d.dimension == kDimension2D && !multisampled) ||
                          (d.dimension == kDimension2DArray && !(multisampled && !(autoResolved && d.vrUsage != 0)));
        if (depthGetsID)
        {
            depthID = m_SecondaryTexID;
            // Remembered because registering the ID and applying sampler settings must later cover
            // the second ID too.
            m_DepthHasTextureId = true;
        }
    }
    else if (HasFlag(kRTFlagBindMS) || !multisampled || HasFlag(kRTFlagDepthKeepsTextureId))
        depthID = m_TexID;

    const bool dynamicScale = IsDynamicallyScaled();
    uint32_t colorFlags = (mips ? kSurfaceMips : 0) | (sRGBWrite ? kSurfaceSRGBWrite : 0) | (HasFlag(kRTFlagRandomWrite) ? kSurfaceRandomWrite : 0) |
                          (HasFlag(kRTFlagGenerateMips) ? kSurfaceGenerateMips : 0) |
                          (!HasFlag(kRTFlagAllowVerticalFlip) ? kSurfaceNoVerticalFlip : 0) | (dynamicScale ? kSurfaceDynamicScale : 0) |
                          (d.vrUsage != 0 ? kSurfaceVR : 0) | (HasFlag(kRTFlagBindMS) ? kSurfaceBindMS : 0);
    // The two bits cover separate cases: the colour bit counts at exactly 1 sample, the MSAA bit
    // from 2 samples up. The requested count decides, not the one the device settled on.
    if (((d.memoryless & kRTMemorylessColor) != 0 && d.antiAliasing == 1) || ((d.memoryless & kRTMemorylessMSAA) != 0 && d.antiAliasing >= 2))
        colorFlags |= kSurfaceMemoryless;
    if (depthTarget || (!multisampled && colorID.m_ID == 0))
        colorFlags |= kSurfaceNoTextureID;

    uint32_t colorFormat = format;
    // A depth target still gets a colour surface, so its depth format is replaced by one for
    // colour. The first of 66 and 67 that can be rendered to is taken, and 8 is used without a
    // test if neither can.
    if (depthTarget)
        colorFormat = caps.IsFormatSupported(66, kFormatUsageRender, 0) ? 66 : caps.IsFormatSupported(67, kFormatUsageRender, 0) ? 67 : 8;
    // The volume depth is ignored for 2D and cube textures, so a leftover value there does no
    // harm.
    const int32_t slices = d.dimension == kDimension2D || d.dimension == kDimensionCube ? 1 : d.volumeDepth;
    m_ColorHandle = device->CreateRenderColorSurface(colorID, d.width, d.height, samples, slices, d.mipCount, d.dimension, colorFormat, colorFlags);
    // The resolve target matches the colour surface in size, slices and format but has a single
    // sample.
    if (multisampled && !autoResolved && !HasFlag(kRTFlagNoResolvedSurface))
        m_ResolvedColorHandle =
            device->CreateRenderColorSurface(resolvedID, d.width, d.height, 1, slices, d.mipCount, d.dimension, colorFormat, colorFlags);
    if (multisampled && !caps.usesBottomUpTextureCoords)
        m_ContentsNotFlipped = true;

    uint32_t depthFlags =
        (d.colorFormat == kFormatShadowMap ? kSurfaceShadowMap : 0) | (HasFlag(kRTFlagDepthSurfaceOption) ? kSurfaceDepthOption : 0) |
        (!HasFlag(kRTFlagAllowVerticalFlip) ? kSurfaceNoVerticalFlip : 0) | ((d.memoryless & kRTMemorylessDepth) != 0 ? kSurfaceMemoryless : 0) |
        (dynamicScale ? kSurfaceDynamicScale : 0) | (d.vrUsage != 0 ? kSurfaceVR : 0);
    // The depth surface is created even without a depth buffer, since the check below expects a
    // valid handle for it.
    if (d.depthFormat == 0)
        depthFlags |= kSurfaceNoDepthBuffer | (depthID.m_ID == 0 ? kSurfaceNoTextureID : 0);
    // No resolved depth surface is ever made, so sampleable depth in a multisampled texture has to
    // be bound with its samples.
    m_DepthBoundMultisampled = HasFlag(kRTFlagBindMS) || (multisampled && HasFlag(kRTFlagSampleableDepth));
    if (m_DepthBoundMultisampled)
        depthFlags |= kSurfaceBindMS;
    m_DepthHandle = device->CreateRenderDepthSurface(depthID, d.width, d.height, samples, slices, d.dimension, uint32_t(d.depthFormat), depthFlags);

    // A surface whose platform part failed counts as missing; the device marks it with the bit a
    // surface without storage is asked for with.
    const auto usable = [](RenderSurfaceHandle handle, uint32_t requested) {
        return handle.IsValid() && ((handle.object->flags & kSurfaceFlagPlatformCreationFailed) == 0 || (requested & kSurfaceNoTextureID) != 0);
    };
    if (!usable(m_ColorHandle, colorFlags) || !usable(m_DepthHandle, depthFlags))
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        // Nothing has entered the map yet, so this destroys what was made without lowering a
        // memory count that was never raised.
        ReleaseSurfaces();
        return false;
    }
    // ReleaseSurfaces subtracts a freshly computed size, so whatever GetRuntimeMemorySize reads
    // from the description must not change while the texture is created.
    device->AddRenderTextureBytes(int64_t(GetRuntimeMemorySize()));
    RegisterTextureID(m_TexID);
    if (m_DepthHasTextureId)
        RegisterTextureID(m_SecondaryTexID);
    device->SetRenderSurfaceName(m_ColorHandle.object, GetName());
    device->SetRenderSurfaceName(m_DepthHandle.object, GetName());
    // The colour entry doubles as the sign of a finished creation that ReleaseSurfaces looks for.
    UpdateRenderTextureMap(m_ColorHandle.object, this);
    UpdateRenderTextureMap(m_DepthHandle.object, this);
    m_ColorSpace = sRGBWrite ? 1 : 0;
    // Takes the settled value rather than the flag: a multisampled texture ends up with one mip
    // level even if mips were requested.
    UpdateTexelSizeAndMipCount(mips);
    ApplySettings();
    return true;
}

// Creates on demand, with validation. Null comes back both for a null texture and for one that
// could not be created, so one check covers both.
RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated())
        texture->Create(false);
    return texture->IsCreated() ? texture : nullptr;
}

// Detaches the texture from rendering if it is still in use, with a warning, and then destroys its
// surfaces. It can be called on a texture that was never created.
void RenderTexture::Release()
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && IsCreated())
    {
        const char* warning = nullptr;
        if (GetActive(0) == this)
            warning = "Releasing render texture that is set to be RenderTexture.active!";
        else
        {
            for (int32_t i = 0; i < GfxRenderTargetSetup::kMaxColorTargets && warning == nullptr; ++i)
            {
                // Slots past the active count are treated as empty without asking the device for
                // them.
                RenderSurfaceBase* active = i < device->GetActiveRenderTargetCount() ? device->GetActiveRenderColorSurface(i).object : nullptr;
                if (active != nullptr && (active == m_ColorHandle.object || active == m_ResolvedColorHandle.object || active == m_DepthHandle.object))
                    warning = "Releasing render texture that has a target bound as an active color surface!";
            }
            if (warning == nullptr && m_DepthHandle.IsValid() && device->GetActiveRenderDepthSurface().object == m_DepthHandle.object)
                warning = "Releasing render texture that has a target bound as an active depth surface!";
        }
        if (warning != nullptr)
        {
            WarningStringObject(warning, GetInstanceID());
            // Unbinding has to come before ReleaseSurfaces, or the device would be left with a
            // destroyed surface as its target.
            SetActive(nullptr);
        }
    }
    ReleaseSurfaces();
}

void RenderTexture::ReleaseSurfaces()
{
    GfxDevice* device = GetGfxDevice();
    // Only a finished creation entered its surfaces and counted its memory.
    const bool entered = m_ColorHandle.IsValid() && QueryRenderTextureMap(m_ColorHandle.object) == this;
    // The size must be taken while the surfaces exist, because GetRuntimeMemorySize returns 0 for
    // a texture that is not created.
    if (device != nullptr && entered)
        device->AddRenderTextureBytes(-int64_t(GetRuntimeMemorySize()));
    // The entries go before the check for a device, so the map forgets this texture even when
    // there is no device left to destroy its surfaces.
    RemoveFromRenderTextureMap(m_ColorHandle.object);
    RemoveFromRenderTextureMap(m_DepthHandle.object);
    if (device == nullptr)
        return;
    for (RenderSurfaceHandle* handle : {&m_ColorHandle, &m_ResolvedColorHandle, &m_DepthHandle})
        if (handle->IsValid())
        {
            device->DestroyRenderSurface(*handle);
            // The handle must not keep pointing at the destroyed surface, since a later release or
            // Create looks at it again.
            handle->object = nullptr;
        }
}

void RenderTexture::ReleaseAll()
{
    // Clearing the active texture first spares the loop the warning for it. Release leaves the
    // list links alone, so the walk can go on, and the textures stay listed and can be created
    // again.
    SetActive(nullptr);
    for (RenderTexture* texture = s_AllRenderTextures; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

// An estimate worked out from the description, not a figure from the device. For 1024 x 1024 with
// 4 bytes per pixel, depth format 2, 4 samples and a separate resolve, colour and depth take 4 MiB
// each; times 4 samples that is 32 MiB, and the resolved surface brings it to 36 MiB.
size_t RenderTexture::GetRuntimeMemorySize() const
{
    if (!IsCreated())
        return 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RenderTextureDesc& d = m_Desc;
    const size_t pixel = size_t(d.width) * size_t(d.height) * GetBlockSize(d.colorFormat);
    // Memoryless surfaces count as zero where the device supports them, and that support is listed
    // separately for multisampled and single-sampled ones.
    const bool memorylessSupported = d.antiAliasing > 1 ? caps.hasMemorylessMSAASurfaces : caps.hasMemorylessSurfaces;
    const bool colorMemoryless = m_ColorHandle.IsValid() && (m_ColorHandle.object->flags & kSurfaceFlagMemoryless) != 0;
    size_t color = !m_ColorHandle.IsValid() || (colorMemoryless && memorylessSupported) ? 0 : pixel;
    if (IsLayered(d.dimension))
        color *= size_t(d.volumeDepth);
    else if (d.dimension == kDimensionCube)
        color *= 6;
    // Each level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (HasFlag(kRTFlagMipMap))
        color += color / 3;
    // Bytes per pixel, indexed by depth format; the clamp below keeps any other value inside the
    // table.
    static const size_t kDepthBytes[3] = {0, 2, 4};
    size_t depth = 0;
    if (m_DepthHandle.IsValid() && !((d.memoryless & kRTMemorylessDepth) != 0 && caps.hasMemorylessSurfaces))
        depth = size_t(d.width) * size_t(d.height) * kDepthBytes[std::clamp(d.depthFormat, 0, 2)];
    size_t total = (color + depth) * size_t(std::max(d.antiAliasing, 1));
    if (m_ResolvedColorHandle.IsValid())
        total += pixel;
    return total;
}

// A negative mipCount means no limit. A 1024 x 512 texture with mips has a full chain of 11
// levels, which a mipCount of 4 cuts to 4.
void RenderTexture::UpdateTexelSizeAndMipCount(bool mipMaps)
{
    m_MipCount = 1;
    // Avoids dividing by zero. The texel size then keeps its old value, while the mip count is
    // already back at 1.
    if (m_Desc.width == 0 || m_Desc.height == 0)
        return;
    m_TexelSize = Vector2f(1.0f / float(m_Desc.width), 1.0f / float(m_Desc.height));
    int32_t count = mipMaps ? CalculateMipMapCount3D(m_Desc.width, m_Desc.height, 1) : 1;
    if (m_Desc.mipCount >= 0 && m_Desc.mipCount < count)
        count = m_Desc.mipCount;
    m_MipCount = count;
}

void RenderTexture::ApplySamplerSettings(TextureID id, bool nonPowerOfTwo, const GLTextureSettings& settings) const
{
    settings.ApplyToDevice(id, GetDimension(), HasMipMap(), GetActiveStoredColorSpace(), GetSamplingMode(), nonPowerOfTwo);
}

void RenderTexture::ApplySettings()
{
    // Settings changed before creation are not lost: Create calls this as its last step.
    if (!IsCreated())
        return;
    const uint32_t format = GetUsableColorFormat();
    // The adjustments are made on a copy, so the settings chosen by the user survive them.
    GLTextureSettings settings = m_TextureSettings;
    settings.InvalidateFilterForGraphicsFormat(format);
    // The copy is applied to both IDs, so a sampleable depth surface also fixes the wrap mode and
    // anisotropy of the colour texture next to it.
    if (IsDepthFormat(format) || m_DepthHasTextureId)
    {
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
        settings.m_Aniso = 0;
    }
    if (HasFlag(kRTFlagNoAnisotropy))
        settings.m_Aniso = 0;
    const bool nonPowerOfTwo = !IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height);
    ApplySamplerSettings(m_TexID, nonPowerOfTwo, settings);
    if (m_DepthHasTextureId)
        ApplySamplerSettings(m_SecondaryTexID, nonPowerOfTwo, settings);
}

// Setters.

bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    // True tells the setter to stop, and the error has then been logged already.
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int32_t width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    // No range check is made here: a width of 0 is kept until validation refuses it or
    // AwakeFromLoad raises it to 1.
    m_Desc.width = width;
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

void RenderTexture::SetColorFormat(uint32_t format)
{
    if (format >= kGraphicsFormatCount)
    {
        ErrorStringObject("Invalid format used to a RenderTexture object", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    if (format >= 3)
    {
        ErrorStringObject("Invalid DepthBufferFormat!", GetInstanceID());
        return;
    }
    // The comparison comes first, so setting the current value again is silent even on a created
    // texture. Other setters use the same order.
    if (m_Desc.depthFormat == format || RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagMipMap, mipMap);
    UpdateTexelSizeAndMipCount(mipMap);
}

void RenderTexture::SetMipCount(int32_t count)
{
    if (RefuseWhenCreated("Setting mipmap count of already created render texture is not supported!"))
        return;
    // Both 0 and -1 ask for the full chain; storing -1 keeps 0 from being taken as a limit of no
    // levels.
    m_Desc.mipCount = count == 0 ? -1 : count;
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

void RenderTexture::SetAutoGenerateMips(bool generate)
{
    if (HasFlag(kRTFlagGenerateMips) == generate ||
        RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagGenerateMips, generate);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    // A created texture's description is frozen, its format included: the format must keep
    // matching the surfaces made from it.
    if (IsCreated())
    {
        // Called for its message alone; asking for the mode already in force stays silent.
        if (HasFlag(kRTFlagSRGB) != sRGB)
            RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!");
        return;
    }
    SetFlag(kRTFlagSRGB, sRGB);
    // The format moves to its twin along with the flag, so that the two agree when surfaces are
    // made.
    m_Desc.colorFormat = sRGB ? GetSRGBFormat(m_Desc.colorFormat) : GetLinearFormat(m_Desc.colorFormat);
}

void RenderTexture::SetUseDynamicScale(bool scale)
{
    if (HasFlag(kRTFlagUseDynamicScale) == scale || RefuseWhenCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagUseDynamicScale, scale);
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples <= 0)
    {
        ErrorStringObject("Invalid antiAliasing value (must be at least 1)", GetInstanceID());
        return;
    }
    if (m_Desc.antiAliasing == samples || RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    // Counts above 32 are stored as given and reduced in Create.
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int32_t depth)
{
    if (m_Desc.volumeDepth == depth || RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension < kDimension2D || dimension > kDimensionCubeArray)
    {
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
                         dimension);
        return;
    }
    if (m_Desc.dimension == dimension || RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetBindTextureMS(bool bindMS)
{
    // Switching the option off is allowed for any dimension, so it can still be cleared after the
    // dimension has changed.
    if (bindMS && m_Desc.dimension != kDimension2D && m_Desc.dimension != kDimension2DArray)
    {
        ErrorStringObject("Invalid operation for this texture type", GetInstanceID());
        return;
    }
    if (HasFlag(kRTFlagBindMS) == bindMS || RefuseWhenCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    SetFlag(kRTFlagBindMS, bindMS);
}

void RenderTexture::SetShadowSamplingMode(int32_t mode)
{
    // The mode means something for shadow maps alone, so it is ignored for other formats. It
    // affects sampling and not the surfaces, which is why a created texture accepts it and has its
    // settings applied again at once.
    if (m_Desc.colorFormat != kFormatShadowMap || m_Desc.shadowSamplingMode == mode)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // Copied before the setters run so that they judge the new values together: SetBindTextureMS,
    // for example, already sees the new dimension although SetDimension is called after it.
    m_Desc = desc;
    // The setters check the copied values (their messages appear) but the copy stands: only the
    // sRGB twin and a mip count of 0 change it.
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    SetMipCount(desc.mipCount);
    SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    SetFlag(kRTFlagDepthKeepsTextureId, (desc.flags & kRTFlagDepthKeepsTextureId) != 0);
    SetUseDynamicScale((desc.flags & kRTFlagUseDynamicScale) != 0);
    SetAntiAliasing(desc.antiAliasing);
    SetBindTextureMS((desc.flags & kRTFlagBindMS) != 0);
    SetShadowSamplingMode(desc.shadowSamplingMode);
    SetDimension(desc.dimension);
    // These two are kept across the second copy. A linear format with the sRGB flag stays switched
    // to its sRGB twin, and a mip count of 0 stays -1.
    const uint32_t format = m_Desc.colorFormat;
    const int32_t mipCount = m_Desc.mipCount;
    m_Desc = desc;
    m_Desc.colorFormat = format;
    m_Desc.mipCount = mipCount;
    UpdateTexelSizeAndMipCount(HasFlag(kRTFlagMipMap));
}

void RenderTexture::SetRenderTextureDescFromScript(const RenderTextureDesc& desc)
{
    SetRenderTextureDesc(desc);
    // Set after the copy, which replaces all the flags.
    SetFlag(kRTFlagFromScript, true);
}

// The map from surface to render texture.

void UpdateRenderTextureMap(RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (surface != nullptr)
        RenderTextureMap()[surface] = texture;
}

void RemoveFromRenderTextureMap(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        RenderTextureMap().erase(surface);
}

RenderTexture* QueryRenderTextureMap(RenderSurfaceBase* surface)
{
    // Uses find rather than indexing, so a query never adds an entry. A null surface yields null,
    // since null is never entered.
    auto& map = RenderTextureMap();
    const auto found = map.find(surface);
    return found != map.end() ? found->second : nullptr;
}

// The lower-resolution back buffer's stand-in.

void LowerResBlitTexture::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<LowerResBlitTexture>(row, false));
}

void LowerResBlitTexture::Teardown()
{
    // The entry under this ID is cleared before the base class teardown, so lookups by the ID stop
    // finding a resource first.
    TextureIdMap.SetResource(m_TexID.m_ID, nullptr);
    Super::Teardown();
}
