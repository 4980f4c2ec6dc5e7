// The main module: clamps and upgrades of its stored form, its four random streams, and the
// start values of new particles with the order of their draws.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using namespace serialize_test;

namespace
{
TEST(InitialModule, StoredValuesAreClampedAndOlderVersionsUpgraded)
{
    InitialModule source(kMemParticles);
    source.m_StartLifetime.Reset(kMinMaxConstant, 0.0f);
    source.m_MaxNumParticles = -5;
    source.m_RandomizeRotationDirection = 1.5f;
    source.m_StartRotation.Reset(kMinMaxConstant, 5000.0f);
    source.SetEnabled(false);
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    EXPECT_EQ(0, source.m_MaxNumParticles); // the writer clamps after writing
    InitialModule read(kMemParticles);
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    EXPECT_EQ(0.0001f, read.m_StartLifetime.GetScalar());
    EXPECT_EQ(0, read.m_MaxNumParticles);
    EXPECT_EQ(1.0f, read.m_RandomizeRotationDirection);
    EXPECT_EQ(InitialModule::kMaxRotation, read.m_StartRotation.GetScalar());
    EXPECT_TRUE(read.GetEnabled());
    EXPECT_EQ(1, bytes[0]); // always written as enabled
}

struct OldInitialModule
{
    static constexpr const char* kSerializedTypeName = "InitialModule";
    int32_t version = 2;
    float gravityModifier = 0.5f;
    float inheritVelocity = 0.3f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        if (version == 1)
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
};

TEST(InitialModule, OldGravityAndInheritVelocityFields)
{
    RegisterConversionsForTests();
    for (const int32_t version : {1, 2})
    {
        OldInitialModule old;
        old.version = version;
        InitialModule read(kMemParticles);
        ReadTolerantly(Store(old), read);
        EXPECT_EQ(kMinMaxConstant, read.m_GravityModifier.GetMode());
        EXPECT_EQ(0.5f, read.m_GravityModifier.GetScalar());
        EXPECT_EQ(version == 1 ? 0.3f : 0.0f, read.m_LegacyInheritVelocity);
    }
}

TEST(InitialModule, TheFourStreamsAreSeededThreeHundredSixtySevenApart)
{
    for (const uint32_t seed : {0u, 1234u, 4294967295u})
    {
        ParticleRandomStreams streams;
        streams.Seed(seed);
        for (int i = 0; i < 4; ++i)
        {
            RandomGenerator single;
            single.SetSeed(seed + 367u * static_cast<uint32_t>(i));
            EXPECT_EQ(single.NextUInt(), streams.Next(i));
            EXPECT_EQ(single.NextUInt(), streams.Next(i));
        }
    }
}

// A system's storage with room for count new particles at 0.
ParticleSystemParticles& Prepared(ParticleSystemParticles& particles, size_t count)
{
    particles.Reserve(32);
    particles.Resize(count);
    return particles;
}

Matrix4x4f Emitter()
{
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = 0.0f;
    m.m_Data[0] = m.m_Data[5] = m.m_Data[15] = 1.0f;
    m.m_Data[10] = 2.0f; // forward (0, 0, 2)
    m.m_Data[12] = 1.0f;
    m.m_Data[13] = 2.0f;
    m.m_Data[14] = 3.0f;
    return m;
}

TEST(InitialModule, StartValuesForAFixedSeedAreTheHandComputedDraws)
{
    InitialModule module(kMemParticles);
    module.m_StartLifetime.Reset(kMinMaxTwoConstants, 4.0f);
    module.m_StartLifetime.SetMinScalar(2.0f);
    module.m_StartSize.Reset(kMinMaxTwoConstants, 3.0f);
    module.m_StartSize.SetMinScalar(1.0f);
    module.m_StartRotation.Reset(kMinMaxConstant, 0.5f);
    module.m_StartColor.Reset(kMinMaxGradientTwoColors);
    module.m_StartColor.m_MinColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    module.m_Random.Seed(99);
    ParticleSystemParticles particles;
    Prepared(particles, 4);
    const float time[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    module.Start(particles, Emitter(), 0, time);

    for (int lane = 0; lane < 4; ++lane)
    {
        RandomGenerator g;
        g.SetSeed(99u + 367u * static_cast<uint32_t>(lane));
        const uint32_t seed = g.NextUInt();
        const float lifetime = 2.0f + (4.0f - 2.0f) * g.NextFloat();
        const float size = 1.0f + (3.0f - 1.0f) * g.NextFloat();
        g.NextUInt(); // the rotation's draw (a constant still consumes it)
        const float colourDraw = g.NextFloat();
        EXPECT_EQ(seed, particles.m_RandomSeed[lane]);
        EXPECT_FLOAT_EQ(1.0f / lifetime, particles.m_InvStartLifetime[lane]);
        EXPECT_FLOAT_EQ(size, particles.m_StartSize[0][lane]);
        EXPECT_EQ(0.5f, particles.m_Rotation[2][lane]);
        const ColorRGBA32 colour = ColorRGBA32(ColorRGBAf(colourDraw, colourDraw, colourDraw, 1.0f));
        EXPECT_EQ(colour.GetUInt32(), particles.m_StartColor[lane]);
        EXPECT_EQ(1.0f, particles.m_Position[0][lane]);
        EXPECT_EQ(3.0f, particles.m_Position[2][lane]);
        EXPECT_EQ(1.0f, particles.m_Velocity[2][lane]);
        EXPECT_EQ(0.0f, particles.m_AgePercent[lane]);
    }
}

TEST(InitialModule, EveryDrawIsConsumedWhateverTheModeAndTheDirectionSignFollowsTheSetting)
{
    InitialModule constant(kMemParticles);
    InitialModule curve(kMemParticles);
    curve.m_StartSize.Reset(kMinMaxCurve, 2.0f);
    curve.m_StartLifetime.Reset(kMinMaxTwoConstants, 3.0f);
    constant.m_Random.Seed(5);
    curve.m_Random.Seed(5);
    ParticleSystemParticles a, b;
    const float time[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    constant.Start(Prepared(a, 8), Emitter(), 0, time);
    curve.Start(Prepared(b, 8), Emitter(), 0, time);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(a.m_RandomSeed[i], b.m_RandomSeed[i]);
        EXPECT_EQ(a.m_StartColor[i], b.m_StartColor[i]);
    }

    for (const float direction : {0.0f, 1.0f})
    {
        InitialModule module(kMemParticles);
        module.m_StartRotation.Reset(kMinMaxConstant, 0.25f);
        module.m_RandomizeRotationDirection = direction;
        ParticleSystemParticles particles;
        module.Start(Prepared(particles, 8), Emitter(), 0, time);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(direction == 0.0f ? 0.25f : -0.25f, particles.m_Rotation[2][i]);
    }
}

TEST(InitialModule, SizeWithoutThreeAxesMakesOneDrawAndInheritedValuesApply)
{
    InitialModule module(kMemParticles);
    module.m_StartSize.Reset(kMinMaxTwoConstants, 2.0f);
    module.m_StartSize.SetMinScalar(1.0f);
    module.m_StartLifetime.Reset(kMinMaxCurve, 4.0f); // the ramp: 4·t
    InheritedStartValues inherited;
    inherited.size = Vector3f(1.0f, 2.0f, 3.0f);
    inherited.normalizedTime = 0.25f;
    inherited.color = ColorRGBA32(128, 255, 255, 255);
    module.SetInheritedStartValues(inherited);
    ParticleSystemParticles particles;
    Prepared(particles, 4);
    particles.Enable3DSize();
    const float time[4] = {0.9f, 0.9f, 0.9f, 0.9f};
    module.Start(particles, Emitter(), 0, time);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(particles.m_StartSize[0][i] * 2.0f, particles.m_StartSize[1][i]);
        EXPECT_FLOAT_EQ(particles.m_StartSize[0][i] * 3.0f, particles.m_StartSize[2][i]);
        EXPECT_FLOAT_EQ(1.0f, particles.m_InvStartLifetime[i]); // 4 · 0.25
        EXPECT_EQ(ColorRGBA32(128, 255, 255, 255).GetUInt32(), particles.m_StartColor[i]);
    }
}
}
