/*
 * Works out how many particles an emitter releases in a time step, from a rate over time, a rate
 * over distance and a list of bursts. EmitOverTime and EmitOverDistance turn a rate into a
 * fractional amount that CountAmount adds to an accumulator in the emission state, so fractions
 * carry over between steps. Bursts add whole particles and bypass the accumulator. All random
 * choices draw from the state's generator, so the order and number of draws decide the results for
 * a given seed. The rest sets defaults and converts older stored data.
 */
#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include <cmath>
#include <limits>

namespace
{
constexpr float kMaxRate = 10000000.0f;

// A float as an unsigned 64-bit count toward zero; negative values give 0.
uint64_t TruncToCount(float value)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(value > 0.0f))
        return 0;
    // As a float this limit is 2^64, from which the cast would be undefined.
    if (value >= 18446744073709551615.0f)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

// A float as an int32 toward zero, saturating.
int32_t TruncToInt(float value)
{
    if (!(value == value))
        return 0;
    // The limit rounds to 2^31 as a float, one more than an int32 can hold, so equality must
    // saturate too.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Takes the whole particles out and keeps the fraction: 0.7 left over plus 0.6 gives a count of 1
// and leaves 0.3.
void CountAmount(ParticleSystemEmissionState& state, float amount, uint64_t& count)
{
    state.toEmitAccumulator += amount;
    count = TruncToCount(state.toEmitAccumulator);
    state.toEmitAccumulator -= static_cast<float>(count);
    // The spacing between particles as a fraction of the step: an amount of 4 gives 0.25. Tiny
    // amounts give 1, which also avoids dividing by zero.
    state.emitInterval = amount < 0.0001f ? 1.0f : 1.0f / amount;
}
}

void ParticleSystemEmissionState::Reset(uint32_t seed)
{
    emitInterval = 0.0f;
    toEmitAccumulator = 0.0f;
    generator.SetSeed(seed);
}

void ClampRateCurve(MinMaxCurve& curve)
{
    ClampCurve(curve, 0.0f, kMaxRate);
}

ParticleSystemEmissionBurst::ParticleSystemEmissionBurst()
{
    ResetToDefaults();
}

void ParticleSystemEmissionBurst::ResetToDefaults()
{
    m_Time = 0.0f;
    m_CountCurve.Reset(kMinMaxConstant, 30.0f);
    // One cycle means no repeats; EmitBursts treats 0 as repeating without limit.
    m_CycleCount = 1;
    m_RepeatInterval = 0.01f;
    m_Probability = 1.0f;
}

ParticleSystemEmissionData::ParticleSystemEmissionData()
{
    ResetToDefaults();
}

void ParticleSystemEmissionData::ResetToDefaults()
{
    m_RateOverTime.Reset(kMinMaxConstant, 10.0f);
    m_RateOverDistance.Reset(kMinMaxConstant, 0.0f);
    m_BurstCount = 0;
    // Resets every slot and not just those in use, so raising the count later exposes default
    // bursts.
    for (ParticleSystemEmissionBurst& burst : m_Bursts)
        burst.ResetToDefaults();
}

EmissionModule::EmissionModule(MemLabelId)
{
    ResetToDefaults();
}

void EmissionModule::ResetToDefaults()
{
    m_Enabled = true;
    m_Data.ResetToDefaults();
}

// Puts the slots beyond the burst count into one plain state and drops curves they still hold. The
// count must not be negative, as it is the first index.
void EmissionModule::FinishBurstSlots()
{
    for (int i = m_Data.m_BurstCount; i < ParticleSystemEmissionData::kMaxBursts; ++i)
    {
        MinMaxCurve& count = m_Data.m_Bursts[i].m_CountCurve;
        if (count.GetMode() != kMinMaxConstant || count.GetScalar() != 1.0f || count.GetMaxCurve() != nullptr || count.GetMinCurve() != nullptr)
            count = MinMaxCurve();
    }
}

// The steps are cumulative: version 1 data passes through all three blocks, and their order
// matters because the last overrides counts set by the one before.
void EmissionModule::ReadOlderData(SafeBinaryRead& transfer)
{
    if (transfer.IsVersionAtMost(2))
    {
        int32_t type = 0;
        transfer.Transfer(type, "m_Type");
        // Older data has one rate and a type that says what it applies to. A nonzero type means
        // distance, which also turns the bursts off; the rate not in use becomes 0.
        if (type != 0)
        {
            transfer.Transfer(m_Data.m_RateOverDistance, "rate");
            ClampRateCurve(m_Data.m_RateOverDistance);
            m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
            m_Data.m_BurstCount = 0;
        }
        else
        {
            transfer.Transfer(m_Data.m_RateOverTime, "rate");
            ClampRateCurve(m_Data.m_RateOverTime);
            m_Data.m_RateOverDistance.Reset(kMinMaxConstant, 0.0f);
        }
    }
    static const char* const kLowerCounts[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kUpperCounts[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
    static const char* const kTimes[4] = {"time0", "time1", "time2", "time3"};
    if (transfer.IsVersionAtMost(3))
    {
        for (int k = 0; k < 4; ++k)
        {
            ParticleSystemEmissionBurst& burst = m_Data.m_Bursts[k];
            int32_t lower = 0;
            int32_t upper = 0;
            transfer.Transfer(lower, kLowerCounts[k]);
            transfer.Transfer(upper, kUpperCounts[k]);
            // Equal bounds become a plain constant, which needs no random draw; 3 and 8 become a
            // random pair.
            if (lower == upper)
                burst.m_CountCurve.Reset(kMinMaxConstant, static_cast<float>(lower));
            else
            {
                burst.m_CountCurve.Reset(kMinMaxTwoConstants, static_cast<float>(upper));
                burst.m_CountCurve.SetMinScalar(static_cast<float>(lower));
            }
            transfer.Transfer(burst.m_Time, kTimes[k]);
            burst.m_Time = std::max(burst.m_Time, 0.0f);
        }
    }
    // Replaces the count curves built above with the lower count alone.
    if (transfer.IsVersionAtMost(1))
    {
        for (int k = 0; k < 4; ++k)
        {
            int32_t lower = 0;
            transfer.Transfer(lower, kLowerCounts[k]);
            m_Data.m_Bursts[k].m_CountCurve.Reset(kMinMaxConstant, static_cast<float>(lower));
        }
    }
    // The stored count is used as an array bound, so it must fit the slots.
    m_Data.m_BurstCount = std::clamp(m_Data.m_BurstCount, 0, static_cast<int32_t>(ParticleSystemEmissionData::kMaxBursts));
}

int32_t EmissionModule::BurstParticleCount(ParticleSystemEmissionState& state, const ParticleSystemEmissionBurst& burst, float normalizedTime)
{
    const float p = burst.m_Probability;
    // Probabilities of 0 and of 1 or more are settled without a draw, so they do not advance the
    // generator.
    if (p == 0.0f)
        return 0;
    if (p < 1.0f && p <= state.generator.NextFloat())
        return 0;
    const MinMaxCurve& count = burst.m_CountCurve;
    int32_t result = 0;
    switch (count.GetMode())
    {
        case kMinMaxConstant: result = TruncToInt(count.GetScalar()); break;
        case kMinMaxTwoConstants:
        {
            // The bounds are sorted first, so they may be stored in either order.
            const int32_t lo = TruncToInt(std::min(count.GetMinScalar(), count.GetScalar()));
            const int32_t top = TruncToInt(std::max(count.GetMinScalar(), count.GetScalar()));
            // One is added so that the larger count can itself be drawn: 2 and 5 pass 2 and 6. At
            // the int32 maximum the addition would overflow, so it is left out.
            const int32_t hi = top < std::numeric_limits<int32_t>::max() ? top + 1 : top;
            result = state.generator.RangeInt(lo, hi);
            break;
        }
        default:
        {
            const float r = state.generator.NextFloat();
            result = TruncToInt(count.Evaluate(normalizedTime, r));
            break;
        }
    }
    // A negative count emits nothing.
    return std::max(result, 0);
}

int32_t EmissionModule::EmitBursts(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, bool allowRepeats, float duration,
                                   float from, float to)
{
    // Every burst in the step reads its count curve at the step's end; duration must not be zero.
    const float u = to / duration;
    const int32_t used = std::clamp(data.m_BurstCount, 0, static_cast<int32_t>(ParticleSystemEmissionData::kMaxBursts));
    // Summed in 64 bits, since several large bursts could overflow an int32; the result is capped
    // on return.
    int64_t sum = 0;
    for (int32_t i = 0; i < used; ++i)
    {
        const ParticleSystemEmissionBurst& burst = data.m_Bursts[i];
        // The window includes its start and excludes its end, so a burst at 1.0 fires in the step
        // from 1.0 and not also in the one ending there.
        if (from <= burst.m_Time && burst.m_Time < to)
            sum += BurstParticleCount(state, burst, u);
        else if (allowRepeats && burst.m_Time < from && burst.m_CycleCount != 1)
        {
            const float k0 = (from - burst.m_Time) / burst.m_RepeatInterval;
            // The first firing counts as a cycle: with 3 cycles there are two repeats, so the
            // burst is finished once two intervals have passed.
            if (burst.m_CycleCount != 0 && k0 >= static_cast<float>(burst.m_CycleCount - 1))
                continue;
            const float k1 = (to - burst.m_Time) / burst.m_RepeatInterval;
            // A repeat is due when the step crosses a whole interval: with interval 0.5, a step
            // from 0.9 to 1.1 goes from 1.8 to 2.2 and fires once.
            if (TruncToInt(k1) > TruncToInt(k0))
                sum += BurstParticleCount(state, burst, u);
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

uint64_t EmissionModule::EmitOverTime(ParticleSystemEmissionState& state, uint64_t& rateCount, const ParticleSystemEmissionData& data,
                                      float previousTime, float currentTime, float duration)
{
    // Drawn before the rate is tested, so each call uses this draw even when the rate is 0.
    const float r = state.generator.NextFloat();
    // Time before 0 emits nothing: a step from -0.1 to 0.1 counts as 0.1 long.
    const float a = std::max(previousTime, 0.0f);
    const float b = std::max(currentTime, 0.0f);
    float amount = 0.0f;
    if (data.m_RateOverTime.GetScalar() > 0.0f)
    {
        const float rateAtEnd = std::max(0.0f, data.m_RateOverTime.Evaluate(b / duration, r));
        // An end before the start means the cycle wrapped: with duration 5, a step from 4.9 to 0.2
        // adds 0.2 at the new cycle's rate and 0.1 at the rate of the old cycle's end.
        if (b < a)
            amount = b * rateAtEnd + (duration - a) * std::max(0.0f, data.m_RateOverTime.Evaluate(1.0f, r));
        else
            amount = (b - a) * rateAtEnd;
    }
    int32_t bursts;
    if (b < a)
    {
        bursts = EmitBursts(state, data, true, duration, 0.0f, b);
        // The small extension lets a burst placed exactly at duration fire, as the window excludes
        // its end.
        bursts += EmitBursts(state, data, false, duration, a, duration + 0.0001f);
    }
    else
        bursts = EmitBursts(state, data, true, duration, a, b);
    // rateCount receives only the rate's share, while the return value includes the bursts, so a
    // caller can tell them apart.
    CountAmount(state, amount, rateCount);
    return rateCount + static_cast<uint64_t>(std::max(bursts, 0));
}

uint64_t EmissionModule::EmitOverDistance(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, const Vector3f& emitterVelocity,
                                          float time, float deltaTime, float duration)
{
    // Returns before the draw, leaving the generator, the accumulator and the interval as they
    // were.
    if (data.m_RateOverDistance.GetScalar() == 0.0f)
        return 0;
    const float r = state.generator.NextFloat();
    const float rate = data.m_RateOverDistance.Evaluate(time / duration, r);
    const float speed =
        std::sqrt(emitterVelocity.x * emitterVelocity.x + emitterVelocity.y * emitterVelocity.y + emitterVelocity.z * emitterVelocity.z);
    uint64_t count = 0;
    // Rate times distance travelled: 2 per unit at speed 3 for 0.5 seconds gives 3. The
    // accumulator is the one EmitOverTime uses, so both rates share the carried fraction.
    CountAmount(state, std::max(rate, 0.0f) * deltaTime * speed, count);
    return count;
}

void EmissionModule::CheckConsistency(EmissionModule& module, float duration)
{
    for (ParticleSystemEmissionBurst& burst : module.m_Data.m_Bursts)
    {
        burst.m_Time = std::clamp(burst.m_Time, 0.0f, duration);
        // EmitBursts divides by the interval, so it must stay above zero.
        burst.m_RepeatInterval = std::max(burst.m_RepeatInterval, 0.01f);
    }
}
