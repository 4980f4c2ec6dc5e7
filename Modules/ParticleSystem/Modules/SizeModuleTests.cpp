// The size over lifetime module: every curve form over a thousand particles against the
// one-particle rule, the default ramp, a negative factor, and the one-record form.
#include <gtest/gtest.h>
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/Modules/SizeModule.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_test;

namespace
{
// The per-particle random salt of the size curves (the pattern of -1926462415), written out here so
// that a changed salt in the module fails the comparison below.
constexpr uint32_t kRandomSalt = 2368504881u; // 0x8D2C8431

// Compares Update with scalar reference code for each curve form, with separate axes both off and
// on.
TEST(SizeModule, EveryFormMatchesTheOneParticleRule)
{
    for (const FormCase& c : FormCases())
        for (bool separate : {false, true})
        {
            SizeModule module(kMemParticles);
            module.m_Curve = c.curve;
            module.m_Y = c.curve;
            // Halving the scalar makes y differ from x. With separate axes the y result must
            // follow this curve, and without them it must ignore it and follow m_Curve.
            module.m_Y.SetScalar(c.curve.GetScalar() * 0.5f);
            module.m_Z = FormCases()[0].curve;
            module.m_SeparateAxes = separate;
            ParticleSystemParticles p;
            FillParticles(p, 1000, 7);
            module.Update(p, 0, p.GetCount());
            for (size_t i = 0; i < p.GetCount(); ++i)
            {
                // Ages are stored as 0 to 100, while curves are evaluated over 0 to 1.
                const float t = p.m_AgePercent[i] * 0.01f;
                const float r = SeedRandom01(p.m_RandomSeed[i], kRandomSalt);
                for (int axis = 0; axis < 3; ++axis)
                {
                    const MinMaxCurve& curve = !separate || axis == 0 ? module.m_Curve : (axis == 1 ? module.m_Y : module.m_Z);
                    const float expected = p.m_StartSize[axis][i] * std::max(ReferenceCurve(curve, t, r), 0.0f);
                    ASSERT_TRUE(Near(expected, p.m_CurrentSize[axis][i]))
                        << c.name << " separate " << separate << " axis " << axis << " particle " << i;
                }
            }
        }
}

// Relies on the default curve being a straight ramp from 0 to 1, so the factor equals the
// normalised age.
TEST(SizeModule, TheRampGivesAQuarterAtAQuarterAndANegativeFactorGivesZero)
{
    SizeModule module(kMemParticles);
    EXPECT_FALSE(module.GetEnabled());
    ParticleSystemParticles p;
    FillParticles(p, 8, 1);
    p.Disable3DSize();
    // The first block of four is at a quarter of its life and the second is newborn, so the
    // expected factors are 0.25 and 0.
    for (size_t i = 0; i < 8; ++i)
        p.m_AgePercent[i] = i < 4 ? 25.0f : 0.0f;
    // Kept to show that the y sizes are not written once 3D size is off.
    const float untouched = p.m_CurrentSize[1][0];
    module.Update(p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ((i < 4 ? 0.25f : 0.0f) * p.m_StartSize[0][i], p.m_CurrentSize[0][i]) << i;
    EXPECT_EQ(untouched, p.m_CurrentSize[1][0]); // x only without 3D size

    // The factor of -2 is clamped to 0, so each size ends as exactly zero rather than a negative
    // multiple of the start size.
    module.m_Curve.Reset(kMinMaxConstant, -2.0f);
    module.Update(p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(0.0f, p.m_CurrentSize[0][i]);
}

TEST(SizeModule, TheOneRecordFormEvaluatesAtItsAgeAndAtZeroWithoutALifetime)
{
    SizeModule module(kMemParticles);
    ParticleSystemParticleRecord record{};
    // The age is (4 - 1) / 4 = 0.75, and the default ramp turns the size of 2 into 1.5. Y keeps
    // its 2 because allAxes is false.
    record.startLifetime = 4.0f;
    record.remainingLifetime = 1.0f;
    float size[3] = {2.0f, 2.0f, 2.0f};
    module.EvaluateSingle(record, false, size);
    EXPECT_FLOAT_EQ(1.5f, size[0]);
    EXPECT_EQ(2.0f, size[1]);
    // The remaining lifetime is still 1 here, so without the zero check the age would be -1 / 0.
    // Age 0 on the ramp gives a factor of 0, and allAxes carries it to z, which shares m_Curve
    // while axes are not separate.
    record.startLifetime = 0.0f;
    float zero[3] = {2.0f, 2.0f, 2.0f};
    module.EvaluateSingle(record, true, zero);
    EXPECT_EQ(0.0f, zero[0]);
    EXPECT_EQ(0.0f, zero[2]);
}
}
