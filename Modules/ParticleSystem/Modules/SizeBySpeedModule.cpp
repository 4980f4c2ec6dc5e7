/*
 * Scales particle sizes by a curve of their speed, four particles at a time in Update and for one
 * record in ApplyToParticle. Update turns the speed range into a scale and offset, picks the
 * source size, and runs one kernel per axis, specialised once for the form of that axis's curve.
 * Both paths use the same salt and clamp, so a record gets the factor its particle would get.
 * Update does nothing when the particles carry no separate current size.
 */
#include "Modules/ParticleSystem/Modules/SizeBySpeedModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_simd;

SizeBySpeedModule::SizeBySpeedModule(MemLabelId label)
    : m_X(label)
    , m_Y(label)
    , m_Z(label)
{
    ResetToDefaults();
}

void SizeBySpeedModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Range = Vector2f(0.0f, 1.0f);
    m_SeparateAxes = false;
    for (MinMaxCurve* curve : {&m_X, &m_Y, &m_Z})
        curve->Reset(kMinMaxCurve, 1.0f);
}

namespace
{
template<CurveForm Form>
void SizeBySpeedKernel(const MinMaxCurve& curve, ParticleSystemParticles& p, int axis, size_t from, size_t to, const float* source, float scale,
                       float offset)
{
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    float* out = p.m_CurrentSize[axis].data();
    const uint32_t* seeds = p.m_RandomSeed.data();
    // Whole blocks of four are loaded and stored: from 0 to 6, the second pass covers slots 4 to
    // 7, so the arrays need room up to the end of the block.
    for (size_t i = from; i < to; i += 4)
    {
        __m128 t = _mm_setzero_ps();
        // Constant forms do not depend on speed, so they skip the work and leave t at zero.
        if constexpr (Form != CurveForm::kConstant && Form != CurveForm::kTwoConstants)
            t = RemapSpeed4(Speed4(p, i), scale, offset);
        __m128 r = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(LoadSeeds4(seeds + i), SizeBySpeedModule::kRandomSalt);
        const __m128 factor = _mm_max_ps(EvaluateForm4<Form>(curve, forms, t, r), _mm_setzero_ps());
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(source + i), factor));
    }
}
}

void SizeBySpeedModule::Update(ParticleSystemParticles& particles, size_t from, size_t to, bool sizeAlreadyWritten) const
{
    if (!particles.m_UsesCurrentSize)
        return;
    float scale, offset;
    RangeToScaleOffset(m_Range, scale, offset);
    const int axes = particles.m_Uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& curve = CurveOfAxis(axis);
        // When the source is the current size, the kernel multiplies in place. That works because
        // each block is loaded before it is stored, but a second call would apply the factor
        // twice.
        const float* source = sizeAlreadyWritten ? particles.m_CurrentSize[axis].data() : particles.m_StartSize[axis].data();
        WithCurveForm(ChooseCurveForm(curve),
                      [&]<CurveForm Form>() { SizeBySpeedKernel<Form>(curve, particles, axis, from, to, source, scale, offset); });
    }
}

void SizeBySpeedModule::ApplyToParticle(const ParticleSystemParticleRecord& record, bool allAxes, float size[3]) const
{
    float scale, offset;
    RangeToScaleOffset(m_Range, scale, offset);
    const Vector3f v = record.velocity + record.animatedVelocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // With a range of 1 to 8, a speed of 4.5 gives 4.5/7 - 1/7 = 0.5; speeds outside the range
    // take the curve's first or last value.
    const float t = std::clamp(speed * scale + offset, 0.0f, 1.0f);
    const float r = SeedRandom01(record.randomSeed, kRandomSalt);
    for (int axis = 0; axis < (allAxes ? 3 : 1); ++axis)
        size[axis] *= std::max(CurveOfAxis(axis).Evaluate(t, r), 0.0f);
}
