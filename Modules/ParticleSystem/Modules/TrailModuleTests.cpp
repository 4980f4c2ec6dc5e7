// The trails module: points added past minVertexDistance, expired by the trail lifetime, the
// ratio, the ring growth, the reset on a switch of mode or space, and the stored clamps.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/TrailModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/Serialize/SerializeTestStreams.h"

using namespace serialize_test;

namespace
{
class TrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.readOnlyState = &settings;
        data.state = &state;
        particles.EnableTrails();
        particles.Reserve(32);
        particles.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < 3; ++a)
                particles.m_Position[a][i] = 0.0f;
            particles.m_AgePercent[i] = 0.0f;
            particles.m_InvStartLifetime[i] = 0.5f; // 2 seconds
            particles.m_RandomSeed[i] = uint32_t(i * 9001u + 5u);
            particles.m_StartSize[0][i] = 1.0f;
        }
    }

    void MoveAndStep(float dx, float dt = 0.1f)
    {
        for (size_t i = 0; i < count; ++i)
            particles.m_Position[0][i] += dx;
        module.Update(data, particles, 0, count, dt);
    }

    uint64_t Points(size_t i) const { return particles.m_Trails.m_PointCount[i]; }

    static constexpr size_t count = 4;
    ParticleSystemParticles particles{kMemParticles};
    ParticleSystemReadOnlyState settings{kMemParticles};
    ParticleSystemState state;
    ParticleSystemUpdateData data;
    TrailModule module{kMemParticles};
};

TEST_F(TrailTest, PointsAreThinnedByDistanceAndAgeOut)
{
    module.m_Lifetime.Reset(kMinMaxConstant, 0.5f); // 1 second of a 2-second life
    MoveAndStep(0.0f);
    EXPECT_EQ(1u, Points(0));
    MoveAndStep(0.1f); // within minVertexDistance 0.2: no point
    EXPECT_EQ(1u, Points(0));
    MoveAndStep(0.3f);
    EXPECT_EQ(2u, Points(0));
    const ParticleTrails::Point& newest = particles.m_Trails.PointsOf(0)[particles.m_Trails.m_HeadIndex[0]];
    EXPECT_FLOAT_EQ(0.4f, newest.x);
    EXPECT_FLOAT_EQ(0.3f, newest.value);
    // Standing still for a second: the oldest point goes once the second one has expired too.
    for (int step = 0; step < 9; ++step)
        MoveAndStep(0.0f);
    EXPECT_EQ(2u, Points(0)); // time 1.2: the second point (0.3) is not yet older than 1 s
    // Time 1.4: both points have expired; the empty trail takes the particle's position again.
    MoveAndStep(0.0f, 0.2f);
    EXPECT_EQ(1u, Points(0));
    EXPECT_FLOAT_EQ(1.4f, particles.m_Trails.PointsOf(0)[particles.m_Trails.m_HeadIndex[0]].value);
    // A particle at the end of its life adds no point.
    particles.m_AgePercent[1] = 100.0f;
    MoveAndStep(0.0f, 5.0f);
    EXPECT_EQ(0u, Points(1));
}

TEST_F(TrailTest, SizeScalesTheLifetimeWhenAsked)
{
    module.m_Lifetime.Reset(kMinMaxConstant, 0.5f);
    const float* size[3] = {particles.m_StartSize[0].data(), nullptr, nullptr};
    particles.m_StartSize[0][0] = 3.0f;
    EXPECT_FLOAT_EQ(1.0f, module.GetTrailLifetime(particles, 0, size));
    module.m_SizeAffectsLifetime = true;
    EXPECT_FLOAT_EQ(3.0f, module.GetTrailLifetime(particles, 0, size));
}

TEST_F(TrailTest, RatioPicksTheSameParticlesAndFullRingsDouble)
{
    module.m_Ratio = 0.5f;
    MoveAndStep(1.0f);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(SeedRandom01(particles.m_RandomSeed[i], 2327835488u) <= 0.5f ? 1u : 0u, Points(i)) << i;
    module.m_Ratio = 1.0f;
    const uint64_t ring = particles.m_Trails.m_MaxPointsPerParticle;
    for (uint64_t step = 0; step < ring + 1; ++step)
        MoveAndStep(1.0f);
    EXPECT_EQ(2 * ring, particles.m_Trails.m_MaxPointsPerParticle);
    EXPECT_LE(ring + 1, Points(0));
    // The points are kept in order: each one unit past the one before.
    const ParticleTrails::Point* points = particles.m_Trails.PointsOf(0);
    const uint64_t n = particles.m_Trails.m_MaxPointsPerParticle;
    for (uint64_t j = 1; j < Points(0); ++j)
        EXPECT_FLOAT_EQ(1.0f, points[(particles.m_Trails.m_StartIndex[0] + j) % n].x - points[(particles.m_Trails.m_StartIndex[0] + j - 1) % n].x);
}

TEST_F(TrailTest, LoadingAnotherSpaceEmptiesTheTrails)
{
    MoveAndStep(1.0f);
    ASSERT_EQ(1u, Points(0));
    TrailModule stored(kMemParticles);
    stored.m_WorldSpace = true;
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(stored, "TrailModule"); });
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(module, "TrailModule"); });
    EXPECT_TRUE(module.m_ResetTrails);
    // World space from a local simulation: points go through the local-to-world matrix.
    state.localToWorld.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    MoveAndStep(0.0f);
    EXPECT_EQ(1u, Points(0));
    EXPECT_FLOAT_EQ(11.0f, particles.m_Trails.PointsOf(0)[particles.m_Trails.m_HeadIndex[0]].x);
    EXPECT_FALSE(module.m_ResetTrails);
}

TEST(TrailModuleSettings, StoredValuesAreClamped)
{
    TrailModule source(kMemParticles);
    source.m_Mode = 2;
    source.m_RibbonCount = 0;
    source.m_TextureMode = 7;
    source.m_ShadowBias = -1.0f;
    source.m_Ratio = 3.0f;
    source.m_Lifetime.Reset(kMinMaxConstant, 1.5f);
    source.m_MinVertexDistance = -2.0f;
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "TrailModule"); });
    TrailModule read(kMemParticles);
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "TrailModule"); });
    EXPECT_EQ(1, read.m_Mode);
    EXPECT_EQ(1, read.m_RibbonCount);
    EXPECT_EQ(3, read.m_TextureMode);
    EXPECT_EQ(0.0f, read.m_ShadowBias);
    EXPECT_EQ(1.0f, read.m_Ratio);
    EXPECT_EQ(1.0f, read.m_Lifetime.GetScalar());
    EXPECT_EQ(0.0f, read.m_MinVertexDistance);
    EXPECT_TRUE(read.m_ResetTrails); // the mode changed on read
}
}
