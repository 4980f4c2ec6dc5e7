/*
 * Answers what the current device supports, from a table with one word of usage bits per format
 * and a set of capability fields. The format queries all rest on HasUsage: some add the fallback
 * chain, others the stricter conditions scripts need. InitDefaultFormats reads the same table, so
 * it has to run after the table is filled, and AdjustDeferredSupport comes after the fields it
 * reads are final, because it announces the capabilities as initialized.
 */
#include "Runtime/Graphics/GraphicsCaps.h"

#include <cstdio>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Usage bits 1, 5 and 10, which give 0x422. Bit 0 is clear, so no format counts as sampleable
// until the table is filled.
constexpr uint32_t kFreshFormatCaps = (1u << 1) | (1u << 5) | (1u << 10);

constexpr uint32_t kDirectColor32Formats[] = {1, 3, 4, 5, 7, 8, 54, 56, 57, 58, 59, 87};
constexpr uint32_t kSetPixelsFormats[] = {1, 2, 3, 4, 5, 6, 7, 8, 21, 54, 87, 88, 66, 69, 45, 46, 48, 49, 50, 52, 89};
constexpr uint32_t kReadPixelsFormats[] = {2, 3, 4, 6, 7, 8, 87, 88, 45, 21, 48, 52};

template<size_t N>
bool Contains(const uint32_t (&list)[N], uint32_t format)
{
    for (uint32_t entry : list)
        if (entry == format)
            return true;
    return false;
}

core::string Format(const char* format, const core::string& renderer, int32_t major, int32_t minor)
{
    char buffer[512];
    // Output longer than 511 characters is cut, still terminated. A message that names only the
    // renderer leaves the two version numbers unused, which snprintf permits.
    snprintf(buffer, sizeof(buffer), format, renderer.c_str(), major, minor);
    return buffer;
}

// The required OpenGL ES level's minimum version (major * 10 + minor) and its message; 0 when
// the level demands nothing.
int32_t RequiredGLESVersion(int32_t level, const char** message)
{
    switch (level)
    {
        case 1: *message = "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i"; return 20;
        case 2: *message = "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i"; return 30;
        case 3:
        case 4: *message = "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i"; return 31;
        case 5: *message = "OpenGL ES 3.2 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i"; return 32;
        default: *message = nullptr; return 0;
    }
}
}

GraphicsCaps::GraphicsCaps()
{
    for (uint32_t& caps : formatCaps)
        caps = kFreshFormatCaps;
}

bool GraphicsCaps::HasUsage(uint32_t format, uint32_t usageBit) const
{
    // Format 0 means no format and has no usages. The bit is checked too, since shifting a 32-bit
    // value by 32 or more is undefined.
    if (format == 0 || format >= kGraphicsFormatCount || usageBit >= 32)
        return false;
    return (formatCaps[format] & (1u << usageBit)) != 0;
}

bool GraphicsCaps::IsFormatSupported(uint32_t format, uint32_t usageBit, int32_t mode) const
{
    if (format == 0)
        return false;
    if (HasUsage(format, usageBit))
        return true;
    // Only mode 1 follows the fallback chain; any other mode accepts the format's own bit alone.
    return mode == 1 && GetCompatibleFormat(format, usageBit) != 0;
}

uint32_t GraphicsCaps::GetCompatibleFormat(uint32_t format, uint32_t usageBit) const
{
    // A chain never visits more distinct formats than exist, so a longer walk has looped.
    uint32_t current = format;
    // The step limit catches loops that never come back to the start: with A to B to C to B, the
    // test against the first format never matches, and the counter ends the walk.
    for (uint32_t steps = 0; current != 0 && current < kGraphicsFormatCount && steps <= kGraphicsFormatCount; ++steps)
    {
        if (HasUsage(current, usageBit))
            return current;
        current = GetGraphicsFormatDesc(current).fallbackFormat;
        if (current == format)
            return 0;
    }
    return 0;
}

namespace
{
// The render-texture or texture format's usage, through the fallback chain for formats that
// are neither float nor compressed.
bool IsNativeFormat(const GraphicsCaps& caps, uint32_t format, uint32_t usageBit)
{
    // Float and compressed formats must have the usage themselves, so that a fallback of another
    // kind does not make them look native.
    const int32_t mode = IsIEEEFloatFormat(format) || IsCompressedFormat(format) ? 0 : 1;
    return caps.IsFormatSupported(format, usageBit, mode);
}

// Formats laid out alike: components, block size, and the flag groups that tell numeric kind,
// depth, stencil and coarse alpha apart.
bool AreSimilarFormats(uint32_t a, uint32_t b)
{
    static constexpr uint32_t kComparedGroups[] = {
        0x18, 0x28, 0x50, 0x60, kFormatFlagIEEEFloat, kFormatFlagDepth, kFormatFlagStencil, kFormatFlagCoarseAlpha};
    const GraphicsFormatDesc& x = GetGraphicsFormatDesc(a);
    const GraphicsFormatDesc& y = GetGraphicsFormatDesc(b);
    if (x.colorComponents != y.colorComponents || x.alphaComponents != y.alphaComponents || x.blockSize != y.blockSize)
        return false;
    // Each group is compared as a whole: two formats match only if the same bits of the group are
    // set in both, not merely some bit of it.
    for (uint32_t group : kComparedGroups)
        if ((x.flags & group) != (y.flags & group))
            return false;
    return true;
}
}

bool GraphicsCaps::HasRenderTextureNative(uint32_t renderTextureFormat) const
{
    return IsNativeFormat(*this, RenderTextureFormatToGraphicsFormat(renderTextureFormat, false), kFormatUsageRender);
}

bool GraphicsCaps::SupportsTextureFormatNative(uint32_t textureFormat) const
{
    return IsNativeFormat(*this, GetGraphicsFormat(textureFormat, false, kGammaColorSpace), kFormatUsageBitSample);
}

bool GraphicsCaps::IsFormatSupportedForScripts(uint32_t format, uint32_t usage) const
{
    if (format == 0 || !HasUsage(format, usage))
        return false;
    // Usages outside these two groups, such as 3 or 6 to 8, need only their own bit, which was
    // checked above.
    if (usage == 4 || usage == 5 || (usage >= 9 && usage <= 14))
        return HasUsage(format, kFormatUsageRender) && (hasRenderToAnyFormat || GetRenderTextureFormat(format) != kRenderTextureFormatNone);
    if (usage <= 2)
        return HasUsage(format, kFormatUsageBitSample) && GetTextureFormat(format) != 0;
    return true;
}

uint32_t GraphicsCaps::FindSimilarSupportedFormat(uint32_t format, uint32_t usage) const
{
    if (IsFormatSupportedForScripts(format, usage))
        return format;
    // Out-of-range values would read format 0's descriptor.
    if (format >= kGraphicsFormatCount)
        return 0;
    if (!IsCompressedFormat(format))
    {
        const bool wantsSRGB = IsSRGBFormat(format);
        // Ascending order makes the lowest match win. Format 0 never matches, because the script
        // check refuses it, and that check runs first, so layouts are compared only for usable
        // candidates. An sRGB source may still end up with a candidate that is not sRGB.
        for (uint32_t candidate = 0; candidate < kGraphicsFormatCount; ++candidate)
            if (IsFormatSupportedForScripts(candidate, usage) && AreSimilarFormats(candidate, format) && (wantsSRGB || !IsSRGBFormat(candidate)))
                return candidate;
    }
    const uint32_t compatible = GetCompatibleFormat(format, usage);
    // A chain without an answer gives 0, which the script check refuses, so the result is 0 as
    // well.
    return IsFormatSupportedForScripts(compatible, usage) ? compatible : 0;
}

uint32_t GraphicsCaps::GetDefaultFormat(int32_t kind) const
{
    if (kind < 0 || kind >= kDefaultFormatKindCount)
        return 0;
    return static_cast<uint32_t>(defaultFormats[kind]);
}

bool GraphicsCaps::IsDirectColor32Format(uint32_t format)
{
    return Contains(kDirectColor32Formats, format);
}

bool GraphicsCaps::IsSetPixelsFormat(uint32_t format)
{
    return Contains(kSetPixelsFormats, format);
}

bool GraphicsCaps::IsGetPixelsFormat(uint32_t format)
{
    // The range is checked before the descriptor lookup. Compressed formats can be read here
    // although they are not in the list for setting pixels.
    return IsSetPixelsFormat(format) || (format != 0 && format < kGraphicsFormatCount && IsCompressedFormat(format));
}

bool GraphicsCaps::IsReadPixelsFormat(uint32_t format) const
{
    return Contains(kReadPixelsFormats, format) || (format == 69 && hasReadableFormat69);
}

void GraphicsCaps::InitDefaultFormats(ColorSpace activeColorSpace, int32_t hdrMode)
{
    defaultColorFormats[0] = 8;
    defaultColorFormats[1] = 4;
    // Linear colour space takes entry 1 (format 4), any other entry 0 (format 8).
    defaultFormats[kDefaultFormatLDR] = defaultColorFormats[activeColorSpace == kLinearColorSpace ? 1 : 0];
    const uint32_t render = kFormatUsageRender;
    int32_t hdr = 8;
    // Preference order for HDR: 74 only in mode 2, then 48, then 52, else 8. In mode 2 on a device
    // that cannot render to 74 but can to 48, the result is 48.
    if (hdrMode == 2 && HasUsage(74, render))
        hdr = 74;
    else if (HasUsage(48, render))
        hdr = 48;
    else if (HasUsage(52, render))
        hdr = 52;
    defaultFormats[kDefaultFormatHDR] = hdr;
    defaultFormats[2] = 92;
    defaultFormats[3] = 90;
    defaultFormats[4] = 141;
}

core::string GraphicsCaps::CheckGraphicsAPILevel(int32_t renderer, ColorSpace activeColorSpace) const
{
    const int32_t major = gles.majorVersion;
    const int32_t minor = gles.minorVersion;
    // Checked before any version, so a device failing both tests reports the missing linear
    // support. The null renderer is exempt because it draws nothing.
    if (!hasSRGBReadWrite && renderer != kGfxRendererNull && activeColorSpace == kLinearColorSpace)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", rendererString, major, minor);
    // Versions compare as two-digit numbers: 3.1 becomes 31 and meets level 3, while 3.0 becomes
    // 30 and is refused with the 3.1 message.
    const int32_t version = major * 10 + minor;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        const char* message = nullptr;
        const int32_t required = RequiredGLESVersion(gles.requiredLevel, &message);
        // A level that demands nothing has a required version of 0 and a null message, so this
        // return also keeps the null from reaching Format.
        if (version >= required)
            return core::string();
        // Version 0 means no version was recorded, so the message leaves the number out instead of
        // reporting 0.0.
        if (gles.requiredLevel == 2 && version == 0)
            return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", rendererString, major, minor);
        return Format(message, rendererString, major, minor);
    }
    // OpenGL Core demands what the message names.
    if (renderer == kGfxRendererOpenGLCore && version < 32)
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", rendererString, major, minor);
    return core::string();
}

void GraphicsCaps::AdjustDeferredSupport(int32_t renderer, int32_t physicalMemoryMB)
{
    // Negative sizes count as unknown, like 0, and unknown memory does not rule deferred rendering
    // out.
    const int32_t memory = physicalMemoryMB > 0 ? physicalMemoryMB : 0;
    if ((shaderCaps & (1u << 7)) != 0 && hasNativeDepthTexture)
    {
        // With 449 MB both paths are off; with 450 MB lighting is on, and shading too if at least
        // four render targets can be bound at once.
        hasDeferredLighting = memory == 0 || memory >= 450;
        hasDeferredShading = hasDeferredLighting && maxMRTs >= 4;
    }
    else
    {
        hasDeferredLighting = false;
        hasDeferredShading = false;
    }
    // Takes away deferred shading only; deferred lighting keeps the value set above.
    if (renderer == kGfxRendererMetal && !metal.hasFeatureSet1)
        hasDeferredShading = false;
    // Invoked last, so that listeners read the final deferred switches.
    GlobalCallbacks::Get().graphicsCapsInitialized.Invoke();
}

void GraphicsCaps::ClearStrings()
{
    rendererString.clear();
    vendorString.clear();
    versionString.clear();
    fullVersionString.clear();
    driverVersionString.clear();
}

GraphicsCaps& GetGraphicsCaps()
{
    // Constructed on the first call; the language guarantees that this happens once even if
    // several threads call at the same time. It does not guard later writes to the fields.
    static GraphicsCaps s_Caps;
    return s_Caps;
}
