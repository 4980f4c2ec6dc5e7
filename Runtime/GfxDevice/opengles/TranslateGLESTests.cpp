/*
 * Checks the translation tables by building them for chosen levels and capabilities and comparing
 * entries with the expected GL enums. Translate sets up each case, usually a bare OpenGL ES 2.0
 * context against an ES 3 one with the relevant extensions. The cases cover values that change
 * with the context, fallbacks, and lookups out of range.
 */
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// Capabilities not set here keep their GraphicsCaps defaults, and some expectations rely on that,
// such as the EXT label enums and the plain 16-bit depth format.
TranslateGLES Translate(int32_t level, bool rg, bool swizzle, bool storage)
{
    GraphicsCaps caps;
    caps.gles.hasTextureRG = rg;
    caps.gles.hasTextureSwizzle = swizzle;
    caps.gles.hasTextureStorage = storage;
    caps.gles.hasFramebufferSeparateTargets = level > kGfxLevelES2;
    TranslateGLES translate;
    translate.Init(caps, level);
    return translate;
}
}

TEST(TranslateGLES, FormatsFollowLevelAndCapabilities)
{
    const TranslateGLES es2 = Translate(kGfxLevelES2, false, false, false);
    const TranslateGLES es3 = Translate(kGfxLevelES3, true, true, true);
    // Format 48 is the last of the half-float family, 45 + 3, so this also checks the family
    // loop's numbering.
    EXPECT_EQ(static_cast<uint32_t>(GL_HALF_FLOAT_OES), es2.GetFormat(48).type);
    EXPECT_EQ(static_cast<uint32_t>(GL_HALF_FLOAT), es3.GetFormat(48).type);
    EXPECT_EQ(static_cast<uint32_t>(GL_LUMINANCE), es2.GetFormat(5).internalFormat);
    EXPECT_EQ(static_cast<uint32_t>(GL_R8), es3.GetFormat(5).internalFormat);
    EXPECT_EQ(static_cast<uint32_t>(GL_RED), es3.GetFormat(5).externalFormat);
    EXPECT_EQ(static_cast<uint32_t>(GL_SRGB_ALPHA_EXT), es2.GetFormat(4).internalFormat);
    EXPECT_EQ(static_cast<uint32_t>(GL_SRGB8_ALPHA8), es3.GetFormat(4).internalFormat);
    EXPECT_EQ(static_cast<uint32_t>(GL_ETC1_RGB8_OES), es2.GetFormat(118).internalFormat);
    EXPECT_EQ(static_cast<uint32_t>(GL_COMPRESSED_RGB8_ETC2), es3.GetFormat(118).internalFormat);
    EXPECT_EQ(FormatDescGLES::kFlagImmutableStorage, es3.GetFormat(8).flags);
    EXPECT_EQ(0u, es2.GetFormat(8).flags);
    EXPECT_EQ(static_cast<uint32_t>(GL_DEPTH_COMPONENT16), es2.GetFormat(92).internalFormat); // no depth24, no packed depth-stencil
    // Three ways to get a zero entry: format 0, the first value past the table, and 81, which is
    // in range but has no row.
    EXPECT_EQ(0u, es3.GetFormat(0).internalFormat);
    EXPECT_EQ(0u, es3.GetFormat(151).internalFormat);
    EXPECT_EQ(0u, es3.GetFormat(81).internalFormat);

    // Without swizzle an alpha-only texture is GL_ALPHA and never gets immutable storage.
    const TranslateGLES noSwizzle = Translate(kGfxLevelES3, true, false, true);
    EXPECT_EQ(static_cast<uint32_t>(GL_ALPHA), noSwizzle.GetFormat(54).internalFormat);
    EXPECT_EQ(0u, noSwizzle.GetFormat(54).flags);
    EXPECT_EQ(static_cast<uint32_t>(GL_R8), es3.GetFormat(54).internalFormat);
    EXPECT_EQ(FormatDescGLES::kFlagImmutableStorage, es3.GetFormat(54).flags);
    // BGRA without swizzling on a non-desktop context with texture storage needs the sized BGRA
    // format; with swizzling it is ordinary RGBA8.
    EXPECT_EQ(static_cast<uint32_t>(GL_BGRA8_EXT), noSwizzle.GetFormat(59).internalFormat);
    EXPECT_EQ(static_cast<uint32_t>(GL_RGBA8), es3.GetFormat(59).internalFormat);
}

TEST(TranslateGLES, DimensionsOfTargetsAndSamplerTypes)
{
    const TranslateGLES translate = Translate(kGfxLevelES3, true, true, true);
    EXPECT_EQ(kTexDim2DArray, translate.GetTextureDimension(GL_SAMPLER_2D_ARRAY));
    // Integer 2D array samplers have no row in the sampler table, so unknown is the expected
    // answer.
    EXPECT_EQ(kTexDimUnknown, translate.GetTextureDimension(GL_INT_SAMPLER_2D_ARRAY));
    EXPECT_EQ(kTexDim2D, translate.GetTextureDimension(GL_TEXTURE_2D_MULTISAMPLE));
    EXPECT_EQ(kTexDim2DArray, translate.GetTextureDimension(GL_TEXTURE_2D_MULTISAMPLE_ARRAY));
    EXPECT_EQ(kTexDimCube, translate.GetTextureDimension(GL_SAMPLER_CUBE_SHADOW));
    EXPECT_EQ(kTexDimBuffer, translate.GetTextureDimension(GL_TEXTURE_BUFFER));
    EXPECT_EQ(kTexDimUnknown, translate.GetTextureDimension(GL_TEXTURE_EXTERNAL_OES));

    // A copy, because the original is const and AddExtraTarget modifies the tables.
    TranslateGLES extended = translate;
    EXPECT_EQ(1, extended.GetTargetCount(kTexDim2D));
    extended.AddExtraTarget(kTexDim2D, GL_TEXTURE_EXTERNAL_OES);
    EXPECT_EQ(2, extended.GetTargetCount(kTexDim2D));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D), extended.GetTarget(kTexDim2D, 0));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_EXTERNAL_OES), extended.GetTarget(kTexDim2D, 1));
    // Two candidates exist, so index 2 is the first one past the end and gives 0.
    EXPECT_EQ(0u, extended.GetTarget(kTexDim2D, 2));
    // Dimension 1 lies below kTexDim2D and so has no targets, not even one of its own.
    EXPECT_EQ(0, extended.GetTargetCount(1));
}

TEST(TranslateGLES, VertexTypesLabelsAndFramebufferTargets)
{
    const TranslateGLES es2 = Translate(kGfxLevelES2, false, false, false);
    const TranslateGLES es3 = Translate(kGfxLevelES3, true, true, true);
    // Half floats carry neither flag, so the whole 64-bit value equals the GL enum.
    EXPECT_EQ(static_cast<uint64_t>(GL_HALF_FLOAT_OES), es2.GetVertexType(1));
    EXPECT_EQ(GL_UNSIGNED_BYTE | TranslateGLES::kVertexTypeNormalized, es3.GetVertexType(2));
    EXPECT_EQ(GL_INT | TranslateGLES::kVertexTypeInteger, es3.GetVertexType(11));
    // The same format as above without the integer bit, because OpenGL ES 2.0 has no integer
    // attributes.
    EXPECT_EQ(static_cast<uint64_t>(GL_INT), es2.GetVertexType(11));
    EXPECT_EQ(0u, es3.GetVertexType(12));
    EXPECT_EQ(static_cast<GLenum>(GL_BUFFER_OBJECT_EXT), es3.GetObjectLabelType(0));
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER), es3.GetObjectLabelType(9));
    EXPECT_EQ(static_cast<GLenum>(GL_DRAW_FRAMEBUFFER), es3.GetFramebufferTarget(0));
    EXPECT_EQ(static_cast<GLenum>(GL_READ_FRAMEBUFFER), es3.GetFramebufferTarget(1));
    // Without separate targets, the read slot is the common framebuffer target.
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER), es2.GetFramebufferTarget(1));
}
