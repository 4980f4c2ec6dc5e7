/*
 * Detects what the current GL context offers and writes it into the capability record. The
 * requested level is first lowered to what the reported version allows; then come the driver
 * strings, the GPU flags, the features, the usage of each format and the default formats. This
 * order is needed because each stage reads fields set by earlier ones. Feature rules mostly
 * combine a range of context levels, where the OpenGL ES levels sort below the desktop ones, with
 * extension tests that a clamped run can switch off. Sample counts per format are a separate later
 * step that builds on the maximum sample count and the render bits found here.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/ExtensionsGLES.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/AsciiCase.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace
{
// The match is case-sensitive. A null text gives false, so a string the driver did not return
// matches no GPU name.
bool Contains(const char* text, const char* part)
{
    return text != nullptr && std::strstr(text, part) != nullptr;
}

// Both ends are included, so a single level can be tested with first equal to last.
bool InRange(int32_t level, int32_t first, int32_t last)
{
    return level >= first && level <= last;
}

// The detection context: the level, the clamped flag and the extension tests of the table.
struct Detection
{
    const ApiGLES& api;
    GraphicsCaps& caps;
    // A copy of the level after clamping; the record must be built after ClampLevel has run.
    int32_t level;
    bool clamped;

    // Asks for the extension alone and ignores the clamped flag, unlike Ext. Choosing between the
    // two decides what a clamped run still reports.
    bool Present(GLExtension extension) const { return HasGLExtension(extension); }
    // "ext": present and not clamped.
    bool Ext(GLExtension extension) const { return !clamped && HasGLExtension(extension); }
    // Ignores the clamped flag too; rules that must respect it test d.clamped themselves.
    bool Web(WebGLExtension extension) const { return HasWebGLExtension(extension); }
    bool Desktop() const { return IsGfxLevelCore(level); }
    bool Levels(int32_t first, int32_t last) const { return InRange(level, first, last); }
    GLint Get(GLenum parameter) const { return api.GetInteger(parameter); }
};

// An exact power is returned as it is, 3000 becomes 4096, and 0 gives 1. Stopping at 0x80000000
// matters because one more shift would give 0 and the loop would not end.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result != 0x80000000u)
        result <<= 1;
    return result;
}

// The order of the rules counts. The uniform buffer result feeds instancing, the array-texture bit
// feeds the slice limit and 3D render targets, and the blit result feeds the framebuffer target.
// GPU flags and the GLES version must already be set by InitVendor and InitStrings.
void InitFeatures(const Detection& d)
{
    GraphicsCaps& caps = d.caps;
    GraphicsCaps::GLES& gles = caps.gles;
    const int32_t level = d.level;

    gles.hasRenderToMipLevels = level == kGfxLevelES2 ? d.Present(kGLExt_OES_fbo_render_mipmap) : true;
    // An estimate, not a query: a quarter of system memory after rounding up to a power of two.
    // 3000 MB gives 4096 / 4 = 1024. The lower bound of 1 keeps a zero or negative size out of the
    // unsigned conversion.
    caps.videoMemoryMB = static_cast<float>(NextPowerOfTwo(static_cast<uint32_t>(std::max(GetPhysicalMemoryMB(), 1)))) / 4.0f;
    // The level test comes first so that GL_STEREO, which OpenGL ES does not define, is queried on
    // desktop contexts alone.
    gles.hasStereo = d.Desktop() && d.Get(GL_STEREO) == 1;
    gles.hasKHRDebug = false;
    // No rule turns on a GLSL workaround or the program-binary cache: programs are compiled from
    // source as written.
    gles.hasAdrenoES3Workaround = gles.hasPowerVRCubeLodWorkaround = gles.hasStripTransposeWorkaround = false;
    gles.hasDynamicIndexingInFragmentShaders = gles.requireKeepShadersAttached = false;
    gles.useProgramBinaryCache = gles.hasGeometryStageBinaryWorkaround = gles.hasDomainStageBinaryWorkaround = false;
    gles.hasDebugLabel = d.Present(kGLExt_EXT_debug_label);
    gles.hasNVNonLinearDepth = d.Ext(kGLExt_NV_depth_nonlinear);
    gles.hasNVCoverageSample = d.Ext(kGLExt_NV_coverage_sample);

    // Below the levels that include compute shaders, all three extensions are needed together,
    // because image access and storage buffers are separate extensions there.
    gles.hasComputeShader =
        d.Levels(kGfxLevelES31, kGfxLevelES32) || d.Levels(kGfxLevelCore43, kGfxLevelCore45) ||
        (d.Ext(kGLExt_ARB_compute_shader) && d.Ext(kGLExt_ARB_shader_image_load_store) && d.Ext(kGLExt_ARB_shader_storage_buffer_object));
    if (gles.hasComputeShader)
    {
        caps.shaderCaps |= GraphicsCaps::kShaderCapsCompute;
        gles.maxShaderStorageBufferBindings = std::min(d.Get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(d.Get(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // Random writes are limited by the storage bindings, already cut to 24, and by the shader
        // output resources GL allows in total.
        caps.maxRandomWrites = std::min(gles.maxShaderStorageBufferBindings, d.Get(GL_MAX_COMBINED_SHADER_OUTPUT_RESOURCES));
    }
    else
    {
        // The bit is cleared and not just left alone, because ClampLevel filled shaderCaps with
        // the defaults of the level.
        caps.shaderCaps &= ~GraphicsCaps::kShaderCapsCompute;
        caps.maxRandomWrites = 0;
    }
    // Follows the number of writable slots, not compute support itself: a compute context that
    // reports 0 slots gets no random-write bit.
    if (caps.maxRandomWrites >= 1)
        caps.shaderCaps |= GraphicsCaps::kShaderCapsRandomWrite;
    else
        caps.shaderCaps &= ~GraphicsCaps::kShaderCapsRandomWrite;

    gles.hasIndirectDraw = d.Levels(kGfxLevelES31, kGfxLevelES32) || d.Levels(kGfxLevelCore40, kGfxLevelCore45) || d.Ext(kGLExt_ARB_draw_indirect);
    caps.hasIndirectDraw = gles.hasIndirectDraw;
    gles.hasDrawBaseVertex = d.Levels(kGfxLevelES32, kGfxLevelCore45) || d.Ext(kGLExt_EXT_draw_elements_base_vertex) ||
                             d.Ext(kGLExt_OES_draw_elements_base_vertex) || d.Ext(kGLExt_ARB_draw_elements_base_vertex);
    gles.uploadBufferTarget = d.Levels(kGfxLevelES3, kGfxLevelCore45) || d.Ext(kGLExt_ARB_copy_buffer) ? 2 : 1;

    gles.hasMultisampledRenderToTexture = d.Ext(kGLExt_EXT_multisampled_render_to_texture) || d.Ext(kGLExt_IMG_multisampled_render_to_texture);
    if (d.Desktop() || d.Levels(kGfxLevelES3, kGfxLevelES32))
        gles.hasMultisampleRenderbuffer = true;
    else if (level == kGfxLevelES2 && !d.clamped)
        gles.hasMultisampleRenderbuffer = d.Present(kGLExt_EXT_multisampled_render_to_texture) ||
                                          d.Present(kGLExt_IMG_multisampled_render_to_texture) || d.Present(kGLExt_ARB_framebuffer_object) ||
                                          d.Present(kGLExt_APPLE_framebuffer_multisample) ||
                                          (d.Present(kGLExt_NV_framebuffer_multisample) && d.Present(kGLExt_NV_framebuffer_blit));
    // Without either multisampling path the limit is not queried at all; 1 stands for no
    // multisampling.
    if (!gles.hasMultisampledRenderToTexture && !gles.hasMultisampleRenderbuffer)
        gles.maxSamples = 1;
    else
    {
        // The IMG extension has its own name for the sample limit, which is used whenever that
        // extension is present.
        gles.maxSamples = d.Get(d.Present(kGLExt_IMG_multisampled_render_to_texture) ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        // An answer of 0 withdraws both paths, so the flags and the sample count cannot disagree
        // in later rules.
        if (gles.maxSamples == 0)
        {
            gles.hasMultisampledRenderToTexture = gles.hasMultisampleRenderbuffer = false;
            gles.maxSamples = 1;
        }
    }

    gles.hasSRGBDecode = d.Levels(kGfxLevelES31AEP, kGfxLevelES32) || d.Ext(kGLExt_EXT_texture_sRGB_decode);
    // No context gets a GL_FRAMEBUFFER_SRGB switch, so none gets per-target control of it either.
    gles.hasFramebufferSRGBEnable = false;
    gles.hasPerTargetSRGBWrite = false;
    gles.requireSRGBToggleForBlit = false;
    // Levels above OpenGL ES 2 have sRGB textures built in; at that level both extensions are
    // required.
    caps.hasSRGBReadWrite = level > kGfxLevelES2 || (d.Present(kGLExt_EXT_sRGB) && d.Present(kGLExt_EXT_pvrtc_sRGB));
    gles.hasTextureView = d.Levels(kGfxLevelCore43, kGfxLevelCore45) || d.Ext(kGLExt_ARB_texture_view) || d.Ext(kGLExt_OES_texture_view) ||
                          d.Ext(kGLExt_EXT_texture_view);
    gles.hasLodBias = d.Desktop();
    gles.hasMipMaxLevel = gles.hasTextureMaxLevel = level > kGfxLevelES2 || d.Ext(kGLExt_APPLE_texture_max_level);
    gles.hasTextureBaseLevel = level > kGfxLevelES2;
    // Above OpenGL ES 2 the value is 2. At that level the extension raises it from 1 to 2, except
    // on a VideoCore GPU, where it remains 1 even if the extension is listed.
    if (level > kGfxLevelES2)
        caps.npotLevel = 2;
    else
        caps.npotLevel = gles.isVideoCoreGpu ? 1 : d.Ext(kGLExt_OES_texture_npot) ? 2 : 1;
    caps.hasMirrorOnce = d.Levels(kGfxLevelCore44, kGfxLevelCore45) || d.Ext(kGLExt_EXT_texture_mirror_clamp_to_edge) ||
                         d.Ext(kGLExt_ARB_texture_mirror_clamp_to_edge) || d.Ext(kGLExt_EXT_texture_mirror_clamp) ||
                         d.Ext(kGLExt_ATI_texture_mirror_once);
    // Reads the GLES version parsed from the version string, so InitStrings must have run.
    gles.hasTextureStorage = HasGLTextureStorage(caps, level, d.clamped);
    gles.hasTextureStorageES2 = level == kGfxLevelES2 && HasGLTextureStorage(caps, kGfxLevelES2, d.clamped);
    gles.hasSparseTexture = d.Ext(kGLExt_ARB_sparse_texture) || d.Ext(kGLExt_EXT_sparse_texture);
    gles.hasTextureBuffer = level == kGfxLevelES31AEP || level == kGfxLevelES32 || d.Levels(kGfxLevelCore43, kGfxLevelCore45) ||
                            (level == kGfxLevelES31 && d.Ext(kGLExt_EXT_texture_buffer));
    const char* renderer = caps.rendererString.c_str();
    // The digit selects a whole series: "Radeon HD 4" also matches "Radeon HD 4850". This test
    // comes before the level test, so these GPUs lose swizzling even at levels that include it.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gles.hasTextureSwizzle = false;
    else
        gles.hasTextureSwizzle = d.Levels(kGfxLevelES3, kGfxLevelES32) || d.Levels(kGfxLevelCore33, kGfxLevelCore45) ||
                                 d.Ext(kGLExt_ARB_texture_swizzle) || d.Ext(kGLExt_EXT_texture_swizzle);
    gles.requireExplicitSwizzle = gles.hasTextureSwizzle;
    gles.isDesktop = d.Desktop();
    gles.hasTextureRG = d.Levels(kGfxLevelES3, kGfxLevelCore45) || (level == kGfxLevelES2 && d.Ext(kGLExt_EXT_texture_rg));
    caps.has3DTexture = level == kGfxLevelES2 ? d.Present(kGLExt_OES_texture_3D) : true;
    gles.has2DArrayTexture = level > kGfxLevelES2;
    // Later limits look at this bit and not at has2DArrayTexture, which is how a Vivante GPU can
    // have the texture type without the bit. The rule adds the bit but does not clear one that
    // came with the level's defaults.
    if (gles.has2DArrayTexture && !gles.isVivanteGpu)
        caps.shaderCaps |= 0x400;
    // Above OpenGL ES 2 an extension can stand in for the level; at OpenGL ES 2 itself the
    // extensions do not count.
    gles.hasCubeMapArray = level == kGfxLevelES31AEP || level == kGfxLevelES32 || d.Levels(kGfxLevelCore40, kGfxLevelCore45) ||
                           (level > kGfxLevelES2 && (d.Ext(kGLExt_ARB_texture_cube_map_array) || d.Ext(kGLExt_OES_texture_cube_map_array) ||
                                                     d.Ext(kGLExt_EXT_texture_cube_map_array)));
    if (gles.hasCubeMapArray)
        caps.shaderCaps |= 0x2000;
    gles.hasDirectStateAccess = level == kGfxLevelCore45 || d.Ext(kGLExt_EXT_direct_state_access) || d.Ext(kGLExt_ARB_direct_state_access);
    // All or nothing: 31 sets the five low bits together.
    caps.copyTextureSupport = level == kGfxLevelES31AEP || level == kGfxLevelES32 || d.Levels(kGfxLevelCore43, kGfxLevelCore45) ||
                                      d.Ext(kGLExt_ARB_copy_image) || d.Ext(kGLExt_OES_copy_image) || d.Ext(kGLExt_EXT_copy_image)
                                  ? 31u
                                  : 0u;
    gles.hasSeamlessCubemap = d.Desktop() || HasCommandLineArgument("force-desktop-glcontext");
    gles.hasSamplerObject = d.Levels(kGfxLevelES3, kGfxLevelES32) || d.Levels(kGfxLevelCore33, kGfxLevelCore45) || d.Ext(kGLExt_ARB_sampler_objects);
    gles.hasInternalFormatQuery = d.Levels(kGfxLevelCore43, kGfxLevelCore45) || d.Ext(kGLExt_ARB_internalformat_query2);
    // Uses at most 32 units, however many the driver reports.
    caps.maxTexUnits = std::min(d.Get(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    gles.hasVertexTextures = d.Get(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = d.Get(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = d.Get(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = d.Get(GL_MAX_RENDERBUFFER_SIZE);
    // The layer limit is queried only when the array bit is set; otherwise one slice is reported.
    caps.maxTextureArraySlices = (caps.shaderCaps & 0x400) != 0 ? d.Get(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    // Ext already respects the clamped flag, while Web does not and needs the explicit test.
    const bool anisotropic = d.Ext(kGLExt_EXT_texture_filter_anisotropic) || (!d.clamped && d.Web(kWebGLExt_WEBKIT_EXT_texture_filter_anisotropic));
    // The limit is queried only with the extension, which defines it. The fallback of 1 also turns
    // hasAnisoFilter off in the next line.
    caps.maxAnisoLevel = anisotropic ? d.Get(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1;
    // Depends on has3DTexture and the array bit from above, so it must stay after both.
    gles.has3DArrayRenderTargets = caps.has3DTexture && (caps.shaderCaps & 0x400) != 0;

    gles.hasDepthTexture = level > kGfxLevelES2 || d.Present(kGLExt_OES_depth_texture) || d.Present(kGLExt_GOOGLE_depth_texture) ||
                           d.Present(kGLExt_WEBGL_depth_texture) || d.Present(kGLExt_ARB_depth_texture) || d.Web(kWebGLExt_WEBGL_depth_texture);
    caps.hasNativeDepthTexture = gles.hasDepthTexture;
    // Tested separately, because the last branch would otherwise report packed depth-stencil for a
    // context without a level.
    if (level == kGfxLevelUninitialized)
        gles.hasPackedDepthStencil = false;
    else if (level == kGfxLevelES2)
        gles.hasPackedDepthStencil = d.Present(kGLExt_OES_packed_depth_stencil) || d.Present(kGLExt_EXT_packed_depth_stencil);
    else
        gles.hasPackedDepthStencil = true;
    // Needs a depth texture and a packed format together, and is refused for the old Adreno GPUs
    // at OpenGL ES 2 even if they list both.
    gles.hasDepthStencilRenderTexture = gles.hasDepthTexture && gles.hasPackedDepthStencil && !gles.isAdreno2xxES2;
    // InitVendor sets avoidFramebufferInvalidate before this runs in Init, so the result is false
    // there whatever the level.
    gles.useFramebufferInvalidate = HasGLInvalidateFramebuffer(level, d.clamped) && !gles.avoidFramebufferInvalidate;
    // Blitting belongs to OpenGL ES 3 and desktop levels. At OpenGL ES 2 it takes the NV blit and
    // read-buffer extensions together, or the ARB one alone, and a clamped run gets none.
    if (d.Desktop() || d.Levels(kGfxLevelES3, kGfxLevelES32))
        gles.hasFramebufferBlit = true;
    else
        gles.hasFramebufferBlit =
            level == kGfxLevelES2 && !d.clamped &&
            ((d.Present(kGLExt_NV_framebuffer_blit) && d.Present(kGLExt_NV_read_buffer)) || d.Present(kGLExt_ARB_framebuffer_blit));
    // The deferred paths' depth buffer serves as the camera's depth texture where it can be
    // resolved into a depth texture (OpenGL ES 3 and desktop contexts blit it); the camera then
    // runs no depth pass of its own for them.
    caps.rendersDeferredDepthTexture = gles.hasDepthTexture && gles.hasFramebufferBlit && (d.Levels(kGfxLevelES3, kGfxLevelES32) || d.Desktop());
    gles.hasFramebufferSeparateTargets = d.Desktop() || gles.hasFramebufferBlit || d.Present(kGLExt_APPLE_framebuffer_multisample);
    gles.hasFramebufferBlitScaled = d.Ext(kGLExt_EXT_framebuffer_multisample_blit_scaled);
    gles.requireDesktopPrecisionWorkaround = d.Desktop() && (!d.Present(kGLExt_ARB_ES2_compatibility) || gles.isIntelGpu || gles.isAMDGpu);

    // At OpenGL ES 2 either the web extension is enough or both NV extensions are needed: one for
    // several outputs, the other for the extra attachments.
    if (HasGLMultipleRenderTargets(level) ||
        (level == kGfxLevelES2 &&
         (d.Web(kWebGLExt_WEBGL_draw_buffers) || (d.Present(kGLExt_NV_draw_buffers) && d.Present(kGLExt_NV_fbo_color_attachments)))))
    {
        const GLint attachments = d.Get(GL_MAX_COLOR_ATTACHMENTS);
        caps.maxMRTs = std::max(attachments, 1);
        // 8 or more attachments are cut to 8 and set both bits. 4 to 7 keep their number and set
        // just the lower bit, so 6 attachments give maxMRTs 6 and 0x8.
        if (caps.maxMRTs >= 8)
        {
            caps.maxMRTs = 8;
            caps.shaderCaps |= 0x8 | 0x10;
        }
        else if (caps.maxMRTs >= 4)
            caps.shaderCaps |= 0x8;
    }
    else
        caps.maxMRTs = 1;
    // Copied after the cut, so both fields agree.
    gles.maxColorAttachments = caps.maxMRTs;

    gles.hasDepth24 = level == kGfxLevelES2 ? d.Present(kGLExt_OES_depth24) : true;
    gles.isES2 = level == kGfxLevelES2;
    // An OpenGL ES context qualifies by itself. Desktop contexts qualify by level from 4.1 and
    // through the extension from 3.2 to 4.0, but an Intel GPU is refused on either route.
    if (IsGfxLevelES(level))
        gles.hasES2Compatibility = true;
    else if (d.Levels(kGfxLevelCore41, kGfxLevelCore45))
        gles.hasES2Compatibility = !gles.isIntelGpu;
    else
        gles.hasES2Compatibility =
            d.Levels(kGfxLevelCore32, kGfxLevelCore40) && !d.clamped && d.Present(kGLExt_ARB_ES2_compatibility) && !gles.isIntelGpu;
    // GL_FRAMEBUFFER binds for reading and drawing at once. A Vivante GPU gets the draw target
    // alone, and only where separate targets were found above.
    gles.framebufferTarget = gles.isVivanteGpu && gles.hasFramebufferSeparateTargets ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasClearDepthf = d.Levels(kGfxLevelES2, kGfxLevelES32) || d.Levels(kGfxLevelCore41, kGfxLevelCore45) || d.Ext(kGLExt_ARB_ES2_compatibility);
    gles.hasShadowSamplers = d.Present(kGLExt_EXT_shadow_samplers);

    // What render textures may ask of the device.
    caps.hasRenderTargetMSAA = gles.hasMultisampleRenderbuffer && gles.maxSamples > 1;
    caps.hasAutoResolveMSAA = gles.hasMultisampledRenderToTexture;
    caps.hasRenderTo3D = gles.has3DArrayRenderTargets;
    caps.has2DArrayTexture = gles.has2DArrayTexture;
    caps.hasCubeArrayTexture = gles.hasCubeMapArray;
    caps.hasSampleableDepthSurfaces = gles.hasDepthTexture;
    // A depth texture is not enough at OpenGL ES 2; rendering depth into a cubemap also needs a
    // higher level.
    caps.hasRenderToCubemapDepth = gles.hasDepthTexture && level > kGfxLevelES2;
    caps.hasNativeShadowMap = level > kGfxLevelES2 || gles.hasShadowSamplers;
    caps.usesBottomUpTextureCoords = true;

    const uint32_t halfFloatWord = d.Levels(kGfxLevelES3, kGfxLevelCore45) || d.Ext(kGLExt_OES_vertex_half_float) ? 10u : 0u;
    // Fixed values except the second, which drops to 0 where half-float vertex data is not
    // available.
    const uint32_t components[13] = {15, halfFloatWord, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15, 5};
    std::copy(std::begin(components), std::end(components), gles.vertexFormatComponents);
    caps.has32BitIndexBuffer = d.Levels(kGfxLevelES3, kGfxLevelCore45) || (level == kGfxLevelES2 && d.Ext(kGLExt_OES_element_index_uint));
    gles.hasBufferMapping = d.Desktop() || d.Ext(kGLExt_OES_mapbuffer) || d.Ext(kGLExt_ARB_vertex_buffer_object);
    gles.hasBufferRangeMapping = d.Levels(kGfxLevelES3, kGfxLevelCore45) || d.Ext(kGLExt_EXT_map_buffer_range) || d.Ext(kGLExt_ARB_map_buffer_range);
    gles.hasCopyBuffer = d.Levels(kGfxLevelES3, kGfxLevelCore45) || d.Ext(kGLExt_ARB_copy_buffer);
    gles.hasVertexArrayObject = d.Levels(kGfxLevelES31, kGfxLevelCore45);
    gles.hasDeviceGenerationGate = GetDeviceGenerationNumber() > 17;
    gles.hasES3Compatibility = d.Desktop() && d.Present(kGLExt_ARB_ES3_compatibility);
    gles.hasES31Compatibility = d.Desktop() && d.Present(kGLExt_ARB_ES3_1_compatibility);
    gles.hasES32Compatibility = d.Desktop() && d.Present(kGLExt_ARB_ES3_2_compatibility);
    // The function pointer is checked because it can be null. GL answers with all zeros when a
    // precision is not supported in fragment shaders. At OpenGL ES 2 without the function, the
    // other branch gives false.
    if (level == kGfxLevelES2 && d.api.glGetShaderPrecisionFormat != nullptr)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        d.api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFragmentShader = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        gles.hasHighpFragmentShader = level != kGfxLevelES2;
    gles.isES = IsGfxLevelES(level);
    gles.hasShaderTextureLod = level == kGfxLevelES2 ? d.Present(kGLExt_EXT_shader_texture_lod) : true;
    gles.hasFenceSync = d.Levels(kGfxLevelES3, kGfxLevelCore45);
    gles.hasRenderTargetArrayIndexFromVertex =
        d.Present(kGLExt_NV_viewport_array2) || d.Present(kGLExt_AMD_vertex_shader_layer) || d.Present(kGLExt_ARB_shader_viewport_layer_array);
    // Already includes the clamped test, which is why the two rules below can use Present.
    const bool multiviewLevels = d.Levels(kGfxLevelES3, kGfxLevelES32) && !d.clamped;
    gles.hasMultiview = multiviewLevels && d.Present(kGLExt_OVR_multiview);
    gles.hasMultisampledMultiview = multiviewLevels && d.Present(kGLExt_OVR_multiview_multisampled_render_to_texture);
    gles.hasLayeredRendering = d.Levels(kGfxLevelES31AEP, kGfxLevelCore45) || gles.hasMultisampledMultiview;
    gles.hasVivanteCopy = gles.isVivanteGpu;
    // Adreno GPUs are held to 128 instances per batch; for the rest the largest 32-bit value acts
    // as no limit.
    gles.instancingBatchLimit = gles.isAdrenoGpu ? 128u : 0xFFFFFFFFu;
    gles.instancingArraySize = gles.isAdrenoGpu ? 128u : 2u;

    // Geometry and tessellation extensions are looked up at levels 3 to 5 even while clamped.
    const bool stageLookup = d.Levels(kGfxLevelES31, kGfxLevelES32) || !d.clamped;
    // Levels from OpenGL ES 3.1 with the extension pack up to desktop 4.5 have geometry shaders
    // built in; lower ones need an extension and stageLookup.
    gles.hasGeometryShader =
        d.Levels(kGfxLevelES31AEP, kGfxLevelCore45) ||
        (stageLookup && (d.Present(kGLExt_ARB_geometry_shader4) || d.Present(kGLExt_OES_geometry_shader) || d.Present(kGLExt_EXT_geometry_shader)));
    if (gles.hasGeometryShader)
        caps.shaderCaps |= 0x1000;
    gles.hasProgramPointSize = d.Desktop();
    // The levels are listed in two parts because desktop 3.2 and 3.3 lie between them and have
    // geometry shaders but no tessellation.
    gles.hasTessellation = level == kGfxLevelES31AEP || level == kGfxLevelES32 || d.Levels(kGfxLevelCore40, kGfxLevelCore45) ||
                           (stageLookup && (d.Present(kGLExt_ARB_tessellation_shader) || d.Present(kGLExt_OES_tessellation_shader) ||
                                            d.Present(kGLExt_EXT_tessellation_shader)));
    if (gles.hasTessellation)
        caps.shaderCaps |= 0x10000 | 0x20000;
    if (level == kGfxLevelES2)
        gles.maxTransformFeedbackBufferBindings = 0;
    else if (d.Levels(kGfxLevelCore40, kGfxLevelCore45))
        gles.maxTransformFeedbackBufferBindings = std::min(d.Get(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        gles.maxTransformFeedbackBufferBindings = 1;
    gles.constantBufferOffsetAlignment = 64;
    // OpenGL ES 2 counts in vectors of four, the other levels in single components. Multiplying by
    // 4 gives one unit: 256 vectors are 1024 components.
    gles.maxVertexUniforms = level == kGfxLevelES2 ? d.Get(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : d.Get(GL_MAX_VERTEX_UNIFORM_COMPONENTS);

    // The switch wins over level and extension. Instancing below falls with it, as does the block
    // reflection that tests hasUniformBuffer.
    if (gles.disableUniformBuffer)
        gles.hasUniformBuffer = false;
    else
        gles.hasUniformBuffer = d.Desktop() || d.Levels(kGfxLevelES3, kGfxLevelES32) || d.Ext(kGLExt_ARB_uniform_buffer_object);
    if (gles.hasUniformBuffer)
    {
        gles.maxUniformBufferBindings = d.Get(GL_MAX_UNIFORM_BUFFER_BINDINGS);
        // Uses at most 64 blocks, whatever the driver reports.
        gles.maxUniformBlocks = std::min(d.Get(GL_MAX_COMBINED_UNIFORM_BLOCKS), 64);
        gles.maxUniformBlockSize = d.Get(GL_MAX_UNIFORM_BLOCK_SIZE);
    }
    // Uniform buffers are a condition besides the draw support, since instancing data is kept in
    // uniform blocks.
    gles.hasInstancing =
        gles.hasUniformBuffer && (d.Desktop() || d.Levels(kGfxLevelES3, kGfxLevelES32) || d.Ext(kGLExt_NV_draw_instanced) ||
                                  d.Ext(kGLExt_EXT_draw_instanced) || d.Ext(kGLExt_ARB_draw_instanced) || d.Web(kWebGLExt_ANGLE_instanced_arrays));
    // Set or cleared explicitly, so that the level's default for this bit cannot contradict
    // hasInstancing.
    if (gles.hasInstancing)
        caps.shaderCaps |= 0x800;
    else
        caps.shaderCaps &= ~0x800u;
    caps.hasInstancing = gles.hasInstancing;
    caps.maxConstantBufferSize = gles.maxUniformBlockSize;
    caps.maxInstancesPerDraw = gles.instancingBatchLimit;
    // Uses at most 15 attributes, even where GL reports 16 or more.
    gles.maxVertexAttributes = std::min(d.Get(GL_MAX_VERTEX_ATTRIBS), 15);
    caps.hasSeparateMRTBlend = level == kGfxLevelES32 || d.Levels(kGfxLevelCore40, kGfxLevelCore45) ||
                               (d.Levels(kGfxLevelCore32, kGfxLevelCore33) && d.Present(kGLExt_ARB_draw_buffers_blend));
    gles.hasIndexedBlend = caps.hasSeparateMRTBlend;
    gles.hasBlendMinMax = level == kGfxLevelES2 ? d.Present(kGLExt_EXT_blend_minmax) : true;
    gles.hasBlendAdvanced =
        level == kGfxLevelES31AEP || level == kGfxLevelES32 || d.Ext(kGLExt_KHR_blend_equation_advanced) || d.Ext(kGLExt_NV_blend_equation_advanced);
    gles.hasBlendAdvancedCoherent = d.Ext(kGLExt_KHR_blend_equation_advanced_coherent) || d.Ext(kGLExt_NV_blend_equation_advanced_coherent);
    gles.hasPolygonMode = d.Desktop();
    // This flag respects the clamped run. The more general hasTimerQuery passes false for it, so
    // there the disjoint-timer extension counts even while clamped.
    gles.hasDisjointTimerQuery = HasGLTimerQuery(caps, d.clamped);
    caps.hasTimerQuery =
        d.Levels(kGfxLevelCore33, kGfxLevelCore45) || d.Ext(kGLExt_ARB_timer_query) || d.Ext(kGLExt_NV_timer_query) || HasGLTimerQuery(caps, false);
    gles.hasClipDistance = d.Desktop() || d.Ext(kGLExt_EXT_clip_cull_distance);
    gles.hasDepthClamp = d.Desktop() || d.Ext(kGLExt_ARB_depth_clamp);
    // Uniform reflection reads hasLevel31Binding to decide whether block bindings from the shader
    // are kept and how sampler units are chosen.
    gles.hasLevel31 = gles.hasLevel31Binding = d.Levels(kGfxLevelES31, kGfxLevelCore45);
    if (gles.hasLevel31)
        caps.shaderCaps |= 0x100000;
    gles.hasMultisampleTexture = d.Levels(kGfxLevelES31, kGfxLevelES32) || d.Levels(kGfxLevelCore43, kGfxLevelCore45);
    gles.hasExplicitUniformLocation = gles.hasMultisampleTexture;
    // Desktop contexts get method 1 whatever extensions they list. Elsewhere multiview is
    // preferred over selecting the layer in the vertex shader, and 0 remains when neither exists.
    if (d.Desktop())
        gles.stereoRenderingMethod = 1;
    else
        gles.stereoRenderingMethod = gles.hasMultiview ? 3 : gles.hasRenderTargetArrayIndexFromVertex ? 2 : 0;
}

void PrintCaps(const GraphicsCaps& caps, const dynamic_array<std::string_view>& extensions)
{
    PrintConsoleMessage("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsoleMessage("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsoleMessage("Version:  %s\n", caps.versionString.c_str());
    PrintConsoleMessage("GLES:     %d\n", caps.gles.glesVersion);
    // A context is expected to list at least one extension, so an empty list is printed as a
    // failed query.
    if (extensions.empty())
    {
        PrintConsoleMessage("glGetString(GL_EXTENSIONS) - failure");
        return;
    }
    std::string line;
    for (const std::string_view& extension : extensions)
    {
        line += ' ';
        // The views need not end in a zero byte, so they are appended by length and not passed on
        // as C strings.
        line.append(extension.data(), extension.size());
    }
    PrintConsoleMessage("%s\n", line.c_str());
}

// The usage words of the 151 formats (step 6), before the derived bits.
constexpr uint32_t kUseSample = 0x1;
constexpr uint32_t kUseFilter = 0x2;
constexpr uint32_t kUseSparse = 0x4;
constexpr uint32_t kUseRender = 0x10;
constexpr uint32_t kUseBlend = 0x20;
constexpr uint32_t kUseRandomWrite = 0x400;
// Sampled, filtered, rendered and blended, 0x33 in all: what FormatUsage grants when no rule
// restricts a format.
constexpr uint32_t kUseColor = kUseSample | kUseFilter | kUseRender | kUseBlend;

bool IsBGRAFormat(uint32_t format)
{
    return (format >= 56 && format <= 65) || format == 67 || format == 69 || format == 71 || (format >= 78 && format <= 80);
}

// Builds the usage in steps: a format that cannot be sampled gets nothing, and blending is
// considered only once rendering is granted.
uint32_t FloatUsage(const Detection& d, uint32_t format)
{
    const bool half = IsHalfFloatFormat(format);
    const bool packed = format == 73 || format == 74;
    const bool es2 = d.level == kGfxLevelES2;
    bool sample = true;
    // Only OpenGL ES 2 needs extensions to sample float formats, and the packed, half and full
    // float formats each have their own. Higher levels keep the initial true.
    if (es2)
        sample = packed ? (d.Present(kGLExt_APPLE_texture_packed_float) || d.Present(kGLExt_NV_packed_float))
                        : d.Present(half ? kGLExt_OES_texture_half_float : kGLExt_OES_texture_float);
    if (!sample)
        return 0;
    uint32_t usage = kUseSample;
    // Sampling does not imply filtering: off the desktop, half and full floats each need their own
    // linear-filtering extension.
    if (d.Desktop() || d.Present(half ? kGLExt_OES_texture_half_float_linear : kGLExt_OES_texture_float_linear))
        usage |= kUseFilter;
    if (format == 73)
        return usage; // the shared-exponent format is never a render target
    // The last two extensions cover half floats only, so a full float format needs the level, a
    // desktop context or the general extension.
    bool render = d.level == kGfxLevelES32 || d.Desktop() || d.Ext(kGLExt_EXT_color_buffer_float) ||
                  (half && (d.Web(kWebGLExt_WEBGL_color_buffer_float) || d.Ext(kGLExt_EXT_color_buffer_half_float)));
    // Matches every name that starts its number with 3 and overrides the extensions tested above,
    // but only at OpenGL ES 2.
    if (es2 && Contains(d.caps.rendererString.c_str(), "Adreno (TM) 3"))
        render = false;
    if (render)
    {
        usage |= kUseRender;
        // Outside the desktop, a renderable float format may still refuse blending unless this
        // extension is present.
        if (d.Desktop() || d.Present(kGLExt_EXT_float_blend))
            usage |= kUseBlend;
    }
    return usage;
}

// Each block of format numbers is one compression family with its own support test. No family gets
// render or blend usage, and a number outside all of them gets 0.
uint32_t CompressedUsage(const Detection& d, uint32_t format)
{
    const bool srgb = IsSRGBFormat(format);
    const uint32_t sampled = kUseSample | kUseFilter;
    if (format >= 96 && format <= 101)
    {
        // Leaves before the tests below, because the desktop and web checks there would ignore the
        // clamped flag.
        if (d.clamped)
            return 0;
        const bool s3tc = d.Desktop() || d.Ext(kGLExt_EXT_texture_compression_s3tc) || d.Web(kWebGLExt_WEBGL_compressed_texture_s3tc) ||
                          d.Web(kWebGLExt_WEBKIT_WEBGL_compressed_texture_s3tc);
        const bool s3tcSRGB = d.Desktop() || d.Ext(kGLExt_EXT_sRGB) || d.Ext(kGLExt_NV_sRGB_formats) || d.caps.gles.isIntelGpu ||
                              d.Web(kWebGLExt_WEBGL_compressed_texture_s3tc_srgb);
        // The sRGB variants need a second condition on top of the family's own, the plain ones do
        // not.
        return s3tc && (!srgb || s3tcSRGB) ? sampled : 0;
    }
    if (format >= 102 && format <= 105)
        return kUseSample |
               (d.Desktop() || d.Ext(kGLExt_ARB_texture_compression_rgtc) || d.Ext(kGLExt_EXT_texture_compression_rgtc) ? kUseFilter : 0);
    if (format >= 106 && format <= 109)
        return d.Levels(kGfxLevelCore42, kGfxLevelCore45) || d.Ext(kGLExt_ARB_texture_compression_bptc) ? sampled : 0;
    if (IsPVRTCFormat(format))
    {
        // The web test does not respect the clamped flag, so the flag is checked here for both.
        if (d.clamped || !(d.Ext(kGLExt_IMG_texture_compression_pvrtc) || d.Web(kWebGLExt_WEBGL_compressed_texture_pvrtc)))
            return 0;
        // An sRGB variant is granted sampling with the family, but filtering only with its own
        // extension.
        return srgb ? (kUseSample | (d.Ext(kGLExt_EXT_pvrtc_sRGB) ? kUseFilter : 0)) : sampled;
    }
    if (format >= 118 && format <= 128)
    {
        // Comes before the level test, so AMD GPUs report none of these formats even at levels
        // that include them.
        if (d.caps.gles.isAMDGpu)
            return 0;
        const bool etc2 = d.Levels(kGfxLevelES3, kGfxLevelES32) || d.Levels(kGfxLevelCore43, kGfxLevelCore45) ||
                          d.Ext(kGLExt_ARB_ES3_compatibility) || d.Web(kWebGLExt_WEBGL_compressed_texture_es3);
        // ETC2 decoders also read ETC1 data, so this format works with ETC2 support or with an
        // ETC1 extension of its own.
        if (format == 118)
            return etc2 || d.Ext(kGLExt_OES_compressed_ETC1_RGB8_texture) || d.Web(kWebGLExt_WEBGL_compressed_texture_etc1) ? sampled : 0;
        return etc2 ? sampled : 0;
    }
    if (IsASTCFormat(format))
    {
        const bool ldr = d.Levels(kGfxLevelES31AEP, kGfxLevelES32) || d.Ext(kGLExt_KHR_texture_compression_astc_ldr) ||
                         (!d.clamped && d.Web(kWebGLExt_WEBGL_compressed_texture_astc_ldr));
        if (!ldr)
            return 0;
        // Formats from 145 up still need the LDR support tested above; the HDR extension just adds
        // filtering.
        if (format >= 145)
            return kUseSample | (d.Ext(kGLExt_KHR_texture_compression_astc_hdr) ? kUseFilter : 0);
        return sampled;
    }
    return 0;
}

// The first matching rule decides, so the order matters: 142 and 143 must be answered before the
// range 141 to 144 is refused, and the special families must come before the general sRGB, integer
// and signed rules.
uint32_t FormatUsage(const Detection& d, uint32_t format)
{
    const GraphicsCaps::GLES& gles = d.caps.gles;
    // The depth-only format stands for a depth texture: rendered and sampled where depth textures exist.
    if (format == 142)
        return gles.hasDepthTexture ? kUseRender | kUseSample : 0;
    // The shadow-map format: a depth texture sampled with comparison.
    if (format == 143)
        return gles.hasDepthTexture && (d.level > kGfxLevelES2 || gles.hasShadowSamplers) ? kUseRender | kUseSample : 0;
    // Formats without a GL equivalent.
    if (format == 0 || format == 77 || format == 80 || (format >= 81 && format <= 86) || (format >= 141 && format <= 144))
        return 0;
    // Handled before the sRGB and signed rules further down, which would otherwise grant render
    // usage to a compressed format.
    if (IsCompressedFormat(format))
        return CompressedUsage(d, format);
    if (IsDepthFormat(format) || IsStencilFormat(format))
    {
        // Can be rendered to but is not offered for sampling, even where depth textures exist.
        if (format == 95)
            return kUseRender;
        if ((format == 93 || format == 94) && d.level == kGfxLevelES2)
            return 0;
        if (format == 92 && !gles.hasPackedDepthStencil)
            return 0;
        // Rendering needs no extension at this point, while sampling depends on depth texture
        // support.
        return kUseRender | (gles.hasDepthTexture ? kUseSample : 0);
    }
    // This test can only refuse. A BGRA format that passes still goes through the rules below,
    // which decide its usage.
    if (IsBGRAFormat(format) && !(d.Desktop() || gles.hasTextureSwizzle || d.Present(kGLExt_APPLE_texture_format_BGRA8888) ||
                                  d.Present(kGLExt_EXT_texture_format_BGRA8888) || d.Present(kGLExt_IMG_texture_format_BGRA8888)))
        return 0;
    // No GL layout stores alpha first: the ARGB formats are read through a swizzle or not at all
    // (uploads then fall back to RGBA, converted).
    if (format >= 87 && format <= 89 && !gles.hasTextureSwizzle)
        return 0;
    if (IsIEEEFloatFormat(format))
        return FloatUsage(d, format);
    // Each of the two formats has its own extension, and neither is offered as a render target.
    if (format == 1 || format == 2)
        return d.Present(format == 1 ? kGLExt_EXT_texture_sRGB_R8 : kGLExt_EXT_texture_sRGB_RG8) ? (kUseSample | kUseFilter) : 0;
    if ((format >= 21 && format <= 28) || format == 55)
    {
        // 16-bit normalized formats are built into desktop GL. OpenGL ES needs level 3 and the
        // extension together.
        if (!(d.Desktop() || (d.Levels(kGfxLevelES3, kGfxLevelES32) && d.Present(kGLExt_EXT_texture_norm16))))
            return 0;
        return IsSNormFormat(format) ? (kUseSample | kUseFilter) : kUseColor;
    }
    if (format >= 75 && format <= 80)
    {
        if (d.level == kGfxLevelES2 && !d.Present(kGLExt_EXT_texture_type_2_10_10_10_REV))
            return 0;
        // GL neither filters nor blends integer formats, so they get sampling and rendering alone.
        return IsIntegerFormat(format) ? (kUseSample | kUseRender) : kUseColor;
    }
    if (IsIntegerFormat(format))
        return d.level == kGfxLevelES2 ? 0 : (kUseSample | kUseRender);
    // Sampling and filtering are granted everywhere; rendering and blending need a desktop context
    // or the extension.
    if (IsSNormFormat(format))
        return kUseSample | kUseFilter | (d.Desktop() || d.Present(kGLExt_EXT_render_snorm) ? kUseRender | kUseBlend : 0);
    // GL renders to sRGB with alpha but not to the three-channel layout, hence the alpha test
    // beside sRGB support.
    if (IsSRGBFormat(format))
        return kUseSample | kUseFilter | (d.caps.hasSRGBReadWrite && GetAlphaComponentCount(format) > 0 ? kUseRender | kUseBlend : 0);
    if (format == 53 || format == 54)
        return kUseSample | kUseFilter;
    return kUseColor;
}

// GL renders into no three-channel format but RGB8, RGB565 and the packed float one.
bool IsRenderableLayout(uint32_t format)
{
    // Formats with another channel count, with alpha or compressed are not the concern of this
    // rule. True here does not grant rendering, it only leaves the usage from FormatUsage as it
    // is.
    if (GetColorComponentCount(format) != 3 || GetAlphaComponentCount(format) != 0 || IsCompressedFormat(format))
        return true;
    return format == 7 || format == 58 || format == 68 || format == 69 || format == 74;
}

// Must follow InitFeatures, because the rules read its flags. Each format gets its base usage
// first, then loses or gains bits derived from it.
void InitFormatUsage(const Detection& d)
{
    GraphicsCaps& caps = d.caps;
    // Compute support on an OpenGL ES context does not lead to random-write formats; only desktop
    // contexts offer them.
    const bool randomWrite = d.Desktop() && caps.gles.hasComputeShader;
    caps.hasReadableFormat69 = caps.gles.isES;
    for (uint32_t format = 0; format < kGraphicsFormatCount; ++format)
    {
        uint32_t usage = FormatUsage(d, format);
        // Runs before the derived bits, so a layout refused here cannot get the read-pixels bit,
        // which depends on rendering.
        if (!IsRenderableLayout(format))
            usage &= ~(kUseRender | kUseBlend);
        // The bits in this block describe textures, so a format that can only be rendered to gets
        // none of them.
        if ((usage & kUseSample) != 0)
        {
            if (caps.gles.hasSparseTexture)
                usage |= kUseSparse;
            if (randomWrite && !IsCompressedFormat(format))
                usage |= kUseRandomWrite;
            if (GraphicsCaps::IsGetPixelsFormat(format))
                usage |= 1u << kFormatUsageBitGetPixels;
            if (GraphicsCaps::IsSetPixelsFormat(format))
                usage |= 1u << kFormatUsageBitSetPixels;
            if (GraphicsCaps::IsDirectColor32Format(format))
                usage |= 1u << kFormatUsageBitSetPixels32;
        }
        if ((usage & kUseRender) != 0 && caps.IsReadPixelsFormat(format))
            usage |= 1u << kFormatUsageBitReadPixels;
        caps.formatCaps[format] = usage;
    }
}

// Chooses by the usage words, so InitFormatUsage must have filled them first.
void InitDefaultFormats(const ApiGLES& api, GraphicsCaps& caps)
{
    caps.InitDefaultFormats(GetQueriedActiveColorSpace(), 0);
    int32_t ldr = 8;
    // Takes format 4 where it can be rendered to and otherwise falls back to 8, the same as the
    // plain default.
    const int32_t srgb = caps.HasUsage(4, kFormatUsageRender) ? 4 : 8;
    if (caps.gles.isES)
    {
        const GLFramebufferBits bits = api.GetFramebufferBits();
        // On OpenGL ES, a framebuffer with 5, 6 and 5 bits makes the plain default follow that
        // layout, format 69.
        if (bits.red == 5 && bits.green == 6 && bits.blue == 5)
            ldr = 69;
    }
    caps.defaultColorFormats[0] = ldr;
    caps.defaultColorFormats[1] = srgb;
    // In linear color space the default color format is the sRGB one; in any other it is the plain
    // one.
    const int32_t color = GetQueriedActiveColorSpace() == kLinearColorSpace ? srgb : ldr;
    caps.defaultFormats[kDefaultFormatLDR] = color;
    // Tries 48, then 52, and falls back to the ordinary color format when neither can be rendered
    // to.
    caps.defaultFormats[kDefaultFormatHDR] = caps.HasUsage(48, kFormatUsageRender) ? 48 : caps.HasUsage(52, kFormatUsageRender) ? 52 : color;
    // Prefers 21, then 45; the last choice, 5, is taken without a test.
    caps.defaultDepthTextureFormat = caps.HasUsage(21, kFormatUsageBitSample) ? 21 : caps.HasUsage(45, kFormatUsageBitSample) ? 45 : 5;
}
}

int32_t GraphicsCapsGLES::ClampLevel(const ApiGLES& api, GraphicsCaps& caps, int32_t requestedLevel)
{
    // OpenGL ES 2 has no version integers to query, so 2.0 is assumed for that request.
    int32_t major = 2;
    int32_t minor = 0;
    if (requestedLevel != kGfxLevelES2)
    {
        major = api.GetInteger(GL_MAJOR_VERSION);
        minor = api.GetInteger(GL_MINOR_VERSION);
    }
    caps.gles.majorVersion = major;
    caps.gles.minorVersion = minor;
    // The minimum means that the level can only go down: a driver with a newer version does not
    // raise it above the request.
    const int32_t level = std::min(requestedLevel, GetContextLevelForVersion(requestedLevel, major, minor));
    caps.gles.featureLevel = level;
    caps.gles.isES = IsGfxLevelES(level);
    // Assigned, not merged: this is the starting set for the bits that the feature rules add or
    // clear, so it has to run before them.
    caps.shaderCaps = GetGLContextLevelInfo(level).shaderCaps;
    // The GLSL program kind the context compiles: GLSL ES 1.00 at OpenGL ES 2.0, GLSL ES 3.00 on
    // the OpenGL ES 3 levels.
    caps.supportedGlslProgramTypes = 0;
    // Exactly one kind is set on an OpenGL ES level; on desktop levels the mask stays 0.
    if (level == kGfxLevelES2)
        caps.supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES2;
    else if (level >= kGfxLevelES3 && level <= kGfxLevelES32)
        caps.supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES3;
    return level;
}

void GraphicsCapsGLES::InitStrings(GraphicsCaps& caps, const char* vendor, const char* renderer, const char* version)
{
    // A null string from the driver is stored as empty, so the parsing below needs no null test.
    caps.vendorString = vendor != nullptr ? vendor : "";
    caps.rendererString = renderer != nullptr ? renderer : "";
    caps.versionString = version != nullptr ? version : "";
    caps.driverVersionString = "n/a";
    caps.gles.glesVersion = 0;

    // Up to four pieces: the fourth is the rest of the string.
    const std::string text = caps.versionString.c_str();
    // "OpenGL ES 2.0 build 7" splits into "OpenGL", "ES", "2.0" and "build 7", which gives GLES
    // version 2 and driver version "build 7".
    std::string pieces[4];
    int32_t count = 0;
    size_t at = 0;
    while (count < 4 && at < text.size())
    {
        // Runs of spaces count as one separator, and trailing spaces end the loop without adding
        // an empty piece.
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at >= text.size())
            break;
        const size_t end = count == 3 ? text.size() : text.find(' ', at);
        pieces[count++] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;
    }
    // Any other form, such as a desktop version string, keeps the GLES version 0 and the driver
    // version "n/a" set above.
    if (count >= 3 && pieces[0] == "OpenGL" && pieces[1] == "ES")
    {
        // The conversion stops at the dot, so only the major number is kept.
        caps.gles.glesVersion = std::atoi(pieces[2].c_str());
        if (count == 4)
            caps.driverVersionString = pieces[3].c_str();
    }
    // The prefix is added only when the first word is not already "OpenGL", so it does not appear
    // twice.
    caps.fullVersionString = count > 0 && pieces[0] == "OpenGL" ? caps.versionString : core::string("OpenGL ") + caps.versionString;
}

// Works on the raw strings and the clamped level. Its flags steer InitFeatures and the format
// rules, so it must run before both.
void GraphicsCapsGLES::InitVendor(GraphicsCaps& caps, const char* vendor, const char* renderer, int32_t level)
{
    GraphicsCaps::GLES& gles = caps.gles;
    gles.isVideoCoreGpu = Contains(renderer, "VideoCore");
    gles.isPowerVRGpu = Contains(renderer, "PowerVR");
    gles.isMaliGpu = Contains(renderer, "Mali");
    gles.isAdrenoGpu = Contains(renderer, "Adreno");
    gles.isTegraGpu = Contains(renderer, "Tegra");
    gles.isIntelGpu = Contains(renderer, "Intel");
    gles.isNvidiaGpu = Contains(renderer, "NVIDIA");
    gles.isAMDGpu = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    // Only the Vega test ignores case; the others compare the string as the driver wrote it.
    std::string lower = renderer != nullptr ? renderer : "";
    for (char& c : lower)
        c = ToLowerAscii(c);
    gles.isAMDVegaGpu = lower.find("vega") != std::string::npos;
    // The one flag that is read from the vendor string and not from the renderer.
    gles.isVivanteGpu = Contains(vendor, "Vivante");
    gles.isES2LegacyGpu = false;
    // The list applies at OpenGL ES 2 only; at a higher level the flag stays false even if a name
    // matches.
    if (level == kGfxLevelES2)
        for (const char* name : {"Mali-200",
                                 "Mali-300",
                                 "Mali-400",
                                 "Mali-450",
                                 "Mali-470",
                                 "PowerVR SGX",
                                 "Adreno (TM) 2",
                                 "Tegra 3",
                                 "Tegra 4",
                                 "Vivante GC1000",
                                 "GC1000 core",
                                 "VideoCore IV",
                                 "Bluestacks"})
            gles.isES2LegacyGpu = gles.isES2LegacyGpu || Contains(renderer, name);
    // The sole Adreno entry in the list is "Adreno (TM) 2", so an Adreno GPU with the legacy flag
    // is one of that series.
    gles.isAdreno2xxES2 = level == kGfxLevelES2 && gles.isAdrenoGpu && gles.isES2LegacyGpu;
    gles.isTiledGpu = gles.isPowerVRGpu || gles.isAdrenoGpu || gles.isMaliGpu || gles.isVivanteGpu;
    gles.isTiledGpu2 = gles.isPowerVRGpu;
    // Uses the flags as the strings gave them. The Vivante, Tegra, Adreno, Intel, NVIDIA and AMD
    // flags keep these values after the PowerVR flag is forced on, so more than one GPU flag can
    // be true.
    gles.isNotVivanteTegraES2 = !(level == kGfxLevelES2 && (gles.isVivanteGpu || gles.isTegraGpu));
    // Every later rule sees a PowerVR GPU, whatever the strings said.
    gles.isPowerVRGpu = gles.isTiledGpu = gles.isTiledGpu2 = true;
    gles.avoidFramebufferInvalidate = true;
    gles.useFramebufferInvalidate = false;
}

void GraphicsCapsGLES::Init(const ApiGLES& api, GraphicsCaps& caps, int32_t& level, const dynamic_array<std::string_view>& extensions)
{
    caps.gles.isClamped = HasCommandLineArgument("force-clamped");
    // The level is also an output: the caller gets the lowered value back, and the steps below use
    // it.
    level = ClampLevel(api, caps, level);

    const auto text = [&](GLenum name) { return reinterpret_cast<const char*>(api.glGetString(name)); };
    const char* vendor = text(GL_VENDOR);
    const char* renderer = text(GL_RENDERER);
    InitStrings(caps, vendor, renderer, text(GL_VERSION));
    InitVendor(caps, vendor, renderer, level);

    // Copies the level and the clamped flag, so both must be final here; the capability record is
    // held by reference and keeps filling up.
    const Detection detection{api, caps, level, caps.gles.isClamped};
    InitFeatures(detection);
    PrintCaps(caps, extensions);
    // Needs the features, and the default formats in turn need the usage words written here.
    InitFormatUsage(detection);
    InitDefaultFormats(api, caps);
}

void GraphicsCapsGLES::InitFormatSampleCounts(const ApiGLES& api, GraphicsCaps& caps)
{
    const int32_t maxSamples = caps.gles.maxSamples;
    // 1 means no multisampling, so no format gets a sample bit.
    if (maxSamples == 1)
        return;
    for (uint32_t format = 0; format < kGraphicsFormatCount; ++format)
    {
        // 0x10 is the render bit; formats that cannot be rendered to have no sample counts.
        if ((caps.formatCaps[format] & 0x10) == 0)
            continue;
        int32_t samples = maxSamples;
        const uint32_t internalFormat = api.GetTranslate().GetFormat(format).internalFormat;
        // The query does not exist at OpenGL ES 2, and a format without an internal format cannot
        // be asked for. Both cases use the general limit.
        if (caps.gles.featureLevel != kGfxLevelES2 && api.glGetInternalformativ != nullptr && internalFormat != 0)
        {
            // GL lists the supported counts from highest to lowest, so asking for one value gives
            // the maximum. If nothing is written, the 0 leads to no sample bits.
            GLint first = 0;
            api.glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, 1, &first);
            samples = std::min(samples, static_cast<int32_t>(first));
        }
        // The bits are cumulative: 8 samples give 0x3800, the bits for 2 (0x800), 4 (0x1000) and 8
        // (0x2000). Counts in between round down, so 6 samples give the same 0x1800 as 4.
        uint32_t bits = 0;
        if (samples >= 16)
            bits = 0x7800;
        else if (samples >= 8)
            bits = 0x3800;
        else if (samples >= 4)
            bits = 0x1800;
        else if (samples >= 2)
            bits = 0x800;
        caps.formatCaps[format] |= bits;
    }
}

// The OpenGL ES 3 levels qualify even on a clamped run. At OpenGL ES 2 one of two extensions is
// needed and clamping refuses it; desktop levels give false.
bool HasGLInvalidateFramebuffer(int32_t level, bool clamped)
{
    if (InRange(level, kGfxLevelES3, kGfxLevelES32))
        return true;
    if (level == kGfxLevelES2 && !clamped)
        return HasGLExtension(kGLExt_ARB_invalidate_subdata) || HasGLExtension(kGLExt_EXT_discard_framebuffer);
    return false;
}

bool HasGLTextureStorage(const GraphicsCaps& caps, int32_t level, bool clamped)
{
    // Levels that include texture storage are answered before the clamped test, so clamping
    // removes just the extension route.
    if (InRange(level, kGfxLevelES3, kGfxLevelES32) || InRange(level, kGfxLevelCore42, kGfxLevelCore45))
        return true;
    if (clamped)
        return false;
    if (HasGLExtension(kGLExt_ARB_texture_storage))
        return true;
    if (!HasGLExtension(kGLExt_EXT_texture_storage))
        return false;
    // At OpenGL ES 2 the EXT extension alone is not enough: the driver must also let the highest
    // mip level be set, or report a GLES version above 2 in its string.
    return level != kGfxLevelES2 || HasGLExtension(kGLExt_APPLE_texture_max_level) || caps.gles.glesVersion > 2;
}

bool HasGLMultipleRenderTargets(int32_t level)
{
    // One range covers OpenGL ES 3 up to desktop 4.5, which relies on the desktop levels following
    // the OpenGL ES ones without a gap in meaning.
    return InRange(level, kGfxLevelES3, kGfxLevelCore45);
}

bool HasGLTimerQuery(const GraphicsCaps& caps, bool clamped)
{
    const GraphicsCaps::GLES& gles = caps.gles;
    // NVIDIA, Tegra and Adreno GPUs are refused even when they list the extension. The GPU flags
    // must therefore be set before the call.
    if (gles.isNvidiaGpu || gles.isTegraGpu || gles.isAdrenoGpu || clamped)
        return false;
    return HasGLExtension(kGLExt_EXT_disjoint_timer_query);
}
