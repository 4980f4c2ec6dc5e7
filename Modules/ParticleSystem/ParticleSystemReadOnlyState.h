#pragma once
// The main settings of a particle system that the simulation reads and never changes: cycle
// length, speed, looping, start delay, simulation space, scaling, culling, stop action, ring
// buffer and random seed. They are the first fields of the component's node (no node of their
// own); every field is clamped into its range right after its transfer, in every transfer kind.
// Written on the main thread only.
#include <algorithm>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"

class Transform;

class ParticleSystemReadOnlyState : public IParticleSystemProperties
{
public:
    explicit ParticleSystemReadOnlyState(MemLabelId label = kMemParticles);

    // The defaults; moveWithCustomTransform is left as it is.
    void ResetToDefaults() override;
    // Not looping: no prewarm; looping with prewarm: the start delay becomes constant 0.
    void ResolvePrewarm();

    // The fields in stored order. Older stored versions of the component's node (stored
    // version at most 1, 3 and 4) are converted; a field such a version lacks takes its default.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve m_StartDelay;
    float m_LengthInSec;
    float m_SimulationSpeed;
    uint32_t m_RandomSeed;
    bool m_AutoRandomSeed;
    bool m_Looping;
    bool m_Prewarm;
    bool m_PlayOnAwake;
    bool m_UseUnscaledTime;
    bool m_UseRigidbodyForVelocity;
    int32_t m_StopAction;
    int32_t m_CullingMode;
    int32_t m_MoveWithTransform; // simulation space: 0 local, 1 world, 2 custom
    int32_t m_ScalingMode;
    PPtr<Transform> m_MoveWithCustomTransform;
    int32_t m_RingBufferMode;
    Vector2f m_RingBufferLoopRange;

private:
    void ClampStartDelay();
};

// The cycle time advanced by dt: looping wraps it (counting each wrap), else it stops at the length.
void AdvanceCycleTime(float& time, uint32_t& loopCount, const ParticleSystemReadOnlyState& settings, float dt);

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void ParticleSystemReadOnlyState::Transfer(TransferFunction& transfer)
{
    // The stored version of the component's node (only the tolerant reader knows another one).
    const auto storedAtMost = [&transfer](int32_t version) {
        if constexpr (requires { transfer.IsVersionAtMost(version); })
            return transfer.IsVersionAtMost(version);
        else
            return false;
    };

    transfer.Transfer(m_LengthInSec, "lengthInSec");
    m_LengthInSec = std::clamp(m_LengthInSec, 0.05f, 100000.0f);
    transfer.Transfer(m_SimulationSpeed, "simulationSpeed");
    m_SimulationSpeed = std::clamp(m_SimulationSpeed, 0.0f, 100.0f);
    transfer.Transfer(m_StopAction, "stopAction");
    m_StopAction = std::clamp(m_StopAction, 0, 3);
    transfer.Transfer(m_CullingMode, "cullingMode");
    m_CullingMode = std::clamp(m_CullingMode, 0, 3);
    transfer.Transfer(m_RingBufferMode, "ringBufferMode");
    m_RingBufferMode = std::clamp(m_RingBufferMode, 0, 2);
    transfer.Transfer(m_RingBufferLoopRange, "ringBufferLoopRange");
    m_RingBufferLoopRange.x = std::clamp(m_RingBufferLoopRange.x, 0.0f, 1.0f);
    m_RingBufferLoopRange.y = std::clamp(m_RingBufferLoopRange.y, 0.0f, 1.0f);
    transfer.Transfer(m_Looping, "looping");
    transfer.Transfer(m_Prewarm, "prewarm");
    transfer.Transfer(m_PlayOnAwake, "playOnAwake");
    transfer.Transfer(m_UseUnscaledTime, "useUnscaledTime");
    transfer.Transfer(m_AutoRandomSeed, "autoRandomSeed");
    transfer.Transfer(m_UseRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();

    if (storedAtMost(1))
    {
        // A plain float once; absent, the default constant 0.
        float delay = 0.0f;
        transfer.Transfer(delay, "startDelay");
        m_StartDelay.Reset(kMinMaxConstant, delay);
    }
    else
        transfer.Transfer(m_StartDelay, "startDelay");
    ClampStartDelay();
    transfer.Align();

    if (storedAtMost(4))
    {
        // A bool once, meaning local simulation: true (1) is local, false (0) world, any other
        // byte custom. Absent, the default (local).
        if constexpr (requires { transfer.GetCurrentStoredNode(); })
        {
            uint8_t stored = 1;
            if (transfer.BeginTransfer("moveWithTransform", "bool", nullptr, true) != TransferFunction::kNotFound)
            {
                transfer.ReadStoredValue(stored);
                transfer.EndTransfer();
            }
            m_MoveWithTransform = stored == 1 ? 0 : stored == 0 ? 1 : 2;
        }
    }
    else
    {
        transfer.Transfer(m_MoveWithTransform, "moveWithTransform");
        m_MoveWithTransform = std::clamp(m_MoveWithTransform, 0, 2);
    }
    transfer.Align();

    transfer.Transfer(m_MoveWithCustomTransform, "moveWithCustomTransform");

    if (storedAtMost(1))
        m_ScalingMode = 2;
    else
    {
        transfer.Transfer(m_ScalingMode, "scalingMode");
        m_ScalingMode = std::clamp(m_ScalingMode, 0, 2);
    }

    if (storedAtMost(3))
    {
        int32_t seed = 0;
        transfer.Transfer(seed, "randomSeed");
        m_AutoRandomSeed = seed == 0;
        m_RandomSeed = static_cast<uint32_t>(seed);
    }
    else if (m_AutoRandomSeed)
    {
        // Always stored: 0 is written, a stored value is read and dropped.
        int32_t unused = 0;
        transfer.Transfer(unused, "randomSeed");
    }
    else
    {
        int32_t seed = static_cast<int32_t>(m_RandomSeed);
        transfer.Transfer(seed, "randomSeed");
        m_RandomSeed = static_cast<uint32_t>(seed);
    }
}
