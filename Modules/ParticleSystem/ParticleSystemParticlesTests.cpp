// The particle storage: emission slots and the closing of the gap, removal by swapping with the
// last particle, arrays made on demand with their defaults, padding and trail rings.
#include <gtest/gtest.h>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Particles 0..count-1 tagged by their position x (and seed).
void Fill(ParticleSystemParticles& particles, size_t count, float firstTag = 0.0f)
{
    // Existing particles stay, and tags follow the slot number: a second call on a store of 5
    // would tag its first new particle with firstTag + 5.
    const size_t old = particles.GetCount();
    particles.Reserve(RoundUpToMultiple(old + count, 32));
    particles.Resize(old + count);
    // The cast to the array's own element type lets one tag go into float, signed and unsigned
    // arrays alike, so a test can check any attribute after a move.
    for (size_t i = old; i < old + count; ++i)
        particles.ForEachPresentArray([&](auto& array) { array[i] = static_cast<typename std::decay_t<decltype(array)>::value_type>(firstTag + i); });
}

// Five particles leave three free slots in the second block. The new ones are written at 8 to 10
// and must end up at 5 to 7, still in the order 100, 101, 102.
TEST(ParticleStorage, NewParticlesStartAtABlockAndCloseTheGapInOrder)
{
    ParticleSystemParticles particles;
    Fill(particles, 5);
    const ParticleSystemParticles::EmissionRange range = particles.ReserveForEmission(3, 1000, 0);
    EXPECT_EQ(8u, range.start);
    EXPECT_EQ(3u, range.allowed);
    EXPECT_EQ(5u, range.oldCount);
    EXPECT_EQ(0u, particles.GetCapacity() % 32);
    // Start 8 plus 3 new particles is 11, which rounds up to 12 whole-block slots.
    EXPECT_GE(particles.GetCapacity(), 12u);
    for (size_t i = 0; i < 3; ++i)
        particles.m_Position[0][range.start + i] = 100.0f + i;
    particles.CloseEmissionGap(range.start, range.oldCount, range.allowed);
    ASSERT_EQ(8u, particles.GetCount());
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<float>(i), particles.m_Position[0][i]);
    EXPECT_EQ(100.0f, particles.m_Position[0][5]);
    EXPECT_EQ(101.0f, particles.m_Position[0][6]);
    EXPECT_EQ(102.0f, particles.m_Position[0][7]);
}

// In mode 0, 8 live particles and 5 requested would make 13, so a limit of 10 leaves 2. Modes 1
// and 2 grant the full 5 although the store is already at the limit.
TEST(ParticleStorage, TheLimitCutsRequestsOnlyWithoutARingBuffer)
{
    struct Case
    {
        size_t live, requested, maxParticles;
        int32_t ringBufferMode;
        size_t allowed;
    } cases[] = {
        {10, 5, 10, 0, 0},
        {8, 5, 10, 0, 2},
        {0, 40, 100, 0, 40},
        {10, 5, 10, 1, 5},
        {10, 5, 10, 2, 5},
    };
    for (const Case& c : cases)
    {
        ParticleSystemParticles particles;
        Fill(particles, c.live);
        const ParticleSystemParticles::EmissionRange range = particles.ReserveForEmission(c.requested, c.maxParticles, c.ringBufferMode);
        EXPECT_EQ(c.allowed, range.allowed) << c.live << " live, mode " << c.ringBufferMode;
        // This holds for the row that grants nothing as well, since its capacity is still the one
        // Fill reserved.
        EXPECT_EQ(0u, particles.GetCapacity() % 32);
    }
}

TEST(ParticleStorage, RemovingCopiesTheLastParticleWithItsBitsAndTrail)
{
    ParticleSystemParticles particles;
    // Light bits and trails are enabled before Fill, so its Reserve and Resize calls size them
    // along with the arrays.
    particles.EnableLightBits();
    particles.EnableTrails();
    Fill(particles, 3);
    particles.m_LightBits[2] = true;
    // Particle 2 gets a trail of a single point in slot 0, with values that can be recognised
    // after the move.
    particles.m_Trails.PointsOf(2)[0] = {7.0f, 8.0f, 9.0f, 1.0f};
    particles.m_Trails.m_PointCount[2] = 1;
    particles.m_Trails.m_HeadIndex[2] = 0;

    // Removing slot 0 brings particle 2 there, while particle 1 stays where it is. Position, seed,
    // light bit and trail must all have moved together.
    particles.RemoveParticle(0);
    ASSERT_EQ(2u, particles.GetCount());
    EXPECT_EQ(2.0f, particles.m_Position[0][0]);
    EXPECT_EQ(2u, particles.m_RandomSeed[0]);
    EXPECT_EQ(1.0f, particles.m_Position[0][1]);
    EXPECT_TRUE(particles.m_LightBits[0]);
    EXPECT_EQ(1u, particles.m_Trails.m_PointCount[0]);
    EXPECT_EQ(7.0f, particles.m_Trails.PointsOf(0)[0].x);
}

// The arrays are enabled after Fill, so the defaults have to reach six particles that already
// exist, not just later ones. Y and z sizes must equal the x size, which Fill made different for
// each particle.
TEST(ParticleStorage, EnabledArraysTakeTheirDefaultsForLiveParticles)
{
    ParticleSystemParticles particles;
    Fill(particles, 6);
    particles.Enable3DSize();
    particles.EnableAxisOfRotation();
    particles.EnableMeshIndex();
    particles.EnableSpeedModifier();
    particles.EnableCustomData(1);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(particles.m_StartSize[0][i], particles.m_StartSize[1][i]);
        EXPECT_EQ(particles.m_StartSize[0][i], particles.m_StartSize[2][i]);
        EXPECT_EQ(0.0f, particles.m_AxisOfRotation[0][i]);
        EXPECT_EQ(1.0f, particles.m_AxisOfRotation[1][i]);
        EXPECT_EQ(0.0f, particles.m_AxisOfRotation[2][i]);
        EXPECT_EQ(-1, particles.m_MeshIndex[i]);
        EXPECT_EQ(1.0f, particles.m_SpeedModifier[i]);
        EXPECT_EQ(0.0f, particles.m_CustomData[1][3][i]);
    }
    // Every present array keeps the count and the capacity of the others.
    particles.ForEachPresentArray([&](auto& array) {
        EXPECT_EQ(particles.GetCount(), array.size());
        EXPECT_EQ(particles.GetCapacity(), array.capacity());
    });
    // Growing keeps them together and fills new custom data with 0.
    particles.Resize(10);
    particles.ForEachPresentArray([&](auto& array) { EXPECT_EQ(10u, array.size()); });
    EXPECT_EQ(0.0f, particles.m_CustomData[1][0][9]);
}

// The last of five particles carries tag 4, so the three slots after it must read 4.
TEST(ParticleStorage, PaddingCopiesTheLastParticleUpToTheBlockAndClearKeepsCapacity)
{
    ParticleSystemParticles particles;
    Fill(particles, 5);
    particles.PadToBlock();
    for (size_t i = 5; i < 8; ++i)
    {
        // Slots 5 to 7 are past the size, so they are read through data() instead of the array's
        // index operator.
        EXPECT_EQ(4.0f, particles.m_Position[2].data()[i]);
        EXPECT_EQ(4.0f, particles.m_AgePercent.data()[i]);
    }
    const size_t capacity = particles.GetCapacity();
    // The trigger bits are enabled after Fill and must take the current count at once, or setting
    // bit 1 would be out of range.
    particles.SetUsesTriggerBits(true);
    particles.m_TriggerBits.set(1);
    particles.m_TriggerLists[2].push_back(3);
    particles.Clear();
    EXPECT_EQ(0u, particles.GetCount());
    EXPECT_EQ(capacity, particles.GetCapacity());
    EXPECT_TRUE(particles.m_TriggerLists[2].empty());
    EXPECT_TRUE(particles.m_TriggerBits.none());
}

TEST(ParticleTrails, GrowingThePointCountKeepsEachRingInOrderFromSlotZero)
{
    ParticleTrails trails(kMemParticles);
    trails.Reserve(2, 4);
    trails.Resize(2);
    // Particle 1 holds 4 points in a ring that starts at slot 2.
    for (uint64_t i = 0; i < 4; ++i)
        trails.PointsOf(1)[(2 + i) % 4] = {static_cast<float>(i), 0.0f, 0.0f, 0.0f};
    // Points 0 to 3 lie in slots 2, 3, 0 and 1, so the ring starts at 2 and its newest point is in
    // slot 1.
    trails.m_StartIndex[1] = 2;
    trails.m_PointCount[1] = 4;
    trails.m_HeadIndex[1] = 1;
    // Particle 0 has no points; its head is 3, the slot just before 0 in a ring of four.
    EXPECT_EQ(3u, trails.m_HeadIndex[0]);

    // Growing to 8 points must unroll the ring: start 0, head 3, and the points in slots 0 to 3
    // from oldest to newest. Copying the slots as they lie would leave a hole inside the wrapped
    // ring.
    trails.Reserve(2, 8);
    EXPECT_EQ(8u, trails.m_MaxPointsPerParticle);
    EXPECT_EQ(0u, trails.m_StartIndex[1]);
    EXPECT_EQ(3u, trails.m_HeadIndex[1]);
    for (uint64_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<float>(i), trails.PointsOf(1)[i].x);
    EXPECT_EQ(0u, trails.m_PointCount[0]);
}

// The count goes 1, 2, 1, 0, and only the step from 1 to 0 reports true. Release destroys nothing
// itself, so the local object may live on to the end of the test.
TEST(ParticleStorage, SharedOwnershipEndsWithTheLastRelease)
{
    ParticleSystemParticles particles;
    EXPECT_EQ(1, particles.GetRefCount());
    particles.Retain();
    EXPECT_FALSE(particles.Release());
    EXPECT_TRUE(particles.Release());
}
}
