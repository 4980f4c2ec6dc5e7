#pragma once
// The emission module: how many particles a system emits, over time (a rate per second), over
// distance (a rate per unit the emitter moves) and in up to eight bursts at times of the cycle,
// repeated and subject to a probability. It only counts; the counting state carries fractional
// particles from one step to the next and owns the random generator of every draw made here.
// Settings change on the main thread; counting runs in the system's update job.
#include <cstdint>
#include <type_traits>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

struct ParticleSystemEmissionState
{
    float emitInterval = 0.0f;      // 1 / amount of the last count (1 below 0.0001)
    float toEmitAccumulator = 0.0f; // the fractional particle carried over, in [0, 1)
    RandomGenerator generator{0, 1, 0x6C078966u, 0x714ACB3Fu};

    // Both floats zeroed and the generator seeded (at every restart of the system).
    void Reset(uint32_t seed);
};

class ParticleSystemEmissionBurst : public IParticleSystemProperties
{
public:
    static constexpr const char* kSerializedTypeName = "ParticleSystemEmissionBurst";
    static constexpr int32_t kSerializedVersion = 2;

    ParticleSystemEmissionBurst();
    void ResetToDefaults() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_Time;
    MinMaxCurve m_CountCurve;
    int32_t m_CycleCount; // 1 once, n > 1 that many times, 0 without limit
    float m_RepeatInterval;
    float m_Probability;
};

class ParticleSystemEmissionData : public IParticleSystemProperties
{
public:
    static constexpr int kMaxBursts = 8;

    ParticleSystemEmissionData();
    void ResetToDefaults() override;

    MinMaxCurve m_RateOverTime;
    MinMaxCurve m_RateOverDistance;
    int32_t m_BurstCount;
    ParticleSystemEmissionBurst m_Bursts[kMaxBursts];
};

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "EmissionModule";
    static constexpr int32_t kSerializedVersion = 4;

    explicit EmissionModule(MemLabelId label);
    void ResetToDefaults() override;

    // Particles for the step that moved the cycle time from previousTime to currentTime (wrapped
    // when currentTime < previousTime): rate particles, stored alone in rateCount, plus bursts.
    static uint64_t EmitOverTime(ParticleSystemEmissionState& state, uint64_t& rateCount, const ParticleSystemEmissionData& data, float previousTime,
                                 float currentTime, float duration);
    // Burst particles of the window [from, to).
    static int32_t EmitBursts(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, bool allowRepeats, float duration,
                              float from, float to);
    // Particles of one firing of one burst (never negative).
    static int32_t BurstParticleCount(ParticleSystemEmissionState& state, const ParticleSystemEmissionBurst& burst, float normalizedTime);
    static uint64_t EmitOverDistance(ParticleSystemEmissionState& state, const ParticleSystemEmissionData& data, const Vector3f& emitterVelocity,
                                     float time, float deltaTime, float duration);
    // Every slot's time into [0, duration] and its repeat interval to at least 0.01.
    static void CheckConsistency(EmissionModule& module, float duration);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    ParticleSystemEmissionData m_Data;

private:
    // The bursts as stored: the used slots, at most eight.
    template<typename TransferFunction>
    void TransferBursts(TransferFunction& transfer);
    void FinishBurstSlots();
    void ReadOlderData(SafeBinaryRead& transfer);
};

// A rate's scalars into [0, 10000000], with the optimisation step between them.
void ClampRateCurve(MinMaxCurve& curve);

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void ParticleSystemEmissionBurst::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Time, "time");
    if (!(m_Time > 0.0f))
        m_Time = 0.0f;
    transfer.Transfer(m_CountCurve, "countCurve");
    if (!(m_CountCurve.GetScalar() > 0.0f))
        m_CountCurve.SetScalar(0.0f);
    m_CountCurve.RebuildTwoSegment();
    if (!(m_CountCurve.GetMinScalar() > 0.0f))
        m_CountCurve.SetMinScalar(0.0f);
    transfer.Transfer(m_CycleCount, "cycleCount");
    if (m_CycleCount < 0)
        m_CycleCount = 0;
    transfer.Transfer(m_RepeatInterval, "repeatInterval");
    if (!(m_RepeatInterval >= 0.0001f))
        m_RepeatInterval = 0.0001f;
    transfer.Transfer(m_Probability, "probability");
    m_Probability = m_Probability > 0.0f ? (m_Probability < 1.0f ? m_Probability : 1.0f) : 0.0f;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(1))
        {
            uint32_t minCount = 0;
            uint32_t maxCount = 0;
            transfer.Transfer(minCount, "minCount");
            transfer.Transfer(maxCount, "maxCount");
            if (minCount == maxCount)
                m_CountCurve.Reset(kMinMaxConstant, static_cast<float>(minCount));
            else
            {
                m_CountCurve.Reset(kMinMaxTwoConstants, static_cast<float>(maxCount));
                m_CountCurve.SetMinScalar(static_cast<float>(minCount));
            }
        }
    }
}

template<typename TransferFunction>
void EmissionModule::TransferBursts(TransferFunction& transfer)
{
    std::vector<ParticleSystemEmissionBurst> stored;
    if constexpr (!TransferFunction::IsReading())
        stored.assign(m_Data.m_Bursts, m_Data.m_Bursts + m_Data.m_BurstCount);
    transfer.Transfer(stored, "m_Bursts");
    bool present = true;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        present = transfer.LastFieldWasRead();
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The slots kept: the stored list, the stored count and eight, whichever is shortest.
        if (present)
        {
            const size_t listed = std::min<size_t>(stored.size(), ParticleSystemEmissionData::kMaxBursts);
            const int32_t kept = std::min(m_Data.m_BurstCount, static_cast<int32_t>(listed));
            for (int32_t i = 0; i < kept; ++i)
                m_Data.m_Bursts[i] = stored[static_cast<size_t>(i)];
            m_Data.m_BurstCount = kept;
        }
    }
}

template<typename TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    TransferEnabled(transfer);
    transfer.Transfer(m_Data.m_RateOverTime, "rateOverTime");
    ClampRateCurve(m_Data.m_RateOverTime);
    transfer.Transfer(m_Data.m_RateOverDistance, "rateOverDistance");
    ClampRateCurve(m_Data.m_RateOverDistance);
    transfer.Transfer(m_Data.m_BurstCount, "m_BurstCount");
    m_Data.m_BurstCount = std::clamp(m_Data.m_BurstCount, 0, static_cast<int32_t>(ParticleSystemEmissionData::kMaxBursts));
    transfer.Align();
    TransferBursts(transfer);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        ReadOlderData(transfer);
    FinishBurstSlots();
}
