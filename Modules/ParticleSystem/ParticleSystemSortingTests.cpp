// Particle sorting: the distance and lifetime keys with their orders, the padding of the pair
// array, and the sort routines against a reference order on keys with many ties.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"

namespace
{
// With identity matrices, simulation, world and view space coincide, so a particle's z is its view
// depth. The remaining parameters are zero.
ParticleGeometryParams CameraAtOrigin(bool orthographic)
{
    ParticleGeometryParams params{};
    params.viewMatrix.SetIdentity();
    params.simulationMatrix.SetIdentity();
    params.nearClip = 0.5f;
    params.geometryFlags = orthographic ? kGeometryOrthographic : 0u;
    return params;
}

// With x and y at zero, the distance from the origin is simply |z|.
void Place(ParticleSystemParticles& particles, const std::vector<float>& z)
{
    particles.Resize(z.size());
    for (size_t i = 0; i < z.size(); ++i)
    {
        particles.m_Position[0][i] = 0.0f;
        particles.m_Position[1][i] = 0.0f;
        particles.m_Position[2][i] = z[i];
    }
}

// The count leaves out the padding at the end of the array.
std::vector<uint32_t> Order(const std::vector<ParticleSortPair>& pairs, size_t count)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(pairs[i].index);
    return out;
}

TEST(ParticleSorting, ByDistancePutsTheFarthestFirst)
{
    ParticleSystemParticles particles;
    Place(particles, {-1.0f, -3.0f, -2.0f});
    // Three particles need room for four pairs, because SortParticles pads up to a multiple of 4.
    std::vector<ParticleSortPair> pairs(4);
    SortParticles(CameraAtOrigin(false), particles, kParticleSortByDistance, pairs.data());
    // The keys are -1, -9 and -4, so the order is 1, 2, 0.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0}), Order(pairs, 3));
    EXPECT_FLOAT_EQ(-9.0f, pairs[0].key);

    // A camera moved to z = -4 in a system moved by +1 in z sees the same particles at 2, 0, 1.
    ParticleGeometryParams moved = CameraAtOrigin(false);
    // Together the matrices map z to z + 5, which puts the camera at z = -5 in simulation space.
    // The particles are then 4, 2 and 3 away, with keys -16, -4 and -9.
    moved.viewMatrix.Get(2, 3) = 4.0f;       // world to camera: z + 4
    moved.simulationMatrix.Get(2, 3) = 1.0f; // simulation to world: z + 1
    SortParticles(moved, particles, kParticleSortByDistance, pairs.data());
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 1}), Order(pairs, 3));
}

TEST(ParticleSorting, OrthographicKeysFollowDepthAndStayBelowTheBound)
{
    ParticleSystemParticles particles;
    Place(particles, {-1.0f, 0.2f, -5.0f, 3.0f});
    std::vector<ParticleSortPair> pairs(4);
    SortParticles(CameraAtOrigin(true), particles, kParticleSortByDistance, pairs.data());
    // Only the first index is checked: the keys are -0.5, -1e-6, -4.5 and -1e-6, and particles 1
    // and 3 tie at the bound.
    EXPECT_EQ(2u, pairs[0].index);
    for (const ParticleSortPair& pair : pairs)
        EXPECT_LE(pair.key, -1e-6f) << pair.index;
    EXPECT_FLOAT_EQ(-4.5f, pairs[0].key); // near clip 0.5 + depth -5
}

TEST(ParticleSorting, LifetimeModesOrderByRemainingLifetime)
{
    ParticleSystemParticles particles;
    particles.Resize(3);
    // The third age lies just past 100, so its difference is slightly negative and must be cut to
    // exactly 0.
    const float age[] = {50.0f, 50.0f, 100.00001f};
    const float inverse[] = {1.0f, 0.25f, 1.0f}; // 0.5 s, 2 s and none left
    for (size_t i = 0; i < 3; ++i)
    {
        particles.m_AgePercent[i] = age[i];
        particles.m_InvStartLifetime[i] = inverse[i];
    }
    std::vector<ParticleSortPair> pairs(4);
    const ParticleGeometryParams params = CameraAtOrigin(false);
    SortParticles(params, particles, kParticleSortLongestLifeLeftFirst, pairs.data());
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 2}), Order(pairs, 3));
    // Keys are in percent times seconds: (100 - 50) / 0.25 = 200 for the 2 seconds left.
    EXPECT_FLOAT_EQ(200.0f, pairs[0].key);
    EXPECT_EQ(0.0f, pairs[2].key);
    // The array can be reused as it is, since every pair is written again before the sort.
    SortParticles(params, particles, kParticleSortShortestLifeLeftFirst, pairs.data());
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), Order(pairs, 3));
}

TEST(ParticleSorting, ThePairArrayIsPaddedWithTheLastPair)
{
    ParticleSystemParticles particles;
    Place(particles, {-1.0f, -5.0f, -2.0f, -4.0f, -3.0f});
    // Index 99 belongs to no particle, so a slot that was not written would stand out.
    std::vector<ParticleSortPair> pairs(8, ParticleSortPair{99, 0.0f});
    SortParticles(CameraAtOrigin(false), particles, kParticleSortByDistance, pairs.data());
    for (size_t i = 5; i < 8; ++i)
    {
        EXPECT_EQ(pairs[4].index, pairs[i].index) << i;
        EXPECT_EQ(pairs[4].key, pairs[i].key) << i;
    }
    // Particle 0 at z = -1 is the nearest, hence the last pair and the one repeated.
    EXPECT_EQ(0u, pairs[4].index);

    // No particles: nothing is written.
    ParticleSystemParticles none;
    std::vector<ParticleSortPair> untouched(4, ParticleSortPair{99, 1.0f});
    SortParticles(CameraAtOrigin(false), none, kParticleSortByDistance, untouched.data());
    EXPECT_EQ(99u, untouched[0].index);
}

// Sizes around the insertion-sort limit and large ranges with few distinct keys (deep partitions).
TEST(ParticleSorting, TheSortRoutinesMatchAReferenceOrder)
{
    // The fixed seed gives the same keys on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // 31 pairs still go straight to the insertion sort, 32 are the first to be partitioned.
    for (const size_t count : {0u, 1u, 2u, 31u, 32u, 33u, 1000u, 5000u})
        for (const int distinct : {3, 1 << 20})
        {
            SCOPED_TRACE(testing::Message() << count << " pairs, " << distinct << " keys");
            std::vector<ParticleSortPair> pairs(count);
            for (size_t i = 0; i < count; ++i)
                pairs[i] = {uint32_t(i), -float(random() % uint32_t(distinct)) - 1.0f};
            std::vector<float> expected;
            for (const ParticleSortPair& pair : pairs)
                expected.push_back(pair.key);
            // Copied before the first sort, so both routines start from the same unsorted input.
            std::vector<ParticleSortPair> ascending = pairs;
            SortPairsDescending(pairs.data(), count);
            SortPairsAscending(ascending.data(), count);
            // Negative keys: a larger bit pattern is a smaller value.
            std::sort(expected.begin(), expected.end());
            for (size_t i = 0; i < count; ++i)
            {
                // Indices are not compared, because the sort may leave pairs with equal keys in
                // any order.
                ASSERT_EQ(expected[i], pairs[i].key) << i;
                // The ascending result is the same sequence read from the back.
                ASSERT_EQ(expected[count - 1 - i], ascending[i].key) << i;
            }
        }
}
}
