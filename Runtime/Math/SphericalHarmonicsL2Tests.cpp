/*
 * Checks the spherical harmonics arithmetic and how its result reaches shaders. The first tests
 * start from zero or a known ramp and compare single coefficients. The later ones pack the floats
 * into seven shader vectors, then gather such vectors from a property sheet over the defaults.
 */
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include <gtest/gtest.h>
#include <cstring>

namespace
{
// Gives each float a different nonzero value, so a coefficient taken from the wrong place shows up
// in the result.
SphericalHarmonicsL2 Ramp()
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = static_cast<float>(i + 1);
    return sh;
}

void ExpectVector(const Vector4f& expected, const Vector4f& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
    EXPECT_EQ(expected.w, actual.w);
}

TEST(SphericalHarmonicsL2, DirectionalLightAlongZTouchesOnlyZonalCoefficients)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    // With the direction on z, the terms containing x or y vanish, which leaves the constant, z
    // and 3z^2-1 terms.
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    // The normalised projection weights are 4/17, 8/17 and 2.5/17 for coefficients 0, 2 and 6.
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        {
            const float expected = i == 0 ? 4.0f / 17.0f : i == 2 ? 8.0f / 17.0f : i == 6 ? 2.5f / 17.0f : 0.0f;
            EXPECT_NEAR(expected, sh.GetCoefficient(channel, i), 1e-6f) << channel << " " << i;
        }
}

TEST(SphericalHarmonicsL2, DirectionalLightScalesPerChannel)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    // Green is half of blue and red is 0, in every coefficient. Alpha is 0 yet blue still reaches
    // 8/17, so alpha does not scale the light.
    sh.AddDirectionalLight(Vector3f(1, 0, 0), ColorRGBAf(0.0f, 0.5f, 1.0f, 0.0f));
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
    {
        EXPECT_EQ(0.0f, sh.GetCoefficient(0, i));
        EXPECT_NEAR(0.5f * sh.GetCoefficient(2, i), sh.GetCoefficient(1, i), 1e-7f);
    }
    EXPECT_NEAR(8.0f / 17.0f, sh.GetCoefficient(2, 3), 1e-6f);
    EXPECT_EQ(0.0f, sh.GetCoefficient(2, 1));
}

TEST(SphericalHarmonicsL2, AddsAmbientAndWeightedSums)
{
    SphericalHarmonicsL2 sh = Ramp();
    sh.AddAmbient(ColorRGBAf(10, 20, 30, 40));
    // Ambient lands on each channel's constant term: 1 + 10, 10 + 20 and 19 + 30.
    EXPECT_EQ(11.0f, sh.sh[0]);
    EXPECT_EQ(30.0f, sh.sh[9]);
    EXPECT_EQ(49.0f, sh.sh[18]);
    EXPECT_EQ(2.0f, sh.sh[1]);

    SphericalHarmonicsL2 sum = Ramp();
    sum.Add(Ramp());
    // A float v becomes v + v - 0.5v = 1.5v, exact for values this small.
    sum.AddWeighted(Ramp(), -0.5f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(1.5f * (i + 1), sum.sh[i]);
}

TEST(PackSphericalHarmonicsForShader, ZeroGivesTheDefaults)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    Vector4f packed[kSphericalHarmonicsShaderVectorCount];
    PackSphericalHarmonicsForShader(sh, packed);
    for (int k = 0; k < kSphericalHarmonicsShaderVectorCount; ++k)
        ExpectVector(kSphericalHarmonicsShaderDefaults[k], packed[k]);
    ExpectVector(Vector4f(0, 0, 0, 1), packed[6]);
}

TEST(PackSphericalHarmonicsForShader, ArrangesCoefficients)
{
    const SphericalHarmonicsL2 sh = Ramp(); // coefficient i of channel c is 9c + i + 1
    Vector4f packed[kSphericalHarmonicsShaderVectorCount];
    PackSphericalHarmonicsForShader(sh, packed);
    for (int c = 0; c < 3; ++c)
    {
        // For channel 1, o is 10 and the vectors are (13, 11, 12, -6) and (14, 15, 48, 17).
        // Coefficient 6 belongs to 3z^2-1: its z^2 part is packed times 3, and its -1 part is
        // subtracted from the constant in w.
        const float o = 9.0f * c + 1.0f;
        ExpectVector(Vector4f(o + 3, o + 1, o + 2, o - (o + 6)), packed[c]);
        ExpectVector(Vector4f(o + 4, o + 5, 3 * (o + 6), o + 7), packed[3 + c]);
    }
    ExpectVector(Vector4f(9, 18, 27, 1), packed[6]);
}

TEST(GatherSphericalHarmonicsFromSheet, ReplacesOnlyBuiltinSphericalHarmonicsVectors)
{
    const int32_t kBuiltin = 1 << 30;
    const int32_t names[] = {
        999,                                                          // outside the range
        kBuiltin | (kBuiltinShaderVectorSphericalHarmonicsFirst + 2), // third vector
        kBuiltinShaderVectorSphericalHarmonicsFirst + 3,              // same index, not built-in
        kBuiltin | (kBuiltinShaderVectorSphericalHarmonicsFirst + 7), // past the seven
        kBuiltin | (kBuiltinShaderVectorSphericalHarmonicsFirst + 6), // seventh vector
        kBuiltin | (kBuiltinShaderVectorSphericalHarmonicsFirst + 0), // outside the range
    };
    const float values[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // The upper descriptor bits hold other data and must be ignored.
    const uint32_t descriptors[] = {0, 16 | (5u << 20), 0, 32, 48 | (1u << 29), 0};
    uint8_t bytes[sizeof(values)];
    std::memcpy(bytes, values, sizeof(values));
    // The range covers indices 1 to 4. If index 5 were read too, its valid name would put (1, 2,
    // 3, 4) into out[0].
    const ShaderVectorPropertiesView view = {names, descriptors, 1, 5, bytes};

    Vector4f out[kSphericalHarmonicsShaderVectorCount];
    GatherSphericalHarmonicsFromSheet(out, &view);
    for (int k : {0, 1, 3, 4, 5})
        ExpectVector(kSphericalHarmonicsShaderDefaults[k], out[k]);
    // The low descriptor bits are byte offsets: 16 selects the second row of values, 48 the
    // fourth.
    ExpectVector(Vector4f(5, 6, 7, 8), out[2]);
    ExpectVector(Vector4f(13, 14, 15, 16), out[6]);

    // out still holds the two replaced vectors, so a null sheet must overwrite them with defaults.
    GatherSphericalHarmonicsFromSheet(out, nullptr);
    for (int k = 0; k < kSphericalHarmonicsShaderVectorCount; ++k)
        ExpectVector(kSphericalHarmonicsShaderDefaults[k], out[k]);
}
}
