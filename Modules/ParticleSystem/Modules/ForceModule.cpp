/*
 * Adds a force, given as one curve per axis over a particle's normalised age, to the particles'
 * velocity. Stepwise, Update picks one kernel for all three axes and adds force times step in
 * blocks of four; in closed form, ApplyClosedForm adds the integrals of the same curves to
 * position and velocity at once. Both turn the force with the same matrix and, unless randomness
 * is per frame, draw the same numbers from the particle's seed in x, y, z order, so they agree on
 * each particle's blend. DisplacementBounds uses the double integral's range to bound how far the
 * force can carry a particle.
 */
#include "Modules/ParticleSystem/Modules/ForceModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemSpaceConversions.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"

using namespace particle_simd;

ForceModule::ForceModule(MemLabelId label)
    : m_X(label)
    , m_Y(label)
    , m_Z(label)
{
    // Gives the per-frame streams a defined state until SeedRandom is called. ResetToDefaults
    // leaves the streams alone, so resetting the settings does not restart them.
    m_Random.Seed(0);
    ResetToDefaults();
}

void ForceModule::ResetToDefaults()
{
    m_Enabled = false;
    m_InWorldSpace = false;
    m_RandomizePerFrame = false;
    for (MinMaxCurve* curve : {&m_X, &m_Y, &m_Z})
        curve->Reset(kMinMaxConstant, 0.0f);
}

// Restarts the per-frame streams from the system's seed. Only the per-frame kernels draw from
// them; the others derive their numbers from each particle's own seed.
void ForceModule::SeedRandom(const ParticleSystemReadOnlyState& settings)
{
    m_Random.Seed(settings.m_RandomSeed);
}

namespace
{
// The kernel of a call: the mode of x decides for all three components.
CurveForm ForceForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.GetMode() == kMinMaxConstant)
        return CurveForm::kConstant;
    if (x.GetMode() == kMinMaxTwoConstants)
        return CurveForm::kTwoConstants;
    // One kernel evaluates all three axes, so a single curve without a valid two-segment form
    // sends x, y and z alike to the key curves.
    const bool allTwoSegment = x.IsTwoSegmentValid() && y.IsTwoSegmentValid() && z.IsTwoSegmentValid();
    if (!allTwoSegment)
        return CurveForm::kKeyCurve;
    return x.GetMode() == kMinMaxTwoCurves ? CurveForm::kTwoPolynomials : CurveForm::kPolynomial;
}

SpaceColumns ForceMatrix(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, bool inWorldSpace)
{
    SpaceColumns m;
    VectorSpaceMatrix(m, settings.m_MoveWithTransform == 1, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale);
    return m;
}

// Works on whole blocks of four from the start index, so when the range is not a multiple of four
// the last block also reads and writes lanes past its end; the arrays must have room for them.
template<CurveForm Form, bool PerFrame>
void ForceKernel(const MinMaxCurve* curves[3], const SpaceColumns& m, ParticleRandomStreams& streams, ParticleSystemParticles& p, size_t from,
                 size_t to, const float deltaTime[4])
{
    const TwoSegmentMinMaxCurve forms[3] = {PolynomialFormsOf(*curves[0]), PolynomialFormsOf(*curves[1]), PolynomialFormsOf(*curves[2])};
    const __m128 dt = _mm_loadu_ps(deltaTime);
    const uint32_t* seeds = p.m_RandomSeed.data();
    for (size_t i = from; i < to; i += 4)
    {
        __m128 r[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        if constexpr (PerFrame)
        {
            alignas(16) float draws[3][4];
            // Lanes run outside and components inside, so each lane's stream gives its x, y and z
            // in turn. Swapping the loops would leave that order intact, but dropping a draw for
            // one axis would shift all later ones.
            for (int lane = 0; lane < 4; ++lane)
                for (int c = 0; c < 3; ++c)
                    draws[c][lane] = streams.NextFloat(lane);
            for (int c = 0; c < 3; ++c)
                r[c] = _mm_load_ps(draws[c]);
        }
        else if constexpr (FormUsesRandom(Form))
        {
            // Seeded afresh from the particle's seed and a fixed salt, so a particle keeps the
            // same blend on every update instead of flickering between its two curves.
            SeedRandomSequence4 sequence(LoadSeeds4(seeds + i), ForceModule::kRandomSalt);
            for (int c = 0; c < 3; ++c)
                r[c] = sequence.Next();
        }
        const __m128 t = Age4(p, i);
        __m128 f[3];
        for (int c = 0; c < 3; ++c)
            f[c] = EvaluateForm4<Form>(*curves[c], forms[c], t, r[c]);
        for (int row = 0; row < 3; ++row)
        {
            const __m128 value =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m.columns[0][row]), f[0]), _mm_mul_ps(_mm_set1_ps(m.columns[1][row]), f[1])),
                           _mm_mul_ps(_mm_set1_ps(m.columns[2][row]), f[2]));
            float* v = p.m_Velocity[row].data() + i;
            _mm_storeu_ps(v, _mm_add_ps(_mm_loadu_ps(v), _mm_mul_ps(dt, value)));
        }
    }
}

// The integral I and double integral D of one component at t, read with the mode of x (the
// settings keep the three modes equal; the update reads them the same way), blended by r.
struct IntegratedComponent
{
    const MinMaxCurve& curve;
    uint16_t mode;
    bool twoSegment;
    TwoSegmentMinMaxCurve once{}, twice{};
    PiecewiseMinMaxCurve onceP{}, twiceP{};

    IntegratedComponent(const MinMaxCurve& c, uint16_t xMode, bool allTwoSegment)
        : curve(c)
        , mode(xMode)
        , twoSegment(allTwoSegment)
    {
        // Constants need no integrated curves; At works them out directly from the scalars.
        if (mode == kMinMaxConstant || mode == kMinMaxTwoConstants)
            return;
        if (twoSegment)
        {
            c.FillTwoSegment(once);
            // The copy must be taken before Integrate, which rewrites the curve in place;
            // otherwise the double integral would start from an already integrated curve.
            twice = once;
            once.Integrate();
            twice.DoubleIntegrate();
        }
        else
        {
            c.FillPiecewise(onceP);
            twiceP = onceP;
            onceP.Integrate();
            twiceP.DoubleIntegrate();
        }
    }

    void At(float t, float r, float& integral, float& doubleIntegral) const
    {
        if (mode == kMinMaxConstant || mode == kMinMaxTwoConstants)
        {
            // With two constants 1 and 3 and r 0.25 the force is 1.5. At t 0.5 that gives an
            // integral of 0.75 and a double integral of 0.1875.
            const float f = mode == kMinMaxConstant ? curve.GetScalar() : curve.GetMinScalar() + r * (curve.GetScalar() - curve.GetMinScalar());
            integral = f * t;
            doubleIntegral = f * t * t * 0.5f;
            return;
        }
        const float hiI = twoSegment ? once.max.EvaluateIntegrated(t) : onceP.max.EvaluateIntegrated(t);
        const float hiD = twoSegment ? twice.max.EvaluateDoubleIntegrated(t) : twiceP.max.EvaluateDoubleIntegrated(t);
        if (mode != kMinMaxTwoCurves)
        {
            integral = hiI;
            doubleIntegral = hiD;
            return;
        }
        const float loI = twoSegment ? once.min.EvaluateIntegrated(t) : onceP.min.EvaluateIntegrated(t);
        const float loD = twoSegment ? twice.min.EvaluateDoubleIntegrated(t) : twiceP.min.EvaluateDoubleIntegrated(t);
        integral = loI + r * (hiI - loI);
        doubleIntegral = loD + r * (hiD - loD);
    }
};
}

// Not const, because per-frame draws advance the module's streams: with that option on, the result
// depends on the order in which ranges are updated.
void ForceModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                         size_t from, size_t to, const float deltaTime[4])
{
    const SpaceColumns m = ForceMatrix(settings, state, m_InWorldSpace);
    const MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Z};
    WithCurveForm(ForceForm(m_X, m_Y, m_Z), [&]<CurveForm Form>() {
        if (m_RandomizePerFrame)
            ForceKernel<Form, true>(curves, m, m_Random, particles, from, to, deltaTime);
        else
            ForceKernel<Form, false>(curves, m, m_Random, particles, from, to, deltaTime);
    });
}

// Adds to what position and velocity already hold, for all particles, so a second call would apply
// the force twice. It draws from the particle seeds even when per-frame randomness is on.
void ForceModule::ApplyClosedForm(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& p) const
{
    const SpaceColumns m = ForceMatrix(settings, state, m_InWorldSpace);
    const bool allTwoSegment = m_X.IsTwoSegmentValid() && m_Y.IsTwoSegmentValid() && m_Z.IsTwoSegmentValid();
    const uint16_t mode = m_X.GetMode();
    const IntegratedComponent components[3] = {{m_X, mode, allTwoSegment}, {m_Y, mode, allTwoSegment}, {m_Z, mode, allTwoSegment}};
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        const float t = p.m_AgePercent[i] * 0.01f;
        const float lifetime = 1.0f / p.m_InvStartLifetime[i];
        SeedRandomSequence random(p.m_RandomSeed[i], kRandomSalt);
        Vector3f integral, doubleIntegral;
        for (int c = 0; c < 3; ++c)
            components[c].At(t, random.Next(), (&integral.x)[c], (&doubleIntegral.x)[c]);
        // The integrals run over normalised age, so time brings in the lifetime once for velocity
        // and twice for displacement. A constant force of 2, lifetime 5 and t 0.5 give integrals 1
        // and 0.25, hence velocity 5 and displacement 6.25, the same as 2 · 2.5 and ½ · 2 · 2.5².
        const Vector3f displacement = TransformBySpaceColumns(m, doubleIntegral * (lifetime * lifetime));
        const Vector3f velocity = TransformBySpaceColumns(m, integral * lifetime);
        for (int axis = 0; axis < 3; ++axis)
        {
            p.m_Position[axis][i] += (&displacement.x)[axis];
            p.m_Velocity[axis][i] += (&velocity.x)[axis];
        }
    }
}

// Each range holds its low end in x and its high end in y. The square of the lifetime is never
// negative, so scaling keeps them in order.
void ForceModule::DisplacementBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float lifetime) const
{
    const Vector2f ranges[3] = {m_X.DoubleIntegralRange(), m_Y.DoubleIntegralRange(), m_Z.DoubleIntegralRange()};
    const float l2 = lifetime * lifetime;
    Vector3f lo(l2 * ranges[0].x, l2 * ranges[1].x, l2 * ranges[2].x);
    Vector3f hi(l2 * ranges[0].y, l2 * ranges[1].y, l2 * ranges[2].y);
    if (m_InWorldSpace)
    {
        // A displacement turns with the matrix; the emitter's position plays no part in it.
        Vector3f newLo = kVector3Infinity, newHi = -kVector3Infinity;
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three bits of the index choose low or high per axis: corner 5 takes high x, low
            // y and high z. All eight are needed, since after a rotation any of them can be the
            // extreme one.
            const Vector3f p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
            const Vector3f q = worldToLocal.MultiplyVector3(p);
            newLo = Vector3f(std::min(newLo.x, q.x), std::min(newLo.y, q.y), std::min(newLo.z, q.z));
            newHi = Vector3f(std::max(newHi.x, q.x), std::max(newHi.y, q.y), std::max(newHi.z, q.z));
        }
        lo = newLo;
        hi = newHi;
    }
    box = MinMaxAABB(lo, hi);
}
