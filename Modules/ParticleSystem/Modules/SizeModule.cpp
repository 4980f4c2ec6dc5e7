/*
 * Computes current size as start size times a curve of the particle's age, in blocks of four
 * through SizeKernel or for one record through EvaluateSingle. Update always starts from the start
 * size, so it replaces earlier current sizes and repeating it does not compound. A size module
 * that multiplies the current size therefore has to run after it.
 */
#include "Modules/ParticleSystem/Modules/SizeModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_simd;

SizeModule::SizeModule(MemLabelId label)
    : m_Curve(label)
    , m_Y(label)
    , m_Z(label)
{
    ResetToDefaults();
}

void SizeModule::ResetToDefaults()
{
    m_Enabled = false;
    m_SeparateAxes = false;
    for (MinMaxCurve* curve : {&m_Curve, &m_Y, &m_Z})
        curve->Reset(kMinMaxCurve, 1.0f);
}

namespace
{
template<CurveForm Form>
void SizeKernel(const MinMaxCurve& curve, ParticleSystemParticles& p, int axis, size_t from, size_t to)
{
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    const float* start = p.m_StartSize[axis].data();
    float* out = p.m_CurrentSize[axis].data();
    const uint32_t* seeds = p.m_RandomSeed.data();
    // Blocks are written whole, so a range ending inside a block also writes the slots up to that
    // block's end.
    for (size_t i = from; i < to; i += 4)
    {
        const __m128 t = Age4(p, i);
        __m128 r = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(LoadSeeds4(seeds + i), SizeModule::kRandomSalt);
        // The maximum with zero keeps a curve that dips below zero from producing a negative size;
        // such particles shrink to nothing.
        const __m128 factor = _mm_max_ps(EvaluateForm4<Form>(curve, forms, t, r), _mm_setzero_ps());
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(start + i), factor));
    }
}
}

void SizeModule::Update(ParticleSystemParticles& particles, size_t from, size_t to) const
{
    if (!particles.m_UsesCurrentSize)
        return;
    const int axes = particles.m_Uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& curve = CurveOfAxis(axis);
        WithCurveForm(ChooseCurveForm(curve), [&]<CurveForm Form>() { SizeKernel<Form>(curve, particles, axis, from, to); });
    }
}

void SizeModule::EvaluateSingle(const ParticleSystemParticleRecord& record, bool allAxes, float size[3]) const
{
    // A lifetime of 4 with 1 remaining gives (4 - 1) / 4 = 0.75. A zero lifetime counts as age 0,
    // which avoids a division by zero.
    const float t = record.startLifetime != 0.0f ? (record.startLifetime - record.remainingLifetime) / record.startLifetime : 0.0f;
    const float r = SeedRandom01(record.randomSeed, kRandomSalt);
    // The factor is multiplied into what the caller passes, so size must already hold the start
    // size; without allAxes, the second and third entries are left alone.
    for (int axis = 0; axis < (allAxes ? 3 : 1); ++axis)
        size[axis] *= std::max(CurveOfAxis(axis).Evaluate(t, r), 0.0f);
}
