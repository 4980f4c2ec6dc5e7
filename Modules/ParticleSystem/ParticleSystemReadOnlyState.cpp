/*
 * Sets the defaults of the main settings, keeps prewarm and start delay consistent with looping,
 * and moves a cycle time forward. The constructor goes through the same reset that callers can use
 * later. The transfer in the header runs the start delay clamp right after that field, while the
 * cycle step reads the settings and changes just the caller's time and count.
 */
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

ParticleSystemReadOnlyState::ParticleSystemReadOnlyState(MemLabelId label)
    : m_StartDelay(label)
{
    ResetToDefaults();
}

void ParticleSystemReadOnlyState::ResetToDefaults()
{
    m_StartDelay.Reset(kMinMaxConstant, 0.0f);
    m_LengthInSec = 5.0f;
    m_SimulationSpeed = 1.0f;
    m_RandomSeed = 0;
    m_AutoRandomSeed = true;
    m_Looping = true;
    m_Prewarm = false;
    m_PlayOnAwake = true;
    m_UseUnscaledTime = false;
    m_UseRigidbodyForVelocity = true;
    m_StopAction = 0;
    m_CullingMode = 0;
    m_MoveWithTransform = 0;
    m_ScalingMode = 1;
    m_RingBufferMode = 0;
    m_RingBufferLoopRange = Vector2f(0.0f, 1.0f);
}

void ParticleSystemReadOnlyState::ResolvePrewarm()
{
    if (!m_Looping)
        m_Prewarm = false;
    else if (m_Prewarm)
        m_StartDelay.Reset(kMinMaxConstant, 0.0f);
}

void ParticleSystemReadOnlyState::ClampStartDelay()
{
    // Values at or below 0 become 0 (NaN included).
    if (!(m_StartDelay.GetScalar() > 0.0f))
        m_StartDelay.SetScalar(0.0f);
    else
        m_StartDelay.RebuildTwoSegment();
    if (!(m_StartDelay.GetMinScalar() > 0.0f))
        m_StartDelay.SetMinScalar(0.0f);
}

void AdvanceCycleTime(float& time, uint32_t& loopCount, const ParticleSystemReadOnlyState& settings, float dt)
{
    time += dt;
    if (settings.m_Looping)
    {
        // Repeats so that a step longer than the cycle counts each wrap. The length must be above
        // 0 or this would not end; the transfer keeps it at 0.05 or more.
        while (time >= settings.m_LengthInSec)
        {
            time -= settings.m_LengthInSec;
            ++loopCount;
        }
    }
    else
        time = std::min(time, settings.m_LengthInSec);
}
