// The trail strips: short ribbons as filler, attached ribbons, split ribbon groups in group order,
// per-point texture coordinates against the curve parameter, one-point histories, the depth bias
// of particle trails and empty histories.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemTrailWriter.h"
#include "Runtime/Graphics/LineBuilder.h"

namespace
{
// One particle system with the camera at (7, 0, 0) and a trail matrix that undoes this offset, so
// the written positions can be compared directly with the particles' own coordinates.
struct TrailFixture
{
    ParticleSystemParticles particles;
    ParticleSystemModules modules{kMemParticles};
    ParticleTrailJob job;
    std::vector<LineVertex> out;

    explicit TrailFixture(size_t n, int32_t mode)
    {
        particles.EnableTrails();
        particles.EnableRibbonId();
        particles.Reserve(32);
        particles.Resize(n);
        // Fills the whole reserved range and not just the n living particles, so the slots behind
        // them hold sensible values too.
        for (size_t i = 0; i < 32; ++i)
        {
            for (int a = 0; a < 3; ++a)
                particles.m_Position[a][i] = 0.0f;
            particles.m_Position[0][i] = float(i) + 1.0f;
            // The lifetimes are equal, so a falling percentage makes the ribbon order the same as
            // the index order.
            particles.m_AgePercent[i] = 90.0f - float(i); // particle 0 oldest
            particles.m_InvStartLifetime[i] = 0.5f;
            particles.m_RandomSeed[i] = uint32_t(i);
            particles.m_StartSize[0][i] = 1.0f;
            particles.m_StartColor[i] = 0xFFFFFFFFu;
            particles.m_RibbonId[i] = 0;
        }
        TrailModule& trail = modules.trail;
        trail.m_Mode = mode;
        trail.m_SizeAffectsWidth = false;
        trail.m_InheritParticleColor = false;
        job.particles = &particles;
        job.modules = &modules;
        job.trailMatrix.SetIdentity();
        job.cameraMatrix.SetIdentity();
        job.cameraMatrix.m_Data[12] = 7.0f; // camera position (7, 0, 0)
        job.trailMatrix.m_Data[12] = -7.0f; // world to camera
        job.localToWorld.SetIdentity();
    }
    // Runs the writer into room for count vertices (pre-filled with a marker).
    void Build(uint32_t count)
    {
        // One vertex more than the writer is told about, so a write past the range shows up as a
        // changed marker.
        out.assign(count + 1, LineVertex{{-99.0f, -99.0f, -99.0f}, ColorRGBA32(1, 2, 3, 4), -1.0f, -1.0f});
        BuildTrailGeometry(job, reinterpret_cast<uint8_t*>(out.data()), count);
    }
    bool Untouched(size_t k) const { return out[k].position[0] == -99.0f; }
    // Adds history points (x, 0, 0) at the given times, oldest first.
    void History(size_t particle, std::initializer_list<float> xs, float time0)
    {
        ParticleTrails& trails = particles.m_Trails;
        float t = time0;
        for (float x : xs)
        {
            // The head moves on before the write, so it points at the newest entry, and the index
            // wraps at the ring's size. Successive points are 0.1 apart in time.
            const uint64_t head = (trails.m_HeadIndex[particle] + 1) % trails.m_MaxPointsPerParticle;
            trails.PointsOf(particle)[head] = ParticleTrails::Point{x, 0.0f, 0.0f, t};
            trails.m_HeadIndex[particle] = head;
            trails.m_PointCount[particle] += 1;
            t += 0.1f;
        }
    }
};

TEST(ParticleTrailWriter, ShortRibbonsWriteFillerAndAttachedOnesReachTheOrigin)
{
    TrailFixture f(1, TrailModule::kRibbon);
    f.Build(4);
    // One particle makes a ribbon of 1 point, which is replaced by 2 x 1 + 2 = 4 filler vertices.
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(7.0f, f.out[k].position[0]); // the camera position
        EXPECT_EQ(255, f.out[k].color.r + 0);
        EXPECT_EQ(255, f.out[k].color.a + 0);
        EXPECT_EQ(0.0f, f.out[k].u);
        EXPECT_EQ(0.0f, f.out[k].v);
    }
    EXPECT_TRUE(f.Untouched(4));

    f.modules.trail.m_AttachRibbonsToTransform = true;
    f.Build(6);
    // Two points, 2 x 2 + 2 vertices: the particle (x 1) first, the origin last.
    EXPECT_NEAR(1.0f, f.out[0].position[0], 1e-5f);
    EXPECT_NEAR(0.0f, f.out[5].position[0], 1e-5f);
    EXPECT_NEAR(0.5f, std::fabs(f.out[5].position[1]), 1e-5f); // half of width 1 across the line
    EXPECT_TRUE(f.Untouched(6));
}

TEST(ParticleTrailWriter, SplitRibbonGroupsAreBuiltHighestGroupFirstAndTheRestIsZeroed)
{
    TrailFixture f(5, TrailModule::kRibbon);
    f.modules.trail.m_SplitSubEmitterRibbons = true;
    // Group 7 has three points and fills the vertices 0 to 7, group 3 has two and fills 8 to 13.
    // The remaining six of the 20 have to be zero.
    const int32_t groups[5] = {3, 7, 3, 7, 7};
    for (size_t i = 0; i < 5; ++i)
        f.particles.m_RibbonId[i] = groups[i];
    f.Build(20);
    // Group 7 (particles 1, 3, 4 at x 2, 4, 5; oldest first) then group 3 (x 1, 3).
    EXPECT_NEAR(2.0f, f.out[0].position[0], 1e-5f);
    EXPECT_NEAR(5.0f, f.out[7].position[0], 1e-5f);
    EXPECT_NEAR(1.0f, f.out[8].position[0], 1e-5f);
    EXPECT_NEAR(3.0f, f.out[13].position[0], 1e-5f);
    for (size_t k = 14; k < 20; ++k)
        EXPECT_EQ(0.0f, f.out[k].position[0]) << k;
    EXPECT_TRUE(f.Untouched(20));
}

TEST(ParticleTrailWriter, PerPointUAgainstTheCurveParameter)
{
    TrailFixture f(5, TrailModule::kRibbon);
    // In this mode u is the plain point index, while the width curve still runs over 0 to 1.
    // Checking both shows that the two parameters are kept apart.
    f.modules.trail.m_TextureMode = 3;
    f.modules.trail.m_WidthOverTrail.Reset(kMinMaxCurve, 1.0f); // width = curve parameter
    f.Build(12);
    // Point i: vertices 1 + 2i (the first point has three, the last three).
    const float width[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // Picks one vertex on each side of the line. The first point's leading duplicate is vertex
        // 0, so its pair is 1 and 2; the last point's pair is 9 and 10, with the duplicate at 11.
        const LineVertex& a = f.out[size_t(i == 0 ? 1 : 2 * i + 1)];
        const LineVertex& b = f.out[size_t(i == 0 ? 2 : 2 * i + 2)];
        EXPECT_EQ(float(i), a.u);
        EXPECT_NEAR(width[i], std::fabs(a.position[1] - b.position[1]), 1e-4f);
    }
}

TEST(ParticleTrailWriter, ParticleHistoriesTheirEndsAndTheShadowBias)
{
    TrailFixture f(2, TrailModule::kParticles);
    // Room for four points per particle. The counts start at zero, so the first build has nothing
    // to draw.
    f.particles.m_Trails.Reserve(32, 4);
    f.particles.m_Trails.Resize(2);
    {
        SCOPED_TRACE("empty histories write nothing");
        f.Build(8);
        EXPECT_TRUE(f.Untouched(0));
    }
    {
        SCOPED_TRACE("one history point: a 2-point trail");
        // Particle 1 stands at x 2. With its single history point that makes two points and 6
        // vertices, while particle 0 still has no history and adds nothing.
        f.History(1, {-4.0f}, 0.0f);
        f.Build(6);
        EXPECT_NEAR(2.0f, f.out[0].position[0], 1e-5f); // the particle now
        EXPECT_NEAR(-4.0f, f.out[5].position[0], 1e-5f);
        EXPECT_TRUE(f.Untouched(6));
    }
    {
        SCOPED_TRACE("shadow bias moves particle trails in depth by bias x width");
        // Reuses the history from the block above. The width is 1, so a bias of 0.5 moves both
        // ends by 0.5 in depth.
        f.job.shadowBias = 0.5f;
        f.Build(6);
        EXPECT_NEAR(0.5f, f.out[0].position[2], 1e-5f);
        EXPECT_NEAR(0.5f, f.out[5].position[2], 1e-5f);
    }
    {
        SCOPED_TRACE("ribbons are not biased");
        // A fixture of its own, since the mode differs. Its two particles form one ribbon of 6
        // vertices.
        TrailFixture r(2, TrailModule::kRibbon);
        r.job.shadowBias = 0.5f;
        r.Build(6);
        EXPECT_EQ(0.0f, r.out[0].position[2]);
    }
}
} // namespace
