/*
 * Checks the float cubes and the hash that render settings yield for the environment. The first
 * fixture makes a fresh RenderSettings for each test and covers the modes filled from colours, the
 * hash and the conversion of one face's bytes. The second, built only with VZ_GLES_TEST_DATA,
 * draws a skybox material on a device. Cubes hold four floats per texel, face after face, and
 * start out as -1 so that an unwritten channel shows.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/opengles/GLESContentTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/GI/SkyboxProcessor.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Misc/DestroyObjects.h"

namespace
{
constexpr int32_t kSize = 2;

class SkyboxProcessor : public testing::Test
{
protected:
    void SetUp() override
    {
        // Produce is cast down to the settings type. The fixture keeps the object until TearDown
        // destroys it, so no test sees another's settings.
        m_Settings = static_cast<RenderSettings*>(
            Object::Produce(nullptr, &RenderSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    }
    void TearDown() override { DestroySingleObject(m_Settings); }
    // The cube's texel t of face f.
    static const float* Texel(const std::vector<float>& cube, int32_t face, int32_t texel)
    {
        // Four floats a texel: face 2, texel 1 begins at (2 x 4 + 1) x 4 = 36.
        return &cube[(size_t(face) * kSize * kSize + size_t(texel)) * 4];
    }

    RenderSettings* m_Settings = nullptr;
};
}

TEST_F(SkyboxProcessor, AGradientFillsTheTopWithTheSkyTheBottomWithTheGroundAndTheRestWithTheEquator)
{
    m_Settings->m_AmbientMode = 1;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(1, 0, 0, 1);
    m_Settings->m_AmbientEquatorColor = ColorRGBAf(0, 0.5f, 0, 1);
    m_Settings->m_AmbientGroundColor = ColorRGBAf(0, 0, 1, 1);
    std::vector<float> cube(size_t(6) * kSize * kSize * 4, -1.0f);
    ASSERT_TRUE(ProcessSkyboxFromSettings(*m_Settings, kSize, cube.data()));
    // The gradient is expected at byte precision: 0.5 x 255 = 127.5 counts as 128, and that byte
    // is decoded to linear. The tolerance of 1e-5 would not let a decoded 0.5 pass.
    const float equatorGreen = EnvironmentSRGBToLinear(128.0f / 255.0f);
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t texel = 0; texel < kSize * kSize; ++texel)
        {
            const float* value = Texel(cube, face, texel);
            const std::vector<float> expected = face == 2   ? std::vector<float>{1, 0, 0, 1}
                                                : face == 3 ? std::vector<float>{0, 0, 1, 1}
                                                            : std::vector<float>{0, equatorGreen, 0, 1};
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(value[c], expected[size_t(c)], 1e-5f) << "face " << face << " texel " << texel << " channel " << c;
        }
}

TEST_F(SkyboxProcessor, AFlatAmbientFillsEveryTexelWithItsLinearColour)
{
    m_Settings->m_AmbientMode = 3;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    std::vector<float> cube(size_t(6) * kSize * kSize * 4, -1.0f);
    ASSERT_TRUE(ProcessSkyboxFromSettings(*m_Settings, kSize, cube.data()));
    // 0.214 is 0.5 decoded from sRGB with no rounding to a byte; 128/255 would give about 0.216,
    // outside the tolerance. Every fourth float is alpha and must be 1.
    for (size_t i = 0; i < cube.size(); ++i)
        ASSERT_NEAR(cube[i], i % 4 == 3 ? 1.0f : 0.214f, 0.001f) << i;
    // A missing output is reported by the return value.
    EXPECT_FALSE(ProcessSkyboxFromSettings(*m_Settings, kSize, nullptr));
}

TEST_F(SkyboxProcessor, ABlackFlatAmbientHashesOnlyTheModeAndTheVersion)
{
    m_Settings->m_AmbientMode = 3;
    // Black with an alpha of 0.5: equality with the hash below also shows that this alpha does not
    // enter it.
    m_Settings->m_AmbientSkyColor = ColorRGBAf(0, 0, 0, 0.5f);
    Hash128 expected;
    const int32_t mode = 3;
    const uint32_t version = 201512230;
    HashBytesInto(&mode, 4, expected);
    HashBytesInto(&version, 4, expected);
    EXPECT_EQ(ComputeEnvironmentHashFromSettings(*m_Settings), expected);
    // A blue of 0.01 is enough to leave the black case, with the mode and the alpha unchanged.
    m_Settings->m_AmbientSkyColor = ColorRGBAf(0, 0, 0.01f, 0.5f);
    EXPECT_NE(ComputeEnvironmentHashFromSettings(*m_Settings), expected);
    m_Settings->m_AmbientMode = 1;
    const Hash128 gradient = ComputeEnvironmentHashFromSettings(*m_Settings);
    m_Settings->m_AmbientGroundColor = ColorRGBAf(0.2f, 0, 0, 1);
    EXPECT_NE(ComputeEnvironmentHashFromSettings(*m_Settings), gradient) << "a gradient hashes its ground colour";
}

TEST_F(SkyboxProcessor, FaceBytesWithoutConversionAreTakenAsLinear)
{
    const struct
    {
        uint8_t byte;
        float intensity;
        bool conversion;
        // Without conversion an intensity of 2 scales by 2 to the power 2.2, about 4.59, so a
        // result may pass 1.
        float expected;
    } cases[] = {
        {255, 1.0f, false, 1.0f},
        {0, 1.0f, false, 0.0f},
        {255, 2.0f, false, std::pow(2.0f, 2.2f)},
        {255, 1.0f, true, 1.0f},
        {128, 1.0f, true, EnvironmentSRGBToLinear(128.0f / 255.0f)},
    };
    for (const auto& c : cases)
    {
        Image image(1, 1, 5, kMemTempAlloc);
        uint8_t* texel = image.GetImageData();
        // The first byte stays at 255 in each case; the other three carry the value under test.
        texel[0] = 255;
        texel[1] = texel[2] = texel[3] = c.byte;
        std::vector<float> cube(size_t(6) * 4, -1.0f);
        ConvertSkyFace(image, 1, c.intensity, c.conversion, cube.data());
        // With one texel a face, face 1 owns floats 4 to 7; float 0 belongs to face 0 and must
        // keep its -1.
        EXPECT_FLOAT_EQ(cube[4], c.expected) << int(c.byte) << " x " << c.intensity << (c.conversion ? " converted" : "");
        EXPECT_EQ(cube[7], 1.0f);
        EXPECT_EQ(cube[0], -1.0f) << "only face 1 is written";
    }
}

#ifdef VZ_GLES_TEST_DATA
namespace
{
// The scene tests' six-sided sky on an OpenGL ES device over llvmpipe.
class SkyboxProcessorGLES : public GLESSceneTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, before content is loaded. A fatal failure here keeps the
        // test body from running.
        GLESSceneTest::SetUp();
        ASSERT_TRUE(m_Content.Load());
        m_Sky = m_Content.FindShader("Fixture/SixSidedSky");
        ASSERT_NE(m_Sky, nullptr);
        m_Settings = &Produce<RenderSettings>();
    }

    Shader* m_Sky = nullptr;
    RenderSettings* m_Settings = nullptr;
};
}

TEST_F(SkyboxProcessorGLES, ASixPassSkyboxDrawsEachFacesPassIntoIt)
{
    constexpr int32_t kFace = 8;
    Material& material = m_Content.NewMaterial(*m_Sky);
    m_Settings->m_AmbientMode = 0;
    m_Settings->m_AmbientIntensity = 1.0f;
    m_Settings->m_SkyboxMaterial = PPtr<Material>(material.GetInstanceID());
    std::vector<float> cube(size_t(6) * kFace * kFace * 4, -1.0f);
    ASSERT_TRUE(ProcessSkyboxFromSettings(*m_Settings, kFace, cube.data()));
    // Indexed by face: face 0 is drawn by pass 2, face 4 by pass 0.
    const int32_t kPassOfFace[6] = {2, 3, 4, 5, 0, 1};
    for (int32_t face = 0; face < 6; ++face)
    {
        // The texel at row 4, column 4 of the 8 x 8 face, away from its edges.
        const float* texel = &cube[(size_t(face) * kFace * kFace + size_t(kFace / 2) * kFace + kFace / 2) * 4];
        // Pass p is expected to draw (p/5, 1 - p/5, 0.5), which the cube holds decoded to linear.
        // Face 0 has pass 2, so its colour is (0.4, 0.6, 0.5) before decoding.
        const float f = float(kPassOfFace[face]) / 5.0f;
        const float expected[4] = {EnvironmentSRGBToLinear(f), EnvironmentSRGBToLinear(1.0f - f), EnvironmentSRGBToLinear(0.5f), 1.0f};
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(texel[c], expected[c], 0.01f) << "face " << face << " channel " << c;
    }
}
#endif
