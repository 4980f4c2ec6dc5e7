// The emission module: counting over time, over distance and in bursts with their repeats and
// probabilities, the consistency rules, and the stored form with the upgrades of older data.
#include <gtest/gtest.h>
#include <cstdint>
#include <set>
#include <vector>
#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using namespace serialize_test;

namespace
{
// Reset zeroes the interval and the carried fraction, so every test starts with nothing left over
// from another; a fixed seed makes the draws repeatable.
ParticleSystemEmissionState FreshState(uint32_t seed = 0)
{
    ParticleSystemEmissionState state;
    state.Reset(seed);
    return state;
}

// Steps one looping cycle from 0 in steps of dt (the last step wraps to the start); the burst
// particles of each step.
std::vector<uint64_t> StepCycle(const ParticleSystemEmissionData& data, float duration, float dt)
{
    // One state serves the whole cycle, as the system would keep it from step to step. A cycle of
    // 5 s in steps of 0.5 s gives ten windows and so ten entries.
    ParticleSystemEmissionState state = FreshState();
    std::vector<uint64_t> bursts;
    for (float time = 0.0f; time < duration - 1e-4f; time += dt)
    {
        // The tolerance of 1e-4 absorbs the rounding of the repeated additions. The last step,
        // from 4.5, would end at 5.0 and wraps to about 0, which makes next smaller than time;
        // that is how EmitOverTime recognises a wrap.
        float next = time + dt;
        if (next >= duration - 1e-4f)
            next -= duration;
        uint64_t rate = 0;
        bursts.push_back(EmissionModule::EmitOverTime(state, rate, data, time, next, duration) - rate);
    }
    return bursts;
}

TEST(EmissionModule, DefaultsAndRateOverTimeCarriesFractions)
{
    EmissionModule module(kMemParticles);
    EXPECT_TRUE(module.GetEnabled());
    EXPECT_EQ(10.0f, module.m_Data.m_RateOverTime.GetScalar());
    EXPECT_EQ(0, module.m_Data.m_BurstCount);

    // At 10 per second the step of 0.1 s amounts to one particle, and the interval is 1 / 1 = 1.
    ParticleSystemEmissionState state = FreshState();
    uint64_t rate = 0;
    EXPECT_EQ(1u, EmissionModule::EmitOverTime(state, rate, module.m_Data, 0.5f, 0.6f, 5.0f));
    EXPECT_EQ(1u, rate);
    EXPECT_NEAR(1.0f, state.emitInterval, 1e-5f);

    // Half the step amounts to 0.5: nothing is emitted, the interval is 1 / 0.5 = 2, and the 0.5
    // stays in the accumulator. The next half step brings the sum to 1 and emits.
    ParticleSystemEmissionState half = FreshState();
    EXPECT_EQ(0u, EmissionModule::EmitOverTime(half, rate, module.m_Data, 0.5f, 0.55f, 5.0f));
    EXPECT_NEAR(2.0f, half.emitInterval, 1e-4f);
    EXPECT_EQ(1u, EmissionModule::EmitOverTime(half, rate, module.m_Data, 0.55f, 0.6f, 5.0f));

    // A wrapped step counts both ends of the cycle, and a burst at 0 fires in it.
    module.m_Data.m_BurstCount = 1;
    module.m_Data.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 5.0f);
    // The step covers 4.95 to 5 and 0 to 0.05, together 0.1 s or one particle. Rounding may leave
    // that particle just short of whole, so the check below takes the emitted count and the
    // carried fraction together.
    ParticleSystemEmissionState wrapped = FreshState();
    const uint64_t total = EmissionModule::EmitOverTime(wrapped, rate, module.m_Data, 4.95f, 0.05f, 5.0f);
    EXPECT_EQ(5u, total - rate);
    EXPECT_NEAR(1.0f, rate + wrapped.toEmitAccumulator, 1e-4f);
    // A burst at exactly the duration fires in the wrapping step, not before.
    module.m_Data.m_Bursts[0].m_Time = 5.0f;
    // The window from 4.9 to 4.99 stops short of 5, so only the rate counts there; the wrapping
    // step reaches the end of the cycle and adds the five.
    ParticleSystemEmissionState atEnd = FreshState();
    EXPECT_EQ(0u, EmissionModule::EmitOverTime(atEnd, rate, module.m_Data, 4.9f, 4.99f, 5.0f) - rate);
    EXPECT_EQ(5u, EmissionModule::EmitOverTime(atEnd, rate, module.m_Data, 4.99f, 0.01f, 5.0f) - rate);
}

TEST(EmissionModule, RepeatingBurstsFireOncePerIntervalUpToTheirCycles)
{
    // What each cycle count should give over one 5 s cycle with a repeat every second. Without
    // limit the firings fall at 0, 1, 2, 3 and 4 s; the one at 5 s would belong to the next cycle.
    struct Case
    {
        int32_t cycleCount;
        size_t firings;
    } cases[] = {
        {3, 3}, // 0, 1 and 2 s
        {0, 5}, // every second of the 5 s cycle
        {1, 1},
    };
    // With no rate over time and one particle per firing, the sum of the burst particles is the
    // number of firings.
    ParticleSystemEmissionData data;
    data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    data.m_BurstCount = 1;
    data.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 1.0f);
    data.m_Bursts[0].m_RepeatInterval = 1.0f;
    for (const Case& c : cases)
    {
        data.m_Bursts[0].m_CycleCount = c.cycleCount;
        size_t firings = 0;
        for (const uint64_t n : StepCycle(data, 5.0f, 0.5f))
            firings += n;
        EXPECT_EQ(c.firings, firings) << "cycles " << c.cycleCount;
    }
    // A window spanning two repeat intervals fires the burst once.
    data.m_Bursts[0].m_CycleCount = 0;
    // The window from 0.5 to 2.6 holds the repeats at 1 and at 2 s, yet the result is one
    // particle: a long step does not catch up on the repeats it passed over.
    ParticleSystemEmissionState state = FreshState();
    EXPECT_EQ(1, EmissionModule::EmitBursts(state, data, true, 5.0f, 0.5f, 2.6f));
}

TEST(EmissionModule, ProbabilitiesAndCountRangesDrawAsTheRulesSay)
{
    ParticleSystemEmissionBurst burst;
    burst.m_CountCurve.Reset(kMinMaxConstant, 3.0f);
    // A fixed seed keeps the statistical checks below repeatable from run to run.
    ParticleSystemEmissionState state = FreshState(7);
    // A copy of the generator, whose w is compared later to show whether a draw was made. A
    // constant count needs no draw either, so certain and impossible bursts leave the sequence
    // untouched.
    const RandomGenerator before = state.generator;
    burst.m_Probability = 0.0f;
    EXPECT_EQ(0, EmissionModule::BurstParticleCount(state, burst, 0.0f));
    burst.m_Probability = 1.0f;
    EXPECT_EQ(3, EmissionModule::BurstParticleCount(state, burst, 0.0f));
    EXPECT_EQ(before.w, state.generator.w); // neither drew

    burst.m_CountCurve.Reset(kMinMaxTwoConstants, 4.0f);
    burst.m_CountCurve.SetMinScalar(2.0f);
    // Three hundred draws between 2 and 4 must give each whole number, both ends included, and
    // nothing outside them.
    std::set<int32_t> seen;
    for (int i = 0; i < 300; ++i)
        seen.insert(EmissionModule::BurstParticleCount(state, burst, 0.0f));
    EXPECT_EQ((std::set<int32_t>{2, 3, 4}), seen);

    // A negative count emits nothing.
    burst.m_CountCurve.Reset(kMinMaxTwoConstants, -2.0f);
    // Both ends of the range are negative here, so whatever is drawn between them has to come out
    // as 0.
    burst.m_CountCurve.SetMinScalar(-5.0f);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0, EmissionModule::BurstParticleCount(state, burst, 0.0f));
    burst.m_CountCurve.Reset(kMinMaxConstant, -3.0f);
    EXPECT_EQ(0, EmissionModule::BurstParticleCount(state, burst, 0.0f));

    // Half the firings of probability 0.5 emit, each drawing once.
    burst.m_CountCurve.Reset(kMinMaxConstant, 1.0f);
    burst.m_Probability = 0.5f;
    // About 500 of the 1000 firings are expected, with a standard deviation near 16, so the bounds
    // of 400 and 600 lie more than six deviations away.
    int emitted = 0;
    for (int i = 0; i < 1000; ++i)
        emitted += EmissionModule::BurstParticleCount(state, burst, 0.0f);
    EXPECT_GT(emitted, 400);
    EXPECT_LT(emitted, 600);
}

TEST(EmissionModule, DistanceConsistencyAndClamps)
{
    // The velocity (3, 4, 0) has length 5, so 0.1 s moves the emitter 0.5 units. With no rate per
    // unit nothing is emitted or drawn; with 2 per unit the same move gives exactly one particle.
    ParticleSystemEmissionData data;
    ParticleSystemEmissionState state = FreshState();
    const RandomGenerator before = state.generator;
    EXPECT_EQ(0u, EmissionModule::EmitOverDistance(state, data, Vector3f(3.0f, 4.0f, 0.0f), 1.0f, 0.1f, 5.0f));
    EXPECT_EQ(before.w, state.generator.w);
    data.m_RateOverDistance.Reset(kMinMaxConstant, 2.0f);
    EXPECT_EQ(1u, EmissionModule::EmitOverDistance(state, data, Vector3f(3.0f, 4.0f, 0.0f), 1.0f, 0.1f, 5.0f));

    EmissionModule module(kMemParticles);
    // The burst count is still 0 here, so slot 6 is unused; the rules apply to it all the same.
    // Its time goes from 7 down to the duration 5, its interval from 0.001 up to 0.01, and the
    // time -1 of slot 0 up to 0.
    module.m_Data.m_Bursts[6].m_Time = 7.0f;
    module.m_Data.m_Bursts[6].m_RepeatInterval = 0.001f;
    module.m_Data.m_Bursts[0].m_Time = -1.0f;
    EmissionModule::CheckConsistency(module, 5.0f);
    EXPECT_EQ(5.0f, module.m_Data.m_Bursts[6].m_Time);
    EXPECT_EQ(0.01f, module.m_Data.m_Bursts[6].m_RepeatInterval);
    EXPECT_EQ(0.0f, module.m_Data.m_Bursts[0].m_Time);
}

// The stored module with its raw burst count and list, and older versions' fields.
struct StoredEmission
{
    // The same type name as the module, so that hand-made data can stand in for a stored module
    // with counts and lists the module itself would never write.
    static constexpr const char* kSerializedTypeName = "EmissionModule";
    int32_t version = 4;
    int32_t burstCount = 0;
    std::vector<ParticleSystemEmissionBurst> bursts;
    // The flags choose which fields are written; a field left out is absent from the data rather
    // than zero, which the reader can tell apart.
    bool withType = false;
    int32_t type = 0;
    MinMaxCurve rate;
    bool withOldCounts = false;
    bool withBursts = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is set by the case, since it decides which upgrades the reader applies.
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(burstCount, "m_BurstCount");
        if (withBursts)
            transfer.Transfer(bursts, "m_Bursts");
        if (withType)
        {
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(rate, "rate");
        }
        if (withOldCounts)
        {
            // The older form of a burst: separate numbered fields for each slot, here those of
            // slot 0, with a lower and an upper count and a time.
            int32_t lower = 2, upper = 6;
            float time = 1.5f;
            transfer.Transfer(lower, "cnt0");
            transfer.Transfer(upper, "cntmax0");
            transfer.Transfer(time, "time0");
        }
    }
};

// A burst of version 1, with two whole counts where the current one has a curve. The equal
// defaults of 4 and 4 should become a constant, unequal ones a range.
struct OldBurst
{
    static constexpr const char* kSerializedTypeName = "ParticleSystemEmissionBurst";
    float time = 0.5f;
    uint32_t minCount = 4;
    uint32_t maxCount = 4;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(time, "time");
        transfer.Transfer(minCount, "minCount");
        transfer.Transfer(maxCount, "maxCount");
    }
};

// A module of the current version 4 around bursts of version 1, so the upgrade rests on the
// burst's own version and not on that of the module.
struct StoredOldBursts
{
    static constexpr const char* kSerializedTypeName = "EmissionModule";
    int32_t burstCount = 2;
    std::vector<OldBurst> bursts = std::vector<OldBurst>(2);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Transfer(bursts, "m_Bursts");
    }
};

TEST(EmissionModule, StoredFormsKeepAtMostTheListedBurstsAndUpgradeOlderData)
{
    RegisterConversionsForTests();
    EmissionModule source(kMemParticles);
    source.m_Data.m_BurstCount = 2;
    source.m_Data.m_Bursts[1].m_Time = 2.0f;
    // The burst's Transfer clamps after passing the value on, so 3 is written as it stands and
    // becomes 1 when it is read.
    source.m_Data.m_Bursts[1].m_Probability = 3.0f;
    // Slot 5 lies beyond the two used ones, so it is not in the written list, and the end of the
    // transfer resets it in the source as well.
    source.m_Data.m_Bursts[5].m_CountCurve.Reset(kMinMaxConstant, 9.0f);
    EmissionModule binary(kMemParticles);
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    EXPECT_EQ(2, binary.m_Data.m_BurstCount);
    EXPECT_EQ(2.0f, binary.m_Data.m_Bursts[1].m_Time);
    EXPECT_EQ(1.0f, binary.m_Data.m_Bursts[1].m_Probability);
    // Unused slots hold the constant 1 after every transfer.
    EXPECT_EQ(1.0f, source.m_Data.m_Bursts[5].m_CountCurve.GetScalar());

    // Twelve of twelve are cut to the eight slots, a negative count becomes 0, a count of 3 with
    // two listed keeps 2, and a count of 1 with four listed keeps 1.
    struct Case
    {
        int32_t storedCount;
        size_t listed;
        int32_t kept;
    } cases[] = {{12, 12, 8}, {-3, 0, 0}, {3, 2, 2}, {1, 4, 1}};
    for (const Case& c : cases)
    {
        StoredEmission stored;
        stored.burstCount = c.storedCount;
        stored.bursts.resize(c.listed);
        EmissionModule read(kMemParticles);
        ReadTolerantly(Store(stored), read);
        EXPECT_EQ(c.kept, read.m_Data.m_BurstCount) << c.storedCount << " stored, " << c.listed << " listed";
    }

    // Version 2 held a single rate and a type that said what it counted. Type 1 moves the 5 to the
    // distance rate, leaves 0 over time and drops the stored burst.
    StoredEmission distance;
    distance.version = 2;
    distance.withType = true;
    distance.type = 1;
    distance.rate.Reset(kMinMaxConstant, 5.0f);
    distance.burstCount = 1;
    distance.bursts.resize(1);
    EmissionModule upgraded(kMemParticles);
    ReadTolerantly(Store(distance), upgraded);
    EXPECT_EQ(5.0f, upgraded.m_Data.m_RateOverDistance.GetScalar());
    EXPECT_EQ(0.0f, upgraded.m_Data.m_RateOverTime.GetScalar());
    EXPECT_EQ(0, upgraded.m_Data.m_BurstCount);

    // The list is absent here, so TransferBursts leaves the stored count of 1 alone and the
    // numbered fields fill slot 0. Counts 2 and 6 differ, which gives two constants.
    StoredEmission counts;
    counts.version = 3;
    counts.withOldCounts = true;
    counts.withBursts = false;
    counts.burstCount = 1;
    EmissionModule fromCounts(kMemParticles);
    ReadTolerantly(Store(counts), fromCounts);
    EXPECT_EQ(kMinMaxTwoConstants, fromCounts.m_Data.m_Bursts[0].m_CountCurve.GetMode());
    EXPECT_EQ(2.0f, fromCounts.m_Data.m_Bursts[0].m_CountCurve.GetMinScalar());
    EXPECT_EQ(6.0f, fromCounts.m_Data.m_Bursts[0].m_CountCurve.GetScalar());
    EXPECT_EQ(1.5f, fromCounts.m_Data.m_Bursts[0].m_Time);

    // The first burst keeps its equal counts of 4 and should turn into a constant; the second,
    // with 2 and 6, into two constants.
    StoredOldBursts old;
    old.bursts[1].minCount = 2;
    old.bursts[1].maxCount = 6;
    EmissionModule fromOld(kMemParticles);
    ReadTolerantly(Store(old), fromOld);
    ASSERT_EQ(2, fromOld.m_Data.m_BurstCount);
    EXPECT_EQ(kMinMaxConstant, fromOld.m_Data.m_Bursts[0].m_CountCurve.GetMode());
    EXPECT_EQ(4.0f, fromOld.m_Data.m_Bursts[0].m_CountCurve.GetScalar());
    EXPECT_EQ(kMinMaxTwoConstants, fromOld.m_Data.m_Bursts[1].m_CountCurve.GetMode());
    EXPECT_EQ(2.0f, fromOld.m_Data.m_Bursts[1].m_CountCurve.GetMinScalar());
    EXPECT_EQ(6.0f, fromOld.m_Data.m_Bursts[1].m_CountCurve.GetScalar());
}
}
