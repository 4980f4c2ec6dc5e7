// The colour over lifetime module: its defaults, the colour pass through the kernels, and the
// one-record colour with its own product.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_test;

namespace
{
TEST(ColorModule, TheDefaultLeavesColoursAloneAndAConstantGreyHalvesThem)
{
    ColorModule module(kMemParticles);
    EXPECT_FALSE(module.GetEnabled());
    EXPECT_EQ(kMinMaxGradientGradient, module.m_Gradient.GetMode());
    ParticleSystemParticles p;
    FillParticles(p, 1000, 47);
    std::vector<ColorRGBA32> colors(1000);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i * 7), uint8_t(255 - i % 256), 200);
    const std::vector<ColorRGBA32> start = colors;
    module.Update(p, colors.data());
    EXPECT_EQ(start, colors);

    module.m_Gradient.Reset(kMinMaxGradientColor);
    module.m_Gradient.m_MaxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    std::vector<ColorRGBA32> white(1000, ColorRGBA32(255, 255, 255, 255));
    module.Update(p, white.data());
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), white[999]);
}

TEST(ColorModule, TheRecordColourUsesItsAgeAndTheOneParticleProduct)
{
    ColorModule module(kMemParticles);
    module.m_Gradient.Reset(kMinMaxGradientColor);
    module.m_Gradient.m_MaxColor = ColorRGBAf(128 / 255.0f, 1.0f, 1.0f, 1.0f);
    ParticleSystemParticleRecord record{};
    record.startLifetime = 0.0f;
    ColorRGBA32 color(3, 255, 0, 255);
    module.EvaluateParticleColor(record, color);
    EXPECT_EQ(ColorRGBA32(1, 255, 0, 255), color);
    EXPECT_EQ(ColorRGBA32(2, 255, 0, 255), MultiplyColors(ColorRGBA32(3, 255, 0, 255), ColorRGBA32(128, 255, 255, 255)));
}
}
