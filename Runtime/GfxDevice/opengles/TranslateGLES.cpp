/*
 * Fills lookup tables that turn engine enumerations into GL values for one context, then answers
 * queries from them. Init must run before the getters give useful results; it builds the format
 * table through InitFormats and then the sampler, vertex, label and framebuffer tables.
 * Out-of-range queries return a zero entry, 0 or kTexDimUnknown instead of reading past a table.
 * Extra texture targets are the one part added from outside, through AddExtraTarget, and Init
 * leaves them alone.
 */
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include <algorithm>
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// Indexed by TextureDimensionGLES, whose values start at 2, so the first two slots are fillers.
constexpr GLenum kDimensionTargets[] = {
    0, 0, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER};

// Guards the indexing of kDimensionTargets and m_ExtraTargets, including against kTexDimUnknown,
// which is -1.
bool IsDimension(int32_t dimension)
{
    return dimension >= kTexDim2D && dimension <= kTexDimBuffer;
}
}

void TranslateGLES::Init(const GraphicsCaps& caps, int32_t level)
{
    InitFormats(caps, level);

    // Shadow, multisample and integer samplers share the dimension of the plain sampler. A type
    // without a row here is reported as kTexDimUnknown.
    m_SamplerTypes = {
        {GL_SAMPLER_2D, kTexDim2D},
        {GL_SAMPLER_2D_SHADOW, kTexDim2D},
        {GL_SAMPLER_2D_MULTISAMPLE, kTexDim2D},
        {GL_INT_SAMPLER_2D, kTexDim2D},
        {GL_INT_SAMPLER_2D_MULTISAMPLE, kTexDim2D},
        {GL_UNSIGNED_INT_SAMPLER_2D, kTexDim2D},
        {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, kTexDim2D},
        {GL_SAMPLER_3D, kTexDim3D},
        {GL_INT_SAMPLER_3D, kTexDim3D},
        {GL_UNSIGNED_INT_SAMPLER_3D, kTexDim3D},
        {GL_SAMPLER_CUBE, kTexDimCube},
        {GL_SAMPLER_CUBE_SHADOW, kTexDimCube},
        {GL_INT_SAMPLER_CUBE, kTexDimCube},
        {GL_UNSIGNED_INT_SAMPLER_CUBE, kTexDimCube},
        {GL_SAMPLER_2D_ARRAY, kTexDim2DArray},
        {GL_SAMPLER_CUBE_MAP_ARRAY, kTexDimCubeArray},
        {GL_SAMPLER_BUFFER, kTexDimBuffer},
        {GL_INT_SAMPLER_BUFFER, kTexDimBuffer},
        {GL_UNSIGNED_INT_SAMPLER_BUFFER, kTexDimBuffer},
    };

    // OpenGL ES 2.0 has no integer attributes: the integer formats go in as plain values.
    const uint64_t integer = level == kGfxLevelES2 ? 0 : kVertexTypeInteger;
    // Indexed by vertex format. The GL type fits in the low 32 bits, so the flags at bits 32 and
    // 33 can be ORed in without touching it. Format 11 is GL_INT with bit 32 set at OpenGL ES 3,
    // and bare GL_INT at 2.0. The half-float enum of the OES extension has a different value from
    // the core one, hence the choice by level.
    const uint64_t types[kVertexFormatCount] = {
        GL_FLOAT,
        level == kGfxLevelES2 ? uint64_t(GL_HALF_FLOAT_OES) : uint64_t(GL_HALF_FLOAT),
        GL_UNSIGNED_BYTE | kVertexTypeNormalized,
        GL_BYTE | kVertexTypeNormalized,
        GL_UNSIGNED_SHORT | kVertexTypeNormalized,
        GL_SHORT | kVertexTypeNormalized,
        GL_UNSIGNED_BYTE | integer,
        GL_BYTE | integer,
        GL_UNSIGNED_SHORT | integer,
        GL_SHORT | integer,
        GL_UNSIGNED_INT | integer,
        GL_INT | integer,
    };
    std::copy(std::begin(types), std::end(types), m_VertexTypes);

    // KHR_debug names object kinds with the core enums, while EXT_debug_label has its own
    // _OBJECT_EXT enums for the first five kinds. The remaining five are the same in both cases.
    const bool khr = caps.gles.hasKHRDebug;
    const GLenum labels[kObjectLabelCount] = {
        khr ? GLenum(GL_BUFFER) : GLenum(GL_BUFFER_OBJECT_EXT),
        khr ? GLenum(GL_SHADER) : GLenum(GL_SHADER_OBJECT_EXT),
        khr ? GLenum(GL_PROGRAM) : GLenum(GL_PROGRAM_OBJECT_EXT),
        khr ? GLenum(GL_VERTEX_ARRAY) : GLenum(GL_VERTEX_ARRAY_OBJECT_EXT),
        khr ? GLenum(GL_QUERY) : GLenum(GL_QUERY_OBJECT_EXT),
        GL_TRANSFORM_FEEDBACK,
        GL_SAMPLER,
        GL_TEXTURE,
        GL_RENDERBUFFER,
        GL_FRAMEBUFFER,
    };
    std::copy(std::begin(labels), std::end(labels), m_ObjectLabels);

    // Without separate targets both slots hold GL_FRAMEBUFFER, so binding for reading also
    // replaces the framebuffer bound for drawing.
    const bool separate = caps.gles.hasFramebufferSeparateTargets;
    m_FramebufferTargets[0] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

void TranslateGLES::InitFormats(const GraphicsCaps& caps, int32_t level)
{
    const GraphicsCaps::GLES& gles = caps.gles;
    const bool es2 = level == kGfxLevelES2;
    const bool storage = gles.hasTextureStorage;
    const uint32_t immutable = storage ? uint32_t(FormatDescGLES::kFlagImmutableStorage) : 0u;
    // For formats that depend on swizzling, immutable storage needs both capabilities: the alpha
    // fallback used without swizzling is an unsized format, which glTexStorage2D does not accept.
    const uint32_t swizzledImmutable = gles.hasTextureSwizzle && storage ? uint32_t(FormatDescGLES::kFlagImmutableStorage) : 0u;
    // Formats given no row below, namely 0, 77, 80 to 86 and 141 to 144, stay zero, which is how
    // GetFormat reports that there is no GL equivalent.
    for (FormatDescGLES& entry : m_Formats)
        entry = {};
    // Writes without a range check, so each format number passed in must be below
    // kGraphicsFormatCount.
    const auto set = [&](uint32_t format, uint32_t internal, uint32_t external, uint32_t type, uint32_t flags) {
        m_Formats[format] = {internal, external, type, flags};
    };
    const auto row = [&](uint32_t format, uint32_t internal, uint32_t external, uint32_t type) { set(format, internal, external, type, immutable); };

    // sRGB 8-bit: unsized sRGB enums at OpenGL ES 2.0 without immutable storage.
    const bool unsizedSRGB = es2 && !storage;
    // OpenGL ES 2.0 wants the client format of glTexImage2D to equal the unsized internal format,
    // so the sRGB enums can appear on the client side too. Sized sRGB formats take plain GL_RGB or
    // GL_RGBA.
    const uint32_t srgbClientRGB = unsizedSRGB && caps.hasSRGBReadWrite ? uint32_t(GL_SRGB_EXT) : uint32_t(GL_RGB);
    const uint32_t srgbClientRGBA = unsizedSRGB && caps.hasSRGBReadWrite ? uint32_t(GL_SRGB_ALPHA_EXT) : uint32_t(GL_RGBA);
    const uint32_t srgb8 = unsizedSRGB ? uint32_t(GL_SRGB_EXT) : uint32_t(GL_SRGB8);
    const uint32_t srgb8Alpha8 = unsizedSRGB ? uint32_t(GL_SRGB_ALPHA_EXT) : uint32_t(GL_SRGB8_ALPHA8);
    row(1, GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE);
    row(2, GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE);
    row(3, srgb8, srgbClientRGB, GL_UNSIGNED_BYTE);
    row(4, srgb8Alpha8, srgbClientRGBA, GL_UNSIGNED_BYTE);
    // Luminance is the one-channel format of plain OpenGL ES 2.0. It samples as (L, L, L, 1), so a
    // shader reading red gets the same value as from GL_R8.
    if (gles.hasTextureRG)
        row(5, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    else
        row(5, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE);
    row(6, GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
    row(7, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    row(8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);

    // The 8, 16 and 32-bit channel families: R, RG, RGB, RGBA.
    const uint32_t clients[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    // GL rejects uploads to integer internal formats unless the client format is one of the
    // _INTEGER enums.
    const uint32_t integerClients[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};
    // Four consecutive engine formats that differ only in channel count; `first` is the number of
    // the one-channel format.
    struct Family
    {
        uint32_t first;
        uint32_t internal[4];
        bool integer;
        uint32_t type;
    };
    // The first numbers step by 4, so the families fill 9 to 52 without gaps or overlaps. For
    // example, format 48 is 45 + 3, the four-channel half-float format: GL_RGBA16F, GL_RGBA and
    // the half-float type of the level.
    const Family families[] = {
        {9, {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM}, false, GL_BYTE},
        {13, {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI}, true, GL_UNSIGNED_BYTE},
        {17, {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I}, true, GL_BYTE},
        {21, {GL_R16_EXT, GL_RG16_EXT, GL_RGB16_EXT, GL_RGBA16_EXT}, false, GL_UNSIGNED_SHORT},
        {25, {GL_R16_SNORM_EXT, GL_RG16_SNORM_EXT, GL_RGB16_SNORM_EXT, GL_RGBA16_SNORM_EXT}, false, GL_SHORT},
        {29, {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI}, true, GL_UNSIGNED_SHORT},
        {33, {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I}, true, GL_SHORT},
        {37, {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI}, true, GL_UNSIGNED_INT},
        {41, {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I}, true, GL_INT},
        {45, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}, false, es2 ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT)},
        {49, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}, false, GL_FLOAT},
    };
    for (const Family& family : families)
        for (uint32_t i = 0; i < 4; ++i)
            row(family.first + i, family.internal[i], family.integer ? integerClients[i] : clients[i], family.type);

    set(53, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, swizzledImmutable);
    // With swizzling, alpha-only data is kept in the red channel of a sized format, which allows
    // immutable storage. The table only picks the formats; the swizzle itself has to be set on the
    // texture.
    if (gles.hasTextureSwizzle)
    {
        set(54, GL_R8, GL_RED, GL_UNSIGNED_BYTE, swizzledImmutable);
        set(55, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, swizzledImmutable);
    }
    else
    {
        set(54, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0);
        set(55, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_SHORT, 0);
    }

    // BGRA 8-bit: swizzled RGBA where the device can, else the BGRA extension formats.
    uint32_t bgraInternal = GL_RGBA8;
    uint32_t bgraClient = GL_RGBA;
    // With swizzling the client format stays GL_RGBA, so the bytes are uploaded in their own order
    // and red and blue are exchanged on sampling. Desktop GL reorders BGRA client data into
    // GL_RGBA8 itself. Otherwise the internal format must be BGRA as well: the sized enum for
    // immutable storage, the unsized one for glTexImage2D.
    if (gles.hasTextureSwizzle)
        bgraInternal = es2 && !storage ? uint32_t(GL_RGBA) : uint32_t(GL_RGBA8);
    else if (gles.isDesktop)
        bgraClient = GL_BGRA_EXT;
    else
    {
        bgraInternal = storage ? uint32_t(GL_BGRA8_EXT) : uint32_t(GL_BGRA_EXT);
        bgraClient = GL_BGRA_EXT;
    }
    row(56, srgb8, srgbClientRGB, GL_UNSIGNED_BYTE);
    row(57, srgb8Alpha8, bgraClient, GL_UNSIGNED_BYTE);
    row(58, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    row(59, bgraInternal, bgraClient, GL_UNSIGNED_BYTE);
    row(60, GL_RGB8_SNORM, GL_RGB, GL_BYTE);
    row(61, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    row(62, GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE);
    row(63, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE);
    row(64, GL_RGB8I, GL_RGB_INTEGER, GL_BYTE);
    row(65, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE);

    // Packed 16 and 32-bit formats.
    row(66, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    // Formats 66 and 67 share one GL description, as do 68 and 69, and 70 to 72, so a caller
    // cannot tell them apart from the table entry.
    row(67, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    row(68, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    row(69, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    row(70, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    row(71, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    row(72, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    // The _REV types put the first component in the lowest bits: here red takes the low 9 bits and
    // the shared exponent the top 5.
    row(73, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    row(74, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    row(75, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    row(76, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV);
    row(78, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    row(79, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV);
    row(87, srgb8Alpha8, srgbClientRGBA, GL_UNSIGNED_BYTE);
    row(88, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    row(89, GL_RGBA32F, GL_RGBA, GL_FLOAT);

    // Depth and stencil.
    const uint32_t depth16 = gles.hasNVNonLinearDepth ? uint32_t(GL_DEPTH_COMPONENT16_NONLINEAR_NV) : uint32_t(GL_DEPTH_COMPONENT16);
    row(90, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    // Order matters from here to format 92, because each fallback copies the entry before it.
    // Without 24-bit depth, 91 becomes 90; without packed depth-stencil, 92 becomes 91. With
    // neither, 92 ends up as the 16-bit depth format and has no stencil bits.
    if (gles.hasDepth24)
        row(91, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    else
        m_Formats[91] = m_Formats[90];
    if (gles.hasPackedDepthStencil)
        row(92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    else
        m_Formats[92] = m_Formats[91];
    row(93, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    // This type takes 64 bits per pixel: a 32-bit float depth, then a word whose low 8 bits are
    // the stencil.
    row(94, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    row(95, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);

    // Compressed formats: internal format only.
    const auto compressed = [&](uint32_t format, uint32_t internal) { set(format, internal, 0, 0, immutable); };
    // On Vivante GPUs the S3TC formats go without the immutable flag even when texture storage is
    // available; the other compressed formats keep it.
    const uint32_t s3tcFlags = gles.isVivanteGpu ? 0 : immutable;
    set(96, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, s3tcFlags);
    set(97, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, s3tcFlags);
    set(98, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, s3tcFlags);
    set(99, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, s3tcFlags);
    set(100, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, s3tcFlags);
    set(101, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, s3tcFlags);
    // Client format and type are 0 for compressed formats because the glCompressedTexImage calls
    // take neither, only the internal format and a byte size.
    compressed(102, GL_COMPRESSED_RED_RGTC1_EXT);
    compressed(103, GL_COMPRESSED_SIGNED_RED_RGTC1_EXT);
    compressed(104, GL_COMPRESSED_RED_GREEN_RGTC2_EXT);
    compressed(105, GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT);
    compressed(106, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT);
    compressed(107, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT);
    compressed(108, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT);
    compressed(109, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT);
    compressed(110, GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT);
    compressed(111, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG);
    compressed(112, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT);
    compressed(113, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG);
    compressed(114, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT);
    compressed(115, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG);
    compressed(116, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT);
    compressed(117, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
    // ETC2 decoders also read ETC1 data, so above OpenGL ES 2.0 the same blocks can be uploaded as
    // ETC2 RGB.
    compressed(118, es2 ? GLenum(GL_ETC1_RGB8_OES) : GLenum(GL_COMPRESSED_RGB8_ETC2));
    compressed(119, GL_COMPRESSED_SRGB8_ETC2);
    compressed(120, GL_COMPRESSED_RGB8_ETC2);
    compressed(121, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2);
    compressed(122, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2);
    compressed(123, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC);
    compressed(124, GL_COMPRESSED_RGBA8_ETC2_EAC);
    compressed(125, GL_COMPRESSED_R11_EAC);
    compressed(126, GL_COMPRESSED_SIGNED_R11_EAC);
    compressed(127, GL_COMPRESSED_RG11_EAC);
    compressed(128, GL_COMPRESSED_SIGNED_RG11_EAC);
    const uint32_t astcSRGB[6] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR};
    const uint32_t astc[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR,
                              GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                              GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                              GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                              GL_COMPRESSED_RGBA_ASTC_10x10_KHR,
                              GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
    for (uint32_t i = 0; i < 6; ++i)
    {
        // sRGB and linear entries alternate from 129 to 140, and 145 to 150 repeat the linear
        // enums. For i = 3, the 8x8 block, sRGB goes to 135 and linear to both 136 and 148.
        compressed(129 + 2 * i, astcSRGB[i]);
        compressed(130 + 2 * i, astc[i]);
        compressed(145 + i, astc[i]);
    }
}

const FormatDescGLES& TranslateGLES::GetFormat(uint32_t graphicsFormat) const
{
    // Entry 0 is never given a row, so it serves as the zero result for values out of range. The
    // reference points into the table, and a later Init changes what it shows.
    return m_Formats[graphicsFormat < kGraphicsFormatCount ? graphicsFormat : 0];
}

uint64_t TranslateGLES::GetVertexType(uint32_t vertexFormat) const
{
    // No GL type in the table is 0, so 0 unambiguously means an unknown format.
    return vertexFormat < static_cast<uint32_t>(kVertexFormatCount) ? m_VertexTypes[vertexFormat] : 0;
}

GLenum TranslateGLES::GetObjectLabelType(int32_t objectKind) const
{
    return objectKind >= 0 && objectKind < kObjectLabelCount ? m_ObjectLabels[objectKind] : 0;
}

int32_t TranslateGLES::GetTextureDimension(GLenum targetOrSamplerType) const
{
    // The table has one target per dimension, so the multisample targets are mapped by hand to the
    // dimension of their single-sample form.
    if (targetOrSamplerType == GL_TEXTURE_2D_MULTISAMPLE)
        return kTexDim2D;
    if (targetOrSamplerType == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
        return kTexDim2DArray;
    // Starts at kTexDim2D so that an argument of 0 does not match the filler slots. Targets from
    // AddExtraTarget are not searched: GL_TEXTURE_EXTERNAL_OES stays unknown even after being
    // added to a dimension.
    for (int32_t dimension = kTexDim2D; dimension <= kTexDimBuffer; ++dimension)
        if (kDimensionTargets[dimension] == targetOrSamplerType)
            return dimension;
    for (const SamplerDimension& entry : m_SamplerTypes)
        if (entry.samplerType == targetOrSamplerType)
            return entry.dimension;
    return kTexDimUnknown;
}

int32_t TranslateGLES::GetTargetCount(int32_t dimension) const
{
    return IsDimension(dimension) ? 1 + static_cast<int32_t>(m_ExtraTargets[dimension].size()) : 0;
}

GLenum TranslateGLES::GetTarget(int32_t dimension, int32_t index) const
{
    if (!IsDimension(dimension) || index < 0 || index >= GetTargetCount(dimension))
        return 0;
    // Index 0 is the dimension's own target, so the extra ones are shifted by one: index 1 reads
    // m_ExtraTargets[dimension][0].
    return index == 0 ? kDimensionTargets[dimension] : m_ExtraTargets[dimension][static_cast<size_t>(index - 1)];
}

void TranslateGLES::AddExtraTarget(int32_t dimension, GLenum target)
{
    // An invalid dimension is ignored. Duplicates are not filtered, so adding a target twice
    // yields two candidates.
    if (IsDimension(dimension))
        m_ExtraTargets[dimension].push_back(target);
}
