/*
 * Evaluates the module's curves over each particle's age and accumulates velocity in
 * m_AnimatedVelocity, stepping in blocks of four lanes or in closed form one particle at a time.
 * Both paths first compare the modes of x, y and z, because the helpers after that pick one
 * CurveForm for the triple, and they share the matrix, the form choice and the salt, so a particle
 * gets the same draws either way. The stepping path then writes speed modifiers, adds the linear
 * pass and hands the orbit to orbital::Run. The closed form integrates the linear curves instead
 * and also adds to position.
 */
#include "Modules/ParticleSystem/Modules/VelocityModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/OrbitalVelocityKernels.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemSpaceConversions.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Logging/LogAssert.h"

using namespace particle_simd;

namespace
{
constexpr const char* kModeMessage = "Particle Velocity curves must all be in the same mode";
constexpr const char* kReportUnit = "Modules/ParticleSystem/Modules/VelocityModule";
// Both values are fixed constants, so moving code does not alter the report; the mode test
// searches the log for them.
constexpr int kStepLine = 214;
constexpr int kProceduralLine = 284;

// The form of the linear triple: x's state decides, polynomial forms need the flag on all three.
CurveForm LinearForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.GetMode() == kMinMaxTwoConstants)
        return CurveForm::kTwoConstants;
    if (x.GetMode() == kMinMaxConstant)
        return CurveForm::kConstant;
    // One curve without a valid polynomial form sends all three axes to key evaluation, because a
    // kernel is instantiated for a single form.
    if (!(x.IsTwoSegmentValid() && y.IsTwoSegmentValid() && z.IsTwoSegmentValid()))
        return CurveForm::kKeyCurve;
    return x.GetMode() == kMinMaxTwoCurves ? CurveForm::kTwoPolynomials : CurveForm::kPolynomial;
}

// A pass is skipped when its curves can only give 0: every scalar 0 with x in state 0 or 1.
bool IsZero(std::initializer_list<const MinMaxCurve*> curves)
{
    const uint16_t mode = (*curves.begin())->GetMode();
    // In the two-value modes a scalar of 0 is only the upper end: with a minimum of 1 the curve
    // still gives velocity, so the pass must run.
    if (mode != kMinMaxConstant && mode != kMinMaxCurve)
        return false;
    for (const MinMaxCurve* curve : curves)
        if (curve->GetScalar() != 0.0f)
            return false;
    return true;
}

SpaceColumns LinearMatrix(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, bool inWorldSpace)
{
    SpaceColumns m;
    VectorSpaceMatrix(m, settings.m_MoveWithTransform == 1, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale);
    return m;
}

// Each v[axis] holds one component for four particles, so a row of the product is summed across
// the three columns. The result is added to out, and four floats from i on are read and written.
void AddTransformed(ParticleSystemParticles::FloatArray* out, size_t i, const SpaceColumns& m, const __m128 v[3])
{
    for (int row = 0; row < 3; ++row)
    {
        const __m128 value =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], _mm_set1_ps(m.columns[0][row])), _mm_mul_ps(v[1], _mm_set1_ps(m.columns[1][row]))),
                       _mm_mul_ps(v[2], _mm_set1_ps(m.columns[2][row])));
        float* target = out[row].data() + i;
        _mm_storeu_ps(target, _mm_add_ps(_mm_loadu_ps(target), value));
    }
}

// Works in whole blocks: with first 0 and end 6 the second block covers particles 4 to 7, so the
// arrays need storage up to the end of the last block.
template<CurveForm Form>
void LinearKernel(const MinMaxCurve* curves[3], const SpaceColumns& m, ParticleSystemParticles& p, size_t first, size_t end)
{
    const TwoSegmentMinMaxCurve forms[3] = {PolynomialFormsOf(*curves[0]), PolynomialFormsOf(*curves[1]), PolynomialFormsOf(*curves[2])};
    const uint32_t* seeds = p.m_RandomSeed.data();
    for (size_t i = first; i < end; i += 4)
    {
        __m128 r[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        if constexpr (FormUsesRandom(Form))
        {
            // One sequence per particle supplies x, y and z in that order. UpdateProcedural draws
            // in the same order; changing one alone would make the two paths disagree.
            SeedRandomSequence4 sequence(LoadSeeds4(seeds + i), VelocityModule::kLinearSalt);
            for (int axis = 0; axis < 3; ++axis)
                r[axis] = sequence.Next();
        }
        const __m128 t = Age4(p, i);
        __m128 v[3];
        for (int axis = 0; axis < 3; ++axis)
            v[axis] = EvaluateForm4<Form>(*curves[axis], forms[axis], t, r[axis]);
        AddTransformed(p.m_AnimatedVelocity, i, m, v);
    }
}

// Overwrites the modifier instead of adding to it. The draw depends on the seed and its own salt,
// not on age, so a particle keeps the same blend for life.
template<CurveForm Form>
void SpeedModifierKernel(const MinMaxCurve& curve, ParticleSystemParticles& p, size_t first, size_t end)
{
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    const uint32_t* seeds = p.m_RandomSeed.data();
    float* out = p.m_SpeedModifier.data();
    for (size_t i = first; i < end; i += 4)
    {
        __m128 r = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(LoadSeeds4(seeds + i), VelocityModule::kSpeedModifierSalt);
        _mm_storeu_ps(out + i, EvaluateForm4<Form>(curve, forms, Age4(p, i), r));
    }
}

// x · (d + x · (c/2 + x · (b/3 + x · a/4))) of a segment (a, b, c, d).
float SegmentIntegral(const float segment[4], float x)
{
    // For the segment (0, 0, 2, 0), which is 2x, and x = 0.5 this gives 0.5 · (0 + 0.5 · 1) =
    // 0.25.
    return x * (segment[3] + x * (segment[2] / 2.0f + x * (segment[1] / 3.0f + x * (segment[0] / 4.0f))));
}

// The integral from 0 to t of a two-segment form, without the 0.99999 clamp.
float TwoSegmentIntegral(const TwoSegmentPolynomialCurve& form, float t)
{
    // The second segment runs in time measured from the split. With a split of 0.4, t = 0.7
    // integrates 0.4 of the first and 0.3 of the second, while t = 0.3 leaves the second at 0.
    return SegmentIntegral(form.segments[0], std::min(t, form.split)) + SegmentIntegral(form.segments[1], std::max(t - form.split, 0.0f));
}

// The integral of one linear curve over normalised time, read in the triple's form.
struct LinearIntegral
{
    // Held by reference and read again in At, so the curve must outlive this object.
    const MinMaxCurve& curve;
    CurveForm form;
    TwoSegmentMinMaxCurve polynomial{};
    PiecewiseMinMaxCurve piecewise{};

    LinearIntegral(const MinMaxCurve& c, CurveForm f)
        : curve(c)
        , form(f)
    {
        if (form == CurveForm::kPolynomial || form == CurveForm::kTwoPolynomials)
            polynomial = PolynomialFormsOf(c);
        else if (form == CurveForm::kKeyCurve)
        {
            c.FillPiecewise(piecewise);
            // Has to come before At, which reads these pieces through EvaluateIntegrated.
            piecewise.Integrate();
        }
    }

    // The result is in normalised time, so the caller still has to scale it by the lifetime. Since
    // r is fixed for a particle, blending the two integrals by r equals integrating the blended
    // curve.
    float At(float t, float r) const
    {
        switch (form)
        {
            case CurveForm::kConstant: return curve.GetScalar() * t;
            case CurveForm::kTwoConstants: return (curve.GetMinScalar() + (curve.GetScalar() - curve.GetMinScalar()) * r) * t;
            case CurveForm::kPolynomial: return TwoSegmentIntegral(polynomial.max, t);
            case CurveForm::kTwoPolynomials:
            {
                const float lo = TwoSegmentIntegral(polynomial.min, t);
                return lo + r * (TwoSegmentIntegral(polynomial.max, t) - lo);
            }
            case CurveForm::kKeyCurve:
            {
                const float hi = piecewise.max.EvaluateIntegrated(t);
                // The key form serves both single curves and pairs, so the curve's mode decides
                // here whether the minimum counts.
                if (curve.GetMode() != kMinMaxTwoCurves)
                    return hi;
                const float lo = piecewise.min.EvaluateIntegrated(t);
                return lo + r * (hi - lo);
            }
        }
        return 0.0f;
    }
};
}

VelocityModule::VelocityModule(MemLabelId label)
    : m_X(label)
    , m_Y(label)
    , m_Z(label)
    , m_OrbitalX(label)
    , m_OrbitalY(label)
    , m_OrbitalZ(label)
    , m_OrbitalOffsetX(label)
    , m_OrbitalOffsetY(label)
    , m_OrbitalOffsetZ(label)
    , m_Radial(label)
    , m_SpeedModifier(label)
{
    ResetToDefaults();
}

void VelocityModule::ResetToDefaults()
{
    m_Enabled = false;
    m_InWorldSpace = false;
    for (MinMaxCurve* curve :
         {&m_X, &m_Y, &m_Z, &m_OrbitalX, &m_OrbitalY, &m_OrbitalZ, &m_OrbitalOffsetX, &m_OrbitalOffsetY, &m_OrbitalOffsetZ, &m_Radial})
        curve->Reset(kMinMaxConstant, 0.0f);
    // This one is a factor, so its neutral value is 1, for which NeedsSpeedModifier returns false.
    m_SpeedModifier.Reset(kMinMaxConstant, 1.0f);
}

bool VelocityModule::LinearModesDiffer(int line) const
{
    if (m_Y.GetMode() == m_X.GetMode() && m_Z.GetMode() == m_X.GetMode())
        return false;
    DebugStringToFile(kModeMessage, kReportUnit, line, kModeError);
    return true;
}

void VelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                            size_t first, size_t end, const float deltaTime[4]) const
{
    // Returning before the first write leaves every particle array as it was, speed modifiers
    // included.
    if (LinearModesDiffer(kStepLine))
        return;
    // The particles' flag gates this pass, not the curve, so a constant 1 is also written while
    // the flag is set.
    if (particles.m_UsesSpeedModifier)
        WithCurveForm(ChooseCurveForm(m_SpeedModifier), [&]<CurveForm Form>() { SpeedModifierKernel<Form>(m_SpeedModifier, particles, first, end); });
    if (!IsZero({&m_X, &m_Y, &m_Z}))
    {
        const SpaceColumns m = LinearMatrix(settings, state, m_InWorldSpace);
        const MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Z};
        WithCurveForm(LinearForm(m_X, m_Y, m_Z), [&]<CurveForm Form>() { LinearKernel<Form>(curves, m, particles, first, end); });
    }
    if (!IsZero({&m_OrbitalX, &m_OrbitalY, &m_OrbitalZ, &m_Radial}))
    {
        orbital::Transforms transforms{};
        const bool world = settings.m_MoveWithTransform == 1;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
            {
                // The arrays are indexed column first, while Get takes the row first.
                transforms.rotation[c][r] = world ? state.localToWorld.Get(r, c) : (c == r ? 1.0f : 0.0f);
                transforms.toEmitter[c][r] = world ? state.worldToLocal.Get(r, c) : (c == r ? 1.0f : 0.0f);
            }
        for (int r = 0; r < 3; ++r)
            transforms.toEmitter[3][r] = world ? state.worldToLocal.Get(r, 3) : 0.0f;
        const orbital::Curves curves{{&m_OrbitalX, &m_OrbitalY, &m_OrbitalZ}, {&m_OrbitalOffsetX, &m_OrbitalOffsetY, &m_OrbitalOffsetZ}, &m_Radial};
        orbital::Run(curves, particles, first, end, transforms, deltaTime);
    }
}

// Adds the whole displacement since birth, so m_Position must come in without it; a second call on
// the same particles would add it again.
void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& p) const
{
    if (LinearModesDiffer(kProceduralLine))
        return;
    const SpaceColumns m = LinearMatrix(settings, state, m_InWorldSpace);
    const CurveForm form = LinearForm(m_X, m_Y, m_Z);
    const MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Z};
    const LinearIntegral integrals[3] = {{m_X, form}, {m_Y, form}, {m_Z, form}};
    const TwoSegmentMinMaxCurve forms[3] = {PolynomialFormsOf(m_X), PolynomialFormsOf(m_Y), PolynomialFormsOf(m_Z)};
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        const float t = p.m_AgePercent[i] * 0.01f;
        SeedRandomSequence random(p.m_RandomSeed[i], kLinearSalt);
        Vector3f displacement, velocity;
        for (int axis = 0; axis < 3; ++axis)
        {
            // The same draw feeds displacement and velocity, so they describe one motion. Dividing
            // by the inverse lifetime converts to seconds: an integral of 0.25 with an inverse of
            // 0.5 moves the particle 0.5.
            const float r = random.Next();
            (&displacement.x)[axis] = integrals[axis].At(t, r) / p.m_InvStartLifetime[i];
            float value = 0.0f;
            // Reuses the stepping evaluation with the value copied to all lanes and reads back
            // lane 0. The aligned store needs the 16-byte alignment.
            WithCurveForm(form, [&]<CurveForm Form>() {
                alignas(16) float lanes[4];
                _mm_store_ps(lanes, EvaluateForm4<Form>(*curves[axis], forms[axis], _mm_set1_ps(t), _mm_set1_ps(r)));
                value = lanes[0];
            });
            (&velocity.x)[axis] = value;
        }
        const Vector3f d = TransformBySpaceColumns(m, displacement);
        const Vector3f v = TransformBySpaceColumns(m, velocity);
        for (int axis = 0; axis < 3; ++axis)
        {
            p.m_Position[axis][i] += (&d.x)[axis];
            p.m_AnimatedVelocity[axis][i] += (&v.x)[axis];
        }
    }
}

// Scales each axis's integral range by the lifetime. The box need not contain the birth point, so
// a caller that wants it has to add it.
void VelocityModule::GetDisplacementBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float lifetime) const
{
    const Vector2f ranges[3] = {m_X.IntegralRange(), m_Y.IntegralRange(), m_Z.IntegralRange()};
    Vector3f lo(lifetime * ranges[0].x, lifetime * ranges[1].x, lifetime * ranges[2].x);
    Vector3f hi(lifetime * ranges[0].y, lifetime * ranges[1].y, lifetime * ranges[2].y);
    if (m_InWorldSpace)
    {
        // Starts inverted so that the first corner sets both ends.
        Vector3f newLo = kVector3Infinity, newHi = -kVector3Infinity;
        for (int corner = 0; corner < 8; ++corner)
        {
            // The bits of corner pick the ends: 5 is binary 101 and takes hi.x, lo.y and hi.z. All
            // eight are needed because a rotation can make any corner the extreme one.
            const Vector3f q =
                worldToLocal.MultiplyVector3(Vector3f((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z));
            newLo = Vector3f(std::min(newLo.x, q.x), std::min(newLo.y, q.y), std::min(newLo.z, q.z));
            newHi = Vector3f(std::max(newHi.x, q.x), std::max(newHi.y, q.y), std::max(newHi.z, q.z));
        }
        lo = newLo;
        hi = newHi;
    }
    box = MinMaxAABB(lo, hi);
}
