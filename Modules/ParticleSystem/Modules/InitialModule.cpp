/*
 * Gives new particles their start values and adds gravity to living ones. Start fills array slots
 * four at a time for ordinary births, StartEmitParams completes records handed in by a script, and
 * StartCatchUp appends particles that are already partly aged. These three share the random
 * streams in m_Random and advance them, so the number and order of draws in one call decide what
 * the next call produces. Update draws nothing from the streams: it derives a particle's random
 * gravity factor from its stored seed, which lets it stay const and give the same factor for the
 * same seed at every step.
 */
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The constant forms in line; the curve forms through the value's own evaluation.
inline float StartValue(const MinMaxCurve& curve, float t, float r)
{
    if (curve.GetMode() == kMinMaxConstant)
        return curve.GetScalar();
    // Interpolates from the lower to the upper constant: with 2 and 6, r = 0.25 gives 2 + 4 * 0.25
    // = 3. The time t plays no part in either constant form.
    if (curve.GetMode() == kMinMaxTwoConstants)
        return curve.GetMinScalar() + (curve.GetScalar() - curve.GetMinScalar()) * r;
    return curve.Evaluate(t, r);
}

// StartValue for four particles, with the curve's mode and scalars read once: the constant forms
// four-wide with the same arithmetic, the curve forms through the value's own evaluation per lane.
struct StartForm
{
    // Keeps a reference to the curve, so the curve must outlive the form and must not change mode
    // or scalars while the form is in use; the copied mode and scalars would go stale.
    explicit StartForm(const MinMaxCurve& c)
        : curve(c)
        , mode(c.GetMode())
        , scalar(c.GetScalar())
        , minScalar(c.GetMinScalar())
    {
    }
    __m128 At(__m128 t, __m128 r) const
    {
        if (mode == kMinMaxConstant)
            return _mm_set1_ps(scalar);
        if (mode == kMinMaxTwoConstants)
            return _mm_add_ps(_mm_set1_ps(minScalar), _mm_mul_ps(_mm_set1_ps(scalar - minScalar), r));
        // The aligned store and load below need 16-byte alignment, hence the alignas. All four
        // lanes are evaluated, even those a short block later drops, so t and r must hold usable
        // values in every lane.
        alignas(16) float ts[4], rs[4], out[4];
        _mm_store_ps(ts, t);
        _mm_store_ps(rs, r);
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = curve.Evaluate(ts[lane], rs[lane]);
        return _mm_load_ps(out);
    }
    const MinMaxCurve& curve;
    uint16_t mode;
    float scalar, minScalar;
};

// The four random streams in registers, one per lane of a block; a short block advances only its
// own lanes.
struct RandomStreams4
{
    // Lane k of these four registers together forms the state of stream k, so one register step
    // advances four independent generators.
    __m128i x, y, z, w;

    explicit RandomStreams4(const RandomGenerator4& g)
        : x(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.x)))
        , y(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.y)))
        , z(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.z)))
        , w(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.w)))
    {
    }
    void StoreTo(RandomGenerator4& g) const
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g.x), x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g.y), y);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g.z), z);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g.w), w);
    }
    // Makes the same xorshift step as ParticleRandomStreams::Next, in four lanes at once; the two
    // must stay identical because Start uses this one while the other start paths use the scalar
    // one on the same state. The mask must be all ones or all zeros per lane. A masked-off lane
    // returns its old w again, so callers must not store that lane as a fresh value.
    __m128i Next(__m128i lanes)
    {
        using namespace simd;
        const __m128i t = Xor32(x, ShiftLeft32<11>(x));
        const __m128i next = Xor32(Xor32(w, ShiftRightLogical32<19>(w)), Xor32(t, ShiftRightLogical32<8>(t)));
        // The state shifts down one word, x from y, y from z, z from w. The order matters: each
        // source has to be read before the following line overwrites it, and next was computed
        // from the old x and w beforehand.
        x = _mm_blendv_epi8(x, y, lanes);
        y = _mm_blendv_epi8(y, z, lanes);
        z = _mm_blendv_epi8(z, w, lanes);
        w = _mm_blendv_epi8(w, next, lanes);
        return w;
    }
    __m128 NextFloat(__m128i lanes) { return particle_simd::RandomBitsToUnitFloat4(Next(lanes)); }
};

// Stores the first count lanes of v at out.
inline void Put(float* out, __m128 v, int count)
{
    // The full block is one unaligned store. A shorter one goes through a temporary, so that
    // nothing at or after out + count is written.
    if (count == 4)
    {
        _mm_storeu_ps(out, v);
        return;
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    for (int lane = 0; lane < count; ++lane)
        out[lane] = lanes[lane];
}
inline void Put(uint32_t* out, __m128i v, int count)
{
    // Only the type changes here, not the bits: the integers travel through the float version as
    // raw patterns, without numeric conversion.
    Put(reinterpret_cast<float*>(out), _mm_castsi128_ps(v), count);
}

// Set once the missing physics module was reported; read and written from several jobs at once.
std::atomic<bool> s_DefaultGravityReported{false};
constexpr float kDefaultGravity = -9.81f;
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState&, const ParticleSystemState&) const
{
    // A zero scalar, the default, leaves before the physics module is asked for, so a system
    // without gravity never triggers the warning below.
    if (m_GravityModifier.GetScalar() == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        return physics->GetGravity();
    // exchange returns the previous value and sets the flag in one atomic step, so among jobs
    // arriving together exactly one sees false and logs. A separate load and store could let
    // several through.
    if (!s_DefaultGravityReported.exchange(true))
        WarningString("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
                      "for gravity. Disable stripping in Player Settings to fix this.");
    return Vector3f(0.0f, kDefaultGravity, 0.0f);
}

void InitialModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
                           size_t fromIndex, size_t toIndex, const float dt[4], bool clearRotationalSpeed) const
{
    // Curve time is the fraction of the cycle: 1.5 s into a 5 s cycle gives t = 0.3.
    const float t = state.time / settings.m_LengthInSec;
    const Vector3f g = GetGravity(settings, state);
    const bool local = settings.m_MoveWithTransform != 1;
    const uint16_t mode = m_GravityModifier.GetMode();
    // In the two-valued modes the modifier differs per particle and must be evaluated inside the
    // loop. In the other modes one evaluation, kept in m, serves all particles.
    const bool randomMode = mode == kMinMaxTwoCurves || mode == kMinMaxTwoConstants;
    // The limit applies to the squared length, so a gravity vector shorter than about 0.0001
    // counts as none and the velocities stay untouched.
    const bool applyConstant = !randomMode && g.x * g.x + g.y * g.y + g.z * g.z > 9.999999e-9f;
    const float m = applyConstant ? m_GravityModifier.Evaluate(t, 0.0f) : 0.0f;
    // The rotation into the emitter's space is linear: gravity is rotated once, then scaled.
    const Vector3f gs = local ? state.worldToLocal.MultiplyVector3(g) : g;
    float* velocity[3] = {p.m_Velocity[0].data(), p.m_Velocity[1].data(), p.m_Velocity[2].data()};
    for (size_t block = fromIndex; block < toIndex; block += 4)
    {
        // dt is indexed by the position within the block, counted from fromIndex, not by the
        // particle index modulo four. The second condition stops a last, partial block at toIndex.
        for (size_t lane = 0; lane < 4 && block + lane < toIndex; ++lane)
        {
            const size_t i = block + lane;
            if (randomMode || applyConstant)
            {
                // The seed and the salt fix the random factor, so a particle keeps its place
                // between the two curves or constants for life without storing it. In the constant
                // case, modifier 2 and dt 0.02 give scale 0.04, and a gravity of -9.81 on y
                // changes that velocity by -0.3924.
                const float scale =
                    (randomMode ? m_GravityModifier.Evaluate(t, SeedRandom01(p.m_RandomSeed.data()[i], kGravityModifierSalt)) : m) * dt[lane];
                velocity[0][i] += gs.x * scale;
                velocity[1][i] += gs.y * scale;
                velocity[2][i] += gs.z * scale;
            }
            for (int axis = 0; axis < 3; ++axis)
                p.m_AnimatedVelocity[axis].data()[i] = 0.0f;
            if (p.m_UsesRotationalSpeed && clearRotationalSpeed)
            {
                p.m_RotationalSpeed[2].data()[i] = 0.0f;
                // The x and y rotational speeds are touched only when rotation is 3D; otherwise
                // the z axis alone carries the spin.
                if (p.m_Uses3DRotation)
                    p.m_RotationalSpeed[0].data()[i] = p.m_RotationalSpeed[1].data()[i] = 0.0f;
            }
        }
    }
}

InitialModule::InitialModule(MemLabelId label)
    : m_StartLifetime(label)
    , m_StartSpeed(label)
    , m_StartColor(label)
    , m_StartSize(label)
    , m_StartSizeY(label)
    , m_StartSizeZ(label)
    , m_StartRotationX(label)
    , m_StartRotationY(label)
    , m_StartRotation(label)
    , m_GravityModifier(label)
    , m_RandomizeRotationDirection(0.0f)
    , m_MaxNumParticles(1000)
    , m_Size3D(false)
    , m_Rotation3D(false)
    , m_LegacyInheritVelocity(0.0f)
{
    // ResetToDefaults does not touch the streams, so they need their first seed here; ResetSeed
    // replaces it later.
    m_Random.Seed(0);
    ResetToDefaults();
}

void InitialModule::ResetToDefaults()
{
    m_Enabled = true;
    m_StartLifetime.Reset(kMinMaxConstant, 5.0f);
    m_StartSpeed.Reset(kMinMaxConstant, 5.0f);
    m_StartColor.Reset(kMinMaxGradientColor);
    m_StartSize.Reset(kMinMaxConstant, 1.0f);
    m_StartSizeY.Reset(kMinMaxConstant, 1.0f);
    m_StartSizeZ.Reset(kMinMaxConstant, 1.0f);
    m_StartRotationX.Reset(kMinMaxConstant, 0.0f);
    m_StartRotationY.Reset(kMinMaxConstant, 0.0f);
    m_StartRotation.Reset(kMinMaxConstant, 0.0f);
    m_GravityModifier.Reset(kMinMaxConstant, 0.0f);
    m_RandomizeRotationDirection = 0.0f;
    m_MaxNumParticles = 1000;
    m_Size3D = false;
    m_Rotation3D = false;
    m_Inherited = InheritedStartValues();
    m_LegacyInheritVelocity = 0.0f;
}

// Brings the settings into the ranges the start paths rely on. Transfer calls it last, after the
// gravity modifier has been read in either of its two formats, so that value is limited too.
void InitialModule::ClampAll()
{
    // The lower bound keeps lifetimes above zero, since the start code divides by them.
    ClampCurve(m_StartLifetime, 0.0001f, std::numeric_limits<float>::max());
    ClampCurve(m_StartSpeed, -kLimit, kLimit);
    ClampCurve(m_StartSize, 0.0f, kLimit);
    ClampCurve(m_StartSizeY, 0.0f, kLimit);
    ClampCurve(m_StartSizeZ, 0.0f, kLimit);
    ClampCurve(m_StartRotationX, -kMaxRotation, kMaxRotation);
    ClampCurve(m_StartRotationY, -kMaxRotation, kMaxRotation);
    ClampCurve(m_StartRotation, -kMaxRotation, kMaxRotation);
    ClampCurve(m_GravityModifier, -kLimit, kLimit);
    // Limits the share to 0..1: 2.5 becomes 1 and -0.3 becomes 0. A NaN fails the comparison and
    // becomes 0 as well.
    m_RandomizeRotationDirection = m_RandomizeRotationDirection > 0.0f ? std::min(m_RandomizeRotationDirection, 1.0f) : 0.0f;
    m_MaxNumParticles = std::max(m_MaxNumParticles, 0);
}

void InitialModule::Start(ParticleSystemParticles& p, const Matrix4x4f& emitterMatrix, size_t fromIndex, const float time[4])
{
    // Elements 12 to 14 of the matrix are its translation and 8 to 10 its z axis. The axis is
    // normalized to drop the emitter's scale; one of almost no length becomes zero instead of
    // being divided by a near-zero number.
    const Vector3f position(emitterMatrix.m_Data[12], emitterMatrix.m_Data[13], emitterMatrix.m_Data[14]);
    Vector3f forward(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    const float lengthSquared = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
    forward = lengthSquared > 1e-30f ? forward * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0.0f, 0.0f, 0.0f);
    // Four particles a block, one per random stream (lane k draws from stream k): every lane makes
    // the same draws in the same order, so the four streams step together in one register each.
    RandomStreams4 random(m_Random.state);
    const InheritedStartValues inherited = m_Inherited;
    const StartForm lifetimeForm(m_StartLifetime), sizeForm(m_StartSize), sizeYForm(m_StartSizeY), sizeZForm(m_StartSizeZ);
    const StartForm rotationForm(m_StartRotation), rotationXForm(m_StartRotationX), rotationYForm(m_StartRotationY);
    const bool uses3DSize = p.m_Uses3DSize, uses3DRotation = p.m_Uses3DRotation;
    // Infinity is the "not set" mark of the inherited time. A finite value replaces the per-lane
    // times, so all new particles then read the curves at that one time.
    const bool inheritedTime = std::isfinite(inherited.normalizedTime);
    const __m128 T = inheritedTime ? _mm_set1_ps(inherited.normalizedTime) : _mm_loadu_ps(time);
    const size_t end = p.GetCount();
    // Slots are filled up to the next multiple of four, so the arrays must have room for them:
    // with end = 6, indices 6 and 7 are written too.
    const size_t padded = RoundUpToMultiple(end, 4);
    // A constant colour is the same for every particle (its draw is still made).
    const bool constantColour = m_StartColor.GetMode() == kMinMaxGradientColor;
    // The inherited colour is multiplied in once here, while the other colour modes do it per
    // particle in the loop.
    const uint32_t constantColourBits = MultiplyColors(m_StartColor.Evaluate(0.0f, 0.0f), inherited.color).GetUInt32();
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 signThreshold = _mm_set1_ps(m_RandomizeRotationDirection);
    const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3);
    for (size_t block = fromIndex; block < end; block += 4)
    {
        // The count is 4 when fromIndex is a multiple of four. Otherwise the last block may be
        // short: from 6 to 11, padded is 12, so the blocks start at 6 with four lanes and at 10
        // with two.
        const int count = int(std::min<size_t>(4, padded - block));
        // A lane is on when its index is below count: a count of 2 turns on lanes 0 and 1, and
        // streams 2 and 3 stay where they are.
        const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(count), laneIndex);
        // The seed is the first draw of a block, followed by lifetime, size, rotation and colour.
        // Moving, adding or removing a draw changes all later values obtained from the same system
        // seed.
        const __m128i seeds = random.Next(lanes);
        Put(p.m_RandomSeed.data() + block, seeds, count);
        for (int axis = 0; axis < 3; ++axis)
        {
            Put(p.m_Position[axis].data() + block, _mm_set1_ps((&position.x)[axis]), count);
            // The velocity starts as a direction of unit length; m_StartSpeed is not applied here.
            Put(p.m_Velocity[axis].data() + block, _mm_set1_ps((&forward.x)[axis]), count);
            Put(p.m_AnimatedVelocity[axis].data() + block, zero, count);
        }
        Put(p.m_AgePercent.data() + block, zero, count);

        const __m128 lifetime = lifetimeForm.At(T, random.NextFloat(lanes));
        // The inverse is stored, so the product needs a floor before the division. An inherited
        // factor of 0.5 and a drawn lifetime of 5 give 1 / 2.5 = 0.4; a product of 0 gives 1 /
        // 0.00001.
        Put(p.m_InvStartLifetime.data() + block,
            _mm_div_ps(one, _mm_max_ps(_mm_set1_ps(0.00001f), _mm_mul_ps(_mm_set1_ps(inherited.lifetime), lifetime))),
            count);

        // max(v, 0) as std::max(v, 0.0f) gives it, a NaN kept.
        const __m128 sx = _mm_max_ps(zero, sizeForm.At(T, random.NextFloat(lanes)));
        __m128 size[3] = {_mm_mul_ps(_mm_set1_ps(inherited.size.x), sx), zero, zero};
        if (uses3DSize)
        {
            // With 3D arrays but a single size setting, y and z reuse the x value and draw
            // nothing. The inherited size still scales each axis on its own.
            __m128 sy = sx, sz = sx;
            if (m_Size3D)
            {
                sy = _mm_max_ps(zero, sizeYForm.At(T, random.NextFloat(lanes)));
                sz = _mm_max_ps(zero, sizeZForm.At(T, random.NextFloat(lanes)));
            }
            size[1] = _mm_mul_ps(_mm_set1_ps(inherited.size.y), sy);
            size[2] = _mm_mul_ps(_mm_set1_ps(inherited.size.z), sz);
        }
        const int sizeAxes = uses3DSize ? 3 : 1;
        for (int axis = 0; axis < sizeAxes; ++axis)
        {
            Put(p.m_StartSize[axis].data() + block, size[axis], count);
            // The current size starts equal to the start size, so it is valid before anything has
            // modified it.
            if (p.m_UsesCurrentSize)
                Put(p.m_CurrentSize[axis].data() + block, size[axis], count);
        }
        // The sign comes from the seed, not from a stream, so it costs no draw. With a threshold
        // of 0.25, a seed value of 0.2 gives -1 and 0.6 gives +1; the same sign applies to all
        // rotation axes of the particle.
        const __m128 sign =
            _mm_blendv_ps(_mm_set1_ps(-1.0f), one, _mm_cmpgt_ps(particle_simd::SeedRandom01x4(seeds, kRotationDirectionSalt), signThreshold));
        // The sign covers the inherited angle as well: 0.5 inherited plus 0.25 drawn with a sign
        // of -1 gives -0.75.
        Put(p.m_Rotation[2].data() + block,
            _mm_mul_ps(_mm_add_ps(_mm_set1_ps(inherited.rotation.z), rotationForm.At(T, random.NextFloat(lanes))), sign),
            count);
        if (uses3DRotation)
        {
            // When the arrays hold three axes but the setting is a single angle, x and y start at
            // 0 and no draws are made for them.
            __m128 rx = zero, ry = zero;
            if (m_Rotation3D)
            {
                rx = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(inherited.rotation.x), rotationXForm.At(T, random.NextFloat(lanes))), sign);
                ry = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(inherited.rotation.y), rotationYForm.At(T, random.NextFloat(lanes))), sign);
            }
            Put(p.m_Rotation[0].data() + block, rx, count);
            Put(p.m_Rotation[1].data() + block, ry, count);
        }
        if (p.m_UsesRotationalSpeed)
            for (int axis = uses3DRotation ? 0 : 2; axis < 3; ++axis)
                Put(p.m_RotationalSpeed[axis].data() + block, zero, count);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (p.m_UsesInitialVelocity)
                Put(p.m_InitialVelocity[axis].data() + block, zero, count);
            if (p.m_UsesNoiseSum)
                Put(p.m_NoiseSum[axis].data() + block, zero, count);
            if (p.m_UsesNoiseImpulse)
                Put(p.m_NoiseImpulse[axis].data() + block, zero, count);
            if (p.m_UsesAxisOfRotation)
                Put(p.m_AxisOfRotation[axis].data() + block, _mm_set1_ps((&inherited.axisOfRotation.x)[axis]), count);
        }
        // One, not zero, is the neutral value, because this is a factor.
        if (p.m_UsesSpeedModifier)
            Put(p.m_SpeedModifier.data() + block, one, count);
        // Drawn in every colour mode, so switching the mode does not shift the streams for the
        // blocks that follow.
        const __m128 colourDraw = random.NextFloat(lanes);
        if (constantColour)
            Put(p.m_StartColor.data() + block, _mm_set1_epi32(int32_t(constantColourBits)), count);
        else
        {
            alignas(16) float ts[4], draws[4];
            _mm_store_ps(ts, T);
            _mm_store_ps(draws, colourDraw);
            for (int lane = 0; lane < count; ++lane)
                p.m_StartColor.data()[block + size_t(lane)] =
                    MultiplyColors(m_StartColor.Evaluate(ts[lane], draws[lane]), inherited.color).GetUInt32();
        }
        for (int32_t a = 0; a < p.m_NumEmitAccumulators && a < 2; ++a)
            Put(p.m_EmitAccumulator[a].data() + block, zero, count);
        // This loop stops at end, not at the padded count: the flags and trails of the filler
        // slots are left alone, unlike the plain arrays.
        for (size_t i = block; i < std::min(block + size_t(count), end); ++i)
        {
            if (p.m_UsesLightBits)
                p.m_LightBits[i] = false;
            if (p.m_UsesTriggerBits)
                p.m_TriggerBits[i] = false;
            if (p.m_UsesTrails)
                p.m_Trails.ResetParticle(i);
        }
        for (int lane = 0; lane < count; ++lane)
        {
            const size_t i = block + size_t(lane);
            if (p.m_UsesRibbonId)
                p.m_RibbonId.data()[i] = inherited.ribbonId;
            if (p.m_UsesMeshIndex)
                p.m_MeshIndex.data()[i] = -1;
        }
        for (int s = 0; s < 2; ++s)
            if (p.m_UsesCustomData[s])
                for (int c = 0; c < 4; ++c)
                    Put(p.m_CustomData[s][c].data() + block, zero, count);
    }
    // Without this the next call would start from the old state and repeat the values just handed
    // out.
    random.StoreTo(m_Random.state);
}

void InitialModule::StartEmitParams(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, const ParticleSystemParticles& p,
                                    const Matrix4x4f& emitterMatrix, const ParticleSystemEmitParams& params, ParticleSystemParticleRecord* records,
                                    size_t count)
{
    const float T = state.time / settings.m_LengthInSec;
    // Each pass runs over all records before the next one; record i draws from stream i mod 4.
    const auto pass = [&](bool set, auto fill) {
        if (set)
            return;
        for (size_t i = 0; i < count; ++i)
            fill(records[i], int(i & 3));
    };
    pass(params.positionSet, [&](ParticleSystemParticleRecord& r, int) {
        r.position = Vector3f(emitterMatrix.m_Data[12], emitterMatrix.m_Data[13], emitterMatrix.m_Data[14]);
    });
    pass(params.velocitySet, [&](ParticleSystemParticleRecord& r, int) {
        r.velocity = Vector3f(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    });
    pass(params.axisOfRotationSet || !p.m_UsesAxisOfRotation,
         [&](ParticleSystemParticleRecord& r, int) { r.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f); });
    pass(params.rotationSet, [&](ParticleSystemParticleRecord& r, int lane) {
        if (p.m_Uses3DRotation)
        {
            // The x, y, z order is also the order of the draws. It differs from Start, which draws
            // z first, so the two paths do not give matching rotations from the same stream state.
            r.rotation.x = StartValue(m_StartRotationX, T, m_Random.NextFloat(lane));
            r.rotation.y = StartValue(m_StartRotationY, T, m_Random.NextFloat(lane));
            r.rotation.z = StartValue(m_StartRotation, T, m_Random.NextFloat(lane));
        }
        else
            r.rotation = Vector3f(0.0f, 0.0f, StartValue(m_StartRotation, T, m_Random.NextFloat(lane)));
    });
    pass(params.rotationalSpeedSet, [&](ParticleSystemParticleRecord& r, int) { r.rotationalSpeed = Vector3f(0.0f, 0.0f, 0.0f); });
    pass(params.startSizeSet, [&](ParticleSystemParticleRecord& r, int lane) {
        if (p.m_Uses3DSize)
        {
            r.startSize.x = std::max(StartValue(m_StartSize, T, m_Random.NextFloat(lane)), 0.0f);
            r.startSize.y = std::max(StartValue(m_StartSizeY, T, m_Random.NextFloat(lane)), 0.0f);
            r.startSize.z = std::max(StartValue(m_StartSizeZ, T, m_Random.NextFloat(lane)), 0.0f);
        }
        else
        {
            // One draw fills all three axes, so the record holds a uniform size even though only
            // one axis is in use.
            const float size = std::max(StartValue(m_StartSize, T, m_Random.NextFloat(lane)), 0.0f);
            r.startSize = Vector3f(size, size, size);
        }
    });
    pass(params.startColorSet, [&](ParticleSystemParticleRecord& r, int lane) { r.startColor = m_StartColor.Evaluate(T, m_Random.NextFloat(lane)); });
    pass(params.randomSeedSet, [&](ParticleSystemParticleRecord& r, int lane) { r.randomSeed = m_Random.Next(lane); });
    // A lifetime set by the script must already be in startLifetime; it is copied unclamped, so
    // that the remaining lifetime begins at the full value. Otherwise the drawn one is raised to
    // at least 0.00001.
    if (params.startLifetimeSet)
    {
        for (size_t i = 0; i < count; ++i)
            records[i].remainingLifetime = records[i].startLifetime;
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
        {
            const float lifetime = std::max(StartValue(m_StartLifetime, T, m_Random.NextFloat(int(i & 3))), 0.00001f);
            records[i].remainingLifetime = records[i].startLifetime = lifetime;
        }
    }
    pass(params.meshIndexSet, [&](ParticleSystemParticleRecord& r, int) { r.meshIndex = -1; });
}

void InitialModule::StartCatchUp(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& p, const Matrix4x4f& emitterMatrix,
                                 const Vector3f& emitterVelocity, const ParticleSystemProceduralEmission& record, size_t& count)
{
    // All particles of the record read the curves at the record's emission time; their different
    // ages do not enter into it.
    const float T = record.emissionTime / settings.m_LengthInSec;
    const Vector3f position(emitterMatrix.m_Data[12], emitterMatrix.m_Data[13], emitterMatrix.m_Data[14]);
    Vector3f forward(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    const float lengthSquared = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
    forward = lengthSquared > 1e-30f ? forward * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0.0f, 0.0f, 0.0f);
    // A negative count becomes 0 before the conversion to an unsigned type, where it would turn
    // into a huge number.
    const size_t n = size_t(std::max(record.count, 0));
    for (size_t k = 0; k < n; k += 4)
    {
        float lifetime[4];
        float remaining[4];
        bool alive = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t index = k + size_t(lane);
            // The first spacedCount particles are spread out in age and the rest share the base
            // age. With age 0.1, spacing 0.05 and firstOffset 0.5, index 2 is 0.1 + 0.05 * 2.5 =
            // 0.225 old.
            const float age = index < record.spacedCount ? record.age + record.spacing * (record.firstOffset + float(index)) : record.age;
            // All four lanes draw, even past n in the last block, which keeps the streams in step
            // with each other.
            lifetime[lane] = std::max(StartValue(m_StartLifetime, T, m_Random.NextFloat(lane)), 0.000001f);
            remaining[lane] = lifetime[lane] - age;
            // Lanes at or past n are filler and must not keep a block: with n = 6, lanes 2 and 3
            // of the second block are ignored.
            alive = alive || (index < n && remaining[lane] > 0.0f);
        }
        // A skipped block leaves count unchanged, so the next living block takes its slots. It has
        // used up one draw per stream and no more.
        if (!alive)
            continue;
        // If one particle of the block lives, all four slots are written, including those of dead
        // particles and filler lanes.
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = count + size_t(lane);
            const uint32_t seed = m_Random.Next(lane);
            p.m_RandomSeed[i] = seed;
            for (int axis = 0; axis < 3; ++axis)
            {
                p.m_Position[axis][i] = (&position.x)[axis];
                p.m_Velocity[axis][i] = (&forward.x)[axis];
                p.m_AnimatedVelocity[axis][i] = 0.0f;
            }
            // Age is stored as a percentage of the lifetime: a lifetime of 4 with 3 remaining
            // gives 25. A particle already dead within a kept block ends above 100, for example
            // 125 for a lifetime of 2 and -0.5 remaining. A negative age is raised to 0.
            p.m_AgePercent[i] = std::max(1.0f - remaining[lane] / lifetime[lane], 0.0f) * 100.0f;
            p.m_InvStartLifetime[i] = 1.0f / lifetime[lane];
            const float sx = std::max(StartValue(m_StartSize, T, m_Random.NextFloat(lane)), 0.0f);
            p.m_StartSize[0][i] = sx;
            if (p.m_Uses3DSize)
            {
                float sy = sx;
                float sz = sx;
                if (m_Size3D)
                {
                    sy = std::max(StartValue(m_StartSizeY, T, m_Random.NextFloat(lane)), 0.0f);
                    sz = std::max(StartValue(m_StartSizeZ, T, m_Random.NextFloat(lane)), 0.0f);
                }
                p.m_StartSize[1][i] = sy;
                p.m_StartSize[2][i] = sz;
            }
            const float sign = SeedRandom01(seed, kRotationDirectionSalt) > m_RandomizeRotationDirection ? 1.0f : -1.0f;
            if (p.m_UsesCurrentSize)
                for (int axis = 0; axis < (p.m_Uses3DSize ? 3 : 1); ++axis)
                    p.m_CurrentSize[axis][i] = p.m_StartSize[axis][i];
            p.m_Rotation[2][i] = StartValue(m_StartRotation, T, m_Random.NextFloat(lane)) * sign;
            if (p.m_Uses3DRotation)
            {
                float rx = 0.0f;
                float ry = 0.0f;
                if (m_Rotation3D)
                {
                    rx = StartValue(m_StartRotationX, T, m_Random.NextFloat(lane)) * sign;
                    ry = StartValue(m_StartRotationY, T, m_Random.NextFloat(lane)) * sign;
                }
                p.m_Rotation[0][i] = rx;
                p.m_Rotation[1][i] = ry;
            }
            if (p.m_UsesRotationalSpeed)
                for (int axis = p.m_Uses3DRotation ? 0 : 2; axis < 3; ++axis)
                    p.m_RotationalSpeed[axis][i] = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                // Particles made here carry the emitter's velocity passed in, where Start writes
                // zero.
                if (p.m_UsesInitialVelocity)
                    p.m_InitialVelocity[axis][i] = (&emitterVelocity.x)[axis];
                if (p.m_UsesNoiseSum)
                    p.m_NoiseSum[axis][i] = 0.0f;
                if (p.m_UsesNoiseImpulse)
                    p.m_NoiseImpulse[axis][i] = 0.0f;
                if (p.m_UsesAxisOfRotation)
                    p.m_AxisOfRotation[axis][i] = axis == 2 ? 1.0f : 0.0f;
            }
            if (p.m_UsesSpeedModifier)
                p.m_SpeedModifier[i] = 1.0f;
            p.m_StartColor[i] = m_StartColor.Evaluate(T, m_Random.NextFloat(lane)).GetUInt32();
            for (int32_t a = 0; a < p.m_NumEmitAccumulators && a < 2; ++a)
                p.m_EmitAccumulator[a][i] = 0.0f;
            // Slots at or past the particle count are skipped for the flags and, below, for the
            // trails, since the four-slot write may run beyond it.
            if (p.m_UsesLightBits && i < p.GetCount())
                p.m_LightBits[i] = false;
            for (int s = 0; s < 2; ++s)
                if (p.m_UsesCustomData[s])
                    for (int c = 0; c < 4; ++c)
                        p.m_CustomData[s][c][i] = 0.0f;
            if (p.m_UsesMeshIndex)
                p.m_MeshIndex[i] = -1;
            if (p.m_UsesTrails && i < p.GetCount())
                p.m_Trails.ResetParticle(i);
        }
        // Grows by the real particles only. Starting at 10 with n = 6 and both blocks kept, slots
        // 10 to 17 are written but count ends at 16, leaving the two filler slots outside.
        count += std::min(n - k, size_t(4));
    }
}
