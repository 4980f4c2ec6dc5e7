/*
 * These tests drive the texture, sampler, stencil, label and copy calls of m_Api and then read the
 * outcome back from the GL context. Where the context cannot show the outcome, a test replaces one
 * of m_Api's function pointers with a fake or a recording wrapper, so the arguments sent to GL
 * become the evidence. Capabilities are switched through GetGraphicsCaps() before the call under
 * test, because they choose the path it takes. Many tests finish by asking CheckGLError whether a
 * GL error was left behind.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// FakeTileSize gives this one value to each query, so a tile is as wide as it is high. It is a
// static because a GL entry point is a plain function pointer and cannot carry state.
GLint s_TileSize = 0;
void GL_APIENTRY FakeTileSize(GLenum, GLenum, GLenum, GLsizei, GLint* value)
{
    *value = s_TileSize;
}
void GL_APIENTRY IgnoreTexParameteri(GLenum, GLenum, GLint) {}
void GL_APIENTRY IgnoreTexStorage2D(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
void GL_APIENTRY OneSparseLevel(GLenum, GLenum, GLint* value)
{
    *value = 1;
}
// The page commitments asked for: level, width, height.
std::vector<std::tuple<GLint, GLsizei, GLsizei>> s_Commits;
// Offsets and the commit flag are dropped, so a recorded entry does not tell a commitment from a
// release.
void GL_APIENTRY RecordCommit(GLenum, GLint level, GLint, GLint, GLint, GLsizei width, GLsizei height, GLsizei, GLboolean)
{
    s_Commits.emplace_back(level, width, height);
}

// The query reads the texture bound to the active unit, so the caller binds the texture first. A
// failed GL query writes nothing, and the -1 then shows up as a mismatch.
GLint TexLevelParameter(GLenum target, GLint level, GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

GLint TexParameter(GLenum target, GLenum name)
{
    GLint value = -1;
    glGetTexParameteriv(target, name, &value);
    return value;
}
}

TEST_F(GLESTest, TextureStorageGetsTheFullChainOfItsSize)
{
    // This texture occupies unit 2 while the next one is created, to show that CreateTexture
    // leaves the unit's binding as it found it.
    GLuint other = m_Api.GenTexture();
    m_Api.BindTexture(2, other, GL_TEXTURE_2D);
    GLuint texture = m_Api.GenTexture();
    EXPECT_EQ(4, m_Api.CreateTexture(texture, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 4, 1, 8, 2, 1));
    EXPECT_EQ(other, m_Api.GetBoundTexture(2));
    m_Api.BindTexture(2, texture, GL_TEXTURE_2D);
    // Each level halves both sides and stops at 1: the height runs 2, 1, 1, 1 while the width
    // still falls from 8 to 1, which makes four levels.
    const GLint expected[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (GLint level = 0; level < 4; ++level)
    {
        EXPECT_EQ(expected[level][0], TexLevelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH)) << level;
        EXPECT_EQ(expected[level][1], TexLevelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT)) << level;
    }
    EXPECT_EQ(GL_TRUE, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT));
    EXPECT_EQ(4, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS));

    // A request beyond the chain is cut to it, so storage still succeeds.
    GLuint longer = m_Api.GenTexture();
    // A 4 x 4 texture has the levels 4, 2 and 1, so 12 requested levels become 3. glTexStorage2D
    // refuses a count longer than the chain, and the return value tells the caller how many levels
    // exist.
    EXPECT_EQ(3, m_Api.CreateTexture(longer, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 12, 1, 4, 4, 1));
    EXPECT_TRUE(CheckGLError(m_Api, "storage", __FILE__, __LINE__));
    m_Api.BindTexture(2, longer, GL_TEXTURE_2D);
    EXPECT_EQ(3, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS));

    for (GLuint* name : {&other, &texture, &longer})
        m_Api.DeleteTexture(*name);
}

namespace
{
// The call layer at OpenGL ES 2.0, where this context has no immutable texture storage.
class GLES2Test : public GLESTest
{
protected:
    int32_t RequestedLevel() const override { return kGfxLevelES2; }
};
}

TEST_F(GLES2Test, TexturesWithoutImmutableStorageGetLevelZeroAndAGeneratedChain)
{
    // The rest of the test is about the path without glTexStorage2D, so it stops here if the
    // capability is on.
    ASSERT_FALSE(GetGraphicsCaps().gles.hasTextureStorage);
    EXPECT_EQ(kGfxLevelES2, m_Level);
    GLuint texture = m_Api.GenTexture();
    EXPECT_EQ(1, m_Api.CreateTexture(texture, GL_TEXTURE_CUBE_MAP, kFormatRGBA8_UNorm, 1, 1, 16, 16, 1));
    m_Api.BindTexture(2, texture, GL_TEXTURE_CUBE_MAP);
    // Level queries on a cube map take a face target. This is the last of the six, so allocation
    // that stopped short of the full set of faces would show here.
    EXPECT_EQ(16, TexLevelParameter(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(GL_FALSE, TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_IMMUTABLE_FORMAT));

    GLuint chain = m_Api.GenTexture();
    // Three levels are asked for, and level 2 must exist with a width of 4 >> 2 = 1 even though no
    // pixels were uploaded.
    EXPECT_EQ(3, m_Api.CreateTexture(chain, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 3, 1, 4, 4, 1));
    m_Api.BindTexture(2, chain, GL_TEXTURE_2D);
    EXPECT_EQ(1, TexLevelParameter(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH));
    EXPECT_TRUE(CheckGLError(m_Api, "mutable", __FILE__, __LINE__));
    m_Api.DeleteTexture(texture);
    m_Api.DeleteTexture(chain);
}

TEST_F(GLESTest, SparseTexturesMustBeWholeTiles)
{
    // The fakes must be in place before the first call. The texture name 1 used below was never
    // generated, so the calls that would act on it must not reach the real context.
    m_Api.glGetInternalformativ = FakeTileSize;
    m_Api.glTexParameteri = IgnoreTexParameteri;
    m_Api.glTexStorage2D = IgnoreTexStorage2D;
    m_Api.glGetTexParameteriv = OneSparseLevel;
    m_Api.glTexPageCommitment = RecordCommit;
    s_Commits.clear();
    ScopedLogCapture capture;
    GLint tileWidth = 0, tileHeight = 0, levels = 0;
    s_TileSize = 64;
    // 128 is two tiles of 64 but 100 is not a whole number of them; one unfit side is enough to
    // refuse the texture, and the refusal is logged.
    EXPECT_FALSE(m_Api.CreateSparseTexture(1, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 3, 100, 128, tileWidth, tileHeight, levels));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 64x64; trying to create texture of size 100x128",
              capture.GetEntries()[0].message);
    EXPECT_TRUE(m_Api.CreateSparseTexture(1, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 3, 128, 128, tileWidth, tileHeight, levels));
    EXPECT_EQ(64, tileWidth);
    EXPECT_EQ(1, levels);
    // One sparse level of three: the mip tail from level 1 is committed at once.
    ASSERT_EQ(1u, s_Commits.size());
    // Level 1 of a 128 x 128 texture is 64 x 64. Levels 1 and 2 both lie in the tail, yet a single
    // commitment at level 1 covers them.
    EXPECT_EQ(std::make_tuple(1, 64, 64), s_Commits[0]);
    // With a negative tile size, the 100 x 7 texture is accepted, although a tile of 64 would rule
    // it out.
    s_TileSize = -1;
    EXPECT_TRUE(m_Api.CreateSparseTexture(1, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 3, 100, 7, tileWidth, tileHeight, levels));
    // A tile size of zero must be refused before it is used as a divisor. This adds the second log
    // entry; the two successful calls add none.
    s_TileSize = 0;
    EXPECT_FALSE(m_Api.CreateSparseTexture(1, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 3, 100, 7, tileWidth, tileHeight, levels));
    EXPECT_EQ(2u, capture.GetEntries().size());
}

TEST_F(GLESTest, StencilStateIsCachedOnRecordAndReference)
{
    // The expectations below show 0xF0 as the read mask and 0x0F as the write mask. The zeros at
    // the end leave the other face with GL_ALWAYS.
    const GLStencilState state{1, 0xF0, 0x0F, 4, 2, 0, 1, 0, 0, 0, 0};
    auto& functions = CountGLCalls<struct StencilFuncTag>(m_Api.glStencilFuncSeparate);
    m_Api.SetStencilState(&state, 3);
    m_Api.SetStencilState(&state, 3);
    // The first call sends one function per face, which makes two; the repeat with the same record
    // and reference sends nothing.
    EXPECT_EQ(2u, functions.Count());
    // The recorded tuple follows the parameters of glStencilFuncSeparate: face, function,
    // reference, mask.
    EXPECT_EQ(static_cast<GLenum>(GL_LEQUAL), std::get<1>(functions.s_Calls[0]));
    EXPECT_EQ(3, std::get<2>(functions.s_Calls[0]));
    EXPECT_EQ(0xF0u, std::get<3>(functions.s_Calls[0]));
    EXPECT_EQ(static_cast<GLenum>(GL_ALWAYS), std::get<1>(functions.s_Calls[1]));
    EXPECT_EQ(GL_TRUE, m_Api.glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(GL_REPLACE, m_Api.GetInteger(GL_STENCIL_PASS_DEPTH_PASS));
    EXPECT_EQ(GL_ZERO, m_Api.GetInteger(GL_STENCIL_PASS_DEPTH_FAIL));
    EXPECT_EQ(0x0F, m_Api.GetInteger(GL_STENCIL_WRITEMASK));
    // The record is unchanged but the reference is new, so both faces are sent again and the count
    // goes from 2 to 4. A cache keyed on the record alone would keep the old reference.
    m_Api.SetStencilState(&state, 4);
    EXPECT_EQ(4u, functions.Count());
}

TEST_F(GLESTest, SamplingStateFollowsSettingsAndFormat)
{
    GLuint texture = m_Api.GenTexture();
    m_Api.CreateTexture(texture, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 1, 4, 4, 1);
    m_Api.BindTexture(0, texture, GL_TEXTURE_2D);
    // Without mirror-once support the wrap mode 3 used below has to fall back to
    // GL_MIRRORED_REPEAT.
    GetGraphicsCaps().hasMirrorOnce = false;
    const GLSamplerSettings trilinear{2, 3, 1, 0, 0, 0.0f, true, 2};
    m_Api.SetTextureSamplerState(GL_TEXTURE_2D, kFormatRGBA8_UNorm, trilinear, 1);
    EXPECT_EQ(GL_MIRRORED_REPEAT, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T));
    EXPECT_EQ(GL_LINEAR, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER));

    // A float format the device cannot filter linearly is point-sampled.
    GetGraphicsCaps().formatCaps[52] &= ~0x2u;
    // Only the format argument differs from the call before; the bound texture is still RGBA8.
    // Magnification, minification and the choice between mip levels all drop to nearest.
    m_Api.SetTextureSamplerState(GL_TEXTURE_2D, 52, trilinear, 1);
    EXPECT_EQ(GL_NEAREST, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GL_NEAREST_MIPMAP_NEAREST, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER));
    EXPECT_TRUE(CheckGLError(m_Api, "sampling", __FILE__, __LINE__));

    // A sampler object is queried by its name, so it needs no binding here. Its wrap mode falls
    // back as the texture's did, and its minification filter is GL_LINEAR, which uses no mip
    // levels.
    GLuint sampler = m_Api.CreateSampler(GL_TEXTURE_2D, 1, 3, 0, 1, 0, true);
    GLint wrap = 0;
    glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(GL_MIRRORED_REPEAT, wrap);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &wrap);
    EXPECT_EQ(GL_LINEAR, wrap);
    m_Api.BindSampler(0, sampler);
    // The sampler is deleted while bound to unit 0, and DeleteSampler overwrites the caller's
    // variable so that the stale name cannot be used again.
    m_Api.DeleteSampler(sampler);
    EXPECT_EQ(kGLESInvalidName, sampler);
    m_Api.DeleteTexture(texture);
}

TEST_F(GLESTest, DebugLabelsOnlyWithTheCapability)
{
    GLuint texture = m_Api.GenTexture();
    // A generated name becomes a texture object only when it is first bound, and glObjectLabel
    // needs an existing object.
    m_Api.BindTexture(0, texture, GL_TEXTURE_2D);
    GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    ASSERT_NE(nullptr, m_Api.glObjectLabel);
    gles.hasDebugLabel = false;
    m_Api.SetObjectLabel(7, texture, "ignored");
    // The capability is on again before the label is read, so the length of 0 means that no label
    // was stored, not that the read was skipped.
    gles.hasDebugLabel = true;
    gles.hasKHRDebug = true;
    // These starting values differ from what an empty label gives, so a read that writes nothing
    // is noticed through the length of -1.
    char label[32] = "unchanged";
    GLsizei length = -1;
    m_Api.GetObjectLabel(7, texture, sizeof(label), &length, label);
    // The label table was built without KHR debug: its texture enum is the same either way.
    EXPECT_EQ(0, length);
    m_Api.SetObjectLabel(7, texture, "page");
    m_Api.GetObjectLabel(7, texture, sizeof(label), &length, label);
    EXPECT_STREQ("page", label);
    EXPECT_TRUE(CheckGLError(m_Api, "labels", __FILE__, __LINE__));
    m_Api.DeleteTexture(texture);
}

TEST_F(GLESTest, UploadsWriteLevelsAndRegionsAndRestoreTheBinding)
{
    GLuint texture = m_Api.GenTexture();
    m_Api.CreateTexture(texture, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 1, 4, 4, 1);
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = 200; // red
    m_Api.UploadTexture(texture, GL_TEXTURE_2D, 0, kFormatRGBA8_UNorm, 0, GLRegion{0, 0, 0, 4, 4, 1}, pixels.data(), pixels.size());
    const uint8_t green[4] = {0, 255, 0, 255};
    // One texel at column 2, row 1 is replaced; the remaining fifteen must keep the red of the
    // full upload.
    m_Api.UploadTextureSubImage(texture, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 0, GLRegion{2, 1, 0, 1, 1, 1}, green);
    // Nothing was bound to the active unit before the uploads, so 0 must be bound after them.
    EXPECT_EQ(0u, m_Api.GetBoundTexture(m_Api.GetActiveTextureUnit()));
    EXPECT_TRUE(CheckGLError(m_Api, "upload", __FILE__, __LINE__));

    // Read the texture back through a framebuffer.
    GLObjectPair framebuffer = m_Api.CreateFramebuffer();
    m_Api.BindFramebuffer(kGLFramebufferRead, framebuffer);
    m_Api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t read[4 * 4 * 4] = {};
    m_Api.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(200, read[0]);
    // Row 1, column 2 of a 4-texel row is texel 6, which starts at byte 24. Its red is 0 and the
    // next byte, its green, is 255.
    EXPECT_EQ(0, read[(1 * 4 + 2) * 4 + 0]);
    EXPECT_EQ(255, read[(1 * 4 + 2) * 4 + 1]);
    m_Api.DeleteFramebuffer(framebuffer, DefaultFramebuffer());
    m_Api.DeleteTexture(texture);
}

TEST_F(GLESTest, ImageCopiesGoLevelByLevel)
{
    GetGraphicsCaps().copyTextureSupport = 31;
    auto& copies = CountGLCalls<struct CopyImageTag>(m_Api.glCopyImageSubData);
    GLuint source = m_Api.GenTexture();
    GLuint destination = m_Api.GenTexture();
    m_Api.CreateTexture(source, GL_TEXTURE_2D_ARRAY, kFormatRGBA8_UNorm, 2, 1, 8, 4, 2);
    m_Api.CreateTexture(destination, GL_TEXTURE_2D_ARRAY, kFormatRGBA8_UNorm, 2, 1, 8, 4, 2);
    m_Api.CopyTextureImage(
        GLImageLocation{source, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0}, GLImageLocation{destination, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0}, 8, 4, 2, 2);
    // Two levels of two layers make four calls, with the layers running inside the levels.
    ASSERT_EQ(4u, copies.Count());
    // Positions in the tuple follow glCopyImageSubData: 5 is the source z, 12 the width and 13 the
    // height. Level 1 of 8 x 4 is 4 x 2, which calls 2 and 3 must show.
    EXPECT_EQ(8, std::get<12>(copies.s_Calls[0]));
    EXPECT_EQ(1, std::get<5>(copies.s_Calls[1])); // second layer
    EXPECT_EQ(4, std::get<12>(copies.s_Calls[2]));
    EXPECT_EQ(2, std::get<13>(copies.s_Calls[3]));
    EXPECT_TRUE(CheckGLError(m_Api, "copies", __FILE__, __LINE__));
    // With no copy support the same request must issue no GL copy, so the count stays at 4.
    GetGraphicsCaps().copyTextureSupport = 0;
    m_Api.CopyTextureImage(
        GLImageLocation{source, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0}, GLImageLocation{destination, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0}, 8, 4, 2, 2);
    EXPECT_EQ(4u, copies.Count());
    m_Api.DeleteTexture(source);
    m_Api.DeleteTexture(destination);
}

TEST_F(GLESTest, TextureTargetsAreFoundByTheFirstMethodThatWorksForEveryCandidate)
{
    GLuint plain = m_Api.GenTexture();
    m_Api.CreateTexture(plain, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 1, 2, 2, 1);
    // One candidate: the dimension's own target.
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_3D), m_Api.GetTextureTarget(kTexDim3D, plain));
    // A dimension without a candidate target gives 0.
    EXPECT_EQ(0u, m_Api.GetTextureTarget(1, plain));

    // Two candidates for 2D: without direct state access the binding probe tells them apart.
    m_Api.GetTranslate().AddExtraTarget(kTexDim2D, GL_TEXTURE_2D_MULTISAMPLE);
    GetGraphicsCaps().gles.hasMultisampleTexture = true;
    GLuint multisampled = m_Api.GenTexture();
    // Creating the texture fixes its target, which the probe depends on: binding a texture to a
    // target other than its own is a GL error.
    m_Api.CreateTexture(multisampled, GL_TEXTURE_2D_MULTISAMPLE, kFormatRGBA8_UNorm, 1, 1, 2, 2, 1);
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D), m_Api.GetTextureTarget(kTexDim2D, plain));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D_MULTISAMPLE), m_Api.GetTextureTarget(kTexDim2D, multisampled));
    // A failed probe raises a GL error, so this also checks that GetTextureTarget clears up after
    // itself.
    EXPECT_TRUE(CheckGLError(m_Api, "targets", __FILE__, __LINE__));
    m_Api.DeleteTexture(plain);
    m_Api.DeleteTexture(multisampled);
}
