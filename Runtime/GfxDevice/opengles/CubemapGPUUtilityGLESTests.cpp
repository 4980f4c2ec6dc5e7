// The cube utility's blends, copies and convolutions drawn with the content's cube shaders on
// the OpenGL ES device and read back face by face and level by level.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "Runtime/Camera/ReflectionProbes/CubemapGPUUtility.h"
#include "Runtime/GfxDevice/opengles/GLESBlitTestSupport.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
constexpr int32_t kCubeSize = 16;
typedef std::vector<uint8_t> Texel;

std::string CubeProgram(const char* define)
{
    return ReadContentShader("Version.glsl") + ReadContentShader(define) + ReadContentShader("CubeUtility.glsl");
}

class CubemapGPUUtilityGLESTest : public GfxDeviceGLESBlitTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESBlitTest::SetUp();
        ForgetCubemapGPUMaterials();
    }
    void TearDown() override
    {
        ForgetCubemapGPUMaterials();
        GfxDeviceGLESBlitTest::TearDown();
    }
    void AddBlend() { AddShader("Hidden/CubeBlend", {{CubeProgram("Define-CUBE_BLEND.glsl"), 0}}, {"_TexA", "_TexB"}); }
    void AddConvolution()
    {
        AddShader("Hidden/CubeCopy", {{CubeProgram("Define-CUBE_COPY.glsl"), 0}});
        AddShader("Hidden/CubeBlur", {{CubeProgram("Define-CUBE_BLUR.glsl"), 0}});
    }
    RenderTexture* Cube(int32_t size, bool mipmaps, bool autoMips = false)
    {
        RenderTexture* cube = Keep(RenderTexture::NewRenderTexture());
        cube->SetWidth(size);
        cube->SetHeight(size);
        cube->SetColorFormat(8);
        cube->SetDepthFormat(0);
        cube->SetDimension(4);
        cube->SetMipMap(mipmaps);
        cube->SetAutoGenerateMips(autoMips);
        EXPECT_TRUE(cube->Create());
        return cube;
    }
    void ClearFace(RenderTexture* cube, int32_t level, int32_t face, float r, float g, float b)
    {
        RenderTexture::SetActive(cube, level, face, 0, 0);
        m_Device->Clear(kGfxClearColor, ColorRGBAf{r, g, b, 1.0f}, 1.0f, 0);
    }
    void ClearCube(RenderTexture* cube, float r, float g, float b)
    {
        for (int32_t level = 0; (cube->GetGLWidth() >> level) >= 1; ++level)
        {
            for (int32_t face = 0; face < 6; ++face)
                ClearFace(cube, level, face, r, g, b);
            if ((cube->GetRenderTextureDesc().flags & kRTFlagMipMap) == 0)
                break;
        }
    }
    std::vector<Texel> ReadFace(RenderTexture* cube, int32_t level, int32_t face)
    {
        const int32_t size = std::max(cube->GetGLWidth() >> level, 1);
        RenderTexture::SetActive(cube, level, face, 0, 0);
        std::vector<uint8_t> bytes(size_t(size) * size * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, size, size, bytes.data(), kFormatRGBA8_UNorm));
        std::vector<Texel> texels;
        for (size_t i = 0; i < bytes.size(); i += 4)
            texels.push_back(Texel(bytes.begin() + ptrdiff_t(i), bytes.begin() + ptrdiff_t(i) + 4));
        return texels;
    }
    uint64_t DrawCalls() const { return m_Device->GetFrameStats().counters.drawCalls; }
};

bool Near(const Texel& texel, int32_t r, int32_t g, int32_t b)
{
    return std::abs(texel[0] - r) <= 2 && std::abs(texel[1] - g) <= 2 && std::abs(texel[2] - b) <= 2;
}
} // namespace

// A red cube blended with a blue one at 0.25 reads three quarters red and a quarter blue on every
// texel of every face.
TEST_F(CubemapGPUUtilityGLESTest, BlendingRedAndBlueAtAQuarterMixesEveryFace)
{
    AddBlend();
    RenderTexture* red = Cube(kCubeSize, false);
    RenderTexture* blue = Cube(kCubeSize, false);
    RenderTexture* destination = Cube(kCubeSize, false);
    ClearCube(red, 1, 0, 0);
    ClearCube(blue, 0, 0, 1);
    ClearCube(destination, 0, 1, 0);
    ASSERT_EQ(1, BlendCubemaps(red, blue, destination, 0.25f));
    for (int32_t face = 0; face < 6; ++face)
        for (const Texel& texel : ReadFace(destination, 0, face))
            ASSERT_TRUE(Near(texel, 191, 0, 64)) << face << ": " << int(texel[0]) << ", " << int(texel[1]) << ", " << int(texel[2]);
}

// Copying (A = B, factor 1) reproduces each face of a cubemap whose texels all differ, texel for
// texel, in the destination's every level.
TEST_F(CubemapGPUUtilityGLESTest, CopyingACubeReproducesEachFaceTexelForTexel)
{
    AddBlend();
    Cubemap& cube = *Keep(renderer_test::Produce<Cubemap>());
    ASSERT_TRUE(cube.InitTexture(kCubeSize, kCubeSize, kFormatRGBA8_UNorm, 0, 1));
    const auto value = [](int32_t face, int32_t i) { return Texel{uint8_t(40 * face), uint8_t(i), uint8_t(255 - i), 255}; };
    for (int32_t face = 0; face < 6; ++face)
    {
        uint8_t* bytes = const_cast<uint8_t*>(cube.GetSharedTextureData()->GetImageData(face));
        for (int32_t i = 0; i < kCubeSize * kCubeSize; ++i)
            std::copy_n(value(face, i).begin(), 4, bytes + 4 * i);
    }
    cube.SetFilterMode(0);
    cube.Apply(false, false);
    RenderTexture* destination = Cube(kCubeSize, false);
    ASSERT_EQ(1, BlendCubemaps(&cube, &cube, destination, 1.0f));
    for (int32_t face = 0; face < 6; ++face)
    {
        const std::vector<Texel> texels = ReadFace(destination, 0, face);
        for (int32_t i = 0; i < kCubeSize * kCubeSize; ++i)
            ASSERT_EQ(value(face, i), texels[size_t(i)]) << face << " texel " << i;
    }
}

// Without the blend shader nothing is drawn and the answer is 0; once the shader exists the next
// call makes the material and draws.
TEST_F(CubemapGPUUtilityGLESTest, AMissingBlendShaderDrawsNothingUntilItExists)
{
    RenderTexture* destination = Cube(kCubeSize, false);
    const uint64_t before = DrawCalls();
    EXPECT_EQ(0, BlendCubemaps(destination, destination, destination, 1.0f));
    EXPECT_EQ(before, DrawCalls());
    AddBlend();
    RenderTexture* source = Cube(kCubeSize, false);
    EXPECT_EQ(1, BlendCubemaps(source, source, destination, 1.0f));
    EXPECT_EQ(before + 6, DrawCalls());
}

// A destination with mipmaps gets every level; one that generates its own mipmaps gets level 0.
TEST_F(CubemapGPUUtilityGLESTest, AnAutoMipDestinationGetsOnlyLevelZero)
{
    AddBlend();
    RenderTexture* source = Cube(kCubeSize, true);
    struct Case
    {
        bool autoMips;
        uint64_t draws;
    };
    for (const Case& c : {Case{false, 6u * 5u}, Case{true, 6u}})
    {
        RenderTexture* destination = Cube(kCubeSize, true, c.autoMips);
        const uint64_t before = DrawCalls();
        EXPECT_EQ(1, BlendCubemaps(source, source, destination, 1.0f));
        EXPECT_EQ(before + c.draws, DrawCalls()) << c.autoMips;
    }
}

// A cube whose +X face alone is white, convolved as a refresh does (level 1, then the rest with
// the remap): the last level of each face beside +X is no longer black.
TEST_F(CubemapGPUUtilityGLESTest, ConvolvingSpreadsAWhiteFaceIntoTheNeighboursLastLevel)
{
    AddConvolution();
    RenderTexture* a = Cube(kCubeSize, true);
    RenderTexture* b = Cube(kCubeSize, true);
    ClearCube(a, 0, 0, 0);
    ClearCube(b, 0, 0, 0);
    ClearFace(a, 0, 0, 1, 1, 1);
    EXPECT_EQ(0, ConvolveCubemap(a, b, true, kCubeAllFacesMask, 1, 1, false));
    EXPECT_EQ(1, ConvolveCubemap(a, b, true, kCubeAllFacesMask, 2, -1, true));
    const int32_t last = 4;
    for (int32_t face : {2, 3, 4, 5})
    {
        const Texel texel = ReadFace(a, last, face)[0];
        EXPECT_GT(int(texel[0]) + int(texel[1]) + int(texel[2]), 0) << face;
    }
    // The face opposite the white one at level 0 stays black.
    EXPECT_TRUE(Near(ReadFace(a, 0, 1)[0], 0, 0, 0));
}

// A 1-pixel cube has no level to blur or remap; a mask without face 5 never sets the flag, so A
// keeps point filtering; missing textures answer -1.
TEST_F(CubemapGPUUtilityGLESTest, ConvolutionFlagsForOnePixelCubesAndPartialMasks)
{
    AddConvolution();
    RenderTexture* one = Cube(1, true);
    RenderTexture* oneScratch = Cube(1, true);
    const uint64_t before = DrawCalls();
    EXPECT_EQ(0, ConvolveCubemap(one, oneScratch, true, kCubeAllFacesMask, 2, -1, true));
    EXPECT_EQ(before, DrawCalls());
    RenderTexture* a = Cube(kCubeSize, true);
    RenderTexture* b = Cube(kCubeSize, true);
    EXPECT_EQ(0, ConvolveCubemap(a, b, true, 0x1F, 2, -1, true));
    EXPECT_EQ(0, a->GetSettings().m_FilterMode);
    EXPECT_EQ(1, ConvolveCubemap(a, b, true, kCubeAllFacesMask, 2, -1, true));
    EXPECT_EQ(2, a->GetSettings().m_FilterMode);
    EXPECT_EQ(-1, ConvolveCubemap(nullptr, b, true, kCubeAllFacesMask, 2, -1, true));
}

// The remap level of each destination level of a 128-wide cube: from (j/6)^1.9 of twice the width.
TEST(CubemapRemapSamplingLevel, FollowsTheGrowthOfTheBlurWithTheLevel)
{
    // j = 1: s = 256 * (1/6)^1.9 = 8.98..., k = 3, level 2 + (s - 8) / 8.
    const double s1 = 2.0 * 128.0 * double(std::pow(1.0f / 6.0f, 1.9f));
    EXPECT_NEAR(2.0 + (s1 - 8.0) / 8.0, CubemapRemapSamplingLevel(128, 64, 1), 1e-5);
    // j = 6: s = 256 gives k = 8 and level 7 + 0.
    EXPECT_NEAR(7.0, CubemapRemapSamplingLevel(128, 2, 6), 1e-5);
    EXPECT_EQ(7.0f, CubemapRemapSamplingLevel(128, 1, 7));
}
