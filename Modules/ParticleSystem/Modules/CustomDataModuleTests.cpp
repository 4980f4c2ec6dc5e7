// The custom data module: vector streams by curve form against the scalar evaluation, colour
// streams, the per-particle random choices and the stored clamps.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/CustomDataModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"

using namespace serialize_test;

namespace
{
// Particles with both streams enabled, known ages and seeds, and every stream element preset, so
// that a test can tell written elements from untouched ones.
struct DataParticles
{
    ParticleSystemParticles p{kMemParticles};

    explicit DataParticles(size_t count)
    {
        p.EnableCustomData(0);
        p.EnableCustomData(1);
        // Leaves at least four elements beyond count, since Update writes whole blocks and may run
        // past the last particle.
        p.Reserve(RoundUpToMultiple(count + 4, ParticleSystemParticles::kCapacityStep));
        p.Resize(count);
        // Fills the padding of the last block too, because it is read along with the live
        // particles: 10 particles fill 12 entries.
        for (size_t i = 0; i < RoundUpToMultiple(count, 4); ++i)
        {
            // Steps of 13 wrapped at 100 scatter the ages: 0, 13, 26 and so on to 91, then 4.
            p.m_AgePercent[i] = float(i * 13 % 100);
            p.m_RandomSeed[i] = uint32_t(77 + i * 104729u);
            for (int s = 0; s < 2; ++s)
                for (int c = 0; c < 4; ++c)
                    p.m_CustomData[s][c][i] = -1.0f;
        }
    }
};

// Each component gets a different kind of curve, and the block results are compared with the
// scalar Evaluate for the same age and random number.
TEST(CustomDataModule, VectorStreamsWriteTheirComponentsByEveryCurveForm)
{
    DataParticles particles(10);
    CustomDataModule module(kMemParticles);
    module.m_Mode[0] = CustomDataModule::kVector;
    // Two components in use, so the third and fourth must keep their preset -1.
    module.m_VectorComponentCount[0] = 2;
    module.m_Vectors[0][0].Reset(kMinMaxTwoConstants, 10.0f);
    // Reset set the upper constant to 10, so values must fall between 0 and 10.
    module.m_Vectors[0][0].SetMinScalar(0.0f);
    module.m_Vectors[0][1].Reset(kMinMaxTwoCurves, 3.0f);
    module.m_Mode[1] = CustomDataModule::kVector;
    module.m_VectorComponentCount[1] = 4;
    module.m_Vectors[1][0].Reset(kMinMaxCurve, 2.0f);
    // Five keys make four segments, more than a two-segment form can hold.
    Keyframe keys[5] = {Keyframe(0.0f, 0.5f), Keyframe(0.3f, 0.9f), Keyframe(0.5f, 0.1f), Keyframe(0.8f, 0.6f), Keyframe(1.0f, 0.2f)};
    module.m_Vectors[1][1].Reset(kMinMaxCurve, 4.0f);
    module.m_Vectors[1][1].AcquireMaxCurve().SetKeys(keys, keys + 5);
    module.m_Vectors[1][1].AcquireMaxCurve().InvalidateCache();
    // Comes after the keys are set, as the segments are derived from them and would otherwise
    // describe the earlier curve.
    module.m_Vectors[1][1].RebuildTwoSegment();
    module.m_Vectors[1][3].Reset(kMinMaxConstant, 7.0f);
    module.Update(particles.p, 0, 10);
    const ParticleSystemParticles& p = particles.p;
    for (size_t i = 0; i < 10; ++i)
    {
        const float t = p.m_AgePercent[i] * 0.01f;
        for (int c = 0; c < 2; ++c)
        {
            // The key is written out here instead of shared with the module, so a change to the
            // module's key fails the test. Such a change would alter the random choice of every
            // particle.
            const float r = SeedRandom01(p.m_RandomSeed[i], 1940387771u + uint32_t(c));
            EXPECT_NEAR(module.m_Vectors[0][c].Evaluate(t, r), p.m_CustomData[0][c][i], 1e-5f) << i << " " << c;
        }
        EXPECT_GE(p.m_CustomData[0][0][i], 0.0f);
        EXPECT_LE(p.m_CustomData[0][0][i], 10.0f);
        EXPECT_EQ(-1.0f, p.m_CustomData[0][2][i]); // beyond the component count: untouched
        // Stream 1 starts four keys further on, at ...775. Component 2 was never set and checks
        // the default constant of 0.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(
                module.m_Vectors[1][c].Evaluate(t, SeedRandom01(p.m_RandomSeed[i], 1940387775u + uint32_t(c))), p.m_CustomData[1][c][i], 1e-5f)
                << i << " " << c;
    }
    // The two-constant value depends only on the seed, not on the age; nothing is allocated.
    const float before = p.m_CustomData[0][0][3];
    // Particle 3 had age 39, so a value that depended on age would move.
    particles.p.m_AgePercent[3] = 90.0f;
    // Created after the setup so that it counts the allocations of the second Update alone.
    allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
    module.Update(particles.p, 0, 10);
    EXPECT_EQ(0, counter.Calls()) << counter.Describe();
    EXPECT_EQ(before, p.m_CustomData[0][0][3]);
}

// Black to white makes each colour channel equal the random number itself, so the stream exposes
// the draw directly.
TEST(CustomDataModule, ColourStreamsRewriteEveryParticleWithOwnRandomChoices)
{
    DataParticles particles(9);
    CustomDataModule module(kMemParticles);
    for (int s = 0; s < 2; ++s)
    {
        module.m_Mode[s] = CustomDataModule::kColor;
        module.m_Colors[s].Reset(kMinMaxGradientTwoColors);
        module.m_Colors[s].m_MinColor = ColorRGBAf(0, 0, 0, 1);
        module.m_Colors[s].m_MaxColor = ColorRGBAf(1, 1, 1, 1);
    }
    module.Update(particles.p, 8, 9); // a range of new particles: colours still fill all
    const ParticleSystemParticles& p = particles.p;
    bool differ = false;
    for (size_t i = 0; i < 9; ++i)
        for (int s = 0; s < 2; ++s)
        {
            // Red, green and blue agree exactly because one draw serves the whole colour, and
            // alpha is 1 at both ends.
            EXPECT_EQ(p.m_CustomData[s][0][i], p.m_CustomData[s][1][i]);
            EXPECT_EQ(p.m_CustomData[s][0][i], p.m_CustomData[s][2][i]);
            EXPECT_EQ(1.0f, p.m_CustomData[s][3][i]);
            // Stream 1 uses the key one below that of stream 0.
            EXPECT_FLOAT_EQ(SeedRandom01(p.m_RandomSeed[i], 1940387770u - uint32_t(s)), p.m_CustomData[s][0][i]);
            // A single particle might draw equal numbers in both streams, so the test asks only
            // that some particle differs.
            differ = differ || p.m_CustomData[0][0][i] != p.m_CustomData[1][0][i];
        }
    EXPECT_TRUE(differ);

    module.m_Colors[0].Reset(kMinMaxGradientColor);
    // Three different values, so that a swapped channel would show: index 2 must hold the blue
    // 0.75.
    module.m_Colors[0].m_MaxColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    module.m_Mode[1] = CustomDataModule::kDisabled;
    // A marker that tells a skipped stream from one rewritten with its earlier colour.
    particles.p.m_CustomData[1][0][0] = -3.0f;
    module.Update(particles.p, 0, 9);
    EXPECT_EQ(0.75f, p.m_CustomData[0][2][4]);
    EXPECT_EQ(-3.0f, p.m_CustomData[1][0][0]); // a disabled stream is not written
}

// Gradient colours reach the stream as the gradient's float channels: 0.3 stays 0.3 (not the
// nearest byte, 77 / 255), for one gradient, two gradients and a random point of the gradient.
TEST(CustomDataModule, GradientColoursAreStoredUnquantised)
{
    DataParticles particles(5);
    CustomDataModule module(kMemParticles);
    // Both keys hold the same colour, so each age and each random point gives one expected result
    // for all three modes.
    const Gradient::ColorKey colours[2] = {{ColorRGBAf(0.3f, 0.6f, 0.1f, 1.0f), 0.0f}, {ColorRGBAf(0.3f, 0.6f, 0.1f, 1.0f), 1.0f}};
    const Gradient::AlphaKey alphas[2] = {{0.7f, 0.0f}, {0.7f, 1.0f}};
    for (uint16_t mode : {kMinMaxGradientGradient, kMinMaxGradientTwoGradients, kMinMaxGradientRandomColor})
    {
        module.m_Mode[0] = CustomDataModule::kColor;
        module.m_Colors[0].Reset(mode);
        // Both gradients get the keys whichever mode is set, so the loop needs no case for the
        // modes that read only one.
        for (Gradient* gradient : {&module.m_Colors[0].AcquireMaxGradient(), &module.m_Colors[0].AcquireMinGradient()})
        {
            gradient->SetColorKeys(colours, 2);
            // Alpha comes from these keys: 0.7 is expected below although the colour keys carry 1.
            gradient->SetAlphaKeys(alphas, 2);
        }
        module.Update(particles.p, 0, 5);
        const ParticleSystemParticles& p = particles.p;
        for (size_t i = 0; i < 5; ++i)
        {
            // The tolerance is tight enough to reject a byte-rounded channel: 77 / 255 is about
            // 0.302, off by 0.002.
            EXPECT_NEAR(0.3f, p.m_CustomData[0][0][i], 1e-6f) << "mode " << mode << " particle " << i;
            EXPECT_NEAR(0.6f, p.m_CustomData[0][1][i], 1e-6f) << "mode " << mode << " particle " << i;
            EXPECT_NEAR(0.1f, p.m_CustomData[0][2][i], 1e-6f) << "mode " << mode << " particle " << i;
            EXPECT_NEAR(0.7f, p.m_CustomData[0][3][i], 1e-6f) << "mode " << mode << " particle " << i;
        }
    }
}

// The mode is tested on stream 1 and the count on stream 0, so the clamps are seen at work on both
// streams.
TEST(CustomDataModule, StoredModesAndCountsAreClamped)
{
    struct Case
    {
        int32_t mode, count, storedMode, storedCount;
    };
    // One case below the ranges, one above and one inside, which must pass through unchanged.
    const Case cases[] = {{-1, 0, 0, 1}, {7, 9, 2, 4}, {1, 3, 1, 3}};
    for (const Case& c : cases)
    {
        CustomDataModule source(kMemParticles);
        source.m_Mode[1] = c.mode;
        source.m_VectorComponentCount[0] = c.count;
        // The bytes hold the values from before the clamp, such as mode -1, so the reader has to
        // clamp for itself.
        const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "CustomDataModule"); });
        CustomDataModule read(kMemParticles);
        ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "CustomDataModule"); });
        EXPECT_EQ(c.storedMode, read.m_Mode[1]) << c.mode;
        EXPECT_EQ(c.storedCount, read.m_VectorComponentCount[0]) << c.count;
        EXPECT_EQ(c.storedMode, source.m_Mode[1]); // the writer clamps after writing
    }
}
}
