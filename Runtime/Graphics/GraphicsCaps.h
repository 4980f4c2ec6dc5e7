#pragma once
// The one process-wide record of what the current graphics device can do. Created with the
// defaults below on first use, filled by the backend while the device is created, read-only
// while the device lives.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Math/ColorSpace.h"

// Usage bits of the per-format table that do not name a render-target usage.
enum FormatUsageBit : uint32_t
{
    kFormatUsageBitSample = 0,
    kFormatUsageBitSampleCompanion = 1,
    kFormatUsageBitBlend = 5,
    kFormatUsageBitGetPixels = 6,
    kFormatUsageBitSetPixels = 7,
    kFormatUsageBitSetPixels32 = 8,
    kFormatUsageBitReadPixels = 9,
    kFormatUsageBitLoadStore = 10,
};

// Default format kinds: LDR colour, HDR colour, then three depth/shadow kinds.
enum DefaultFormatKind : int32_t
{
    kDefaultFormatLDR = 0,
    kDefaultFormatHDR = 1,
    kDefaultFormatKindCount = 5,
};

struct GraphicsCaps
{
    core::string rendererString;
    core::string vendorString;
    core::string versionString;
    core::string fullVersionString;
    core::string driverVersionString;
    int32_t vendorID = 0;
    int32_t rendererID = 0;
    // Bit 7: needed for deferred rendering; bit 14 (kShaderCapsCompute): compute shaders and
    // compute buffers; bit 15 (kShaderCapsRandomWrite): shaders may write to buffers and images
    // at any index (at least one random-write binding).
    static constexpr uint32_t kShaderCapsCompute = 1u << 14;
    static constexpr uint32_t kShaderCapsRandomWrite = 1u << 15;
    uint32_t shaderCaps = 1;
    bool HasComputeShaders() const { return (shaderCaps & kShaderCapsCompute) != 0; }
    int32_t activeTier = 2;
    float videoMemoryMB = 16.0f;
    int32_t maxAnisoLevel = 1;
    int32_t maxTexUnits = 8;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxTextureArraySlices = 1;
    int32_t maxMRTs = 1;
    int32_t maxRandomWrites = 0;
    bool hasAnisoFilter = false;
    bool hasSeparateMRTBlend = false;
    bool has32BitIndexBuffer = true;
    bool hasTimerQuery = false;
    // Render surfaces may carry a mip chain shorter than the full one.
    bool hasMipLevelLimit = false;
    // The device orders work between queues with GPU fences (their pool is made at start-up).
    bool hasGPUFences = false;
    // Clears honour the scissor rectangle; without it, and when the device asks for it, viewport
    // clears draw a quad.
    bool hasScissoredClear = true;
    bool clearsWithQuad = false;
    uint32_t formatCaps[kGraphicsFormatCount];
    int32_t defaultFormats[kDefaultFormatKindCount] = {0, 0, 0, 0, 0};
    // The LDR colour format for gamma and for linear colour space.
    int32_t defaultColorFormats[2] = {0, 0};
    bool hasMirrorOnce = true;
    // Partial texture updates are written into the texture's CPU copy and applied, not uploaded.
    bool updatesTexturesThroughCPUCopy = false;
    // The OpenGL family samples textures with a mip chain shorter than the full one; without it a
    // 2D texture with mipmaps sends the full chain of its size there.
    bool keepsTextureMipCount = false;
    // An uploaded texture cannot take new pixels in place: uploading image data creates it anew.
    bool forbidsInPlaceTextureUpdates = false;
    // The device creates textures off its thread: streamed 2D textures are made and filled by
    // upload jobs (GfxDevice::CanCreateTextureAsync answers which).
    bool createsTexturesOffMainThread = false;
    // The device can show wide-gamut colour.
    bool hasWideColor = false;
    bool has3DTexture = false;
    // Volume textures of float formats can be sampled (light-probe proxy volumes need them).
    bool has3DFloatTexture = false;
    int32_t npotLevel = 1;
    bool hasSRGBReadWrite = false;
    bool hasNativeDepthTexture = false;
    bool hasDeferredLighting = false;
    bool hasDeferredShading = false;
    // The deferred paths' own depth buffer serves as the camera's depth texture (the camera then
    // makes none of its own).
    bool rendersDeferredDepthTexture = false;
    uint32_t copyTextureSupport = 0;
    // Constant buffers bound from buffers, and the offset alignment a bound range needs (0: only
    // offset 0). Bit t of the mask: GLSL program type t is supported.
    bool hasConstantBuffers = false;
    int32_t minConstantBufferOffsetAlignment = 0;
    uint32_t supportedGlslProgramTypes = 0;
    // Instanced draws, the largest constant buffer a program may read, and the most instances one
    // draw may take (all bits set: no limit), as the backend reports them.
    bool hasInstancing = false;
    // Draws whose arguments come from a GPU buffer.
    bool hasIndirectDraw = false;
    int32_t maxConstantBufferSize = 0;
    uint32_t maxInstancesPerDraw = 0xFFFFFFFFu;

    // Depth runs reversed; projections are already in the device's depth range; the device needs
    // no default vertex buffers.
    bool usesReverseZ = false;
    bool projectionInDeviceRange = false;
    bool noDefaultVertexBuffers = false;
    bool hasNativeQuad = false; // quads drawn as such; otherwise dynamic geometry converts them to triangles

    // Readable format 69 as a read-back destination; rendering to any format counts as having a
    // render-texture equivalent.
    bool hasReadableFormat69 = false;
    bool hasRenderToAnyFormat = false;

    // Render textures: non-power-of-two targets follow npotLevel (2 = full); multisampled targets
    // (2D, 2D arrays) and targets the device resolves by itself; memoryless surfaces
    // (single-sample, multisampled); 3D targets, depth cube maps, 2D and cube arrays; sampleable
    // depth surfaces and native shadow maps; textures addressed with row 0 at the bottom; dynamic
    // resolution. The default depth-texture format is the sampled format depth is copied into.
    bool hasRenderTargetMSAA = false;
    bool hasRenderTargetArrayMSAA = false;
    bool hasAutoResolveMSAA = false;
    bool hasAutoResolveArrayMSAA = false;
    bool hasMemorylessSurfaces = false;
    bool hasMemorylessMSAASurfaces = false;
    bool hasRenderTo3D = false;
    bool hasRenderToCubemapDepth = false;
    bool has2DArrayTexture = false;
    bool hasCubeArrayTexture = false;
    bool hasSampleableDepthSurfaces = false;
    bool hasNativeShadowMap = false;
    // Shadows: point-light maps stored as colour-encoded depth in a cube; soft shadows ruled out;
    // the device can filter soft shadows; depth bias applied twice as strongly.
    bool hasColorEncodedCubeShadows = false;
    bool disableSoftShadows = false;
    bool hasSoftShadows = true;
    bool usesDoubledShadowBias = false;
    bool usesBottomUpTextureCoords = false;
    bool hasDynamicResolution = false;
    // The device completes asynchronous GPU read-backs (the fast GI albedo path needs them).
    bool hasAsyncReadback = false;
    int32_t defaultDepthTextureFormat = 0;
    // The graphics format the device prefers for the light attenuation texture; 0 for none.
    int32_t attenuationFormat = 0;

    // The OpenGL ES part: written by the OpenGL ES backend's capability detection, read by that
    // backend only.
    struct GLES
    {
        int32_t featureLevel = 0; // the context level the backend works at
        int32_t requiredLevel = 1;
        int32_t majorVersion = 0;
        int32_t minorVersion = 0;
        int32_t glesVersion = 0; // the number after "OpenGL ES" in the version string
        bool isClamped = false;  // "-force-clamped": extension-gated features follow the level alone
        bool isES = false;
        bool isES2 = false;
        bool isDesktop = false;

        // Vendor classification.
        bool isVideoCoreGpu = false, isPowerVRGpu = false, isMaliGpu = false, isAdrenoGpu = false, isTegraGpu = false;
        bool isIntelGpu = false, isNvidiaGpu = false, isAMDGpu = false, isAMDVegaGpu = false, isVivanteGpu = false;
        bool isES2LegacyGpu = false, isAdreno2xxES2 = false, isTiledGpu = false, isTiledGpu2 = false;
        bool isNotVivanteTegraES2 = false;
        bool avoidFramebufferInvalidate = false, useFramebufferInvalidate = false;

        // Optional features.
        bool hasKHRDebug = false, hasDebugLabel = false, hasNVNonLinearDepth = false, hasNVCoverageSample = false;
        bool hasIndirectDraw = false, hasDrawBaseVertex = false, hasMultisampledRenderToTexture = false, hasMultisampleRenderbuffer = false;
        bool hasSRGBDecode = false, hasFramebufferSRGBEnable = false, requireSRGBToggleForBlit = false, hasTextureView = false;
        // GL_FRAMEBUFFER_SRGB applies only while the render targets allow sRGB writes.
        bool hasPerTargetSRGBWrite = false;
        bool hasLodBias = false, hasMipMaxLevel = false, hasTextureMaxLevel = false, hasTextureBaseLevel = false;
        bool hasTextureStorage = false, hasTextureStorageES2 = false, hasSparseTexture = false, hasTextureBuffer = false;
        bool hasTextureSwizzle = false, hasTextureRG = false, has2DArrayTexture = false, hasCubeMapArray = false;
        bool hasDirectStateAccess = false, hasSeamlessCubemap = false, hasSamplerObject = false, hasInternalFormatQuery = false;
        bool hasVertexTextures = false, has3DArrayRenderTargets = false, hasDepthTexture = false, hasPackedDepthStencil = false;
        bool hasDepthStencilRenderTexture = false, hasFramebufferBlit = false, hasFramebufferSeparateTargets = false;
        bool hasFramebufferBlitScaled = false, requireDesktopPrecisionWorkaround = false, hasDepth24 = false;
        bool hasES2Compatibility = false, hasClearDepthf = false, hasShadowSamplers = false;
        bool hasBufferMapping = false, hasBufferRangeMapping = false, hasCopyBuffer = false, hasVertexArrayObject = false;
        bool hasDeviceGenerationGate = false, hasES3Compatibility = false, hasES31Compatibility = false, hasES32Compatibility = false;
        bool hasHighpFragmentShader = false, hasShaderTextureLod = false, hasFenceSync = false, hasRenderTargetArrayIndexFromVertex = false;
        bool hasMultiview = false, hasMultisampledMultiview = false, hasLayeredRendering = false, hasVivanteCopy = false;
        bool hasGeometryShader = false, hasProgramPointSize = false, hasTessellation = false, hasUniformBuffer = false;
        bool disableUniformBuffer = false, hasInstancing = false, hasIndexedBlend = false, hasBlendMinMax = false;
        bool hasBlendAdvanced = false, hasBlendAdvancedCoherent = false, hasPolygonMode = false, hasDisjointTimerQuery = false,
             hasClipDistance = false, hasDepthClamp = false, hasLevel31 = false;
        bool hasLevel31Binding = false, hasMultisampleTexture = false, hasExplicitUniformLocation = false, hasComputeShader = false;
        bool hasRenderToMipLevels = false, hasStereo = false, hasLostArrayBufferBindingWorkaround = false;
        bool requireRetrievableProgramBinary = false;
        // Texture uploads: a glFinish before the first upload of a frame (a driver workaround that
        // capability detection never turns on), and texture swizzles set from the format's
        // descriptor (on wherever the device has texture swizzle, because the format table then
        // stores alpha-only textures in the red channel and BGRA ones as RGBA).
        bool requireFinishBeforeUpload = false, requireExplicitSwizzle = false;
        bool hasFloatTextureKeepsInternalFormat = false;

        // Driver workarounds of the GLSL programs: defines inserted into vertex and fragment
        // texts, the cube-LOD rewrite on a failed fragment compile, shaders left attached after
        // the link. Capability detection turns none of them on.
        bool hasAdrenoES3Workaround = false, hasPowerVRCubeLodWorkaround = false, hasStripTransposeWorkaround = false;
        bool hasDynamicIndexingInFragmentShaders = false, requireKeepShadersAttached = false;
        // The program-binary cache (off after capability detection): binaries of linked programs
        // kept in files of the folder (empty: the app's caches folder), not used for programs
        // with a geometry or domain stage under the matching switch; the domain switch also
        // keeps the hull shader attached after the link.
        bool useProgramBinaryCache = false, hasGeometryStageBinaryWorkaround = false, hasDomainStageBinaryWorkaround = false;
        core::string programBinaryCacheFolder;

        // Limits and words.
        int32_t uploadBufferTarget = 1;
        int32_t maxSamples = 1;
        int32_t maxColorAttachments = 1;
        int32_t maxShaderStorageBufferBindings = 0, maxAtomicCounterBufferBindings = 0, maxTransformFeedbackBufferBindings = 0;
        int32_t maxUniformBufferBindings = 0, maxUniformBlocks = 0, maxUniformBlockSize = 0, maxVertexUniforms = 0;
        int32_t maxVertexAttributes = 0, constantBufferOffsetAlignment = 0, stereoRenderingMethod = 0;
        uint32_t instancingBatchLimit = 0, instancingArraySize = 0;
        uint32_t vertexFormatComponents[13] = {};
        uint32_t framebufferTarget = 0; // the GL target for render framebuffer binds
    } gles;

    // The Metal part: written by the Metal device's capability filling, read by that backend.
    struct Metal
    {
        // The device's answer for feature set 1.
        bool hasFeatureSet1 = false;
        // Feature set 7: memoryless render flags and store actions; store actions left open
        // until the encoder ends; the programs' variant.
        bool hasFeatureSet7Memoryless = false, defersStoreActions = false, hasFeatureSet7Programs = false;
        // Neither feature set 7 nor 4 (render targets change with their memoryless flags reset).
        bool hasNeitherFeatureSet7Nor4 = false;
        // Feature set 4: multisample-resolve store actions and back-buffer surfaces; native
        // indirect draws.
        bool hasFeatureSet4Resolve = false, hasNativeIndirectDraws = false;
        bool hasComputePipelinesFromDescriptors = false;
        bool hasObjectLabels = false;
        // OS 10 or later: tessellation fences; private tessellation memory (with feature set 5).
        bool isOS10OrLater = false, hasPrivateTessellationMemory = false;
        bool isAMD = false, isApple = false, isIntel = false, isNvidia = false;
        bool splitsCommandBuffers = false;
        bool hasGPUAccessOptimization = false;
        bool hasDepthClipMode = false;
        // The general OS-10 switch (heaps and fences) and feature set 7 on OS 10 or later.
        bool hasHeapsAndFences = false, hasFeatureSet7OnOS10 = false;
    } metal;

    GraphicsCaps();

    bool HasUsage(uint32_t format, uint32_t usageBit) const;
    // Mode 1 also accepts a format reached through the fallback chain.
    bool IsFormatSupported(uint32_t format, uint32_t usageBit, int32_t mode) const;
    // The format itself, or the first of its fallback chain with the bit; 0 when the chain ends
    // or loops.
    uint32_t GetCompatibleFormat(uint32_t format, uint32_t usageBit) const;
    uint32_t GetDefaultFormat(int32_t kind) const;

    // The checks scripts see. A render-texture format renders, or a texture format samples, when
    // its GraphicsFormat has the usage, through the fallback chain unless it is float or
    // compressed. A format supports a usage when it has the bit; rendering usages (4, 5, 9-14)
    // also need rendering and a render-texture equivalent (which rendering to any format stands
    // in for), sampling usages (0-2) sampling and a texture-format equivalent.
    bool HasRenderTextureNative(uint32_t renderTextureFormat) const;
    bool SupportsTextureFormatNative(uint32_t textureFormat) const;
    bool IsFormatSupportedForScripts(uint32_t format, uint32_t usage) const;
    // The format itself when scripts may use it for the usage; else (unless it is compressed) the
    // lowest format that may and is laid out alike (an sRGB one only for an sRGB format); else
    // the fallback chain's answer when scripts may use it, or 0.
    uint32_t FindSimilarSupportedFormat(uint32_t format, uint32_t usage) const;

    static bool IsDirectColor32Format(uint32_t format);
    static bool IsSetPixelsFormat(uint32_t format);
    static bool IsGetPixelsFormat(uint32_t format);
    bool IsReadPixelsFormat(uint32_t format) const;

    // Run by a backend once the usage table is filled.
    void InitDefaultFormats(ColorSpace activeColorSpace, int32_t hdrMode);
    // Empty when the device is usable, else why not.
    core::string CheckGraphicsAPILevel(int32_t renderer, ColorSpace activeColorSpace) const;
    // Sets the deferred switches from the final capabilities (memory in MB, 0 when unknown) and
    // then invokes GlobalCallbacks::graphicsCapsInitialized.
    void AdjustDeferredSupport(int32_t renderer, int32_t physicalMemoryMB);
    void ClearStrings();
};

GraphicsCaps& GetGraphicsCaps();
