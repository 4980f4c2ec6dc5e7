/*
 * Limits particle speed and applies drag, four particles at a time with SSE. Update turns the
 * dampen setting into a fraction per lane, picks a curve form and runs AxesKernel or
 * MagnitudeKernel; DragKernel then works on the velocities the limit stored. The kernels share one
 * pattern: load own plus animated velocity, change that total, and store it with the animated part
 * taken off again. They step in whole blocks from the start index, so the arrays need room up to
 * the end of the last block of four.
 */
#include "Modules/ParticleSystem/Modules/ClampVelocityModule.h"
#include <cmath>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemSpaceConversions.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"

using namespace particle_simd;

ClampVelocityModule::ClampVelocityModule(MemLabelId label)
    : m_X(label)
    , m_Y(label)
    , m_Z(label)
    , m_Magnitude(label)
    , m_Drag(label)
{
    // Called from a constructor, the virtual call resolves to this class's own version.
    ResetToDefaults();
}

// With dampen and the drag scalar both at 0, Update skips both of its parts and leaves the
// velocities alone.
void ClampVelocityModule::ResetToDefaults()
{
    m_Enabled = false;
    m_InWorldSpace = false;
    m_SeparateAxis = false;
    m_MultiplyDragByParticleSize = true;
    m_MultiplyDragByParticleVelocity = true;
    m_Dampen = 0.0f;
    m_Drag.Reset(kMinMaxConstant, 0.0f);
}

namespace
{
// The kernel form of a limit or drag value: constant, two constants, a fast polynomial form when
// the curve (for separate axes: all three) carries it, else the general evaluation.
CurveForm LimitForm(uint16_t mode, bool allTwoSegment)
{
    if (mode == kMinMaxConstant)
        return CurveForm::kConstant;
    if (mode == kMinMaxTwoConstants)
        return CurveForm::kTwoConstants;
    // The constant modes are settled above, since polynomial validity means nothing for them.
    // Without that validity, one-curve and two-curve modes share the key curve form.
    if (!allTwoSegment)
        return CurveForm::kKeyCurve;
    return mode == kMinMaxTwoCurves ? CurveForm::kTwoPolynomials : CurveForm::kPolynomial;
}

// The general evaluation of one value by its own mode.
__m128 EvaluateGeneral4(const MinMaxCurve& curve, __m128 t, __m128 r)
{
    // EvaluateForm4 takes a polynomial argument in every form. No polynomial form is chosen in
    // this switch, so an empty one is passed.
    const TwoSegmentMinMaxCurve none{};
    switch (curve.GetMode())
    {
        case kMinMaxConstant: return EvaluateForm4<CurveForm::kConstant>(curve, none, t, r);
        case kMinMaxTwoConstants: return EvaluateForm4<CurveForm::kTwoConstants>(curve, none, t, r);
        default: return EvaluateForm4<CurveForm::kKeyCurve>(curve, none, t, r);
    }
}

struct Vec4
{
    __m128 x, y, z;
};

// The arrays a kernel reads and writes, their storage looked up once: the vector stores may alias
// anything, so storage read through the particles would be read again after every store.
struct VelocityArrays
{
    explicit VelocityArrays(ParticleSystemParticles& p)
        : velocity{p.m_Velocity[0].data(), p.m_Velocity[1].data(), p.m_Velocity[2].data()}
        , animated{p.m_AnimatedVelocity[0].data(), p.m_AnimatedVelocity[1].data(), p.m_AnimatedVelocity[2].data()}
        , age(p.m_AgePercent.data())
    {
    }
    // Normalised ages (agePercent · 0.01) of the particles from i.
    __m128 Age(size_t i) const { return _mm_mul_ps(_mm_loadu_ps(age + i), _mm_set1_ps(0.01f)); }

    // Only velocity is written; the animated part and the age are inputs. The pointers are taken
    // once, so the particle arrays must not be resized while this object is in use.
    float* velocity[3];
    const float* animated[3];
    const float* age;
};

// Limits and drag act on the velocity a particle really moves with, its own plus the animated one.
// The animated part is handed back so that StoreVelocity can subtract the same values.
Vec4 LoadTotal(const VelocityArrays& a, size_t i, Vec4& animated)
{
    animated = {_mm_loadu_ps(a.animated[0] + i), _mm_loadu_ps(a.animated[1] + i), _mm_loadu_ps(a.animated[2] + i)};
    return {_mm_add_ps(_mm_loadu_ps(a.velocity[0] + i), animated.x),
            _mm_add_ps(_mm_loadu_ps(a.velocity[1] + i), animated.y),
            _mm_add_ps(_mm_loadu_ps(a.velocity[2] + i), animated.z)};
}

// Expects the total in simulation space. A total brought to 0 with an animated velocity of 0.5 is
// stored as -0.5, so that the two still add up to rest.
void StoreVelocity(const VelocityArrays& a, size_t i, const Vec4& u, const Vec4& animated)
{
    _mm_storeu_ps(a.velocity[0] + i, _mm_sub_ps(u.x, animated.x));
    _mm_storeu_ps(a.velocity[1] + i, _mm_sub_ps(u.y, animated.y));
    _mm_storeu_ps(a.velocity[2] + i, _mm_sub_ps(u.z, animated.z));
}

// Applies a 3x3 matrix with no translation, as velocities are directions. The result is built in a
// separate variable, so a caller may assign it to the vector it passed in.
Vec4 Transform(const SpaceColumns& m, const Vec4& v)
{
    Vec4 out;
    __m128* rows[3] = {&out.x, &out.y, &out.z};
    for (int row = 0; row < 3; ++row)
        *rows[row] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m.columns[0][row]), v.x), _mm_mul_ps(_mm_set1_ps(m.columns[1][row]), v.y)),
                                _mm_mul_ps(_mm_set1_ps(m.columns[2][row]), v.z));
    return out;
}

// c above the limit moves by f towards it, keeping its sign; at or below it stays.
__m128 LimitComponent(__m128 c, __m128 limit, __m128 f)
{
    // Both outcomes are computed for all four lanes and the comparison mask picks one. With c =
    // -3, limit = 1 and f = 0.5 the magnitude becomes 3 + 0.5 * (1 - 3) = 2, and the copied sign
    // makes it -2. The comparison is strict, so a value exactly at the limit keeps its bits.
    const __m128 magnitude = simd::Abs(c);
    const __m128 limited = simd::CopySign(_mm_add_ps(magnitude, _mm_mul_ps(f, _mm_sub_ps(limit, magnitude))), c);
    return simd::BlendV(_mm_cmpgt_ps(magnitude, limit), limited, c);
}

// u scaled from length s to s' (0 when |u|² is not above the threshold).
Vec4 Rescale(const Vec4& u, __m128 s, __m128 sNew, __m128 keep)
{
    // For a particle at rest the division gives NaN or infinity. Masking after the division turns
    // such lanes into a factor of 0, so no NaN reaches the velocity.
    const __m128 k = _mm_and_ps(keep, _mm_div_ps(sNew, s));
    return {_mm_mul_ps(u.x, k), _mm_mul_ps(u.y, k), _mm_mul_ps(u.z, k)};
}

// Values the per-axis limit needs that are the same for every block, worked out once in Update.
struct LimitContext
{
    const ParticleSystemParticles* particles;
    // The fraction of the excess over the limit to remove in this step, one value for each lane.
    __m128 f;
    // When false, the module's space and the simulation space agree and the kernel reads neither
    // matrix.
    bool convert;
    SpaceColumns toModule, toSimulation;
};

// Separate axes, all three read in the form Form (Form = kKeyCurve with general set evaluates each
// axis by its own mode).
template<CurveForm Form, bool General>
void AxesKernel(const ClampVelocityModule& m, const LimitContext& c, ParticleSystemParticles& p, size_t from, size_t to)
{
    const MinMaxCurve* curves[3] = {&m.m_X, &m.m_Y, &m.m_Z};
    // Derived once before the loop, since the curves do not change during an update.
    const TwoSegmentMinMaxCurve forms[3] = {PolynomialFormsOf(m.m_X), PolynomialFormsOf(m.m_Y), PolynomialFormsOf(m.m_Z)};
    const uint32_t* seeds = p.m_RandomSeed.data();
    const VelocityArrays arrays(p);
    for (size_t i = from; i < to; i += 4)
    {
        Vec4 animated;
        Vec4 u = LoadTotal(arrays, i, animated);
        if (c.convert)
            u = Transform(c.toModule, u);
        const __m128 t = arrays.Age(i);
        __m128 r[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        // The general kernel draws numbers whatever the modes are, because it learns each axis's
        // mode only at run time.
        if constexpr (General || FormUsesRandom(Form))
        {
            // One sequence per particle supplies x, y and z in that order. An axis that ignores
            // its number still uses up a draw, so the numbers of the other axes do not depend on
            // its mode. Reordering the draws would change the limits of existing effects.
            SeedRandomSequence4 sequence(LoadSeeds4(seeds + i), ClampVelocityModule::kLimitSalt);
            for (int axis = 0; axis < 3; ++axis)
                r[axis] = sequence.Next();
        }
        __m128 limits[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            if constexpr (General)
                limits[axis] = EvaluateGeneral4(*curves[axis], t, r[axis]);
            else
                limits[axis] = EvaluateForm4<Form>(*curves[axis], forms[axis], t, r[axis]);
        }
        u = {LimitComponent(u.x, limits[0], c.f), LimitComponent(u.y, limits[1], c.f), LimitComponent(u.z, limits[2], c.f)};
        // The animated velocity is in simulation space, so the total has to return there before
        // StoreVelocity subtracts it.
        if (c.convert)
            u = Transform(c.toSimulation, u);
        StoreVelocity(arrays, i, u, animated);
    }
}

// Limits the length of the total velocity and keeps its direction by scaling all three components
// alike. The length is measured in simulation space, so no matrices are needed.
template<CurveForm Form>
void MagnitudeKernel(const MinMaxCurve& curve, __m128 f, ParticleSystemParticles& p, size_t from, size_t to)
{
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    const uint32_t* seeds = p.m_RandomSeed.data();
    const VelocityArrays arrays(p);
    for (size_t i = from; i < to; i += 4)
    {
        Vec4 animated;
        const Vec4 u = LoadTotal(arrays, i, animated);
        __m128 r = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(LoadSeeds4(seeds + i), ClampVelocityModule::kLimitSalt);
        const __m128 limit = EvaluateForm4<Form>(curve, forms, arrays.Age(i), r);
        const __m128 sq = _mm_add_ps(_mm_mul_ps(u.x, u.x), _mm_add_ps(_mm_mul_ps(u.y, u.y), _mm_mul_ps(u.z, u.z)));
        const __m128 s = simd::Sqrt(sq);
        // A speed of 3 against a limit of 1 with f = 0.5 becomes 3 + 0.5 * (1 - 3) = 2, and
        // Rescale multiplies by 2/3. A speed at or below the limit is passed on unchanged.
        const __m128 sNew = simd::BlendV(_mm_cmpgt_ps(s, limit), _mm_add_ps(s, _mm_mul_ps(f, _mm_sub_ps(limit, s))), s);
        // The threshold is on the squared length, so 1e-30 matches the length of 1e-15 that
        // DragKernel tests. Below it the total becomes exactly 0.
        StoreVelocity(arrays, i, Rescale(u, s, sNew, _mm_cmpgt_ps(sq, _mm_set1_ps(1e-30f))), animated);
    }
}

// Lowers the speed by dt times the drag and keeps the direction. The drag is read from the curve,
// then scaled by area and by squared speed where those options are on. With neither, drag 0.3 at
// speed 2 over 1/30 s gives 1.99.
template<CurveForm Form>
void DragKernel(const ClampVelocityModule& m, __m128 dt, ParticleSystemParticles& p, size_t from, size_t to)
{
    const MinMaxCurve& curve = m.m_Drag;
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    const uint32_t* seeds = p.m_RandomSeed.data();
    const bool bySize = m.m_MultiplyDragByParticleSize;
    const bool byVelocity = m.m_MultiplyDragByParticleVelocity;
    const ParticleSystemParticles::FloatArray* sizes = p.GetSizes();
    const bool threeAxes = p.m_Uses3DSize;
    const VelocityArrays arrays(p);
    for (size_t i = from; i < to; i += 4)
    {
        Vec4 animated;
        const Vec4 u = LoadTotal(arrays, i, animated);
        __m128 r = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(LoadSeeds4(seeds + i), ClampVelocityModule::kDragSalt);
        __m128 d = EvaluateForm4<Form>(curve, forms, arrays.Age(i), r);
        const __m128 sq = _mm_add_ps(_mm_mul_ps(u.x, u.x), _mm_add_ps(_mm_mul_ps(u.y, u.y), _mm_mul_ps(u.z, u.z)));
        if (bySize)
        {
            // The area is that of a circle whose diameter is the particle's size, so size 2
            // multiplies the drag by pi. With separate size axes the largest one counts; otherwise
            // only the first array is read.
            __m128 size = _mm_loadu_ps(sizes[0].data() + i);
            if (threeAxes)
                size = _mm_max_ps(size, _mm_max_ps(_mm_loadu_ps(sizes[1].data() + i), _mm_loadu_ps(sizes[2].data() + i)));
            const __m128 half = _mm_mul_ps(size, _mm_set1_ps(0.5f));
            d = _mm_mul_ps(d, _mm_mul_ps(_mm_set1_ps(3.14159265f), _mm_mul_ps(half, half)));
        }
        if (byVelocity)
            d = _mm_mul_ps(d, sq);
        const __m128 s = simd::Sqrt(sq);
        // The floor at 0 is what keeps strong drag from reversing a particle. Zero is the second
        // operand, which _mm_max_ps returns when the first is NaN.
        const __m128 sNew = _mm_max_ps(_mm_sub_ps(s, _mm_mul_ps(dt, d)), _mm_setzero_ps());
        StoreVelocity(arrays, i, Rescale(u, s, sNew, _mm_cmpgt_ps(s, _mm_set1_ps(1e-15f))), animated);
    }
}
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                                 size_t from, size_t to, const float deltaTime[4]) const
{
    if (m_Dampen > 0.0f)
    {
        alignas(16) float f[4];
        // Raising the kept share to 30 * dt makes the result independent of the frame rate. A
        // dampen of 0.5 removes 0.5 at dt = 1/30; at 1/60 it removes about 0.293, and two such
        // steps keep 0.707 * 0.707 = 0.5 of the excess. A step of 0 removes nothing.
        for (int lane = 0; lane < 4; ++lane)
            f[lane] = 1.0f - std::pow(1.0f - m_Dampen, 30.0f * deltaTime[lane]);
        const __m128 factor = _mm_load_ps(f);
        if (m_SeparateAxis)
        {
            LimitContext context{&particles, factor, false, {}, {}};
            const bool systemInWorld = settings.m_MoveWithTransform == 1;
            // The return value says whether the two spaces differ, and it decides whether the
            // kernel uses the matrices filled here.
            context.convert =
                VectorSpaceMatrices3(context.toSimulation, context.toModule, systemInWorld, m_InWorldSpace, state.localToWorld, state.worldToLocal);
            const bool sameModes = m_X.GetMode() == m_Y.GetMode() && m_X.GetMode() == m_Z.GetMode();
            // One form serves all three axes, so a single axis without polynomials sends all of
            // them to key curves.
            const bool allTwoSegment = m_X.IsTwoSegmentValid() && m_Y.IsTwoSegmentValid() && m_Z.IsTwoSegmentValid();
            // Axes of different modes take the general kernel, each read by its own mode.
            if (!sameModes)
                AxesKernel<CurveForm::kKeyCurve, true>(*this, context, particles, from, to);
            else
            {
                const CurveForm form = LimitForm(m_X.GetMode(), allTwoSegment);
                // WithCurveForm turns the run-time form into a template argument, so the kernel's
                // choices by form are made once and not in every block.
                WithCurveForm(form, [&]<CurveForm Form>() { AxesKernel<Form, Form == CurveForm::kKeyCurve>(*this, context, particles, from, to); });
            }
        }
        else
        {
            const CurveForm form = LimitForm(m_Magnitude.GetMode(), m_Magnitude.IsTwoSegmentValid());
            WithCurveForm(form, [&]<CurveForm Form>() { MagnitudeKernel<Form>(m_Magnitude, factor, particles, from, to); });
        }
    }
    // Only the scalar is tested, in every mode, so a curve with scalar 0 means no drag at all.
    if (m_Drag.GetScalar() != 0.0f)
    {
        // Loaded unaligned, because the caller's array carries no alignment promise.
        const __m128 dt = _mm_loadu_ps(deltaTime);
        const CurveForm form = LimitForm(m_Drag.GetMode(), m_Drag.IsTwoSegmentValid());
        WithCurveForm(form, [&]<CurveForm Form>() { DragKernel<Form>(*this, dt, particles, from, to); });
    }
}
