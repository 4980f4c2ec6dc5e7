/*
 * Hands particles a share of the emitter's velocity, either once at birth or at every step. In
 * mode 0 ApplyAtBirth settles constant multipliers at once in velocity, while for curves it stores
 * the emitter velocity, which Update later scales by the curve at the particle's age. In mode 1
 * only Update acts, with the emitter's current velocity. Update adds to animatedVelocity in blocks
 * of four from the start index, so the arrays must have room up to the end of the last block.
 */
#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"

using namespace particle_simd;

InheritVelocityModule::InheritVelocityModule(MemLabelId label)
    : m_Mode(0)
    , m_Curve(label)
{
    ResetToDefaults();
}

void InheritVelocityModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Mode = 0;
    m_Curve.Reset(kMinMaxConstant, 0.0f);
}

namespace
{
// Source velocity: the emitter's (current mode) or each particle's initialVelocity.
template<CurveForm Form, bool FromParticle>
void InheritKernel(const MinMaxCurve& curve, const Vector3f& emitterVelocity, ParticleSystemParticles& p, size_t from, size_t to)
{
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    const uint32_t* seeds = p.m_RandomSeed.data();
    for (size_t i = from; i < to; i += 4)
    {
        __m128 r = _mm_setzero_ps();
        // The salt matches the one in ApplyAtBirth; forms without randomness skip the draw at
        // compile time.
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(LoadSeeds4(seeds + i), InheritVelocityModule::kRandomSalt);
        const __m128 k = EvaluateForm4<Form>(curve, forms, Age4(p, i), r);
        for (int axis = 0; axis < 3; ++axis)
        {
            const __m128 v = FromParticle ? _mm_loadu_ps(p.m_InitialVelocity[axis].data() + i) : _mm_set1_ps((&emitterVelocity.x)[axis]);
            float* out = p.m_AnimatedVelocity[axis].data() + i;
            _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(v, k)));
        }
    }
}
}

void InheritVelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                                   size_t from, size_t to) const
{
    if (settings.m_MoveWithTransform != 1)
        return;
    const bool constants = m_Curve.GetMode() == kMinMaxConstant || m_Curve.GetMode() == kMinMaxTwoConstants;
    // ApplyAtBirth has already added this share to velocity; adding it here would count it twice.
    if (m_Mode == 0 && constants)
        return;
    // Without this flag ApplyAtBirth stored nothing for the kernel to read.
    if (m_Mode == 0 && !particles.m_UsesInitialVelocity)
        return;
    if (m_Mode != 0 && m_Curve.GetMode() == kMinMaxConstant)
    {
        // One product for every particle.
        const Vector3f add = state.emitterVelocity * m_Curve.GetScalar();
        for (int axis = 0; axis < 3; ++axis)
        {
            float* out = particles.m_AnimatedVelocity[axis].data();
            const __m128 a = _mm_set1_ps((&add.x)[axis]);
            for (size_t i = from; i < to; i += 4)
                _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), a));
        }
        return;
    }
    // The form and the velocity source become template arguments, so they are chosen once per call
    // and not per block.
    WithCurveForm(ChooseCurveForm(m_Curve), [&]<CurveForm Form>() {
        if (m_Mode == 0)
            InheritKernel<Form, true>(m_Curve, state.emitterVelocity, particles, from, to);
        else
            InheritKernel<Form, false>(m_Curve, state.emitterVelocity, particles, from, to);
    });
}

void InheritVelocityModule::ApplyAtBirth(ParticleSystemParticles& p, size_t from, size_t to, const Vector3f& emitterVelocity) const
{
    // The simulation space is not tested here, unlike in Update.
    if (m_Mode != 0)
        return;
    if (UsesInitialVelocity())
    {
        if (!p.m_UsesInitialVelocity)
            return;
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = from; i < to; ++i)
                p.m_InitialVelocity[axis][i] = (&emitterVelocity.x)[axis];
        return;
    }
    for (size_t i = from; i < to; ++i)
    {
        // Age 0 is enough, as a constant doesn't vary with age. This path adds, so it must run
        // once per particle: emitter x 2 times 0.5 gives +1 each time.
        const float k = m_Curve.Evaluate(0.0f, SeedRandom01(p.m_RandomSeed[i], kRandomSalt));
        for (int axis = 0; axis < 3; ++axis)
            p.m_Velocity[axis][i] += (&emitterVelocity.x)[axis] * k;
    }
}
