// The lights module: which new particles carry a light (regular and random distribution), the
// clamps of its stored settings, the placement of pooled copies of the template light on lit
// particles, template changes and a template that does not resolve, what culling is handed
// (maxLights, the copies held by culling), and a steady state that allocates no copies.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/Modules/LightsModule.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/LightTestSupport.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_LightsTestLibrary(
    [](void*) {
        RegisterParticleSystemLibrary();
        RegisterCameraClasses();
    },
    nullptr, 0);

// Only the first GetCount() bits are read, as ints, so a failed comparison prints a plain list of
// 0s and 1s.
std::vector<int> LitBits(const ParticleSystemParticles& particles)
{
    std::vector<int> bits;
    for (size_t i = 0; i < particles.GetCount(); ++i)
        bits.push_back(particles.m_LightBits[i] ? 1 : 0);
    return bits;
}

// count particles at x = 0, 1, 2, ... with a lifetime of 1 s, half gone.
void FillParticles(ParticleSystemParticles& particles, size_t count)
{
    // The arrays must have their size before the loop writes to them. The light bits are left
    // alone here; LightAll sets them.
    particles.Resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        particles.m_Position[0][i] = float(i);
        particles.m_Position[1][i] = particles.m_Position[2][i] = 0.0f;
        particles.m_StartSize[0][i] = 1.0f;
        particles.m_StartColor[i] = 0xFFFFFFFFu;
        particles.m_InvStartLifetime[i] = 1.0f;
        particles.m_AgePercent[i] = 50.0f;
        // Each index gets its own seed, and particle 0 gets seed 0, so the values are the same on
        // every run.
        particles.m_RandomSeed[i] = uint32_t(i * 7919u);
    }
}

// With a ratio of 0.5 the running fraction goes 0.5, 1.0 (lit, back to 0), 0.5, 1.0 (lit), 0.5.
// Particles 1 and 3 are therefore lit and 0.5 is left over. That remainder lights the very next
// particle, which would stay dark if each emission started from 0.
TEST(LightsModule, TheRegularDistributionCarriesItsFractionFromOneEmissionToTheNext)
{
    LightsModule lights(kMemParticles);
    lights.m_RandomDistribution = false;
    lights.m_Ratio = 0.5f;
    ParticleSystemParticles particles;
    particles.Resize(5);
    lights.AssignLights(particles, 0, 5);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0}), LitBits(particles));
    EXPECT_FLOAT_EQ(0.5f, lights.GetDistributionAccumulator());
    particles.Resize(6);
    lights.AssignLights(particles, 5, 1);
    EXPECT_EQ(1, LitBits(particles)[5]) << "the next emission's first particle";

    // Particles past the n new ones get no light.
    lights.m_Ratio = 1.0f;
    // Three particles now lie from index 6 on, but only one is counted as new. At ratio 1 that one
    // must be lit, so the zeros at 7 and 8 can only come from the count.
    particles.Resize(9);
    lights.AssignLights(particles, 6, 1);
    const std::vector<int> bits = LitBits(particles);
    EXPECT_EQ((std::vector<int>{1, 0, 0}), std::vector<int>(bits.begin() + 6, bits.end()));
}

TEST(LightsModule, TheRandomDistributionDrawsOncePerParticleUnlessTheRatioIsZero)
{
    LightsModule lights(kMemParticles);
    lights.Reseed(12345u);
    const std::vector<uint32_t> seeded(lights.GetDistributionRandom(), lights.GetDistributionRandom() + 4);
    // The expected state starts with the seed, and each further word is the previous one times
    // 1812433253 plus 1, wrapping at 32 bits.
    EXPECT_EQ((std::vector<uint32_t>{12345u,
                                     12345u * 1812433253u + 1u,
                                     (12345u * 1812433253u + 1u) * 1812433253u + 1u,
                                     ((12345u * 1812433253u + 1u) * 1812433253u + 1u) * 1812433253u + 1u}),
              seeded);
    ParticleSystemParticles particles;
    particles.Resize(4);
    lights.m_Ratio = 0.0f;
    lights.AssignLights(particles, 0, 4);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), LitBits(particles));
    EXPECT_EQ(seeded, std::vector<uint32_t>(lights.GetDistributionRandom(), lights.GetDistributionRandom() + 4)) << "no draw at ratio 0";

    // At ratio 1 every draw passes, so the bits say nothing about how many draws were made. The
    // generator state checked below does.
    lights.m_Ratio = 1.0f;
    lights.AssignLights(particles, 0, 4);
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1}), LitBits(particles));
    // Four xorshift128 steps: the last state word is the fourth draw's.
    uint32_t x = seeded[0], y = seeded[1], z = seeded[2], w = seeded[3];
    // Each pass shifts the state down by one word and puts the new output in w. After four passes
    // w is the fourth output, so a missing or an extra draw would show in word 3.
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t s = x ^ (x << 11);
        x = y, y = z, z = w;
        w = w ^ (w >> 19) ^ s ^ (s >> 8);
    }
    EXPECT_EQ(w, lights.GetDistributionRandom()[3]);
}

TEST(LightsModule, StoredRatioAndMaxLightsOutOfRangeAreClampedInEveryReadKind)
{
    LightsModule stored(kMemParticles);
    serialize_test::StoredForm form;
    serialize_test::Generate(form.tree, stored);
    // The bad values are set right before the write, because Transfer clamps the module's own
    // members whenever it runs.
    stored.m_Ratio = 1.5f;
    stored.m_MaxLights = -3;
    stored.m_IntensityCurve.SetScalar(-2.0f);
    // Transfer hands m_Ratio to the stream before clamping it, so the bytes carry 1.5 although the
    // member ends up as 1. The readers below thus really meet out-of-range data.
    form.bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(stored, "Base"); });
    EXPECT_EQ(1.0f, stored.m_Ratio) << "the writer clamps its own member after writing it";

    LightsModule binary(kMemParticles);
    serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    LightsModule tolerant(kMemParticles);
    serialize_test::ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) { t.Transfer(tolerant, "Base"); });
    // Both readers see the same bytes: ratio 1.5 comes down to 1, maxLights -3 up to 0, and the
    // intensity scalar -2 up to 0.
    for (const LightsModule* read : {&binary, &tolerant})
    {
        EXPECT_EQ(1.0f, read->m_Ratio);
        EXPECT_EQ(0, read->m_MaxLights);
        EXPECT_EQ(0.0f, read->m_IntensityCurve.GetScalar());
    }
}

class LightsModuleTest : public SceneGraphTest
{
protected:
    // A point light of range 4; the placement test expects that 4 again on an unscaled copy.
    Light& NewLight(const char* name, const ColorRGBAf& color)
    {
        Light& light = AddComponent<Light>(NewGameObject(name));
        SetTestLight(light, kLightPoint, color, 4.0f);
        return light;
    }
    // The reference must be set before the refresh, since RefreshTemplate takes the light data
    // from whatever m_Light names at that moment.
    void UseTemplate(LightsModule& lights, Light& light)
    {
        lights.m_Light.SetInstanceID(light.GetInstanceID());
        lights.RefreshTemplate();
    }
    // All count particles lit.
    void LightAll(ParticleSystemParticles& particles, size_t count)
    {
        FillParticles(particles, count);
        particles.EnableLightBits();
        for (size_t i = 0; i < count; ++i)
            particles.m_LightBits[i] = true;
    }
};

// Follows nine copies through three updates. Their total stays nine while they move between the
// active and the free list, which shows that copies are reused and not made anew.
TEST_F(LightsModuleTest, CopiesFollowTheirParticlesAndCullingLooksAtTheFirstMaxLights)
{
    LightsModule lights(kMemParticles);
    lights.SetEnabled(true);
    lights.m_UseParticleColor = false;
    lights.m_MaxLights = 3;
    Light& red = NewLight("Red", ColorRGBAf(1, 0, 0, 1));
    UseTemplate(lights, red);
    ParticleSystemParticles particles;
    LightAll(particles, 10);
    // Particle 1 goes dark, so nine of ten carry a copy and the active index no longer equals the
    // particle index: active copy 1 belongs to particle 2, at x = 2.
    particles.m_LightBits[1] = false;
    LightsModulePlacement placement;
    placement.worldSpace = true;
    lights.Update(placement, particles, 0, 10);
    ASSERT_EQ(9u, lights.GetActiveLightCount());
    const SharedLightData& second = lights.GetActiveLight(1);
    EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), second.GetWorldPosition()) << "the copy of the second lit particle";
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), second.m_Color);
    EXPECT_FLOAT_EQ(4.0f, second.m_Range);

    CullResults cull;
    // With no culling planes no copy can be rejected by its position, so only m_MaxLights limits
    // the count below.
    cull.m_CullingParameters.cullingPlaneCount = 0;
    EXPECT_EQ(3, lights.CullLights(cull, kLightPoint));
    ASSERT_EQ(3u, cull.m_VisibleLights.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lights.GetActiveLight(i).GetWorldPosition(), cull.m_VisibleLights[i].light.GetPosition());
    EXPECT_EQ(0, lights.CullLights(cull, kLightSpot)) << "copies of a point template go to the point pass only";

    // The copies culling still holds stay active, ahead of the ones placed next.
    const SharedLightData* culled[3] = {&lights.GetActiveLight(0), &lights.GetActiveLight(1), &lights.GetActiveLight(2)};
    // Of the two particles left only particle 0 is lit. Nine copies were active: three are held by
    // the cull and stay, six go to the free list and one of those is taken again, which gives four
    // active and five free.
    particles.Resize(2);
    lights.Update(placement, particles, 0, 2);
    ASSERT_EQ(4u, lights.GetActiveLightCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(culled[i], &lights.GetActiveLight(i));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), lights.GetActiveLight(3).GetWorldPosition());
    EXPECT_EQ(5u, lights.GetFreeLightCount());
    // Once culling lets them go they are recycled.
    UnregisterParticleLightCulling();
    // All four active copies are now free to go: five plus four makes nine on the free list, and
    // one is taken for particle 0, leaving eight.
    lights.Update(placement, particles, 0, 2);
    EXPECT_EQ(1u, lights.GetActiveLightCount());
    EXPECT_EQ(8u, lights.GetFreeLightCount());
}

TEST_F(LightsModuleTest, AChangedTemplateDropsEveryCopyAndAnUnresolvedOneLeavesNoTemplate)
{
    LightsModule lights(kMemParticles);
    UseTemplate(lights, NewLight("Red", ColorRGBAf(1, 0, 0, 1)));
    ParticleSystemParticles particles;
    LightAll(particles, 3);
    LightsModulePlacement placement;
    lights.Update(placement, particles, 0, 3);
    // The shorter range recycles all three copies and takes one back, so both lists are filled
    // before the template is touched.
    lights.Update(placement, particles, 0, 1);
    EXPECT_EQ(1u, lights.GetActiveLightCount());
    EXPECT_EQ(2u, lights.GetFreeLightCount());
    lights.RefreshTemplate();
    EXPECT_EQ(1u, lights.GetActiveLightCount()) << "the same template keeps its copies";

    Light& blue = NewLight("Blue", ColorRGBAf(0, 0, 1, 1));
    UseTemplate(lights, blue);
    EXPECT_EQ(0u, lights.GetActiveLightCount());
    EXPECT_EQ(0u, lights.GetFreeLightCount());
    lights.Update(placement, particles, 0, 3);
    EXPECT_EQ(3u, lights.GetActiveLightCount());

    TestConsoleCapture console;
    // The ID has to be read while the object still exists; afterwards it serves as a reference
    // that resolves to nothing.
    const InstanceID gone = blue.GetGameObject()->GetInstanceID();
    DestroyObjectNow(blue.GetGameObject());
    lights.m_Light.SetInstanceID(gone);
    // Several frames are run so that a message logged on each failed refresh would show up in the
    // console check. The first Update recycles the three active copies and places none, as there
    // is no template data to copy.
    for (int frame = 0; frame < 3; ++frame)
    {
        lights.RefreshTemplate();
        lights.Update(placement, particles, 0, 3);
    }
    EXPECT_EQ(nullptr, lights.GetTemplateLightData());
    EXPECT_EQ(0u, lights.GetActiveLightCount());
    EXPECT_EQ(3u, lights.GetFreeLightCount()) << "kept for reuse until the template changes";
    CullResults cull;
    EXPECT_EQ(0, lights.CullLights(cull, kLightPoint));
    EXPECT_TRUE(console.GetWrites().empty()) << console.GetText();
}

TEST_F(LightsModuleTest, TheSteadyStateAllocatesNoCopies)
{
    LightsModule lights(kMemParticles);
    UseTemplate(lights, NewLight("Red", ColorRGBAf(1, 0, 0, 1)));
    ParticleSystemParticles particles;
    LightAll(particles, 8);
    LightsModulePlacement placement;
    lights.Update(placement, particles, 0, 8);
    // The second update is part of the warm-up. The first one creates the eight copies, and only
    // the second sends them through the free list, so both lists have grown to their working size
    // before counting starts.
    lights.Update(placement, particles, 0, 8);
    allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
    for (int frame = 0; frame < 100; ++frame)
    {
        lights.RefreshTemplate();
        lights.Update(placement, particles, 0, 8);
    }
    EXPECT_EQ(0, counter.Calls()) << counter.Describe();
    // Guards against a loop that allocates nothing merely because it places nothing.
    EXPECT_EQ(8u, lights.GetActiveLightCount());
}
}
