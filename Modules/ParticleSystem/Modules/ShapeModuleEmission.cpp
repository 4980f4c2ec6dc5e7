// The shape module's emission: per shape and multi-mode value a loop over groups of four new
// particles that computes local positions, directions and texture coordinates, the writer that
// shapes the directions and carries both through the shape and emitter matrices into the
// particles, and the mesh loop with its vertex, edge and triangle samplers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Simd/SimdMath.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
// Turns an azimuth in radians into a texture coordinate: half a circle, 3.1415927, becomes 0.5.
constexpr float kTurnsPerRadian = 0.15915494f;
// Just past 100 percent of the lifetime. The mesh loop writes this age into a particle instead of
// removing it, so indexes and the particle count stay fixed while the loop runs.
constexpr float kDeadAge = 100.00001f;

// Four particles' vectors as structure of arrays.
struct Vec4x3
{
    float x[4], y[4], z[4];
};

// Rounded towards minus infinity from the truncation.
float FloorFromTrunc(float v)
{
    // Truncation goes towards zero, so it is one too high for negative fractions: -1.5 truncates
    // to -1, which is greater than -1.5, and becomes -2. 1.5 stays at 1.
    const float t = std::trunc(v);
    return t > v ? t - 1.0f : t;
}

// Sine and cosine of four angles: reduced by multiples of pi/4 in three parts, then the two
// minimax polynomials of the octant, with the signs of the octant.
void SinCos4(__m128 angle, __m128& outSin, __m128& outCos)
{
    const __m128 signMask = simd::SignMask();
    __m128 signSin = _mm_and_ps(angle, signMask);
    __m128 x = simd::Abs(angle);
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(x, _mm_set1_ps(1.2732395f))); // 4 / pi
    // Rounds the octant number up to an even one, so that the remainder lies within pi/4 either
    // side of zero, where the polynomials hold. For an angle of 1.0 the octant is 1, j becomes 2
    // and the remainder is 1.0 - 1.5708 = -0.5708.
    j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
    const __m128 y = _mm_cvtepi32_ps(j);
    // Bit 2 of j tells whether the angle is in the second half turn. Shifted by 29 it lands on the
    // float's sign bit, so an xor negates the sine.
    const __m128 swapSin = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(j, _mm_set1_epi32(4)), 29));
    // Set where bit 1 of j is clear: there the sine comes from the sine polynomial. Elsewhere the
    // two polynomials change places, as for 1.0, whose sine is the cosine polynomial at -0.5708,
    // about 0.8415.
    const __m128 polyMask = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, _mm_set1_epi32(2)), _mm_setzero_si128()));
    const __m128 swapCos = _mm_castsi128_ps(_mm_slli_epi32(_mm_andnot_si128(_mm_sub_epi32(j, _mm_set1_epi32(2)), _mm_set1_epi32(4)), 29));
    // Subtracting pi/4 in three parts keeps the low bits. The first constant has few significant
    // bits, so its product with a moderate y is exact; a single subtraction with a rounded pi/4
    // would lose accuracy as the angle grows.
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(0.78515625f)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(2.4187564849853515625e-4f)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(3.77489497744594108e-8f)));
    signSin = _mm_xor_ps(signSin, swapSin);
    const __m128 z = _mm_mul_ps(x, x);
    // The cosine polynomial in z = x * x, evaluated from the highest term down, with 1 - z / 2
    // added last because those are the largest terms.
    __m128 c = _mm_set1_ps(2.443315711809948e-5f);
    c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(-1.388731625493765e-3f));
    c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(4.166664568298827e-2f));
    c = _mm_mul_ps(_mm_mul_ps(c, z), z);
    c = _mm_add_ps(_mm_sub_ps(c, _mm_mul_ps(z, _mm_set1_ps(0.5f))), _mm_set1_ps(1.0f));
    __m128 sn = _mm_set1_ps(-1.9515295891e-4f);
    sn = _mm_add_ps(_mm_mul_ps(sn, z), _mm_set1_ps(8.3321608736e-3f));
    sn = _mm_add_ps(_mm_mul_ps(sn, z), _mm_set1_ps(-1.6666654611e-1f));
    sn = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sn, z), x), x);
    outSin = _mm_xor_ps(simd::Select(polyMask, sn, c), signSin);
    outCos = _mm_xor_ps(simd::Select(polyMask, c, sn), swapCos);
}

void SinCos4(const float angle[4], float outSin[4], float outCos[4])
{
    __m128 s, c;
    SinCos4(_mm_loadu_ps(angle), s, c);
    _mm_storeu_ps(outSin, s);
    _mm_storeu_ps(outCos, c);
}

// The square root of four non-negative values (0 stays 0).
void Sqrt4(const float in[4], float out[4])
{
    // The maximum with zero catches inputs that rounding pushed slightly below zero, such as 1 - z
    // * z at a pole. A NaN lane also becomes 0, because the maximum returns its second operand
    // then.
    _mm_storeu_ps(out, _mm_sqrt_ps(_mm_max_ps(_mm_loadu_ps(in), _mm_setzero_ps())));
}

// The cube root of four values in [0, 1]: a first guess from the exponent bits, then Newton steps
// y - (y^3 - x) / (3 y^2); 0 stays 0.
void Cbrt4(const float in[4], float out[4])
{
    const __m128 x = _mm_loadu_ps(in);
    __m128i bits = _mm_castps_si128(x);
    // bits / 3 + (127 - 127 / 3) << 23, dividing the integer by 3 through a float.
    const __m128 third = _mm_mul_ps(_mm_cvtepi32_ps(bits), _mm_set1_ps(1.0f / 3.0f));
    // Dividing the bits by 3 divides the exponent by 3, and the added constant restores the
    // exponent bias. An input of 1 gives a first guess of about 0.981, close enough for the four
    // Newton steps to converge.
    bits = _mm_add_epi32(_mm_cvttps_epi32(third), _mm_set1_epi32(709921077));
    __m128 y = _mm_castsi128_ps(bits);
    const __m128 oneThird = _mm_set1_ps(1.0f / 3.0f);
    for (int step = 0; step < 4; ++step)
    {
        const __m128 y2 = _mm_mul_ps(y, y);
        y = _mm_sub_ps(y, _mm_mul_ps(_mm_div_ps(_mm_sub_ps(_mm_mul_ps(y2, y), x), y2), oneThird));
    }
    // The Newton steps only shrink the guess for an input of 0 and don't reach it, so tiny, zero
    // and negative lanes are set to exactly 0 here.
    _mm_storeu_ps(out, simd::Select(_mm_cmple_ps(x, _mm_set1_ps(1e-30f)), _mm_setzero_ps(), y));
}

// The normalising rule for four vectors: the vector over its length (a reciprocal square root
// estimate with two Newton steps), (0, 0, 1) for a squared length of at most 1e-30.
void Normalize4(__m128& x, __m128& y, __m128& z)
{
    const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 valid = _mm_cmpgt_ps(l2, _mm_set1_ps(1e-30f));
    // This runs for degenerate lanes as well. Their results are dropped by the mask below, and
    // since a NaN length fails the comparison too, such a lane also ends as (0, 0, 1).
    const __m128 inverse = simd::ReciprocalSqrt(l2);
    x = simd::Select(valid, _mm_mul_ps(x, inverse), _mm_setzero_ps());
    y = simd::Select(valid, _mm_mul_ps(y, inverse), _mm_setzero_ps());
    z = simd::Select(valid, _mm_mul_ps(z, inverse), _mm_set1_ps(1.0f));
}

// A random unit vector from two draws (azimuth, then height).
void RandomUnitVector(ShapeRandom4& random, Vec4x3& out)
{
    float a[4], b[4];
    // The order of the two draws is part of the result: swapping them gives different particles
    // from the same random state.
    random.NextFloat(a);
    random.NextFloat(b);
    __m128 s, c;
    SinCos4(_mm_mul_ps(_mm_set1_ps(kTwoPi), _mm_loadu_ps(a)), s, c);
    // A height that is uniform in [-1, 1], together with a uniform azimuth, spreads the points
    // evenly over the sphere's surface. For b = 0.75 the height is 0.5 and the circle at that
    // height has radius sqrt(0.75), about 0.866.
    const __m128 z = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), _mm_loadu_ps(b)), _mm_set1_ps(1.0f));
    const __m128 radius = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(z, z)), _mm_setzero_ps()));
    _mm_storeu_ps(out.x, _mm_mul_ps(radius, c));
    _mm_storeu_ps(out.y, _mm_mul_ps(radius, s));
    _mm_storeu_ps(out.z, z);
}

// The columns (x, y, z) of a matrix.
struct Columns3
{
    float c[4][3];

    // The source is stored column by column, so element (row, column) is at column * 4 + row. The
    // fourth row is dropped, which is enough for affine matrices.
    static Columns3 From(const Matrix4x4f& m)
    {
        Columns3 out;
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                out.c[column][row] = m.m_Data[column * 4 + row];
        return out;
    }
    float Apply(int row, float x, float y, float z) const { return c[0][row] * x + c[1][row] * y + c[2][row] * z; }
};

// What every emitter hands on for one group of four particles.
struct ShapeWriteArgs
{
    Columns3 emitter; // D: columns 0..2 used
    Columns3 shape;   // M: columns 0..2 rotation and scale, 3 translation
    // An amount of 0 skips its step in WriteShapeGroup, and for the two random ones also their
    // draws, so switching one on shifts the random values that later particles get.
    float randomDirection, sphericalDirection, randomPosition;
    // Both flags take effect just where the particles carry the matching arrays: 3D rotation for
    // the first, an axis of rotation for the second.
    bool align, writeAxis;
};

// Normalises and shapes the directions, offsets the positions, carries both through M and D,
// adds the positions, replaces the velocities and turns the particles to their direction.
void WriteShapeGroup(const ShapeWriteArgs& args, ParticleSystemParticles& particles, size_t i, Vec4x3& P, Vec4x3& V, ShapeRandom4& random)
{
    // Whole groups of four are loaded and stored from index i, even if the last group holds fewer
    // new particles. The particle arrays therefore need storage up to the next full group past
    // their count.
    __m128 vx = _mm_loadu_ps(V.x), vy = _mm_loadu_ps(V.y), vz = _mm_loadu_ps(V.z);
    __m128 px = _mm_loadu_ps(P.x), py = _mm_loadu_ps(P.y), pz = _mm_loadu_ps(P.z);
    // The emitters may hand in directions of another length, as the cone does. Normalising first
    // makes the amounts below true weights between unit vectors.
    Normalize4(vx, vy, vz);
    // Moves v the given fraction of the way to the target: from 1 towards 0 with amount 0.25 gives
    // 0.75, and amount 1 replaces v. The blended vector is shorter than a unit in general and is
    // normalised again only after the shape matrix.
    const auto blend = [](__m128& v, __m128 target, __m128 amount) { v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(target, v), amount)); };
    if (args.randomDirection > 0.0f)
    {
        Vec4x3 r;
        RandomUnitVector(random, r);
        const __m128 amount = _mm_set1_ps(args.randomDirection);
        blend(vx, _mm_loadu_ps(r.x), amount);
        blend(vy, _mm_loadu_ps(r.y), amount);
        blend(vz, _mm_loadu_ps(r.z), amount);
    }
    if (args.sphericalDirection > 0.0f)
    {
        // The target points from the shape's origin to the particle, still in shape space. This
        // has to precede the random offset below, or the offset would bend the direction too. A
        // particle at the origin gets (0, 0, 1) as its target.
        __m128 sx = px, sy = py, sz = pz;
        Normalize4(sx, sy, sz);
        const __m128 amount = _mm_set1_ps(args.sphericalDirection);
        blend(vx, sx, amount);
        blend(vy, sy, amount);
        blend(vz, sz, amount);
    }
    if (args.randomPosition > 0.0f)
    {
        Vec4x3 r;
        RandomUnitVector(random, r);
        const __m128 amount = _mm_set1_ps(args.randomPosition);
        // The offset is a unit vector times the amount, so each particle moves by exactly that
        // distance in a random direction, not by up to that distance.
        px = _mm_add_ps(px, _mm_mul_ps(_mm_loadu_ps(r.x), amount));
        py = _mm_add_ps(py, _mm_mul_ps(_mm_loadu_ps(r.y), amount));
        pz = _mm_add_ps(pz, _mm_mul_ps(_mm_loadu_ps(r.z), amount));
    }
    const Columns3& M = args.shape;
    const Columns3& D = args.emitter;
    // Row `row` of columns c0..c2 applied to (x, y, z), four lanes at once.
    const auto apply = [](const Columns3& m, int row, __m128 x, __m128 y, __m128 z) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m.c[0][row]), x), _mm_mul_ps(_mm_set1_ps(m.c[1][row]), y)),
                          _mm_mul_ps(_mm_set1_ps(m.c[2][row]), z));
    };
    // The shape matrix is applied with its translation, the emitter matrix with its three axis
    // columns alone. The emitter's translation is not added here.
    const __m128 wx = _mm_add_ps(apply(M, 0, px, py, pz), _mm_set1_ps(M.c[3][0]));
    const __m128 wy = _mm_add_ps(apply(M, 1, px, py, pz), _mm_set1_ps(M.c[3][1]));
    const __m128 wz = _mm_add_ps(apply(M, 2, px, py, pz), _mm_set1_ps(M.c[3][2]));
    px = apply(D, 0, wx, wy, wz);
    py = apply(D, 1, wx, wy, wz);
    pz = apply(D, 2, wx, wy, wz);
    // The result is an offset added to what the arrays hold, so the new particles must have their
    // starting positions before the shape runs.
    float* position[3] = {particles.m_Position[0].data() + i, particles.m_Position[1].data() + i, particles.m_Position[2].data() + i};
    _mm_storeu_ps(position[0], _mm_add_ps(_mm_loadu_ps(position[0]), px));
    _mm_storeu_ps(position[1], _mm_add_ps(_mm_loadu_ps(position[1]), py));
    _mm_storeu_ps(position[2], _mm_add_ps(_mm_loadu_ps(position[2]), pz));
    __m128 tx = apply(M, 0, vx, vy, vz), ty = apply(M, 1, vx, vy, vz), tz = apply(M, 2, vx, vy, vz);
    // Normalising between the two matrices keeps the shape's scale out of the speed: a shape
    // stretched ten times turns the directions but does not lengthen them. A scale in the emitter
    // matrix does remain in the velocity.
    Normalize4(tx, ty, tz);
    _mm_storeu_ps(particles.m_Velocity[0].data() + i, apply(D, 0, tx, ty, tz));
    _mm_storeu_ps(particles.m_Velocity[1].data() + i, apply(D, 1, tx, ty, tz));
    _mm_storeu_ps(particles.m_Velocity[2].data() + i, apply(D, 2, tx, ty, tz));
    // Hands the results back for the steps below and the caller. P is now the offset after both
    // matrices, while V is the blended direction in shape space, before either matrix and not
    // normalised.
    _mm_storeu_ps(P.x, px);
    _mm_storeu_ps(P.y, py);
    _mm_storeu_ps(P.z, pz);
    _mm_storeu_ps(V.x, vx);
    _mm_storeu_ps(V.y, vy);
    _mm_storeu_ps(V.z, vz);
    if (particles.m_Uses3DRotation && args.align)
    {
        float* pitchOut = particles.m_Rotation[0].data() + i;
        float* yawOut = particles.m_Rotation[1].data() + i;
        for (int k = 0; k < 4; ++k)
        {
            // The squared length of the direction's part in the XZ plane. It decides whether a yaw
            // can be derived from the direction at all.
            const float h2 = V.x[k] * V.x[k] + V.z[k] * V.z[k];
            float sx, cz;
            if (h2 > 1e-30f)
            {
                const float h = std::sqrt(h2);
                sx = -V.x[k] / h;
                cz = V.z[k] / h;
            }
            else
            {
                // The direction points straight up or down, where the division by h would fail.
                // The sign of y takes the place of the sine, so (0, 1, 0) gives a pitch and a yaw
                // of -pi/2 each.
                sx = V.y[k];
                cz = 0.0f;
            }
            // With the values above, the second argument reduces to the horizontal length h, so
            // the pitch is atan2(-y, h). The yaw is atan2(x, -z) for a direction that is not
            // vertical: (1, 0, 0) gives pi/2 and (0, 0, 1) gives pi. Both angles are added to the
            // rotation the particle already has.
            pitchOut[k] += std::atan2(-V.y[k], V.z[k] * cz - V.x[k] * sx);
            yawOut[k] += std::atan2(-sx, -cz);
        }
    }
    if (particles.m_UsesAxisOfRotation && args.writeAxis)
    {
        float* axis[3] = {
            particles.m_AxisOfRotation[0].data() + i, particles.m_AxisOfRotation[1].data() + i, particles.m_AxisOfRotation[2].data() + i};
        for (int k = 0; k < 4; ++k)
        {
            // The direction turned by 90 degrees in the XY plane, which is perpendicular to it:
            // (1, 0, 0) gives the axis (0, 1, 0).
            float ax = -V.y[k], ay = V.x[k];
            // A direction within 0.1 of the Z axis says too little about a plane angle; (0.05, 0,
            // 1) gives 0.0025. The particle's offset from the emitter is used instead, and if that
            // is as short, the fixed axis (0, 1, 0).
            if (ax * ax + ay * ay <= 0.01f)
                ax = -P.y[k], ay = P.x[k];
            const float l2 = ax * ax + ay * ay;
            if (l2 <= 0.01f)
                ax = 0.0f, ay = 1.0f;
            else
            {
                const float inverse = 1.0f / std::sqrt(l2);
                ax *= inverse, ay *= inverse;
            }
            axis[0][k] = ax;
            axis[1][k] = ay;
            axis[2][k] = 0.0f;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Multi-mode values.

// Where the value of one multi-mode parameter comes from in one emission call.
struct MultiModeSource
{
    // The values run from 0 to R: radians for an arc, the radius for an edge, and 1 for the
    // fraction along a mesh.
    float R = 0.0f;     // range
    // Values are snapped down to multiples of S. With 0 there is no snapping, and the tests for S
    // > 0 also keep the divisions by S from dividing by zero.
    float S = 0.0f;     // step
    float now = 0.0f;   // phase now (scaled to the range's unit)
    float start = 0.0f; // phase at the start of the step
    // These two place each particle inside the time step. With an interval of 0.25 and an
    // accumulator of 0.5, the third particle (offset 2) gets the time 0.25 * 2.5 = 0.625, nearer
    // the start of the step than its end.
    float emitInterval = 0.0f;
    float toEmitAccumulator = 0.0f;
    // Offsets are counted from here in unsigned arithmetic, so an index passed to the methods
    // below must not be smaller.
    size_t firstIndex = 0;
    float inverseDivisor = 1.0f;

    // The emission time of particle index: 0 the end of the step, 1 its start.
    float TimeOf(size_t index) const { return std::clamp(emitInterval * (toEmitAccumulator + float(index - firstIndex)), 0.0f, 1.0f); }

    float Random(float u) const
    {
        if (S > 0.0f)
        {
            // The number of steps is R / S rounded up, so a last, shorter step is as likely as the
            // others. With R = 1 and S = 0.3 there are four steps, and u = 0.9 gives floor(3.6) =
            // 3, so the value is 0.9.
            const float ratio = R / S;
            float n = std::trunc(ratio);
            if (ratio > n)
                n += 1.0f;
            return S * FloorFromTrunc((S * n * u) / S);
        }
        return R * u;
    }
    float Phase(size_t index) const
    {
        // Interpolates from the phase at the end of the step back to the one at its start, so
        // particles emitted within one frame are spread along the path and don't pile up at its
        // end. From 1.1 back to 0.9, the time 0.5 gives 1.0, and a step of 0.3 then snaps it to
        // 0.9.
        float p = now + TimeOf(index) * (start - now);
        if (S > 0.0f)
            p = S * FloorFromTrunc(p / S);
        return p;
    }
    float Loop(size_t index) const
    {
        // An empty range has one possible value. Returning it here also avoids the division by R;
        // written this way round, the test catches a NaN range as well.
        if (!(R > 0.0f))
            return 0.0f;
        const float p = Phase(index);
        // The remainder keeps the sign of the phase, so a phase running backwards needs the range
        // added. With R = 2, 4.5 becomes 0.5, and -0.5 becomes 1.5.
        float value = p - R * std::trunc(p / R);
        if (value < 0.0f)
            value += R;
        return value;
    }
    float PingPong(size_t index) const
    {
        if (!(R > 0.0f))
            return 0.0f;
        const float x = Phase(index) * (1.0f / R);
        // Folds the phase into a period of two ranges, one for the way out and one for the way
        // back.
        float q = std::fabs(x - 2.0f * std::trunc(x / 2.0f));
        // The way back is mirrored. With R = 2 and a phase of 3, x is 1.5, q becomes 0.499999 and
        // the value is just under 1. The small subtraction matters at the turning point: q = 1
        // would stay 1, and taking the fraction below would make it 0, so the particle would jump
        // to the start.
        if (q >= 1.0f)
            q = 2.0f - q - 0.000001f;
        q = q - FloorFromTrunc(q);
        return R * q;
    }
    float Spread(size_t index) const
    {
        // Depends on the particle's place within this call alone, not on time or phase. The
        // divisor from SourceFor decides whether the last particle lands on the end of the range.
        float value = R * (float(index - firstIndex) * inverseDivisor);
        if (S > 0.0f)
            value = S * FloorFromTrunc(value / S);
        return value;
    }
};

// The four values of a group by the mode (random draws once, the others draw nothing).
template<int kMode>
void MultiModeValues(const MultiModeSource& source, ShapeRandom4& random, size_t first, float out[4])
{
    if constexpr (kMode == kMultiModeRandom)
    {
        float u[4];
        random.NextFloat(u);
        for (int k = 0; k < 4; ++k)
            out[k] = source.Random(u[k]);
    }
    else
        for (int k = 0; k < 4; ++k)
        {
            // The index into the particle arrays, not the offset within the call; the source
            // subtracts its first index itself.
            const size_t index = first + size_t(k);
            if constexpr (kMode == kMultiModeLoop)
                out[k] = source.Loop(index);
            else if constexpr (kMode == kMultiModePingPong)
                out[k] = source.PingPong(index);
            else
                out[k] = source.Spread(index);
        }
}

}

// ---------------------------------------------------------------------------------------------

struct ShapeEmission
{
    // References to the caller's objects, so an instance lives for one emission call. The random
    // state belongs to the module, and each draw here moves it on for the next call.
    ShapeModule& module;
    ParticleSystemParticles& particles;
    ShapeWriteArgs args;
    ShapeTextureSampler sampler;
    // The new particles are those from this index up to End(). The ones before it are left alone.
    size_t firstIndex;

    size_t End() const { return particles.GetCount(); }

    // The common end of the analytic shapes. The texture coordinates were taken from the point
    // chosen in the shape, so the texture is not affected by random offsets or by the matrices.
    void Finish(size_t i, Vec4x3& P, Vec4x3& V, const float u[4], const float v[4])
    {
        WriteShapeGroup(args, particles, i, P, V, module.m_Random);
        if (sampler.IsActive())
            sampler.Apply(particles, i, u, v);
    }

    // Turns a module parameter and its stored phases into the units the emitters work in. Count is
    // the number of new particles and matters for the burst spread alone.
    MultiModeSource SourceFor(const MultiModeParameter& parameter, MultiModeKind kind, const ParticleSystemEmissionState& emission,
                              size_t count) const
    {
        MultiModeSource source;
        const bool isArc = kind == kMultiModeArc;
        source.R = isArc ? parameter.value * 0.017453292f : parameter.value;
        // The spread is a fraction of the range, so 0.25 on a 360 degree arc gives steps of 90
        // degrees.
        source.S = source.R * parameter.spread;
        // The stored arc phases count whole turns and become radians here. The other kinds use
        // their phase as it is.
        const float unit = isArc ? 3.1415927f * 2.0f : 1.0f;
        source.now = module.m_Positions[kind] * unit;
        source.start = module.m_PreviousPositions[kind] * unit;
        source.emitInterval = emission.emitInterval;
        source.toEmitAccumulator = emission.toEmitAccumulator;
        source.firstIndex = firstIndex;
        float divisor;
        // On a full circle the end coincides with the start, so the divisor is the count: four
        // particles stand at 0, 90, 180 and 270 degrees. An open arc or a line divides by count -
        // 1 and uses both ends: five particles over 180 degrees stand at 0, 45, 90, 135 and 180.
        // With one particle or none, the divisor is 1.
        if (isArc && parameter.value == 360.0f)
            divisor = float(std::max<size_t>(count, 1));
        else
            divisor = count <= 1 ? 1.0f : float(count - 1);
        source.inverseDivisor = 1.0f / divisor;
        return source;
    }

    // Picks a unit direction from an azimuth and a height, then a distance along it. The direction
    // doubles as the velocity, so particles leave radially.
    template<int kMode>
    void Sphere(const MultiModeSource& source, bool hemisphere)
    {
        const float r = module.radius.value;
        const float T = module.radiusThickness;
        // The inner radius cubed, as a fraction of the outer volume: thickness 0.5 gives 0.125 and
        // thickness 0 gives 1, the bare surface. Full thickness is handled apart because the
        // logarithm of 0 has no finite value.
        const float inner = T >= 1.0f ? 0.0f : std::exp2(3.0f * std::log2(1.0f - T));
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float theta[4], a[4], b[4];
            MultiModeValues<kMode>(source, module.m_Random, i, theta);
            module.m_Random.NextFloat(a);
            Vec4x3 P, V;
            float u[4], v[4], sinT[4], cosT[4], q[4], s[4], volume[4], root[4];
            SinCos4(theta, sinT, cosT);
            for (int k = 0; k < 4; ++k)
            {
                // The hemisphere halves the range of v to the upper part, so z = 2v - 1 runs from
                // 0 to 1 instead of -1 to 1.
                v[k] = hemisphere ? a[k] * 0.5f + 0.5f : a[k];
                V.z[k] = 2.0f * v[k] - 1.0f;
                q[k] = 1.0f - V.z[k] * V.z[k];
            }
            Sqrt4(q, s);
            for (int k = 0; k < 4; ++k)
            {
                V.x[k] = s[k] * cosT[k];
                V.y[k] = s[k] * sinT[k];
                u[k] = theta[k] * kTurnsPerRadian;
            }
            module.m_Random.NextFloat(b);
            // Blends between the inner and the full volume, and the cube root turns that into a
            // distance, which fills the shell evenly. With radius 2 and inner 0.125, b = 1 gives 2
            // * 0.5 = 1 and b = 0 gives 2.
            for (int k = 0; k < 4; ++k)
                volume[k] = b[k] * inner + (1.0f - b[k]);
            Cbrt4(volume, root);
            for (int k = 0; k < 4; ++k)
            {
                const float distance = r * root[k];
                P.x[k] = V.x[k] * distance;
                P.y[k] = V.y[k] * distance;
                P.z[k] = V.z[k] * distance;
            }
            Finish(i, P, V, u, v);
        }
    }

    // Picks a point on the base disc and tilts the direction by that point's distance from the
    // centre: the middle goes straight along Z, the rim leaves at the full cone angle. The volume
    // variant then moves the point along its direction.
    template<int kMode>
    void Cone(const MultiModeSource& source, bool volume)
    {
        const float r = module.radius.value;
        const float alpha = module.angle * 0.017453292f;
        const float sinA = std::sin(alpha), cosA = std::cos(alpha);
        // The smallest squared distance from the centre, as a fraction of the squared radius: a
        // thickness of 0.75 gives 0.25, so points start at half the radius. The lower limit keeps
        // full thickness just off the centre.
        const float k0 = std::max(1.0f - module.radiusThickness, 0.001f);
        const float amount = module.randomDirectionAmount;
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float theta[4], a[4];
            MultiModeValues<kMode>(source, module.m_Random, i, theta);
            module.m_Random.NextFloat(a);
            Vec4x3 P, V;
            float u[4], v[4], c[4], cosT[4], sinT[4], px[4], py[4], K[4];
            // Interpolating the squared distance and taking the root afterwards spreads the points
            // evenly over the area. Interpolating the distance itself would crowd them towards the
            // middle.
            for (int k = 0; k < 4; ++k)
                K[k] = k0 * a[k] + (1.0f - a[k]);
            Sqrt4(K, c);
            SinCos4(theta, sinT, cosT);
            for (int k = 0; k < 4; ++k)
            {
                px[k] = c[k] * cosT[k];
                py[k] = c[k] * sinT[k];
                u[k] = K[k] * cosT[k] * 0.5f + 0.5f;
                v[k] = K[k] * sinT[k] * 0.5f + 0.5f;
                P.x[k] = r * px[k];
                P.y[k] = r * py[k];
                P.z[k] = 0.0f;
            }
            // The plain cone randomises its direction here, by moving the disc point that sets the
            // tilt towards a second random one. For amounts up to 1 the mixed point stays in the
            // unit disc, so no particle leaves the cone. PlaceNewParticles clears the general
            // amount for this shape, hence the value is read from the module.
            if (!volume && amount > 0.0f)
            {
                float b[4], c2[4], phi[4], sinP[4], cosP[4], rho2[4], rho[4];
                module.m_Random.NextFloat(b);
                module.m_Random.NextFloat(c2);
                for (int k = 0; k < 4; ++k)
                {
                    phi[k] = kTwoPi * b[k];
                    rho2[k] = 0.001f * c2[k] + (1.0f - c2[k]);
                }
                SinCos4(phi, sinP, cosP);
                Sqrt4(rho2, rho);
                for (int k = 0; k < 4; ++k)
                {
                    // P was filled from the old values above, so this changes the direction and
                    // leaves the starting point where it was.
                    px[k] += amount * (rho[k] * cosP[k] - px[k]);
                    py[k] += amount * (rho[k] * sinP[k] - py[k]);
                }
            }
            for (int k = 0; k < 4; ++k)
            {
                // At the rim this vector has length 1, further in it is shorter. WriteShapeGroup
                // normalises it.
                V.x[k] = sinA * px[k];
                V.y[k] = sinA * py[k];
                V.z[k] = cosA;
            }
            if (volume)
            {
                float b[4];
                module.m_Random.NextFloat(b);
                for (int k = 0; k < 4; ++k)
                {
                    // The distance is measured along the slanted direction, not along Z, so it is
                    // divided by the vector's length: with length 5 and b = 0.4 the particle moves
                    // 2 units along its path. A zero vector stays on the base.
                    const float l = module.length * b[k];
                    const float l2 = V.x[k] * V.x[k] + V.y[k] * V.y[k] + V.z[k] * V.z[k];
                    if (l2 > 1e-30f)
                    {
                        const float scale = l / std::sqrt(l2);
                        P.x[k] += V.x[k] * scale;
                        P.y[k] += V.y[k] * scale;
                        P.z[k] += V.z[k] * scale;
                    }
                }
            }
            Finish(i, P, V, u, v);
        }
    }

    template<int kMode>
    void Circle(const MultiModeSource& source)
    {
        const float r = module.radius.value;
        // The inner radius squared, as a fraction of the disc's area. A thickness of 0.5 gives
        // 0.25, so the root below runs from 0.5 to 1, with the points spread evenly over the area;
        // a thickness of 0 leaves the rim alone.
        const float f = (1.0f - module.radiusThickness) * (1.0f - module.radiusThickness);
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float theta[4], a[4];
            MultiModeValues<kMode>(source, module.m_Random, i, theta);
            module.m_Random.NextFloat(a);
            Vec4x3 P, V;
            float u[4], v[4], area[4], ring[4], sinT[4], cosT[4];
            for (int k = 0; k < 4; ++k)
                area[k] = f + (1.0f - f) * a[k];
            Sqrt4(area, ring);
            SinCos4(theta, sinT, cosT);
            for (int k = 0; k < 4; ++k)
            {
                const float C = ring[k];
                const float ct = cosT[k], st = sinT[k];
                V.x[k] = ct, V.y[k] = st, V.z[k] = 0.0f;
                P.x[k] = r * C * ct, P.y[k] = r * C * st, P.z[k] = 0.0f;
                u[k] = C * ct * 0.5f + 0.5f;
                v[k] = C * st * 0.5f + 0.5f;
            }
            Finish(i, P, V, u, v);
        }
    }

    template<int kMode>
    void Edge(const MultiModeSource& source)
    {
        const float r = module.radius.value;
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float d[4];
            MultiModeValues<kMode>(source, module.m_Random, i, d);
            Vec4x3 P, V;
            float u[4], v[4];
            for (int k = 0; k < 4; ++k)
            {
                // The radius value runs from 0 to r and is stretched over the whole segment from
                // -r to r: with r = 5, d = 1 gives x = -3 and a texture coordinate of 0.2. All
                // particles leave along Y.
                P.x[k] = 2.0f * d[k] - r, P.y[k] = 0.0f, P.z[k] = 0.0f;
                V.x[k] = 0.0f, V.y[k] = 1.0f, V.z[k] = 0.0f;
                u[k] = d[k] / r;
                v[k] = 0.0f;
            }
            Finish(i, P, V, u, v);
        }
    }

    template<int kMode>
    void Donut(const MultiModeSource& source)
    {
        const float r = module.radius.value;
        // The inner edge of the tube wall as a fraction of the tube radius. The lower limit keeps
        // full thickness just off the tube's centre line.
        const float g = std::max(1.0f - module.radiusThickness, 0.001f);
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float theta[4], a[4], b[4];
            MultiModeValues<kMode>(source, module.m_Random, i, theta);
            module.m_Random.NextFloat(a);
            module.m_Random.NextFloat(b);
            Vec4x3 P, V;
            float u[4], v[4], phi[4], sinT[4], cosT[4], sinP[4], cosP[4];
            for (int k = 0; k < 4; ++k)
                phi[k] = kTwoPi * a[k];
            SinCos4(theta, sinT, cosT);
            SinCos4(phi, sinP, cosP);
            for (int k = 0; k < 4; ++k)
            {
                const float e = g + (1.0f - g) * b[k];
                const float rho = e * module.donutRadius;
                const float ct = cosT[k], st = sinT[k], cp = cosP[k], sp = sinP[k];
                // Theta goes round the ring and phi round the tube. The velocity points away from
                // the tube's centre line, not from the ring's middle. With r = 3 and rho = 1 at
                // theta 0, phi = 0 gives x = 4 moving outwards, and phi = pi gives x = 2 moving
                // towards the middle.
                V.x[k] = ct * cp, V.y[k] = st * cp, V.z[k] = sp;
                P.x[k] = ct * (r + rho * cp), P.y[k] = st * (r + rho * cp), P.z[k] = rho * sp;
                // The coordinates map the texture onto the tube's cross-section, so it repeats all
                // the way round the ring.
                u[k] = e * cp * 0.5f + 0.5f;
                v[k] = e * sp * 0.5f + 0.5f;
            }
            Finish(i, P, V, u, v);
        }
    }

    void Box()
    {
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float a[4], b[4], c[4];
            module.m_Random.NextFloat(a);
            module.m_Random.NextFloat(b);
            module.m_Random.NextFloat(c);
            Vec4x3 P, V;
            for (int k = 0; k < 4; ++k)
            {
                // A unit cube around the origin. Its size comes from the scale in the shape
                // matrix, as for the other box shapes and the rectangle.
                P.x[k] = a[k] - 0.5f, P.y[k] = b[k] - 0.5f, P.z[k] = c[k] - 0.5f;
                V.x[k] = 0.0f, V.y[k] = 0.0f, V.z[k] = 1.0f;
            }
            Finish(i, P, V, a, b);
        }
    }

    void BoxSurface(bool edges)
    {
        const float t[3] = {module.boxThickness.x, module.boxThickness.y, module.boxThickness.z};
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float p[3][4];
            for (int axis = 0; axis < 3; ++axis)
                module.m_Random.NextFloat(p[axis]);
            uint32_t w[4];
            // One raw draw per particle chooses an axis, each about equally likely whatever the
            // size of the box. It comes after the three coordinates, and that order fixes which
            // random value means what.
            module.m_Random.NextRaw(w);
            for (int k = 0; k < 4; ++k)
            {
                const uint32_t picked = w[k] % 3u;
                for (uint32_t axis = 0; axis < 3; ++axis)
                    if ((axis == picked) != edges)
                        p[axis][k] = p[axis][k] >= 0.5f ? 1.0f : 0.0f;
            }
            for (int axis = 0; axis < 3; ++axis)
            {
                float draw[4];
                // Drawn for a thickness of 0 too, so the thickness doesn't change how many random
                // values a group uses.
                module.m_Random.NextFloat(draw);
                for (int k = 0; k < 4; ++k)
                    p[axis][k] *= 1.0f - t[axis] * draw[k];
            }
            Vec4x3 P, V;
            for (int k = 0; k < 4; ++k)
            {
                P.x[k] = p[0][k] - 0.5f, P.y[k] = p[1][k] - 0.5f, P.z[k] = p[2][k] - 0.5f;
                V.x[k] = 0.0f, V.y[k] = 0.0f, V.z[k] = 1.0f;
            }
            Finish(i, P, V, p[0], p[1]);
        }
    }

    void Rectangle()
    {
        for (size_t i = firstIndex; i < End(); i += 4)
        {
            float a[4], b[4];
            module.m_Random.NextFloat(a);
            module.m_Random.NextFloat(b);
            Vec4x3 P, V;
            for (int k = 0; k < 4; ++k)
            {
                // The unit square in the XY plane with the particles leaving along Z. The same two
                // draws serve as texture coordinates.
                P.x[k] = a[k] - 0.5f, P.y[k] = b[k] - 0.5f, P.z[k] = 0.0f;
                V.x[k] = 0.0f, V.y[k] = 0.0f, V.z[k] = 1.0f;
            }
            Finish(i, P, V, a, b);
        }
    }

    // One emitter by the mode of its multi-mode value.
    template<typename Run>
    static void ByMode(int32_t mode, Run run)
    {
        // Turns the run-time mode into a compile-time constant, so each mode gets its own loop and
        // doesn't test the mode per particle. A mode outside the first three is treated as burst
        // spread.
        switch (mode)
        {
            case kMultiModeRandom: run(std::integral_constant<int, kMultiModeRandom>()); break;
            case kMultiModeLoop: run(std::integral_constant<int, kMultiModeLoop>()); break;
            case kMultiModePingPong: run(std::integral_constant<int, kMultiModePingPong>()); break;
            default: run(std::integral_constant<int, kMultiModeBurstSpread>()); break;
        }
    }

    void Mesh(const ParticleSystemEmissionState& emission);
};

// ---------------------------------------------------------------------------------------------
// The mesh samplers.

namespace
{
// A vertex stream: (pointer, stride); stride 0 repeats one value.
struct Stream
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
};

struct MeshStreams
{
    // A colour stream with stride 0 also means that the mesh supplies no colours; the samplers
    // that know their primitive then take the sub-mesh colour.
    Stream position, normal, uv, color;
    // Tells Fetch to read a colour as four packed bytes instead of four floats. The white default
    // has to be chosen to match.
    bool byteColors = false;
    // Positions and normals deformed by blend shapes when the skinning data has any.
    const Vector3f* blendedPositions = nullptr;
    // While set, these replace the vertex streams in Fetch. They point into arrays that
    // ShapeEmission::Mesh owns, so they are valid during its loop.
    const Vector3f* blendedNormals = nullptr;
};

constexpr float kDefaultNormal[3] = {0.0f, 0.0f, 1.0f};
constexpr float kDefaultUV[2] = {0.0f, 0.0f};
constexpr float kWhiteFloats[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint32_t kWhiteBytes = 0xFFFFFFFFu;

// Gives a null pointer for an absent channel and doesn't look at the format. Callers that read
// floats through the result have to check the format themselves.
Stream ChannelStream(const VertexData& vertices, int32_t channel)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!info.IsValid() || vertices.GetDataPtr() == nullptr)
        return {};
    const VertexStreamDesc& stream = vertices.GetStream(info.stream);
    return {vertices.GetDataPtr() + stream.offset + info.offset, stream.stride};
}

const float* FloatsAt(const Stream& stream, uint32_t index)
{
    // The index is widened before the multiplication, so large meshes don't overflow 32 bits. With
    // stride 0 any index reads the same element.
    return reinterpret_cast<const float*>(stream.data + size_t(index) * stream.stride);
}

// One blended bone matrix per vertex from the skinning data; false without bone skinning.
bool BlendSkinMatrix(const SkinningJobData& skin, uint32_t vertex, Matrix4x4f& out)
{
    if (skin.boneCount <= 0 || skin.bonesPerVertex == 0 || skin.boneWeights == nullptr || skin.skinMatrices == nullptr)
        return false;
    std::fill(out.m_Data, out.m_Data + 16, 0.0f);
    const auto add = [&](int32_t bone, float weight) {
        // An influence with a bone outside the array adds nothing, and the remaining weights are
        // used as they are.
        if (bone < 0 || bone >= skin.boneCount)
            return;
        const float* m = skin.skinMatrices[bone].m_Data;
        for (int e = 0; e < 16; ++e)
            out.m_Data[e] += weight * m[e];
    };
    switch (skin.bonesPerVertex)
    {
        case 1:
        {
            // A single influence carries no weight, so the bone's matrix is copied whole. An
            // invalid index gives the identity, which leaves the vertex in its unskinned place.
            const int32_t bone = static_cast<const int32_t*>(skin.boneWeights)[vertex];
            if (bone >= 0 && bone < skin.boneCount)
                out = skin.skinMatrices[bone];
            else
                out.SetIdentity();
            return true;
        }
        case 2:
        {
            const BoneWeights2& w = static_cast<const BoneWeights2*>(skin.boneWeights)[vertex];
            add(w.boneIndex[0], w.weight[0]);
            add(w.boneIndex[1], w.weight[1]);
            return true;
        }
        case 4:
        {
            const BoneWeights4& w = static_cast<const BoneWeights4*>(skin.boneWeights)[vertex];
            for (int j = 0; j < 4; ++j)
                add(w.boneIndex[j], w.weight[j]);
            return true;
        }
        default:
        {
            // Offsets of every vertex's first influence, then the influences (bone in the low 16
            // bits, weight in the high 16); offsets that leave the array give no influence.
            if (skin.sharedMeshData == nullptr)
                return false;
            const dynamic_array<uint32_t>& words = skin.sharedMeshData->m_VariableBoneCountWeights;
            uint32_t begin = 0, end = 0;
            VariableBoneCountWeights::GetVertexEntries(words, skin.vertexCount, vertex, begin, end);
            for (uint32_t e = begin; e < end; ++e)
                add(int32_t(VariableBoneCountWeights::GetEntryBone(words[e])),
                    float(VariableBoneCountWeights::GetEntryWeight(words[e])) * 1.5259022e-5f);
            return true;
        }
    }
}

// Adds the four bytes separately and caps each at 255: 0xF0 + 0x20 gives 0xFF. A plain addition
// would carry into the neighbouring channel.
uint32_t SaturatingAdd(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= std::min<uint32_t>(((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu), 255u) << shift;
    return result;
}

// Copies one weight into the four bytes, 0x80 to 0x80808080, so that multiplying two packed
// colours scales the four channels alike.
uint32_t Replicate(uint32_t byte)
{
    return byte | (byte << 8) | (byte << 16) | (byte << 24);
}

// The samplers' shared state for one emission call.
struct MeshSampler
{
    // Apart from the streams and plain values, the members refer to data of the module and of the
    // running emission, so a sampler must not outlive the call.
    MeshStreams streams;
    const dynamic_array<MeshShapePrimitive>& primitives;
    const dynamic_array<MeshShapeSizeLookupEntry>& lookup;
    // The sum that the primitives' sizes are measured against; Search multiplies it by a fraction
    // from 0 to 1.
    float totalSize;
    // Three for triangles; with fewer, the edge walk goes once from corner a to corner b.
    int32_t corners;
    const dynamic_array<ColorRGBA32>& subMeshColors;
    const ShapeTextureSampler& texture;
    const SkinningJobData* skin;
    float normalOffset;
    uint32_t vertexCount;

    struct Vertex
    {
        float p[3], n[3], uv[2];
        uint32_t color;
    };

    // Reads one vertex in its animated state: blend shapes are already in the substituted arrays,
    // and the bones are applied on top of them at the end. The index is not checked here.
    Vertex Fetch(uint32_t index) const
    {
        Vertex out;
        if (streams.blendedPositions != nullptr)
        {
            const Vector3f& p = streams.blendedPositions[index];
            out.p[0] = p.x, out.p[1] = p.y, out.p[2] = p.z;
        }
        else
            std::memcpy(out.p, FloatsAt(streams.position, index), sizeof(out.p));
        if (streams.blendedNormals != nullptr)
        {
            const Vector3f& n = streams.blendedNormals[index];
            out.n[0] = n.x, out.n[1] = n.y, out.n[2] = n.z;
        }
        else
            std::memcpy(out.n, FloatsAt(streams.normal, index), sizeof(out.n));
        std::memcpy(out.uv, FloatsAt(streams.uv, index), sizeof(out.uv));
        if (streams.byteColors)
            std::memcpy(&out.color, streams.color.data + size_t(index) * streams.color.stride, 4);
        else
        {
            const float* c = FloatsAt(streams.color, index);
            out.color = ColorRGBA32(ColorRGBAf(c[0], c[1], c[2], c[3])).GetUInt32();
        }
        Matrix4x4f m;
        if (skin != nullptr && BlendSkinMatrix(*skin, index, m))
        {
            const float* d = m.m_Data;
            // Copies are needed because the loop overwrites p and n row by row while later rows
            // still read the old values. The translation goes to the position alone; a normal is a
            // direction.
            const float p[3] = {out.p[0], out.p[1], out.p[2]};
            const float n[3] = {out.n[0], out.n[1], out.n[2]};
            for (int row = 0; row < 3; ++row)
            {
                out.p[row] = d[row] * p[0] + d[4 + row] * p[1] + d[8 + row] * p[2] + d[12 + row];
                out.n[row] = d[row] * n[0] + d[4 + row] * n[1] + d[8 + row] * n[2];
            }
        }
        return out;
    }

    // Texture tint and normal offset, the sampler's common end.
    void Finish(Vertex& v) const
    {
        if (texture.IsActive())
        {
            float u[4] = {}, w[4] = {};
            // Scaling by 0.9999 before taking the fraction keeps a coordinate of 1.0 at 0.9999, at
            // the far edge of the texture; without it, 1.0 would wrap to 0. Negative values wrap
            // upwards, as floor rounds down.
            u[0] = v.uv[0] * 0.9999f;
            w[0] = v.uv[1] * 0.9999f;
            u[0] -= std::floor(u[0]);
            w[0] -= std::floor(w[0]);
            // Sample4 works on four coordinates at a time. The single one is repeated, and the
            // first result is used.
            u[1] = u[2] = u[3] = u[0];
            w[1] = w[2] = w[3] = w[0];
            ColorRGBA32 texels[4];
            texture.Sample4(u, w, texels);
            v.color = MultiplyColors8(v.color, texels[0].GetUInt32());
        }
        for (int axis = 0; axis < 3; ++axis)
            v.p[axis] += v.n[axis] * normalOffset;
    }

    uint32_t CornerOf(const MeshShapePrimitive& primitive, uint32_t corner) const
    {
        return corner == 0 ? primitive.a : (corner == 1 ? primitive.b : primitive.c);
    }

    // Picks a primitive and then one of its corners. Size plays no part, so small triangles count
    // as much as large ones, and a vertex shared by many primitives comes up more often. The list
    // must not be empty, which PlaceNewParticles checks.
    Vertex RandomVertex(uint32_t r, uint32_t r2) const
    {
        const MeshShapePrimitive& primitive = primitives[r % uint32_t(primitives.size())];
        Vertex v = Fetch(CornerOf(primitive, r2 % uint32_t(corners)));
        if (streams.color.stride == 0)
            v.color = subMeshColors[size_t(primitive.subMeshOrdinal)].GetUInt32();
        Finish(v);
        return v;
    }

    // Goes by vertex number without a primitive, so there is no sub-mesh to take a colour from;
    // without mesh colours the white default stays.
    Vertex IndexedVertex(uint32_t index) const
    {
        Vertex v = Fetch(index);
        Finish(v);
        return v;
    }

    // The primitive the size-weighted search finds for u, and the fraction inside it.
    size_t Search(float u, float& f) const
    {
        // The lookup table gives a starting point near the target, and a linear walk does the
        // rest. With sizes 1, 2, 1 and u = 0.5 the target is 2; starting from 0 the sum passes it
        // in the second primitive, and f = (2 - 1) / 2 = 0.5.
        const float target = u * totalSize;
        const size_t n = lookup.size();
        float cumulative = 0.0f;
        size_t start = 0;
        if (n > 0)
        {
            const size_t e = std::min(size_t(std::max(std::nearbyint(u * float(n)), 0.0f)), n - 1);
            // The walk below relies on an entry holding the summed size of the primitives before
            // its index. An empty table starts the walk at the first primitive with a sum of 0.
            cumulative = lookup[e].cumulative;
            start = size_t(lookup[e].index);
        }
        const size_t count = primitives.size();
        if (cumulative <= target)
        {
            for (size_t index = start; index < count; ++index)
            {
                const float size = primitives[index].size;
                cumulative += size;
                if (target <= cumulative)
                {
                    f = size > 0.0f ? (target - (cumulative - size)) / size : 0.0f;
                    return index;
                }
            }
        }
        else
        {
            // The table entry lay past the target, so sizes are taken off again until the sum
            // drops below it. With the sizes above, starting at index 2 with a sum of 3 gives 3 -
            // 2 = 1, again the second primitive and f = 0.5. The test before the decrement stops
            // the unsigned index at 0.
            for (size_t index = start; index-- > 0;)
            {
                const float size = primitives[index].size;
                cumulative -= size;
                if (cumulative < target)
                {
                    f = size > 0.0f ? (target - cumulative) / size : 0.0f;
                    return index;
                }
            }
        }
        // Reached when no primitive matches, for example when rounding leaves the target above the
        // last sum, or when walking back with a target of 0.
        f = 0.0f;
        return 0;
    }

    // Interpolates the corners with weights that are expected to sum to 1. The three corners are
    // fetched even if a weight is 0, so a primitive's c has to be a valid vertex index in any
    // case.
    Vertex Weighted(const MeshShapePrimitive& primitive, const float w[3]) const
    {
        const Vertex corner[3] = {Fetch(primitive.a), Fetch(primitive.b), Fetch(primitive.c)};
        Vertex out;
        for (int axis = 0; axis < 3; ++axis)
        {
            out.p[axis] = corner[0].p[axis] * w[0] + corner[1].p[axis] * w[1] + corner[2].p[axis] * w[2];
            out.n[axis] = corner[0].n[axis] * w[0] + corner[1].n[axis] * w[1] + corner[2].n[axis] * w[2];
        }
        for (int axis = 0; axis < 2; ++axis)
            out.uv[axis] = corner[0].uv[axis] * w[0] + corner[1].uv[axis] * w[1] + corner[2].uv[axis] * w[2];
        if (streams.color.stride == 0)
            out.color = subMeshColors[size_t(primitive.subMeshOrdinal)].GetUInt32();
        else
        {
            uint32_t color = 0;
            // The weights become bytes, 0.5 turning into 127, and each corner's colour is scaled
            // by its own. The capped addition keeps rounding from spilling into another channel.
            for (int j = 0; j < 3; ++j)
                color = SaturatingAdd(color, MultiplyColors8(corner[j].color, Replicate(uint32_t(w[j] * 255.0f))));
            out.color = color;
        }
        Finish(out);
        return out;
    }

    Vertex Edge(float u) const
    {
        float f = 0.0f;
        const MeshShapePrimitive& primitive = primitives[Search(u, f)];
        // For triangles, f is stretched to 0..3 and walks the outline from a to b to c and back to
        // a, with each side getting a third of the walk whatever its length. At s = 1.5 the
        // weights are (0, 0.5, 0.5), the middle of b and c; at 2.25 they are (0.25, 0, 0.75).
        const float s = corners == 3 ? f * 3.0f : f;
        const auto clamp01 = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
        const float w[3] = {clamp01(s - 2.0f) + clamp01(1.0f - s), clamp01(s) - clamp01(s - 1.0f), clamp01(s - 1.0f) - clamp01(s - 2.0f)};
        return Weighted(primitive, w);
    }

    Vertex Triangle(float u, float A, float B) const
    {
        float f = 0.0f;
        const MeshShapePrimitive& primitive = primitives[Search(u, f)];
        // Two free draws cover a parallelogram. Points beyond the diagonal are folded back into
        // the triangle, which keeps the spread even: 0.8 and 0.6 become 0.2 and 0.4, with weights
        // (0.2, 0.4, 0.4).
        if (A + B > 1.0f)
        {
            A = 1.0f - A;
            B = 1.0f - B;
        }
        const float w[3] = {A, B, 1.0f - A - B};
        return Weighted(primitive, w);
    }
};
}

// Resolves the vertex streams, applies blend shapes once for the whole mesh, then samples four
// vertices per group. Skinning happens per fetched vertex. The caller must have checked that the
// mesh data is present and that there are primitives.
void ShapeEmission::Mesh(const ParticleSystemEmissionState& emission)
{
    const SharedMeshData& data = *module.m_AcquiredMeshData;
    const VertexData& vertices = data.m_VertexData;
    MeshStreams streams;
    streams.position = ChannelStream(vertices, kVertexAttrPosition);
    streams.normal = ChannelStream(vertices, kVertexAttrNormal);
    // The samplers read raw floats, so a normal stored in another format is treated as absent and
    // replaced by the Z axis. The texture coordinates below follow the same rule with (0, 0).
    if (streams.normal.data == nullptr || vertices.GetChannel(kVertexAttrNormal).format != kChannelFormatFloat)
        streams.normal = {reinterpret_cast<const uint8_t*>(kDefaultNormal), 0};
    streams.uv = ChannelStream(vertices, kVertexAttrTexCoord0 + module.m_TextureUVChannel);
    if (streams.uv.data == nullptr || vertices.GetChannel(kVertexAttrTexCoord0 + module.m_TextureUVChannel).format != kChannelFormatFloat)
        streams.uv = {reinterpret_cast<const uint8_t*>(kDefaultUV), 0};
    const ChannelInfo& colorChannel = vertices.GetChannel(kVertexAttrColor);
    streams.byteColors = colorChannel.IsValid() && colorChannel.format != kChannelFormatFloat;
    streams.color = module.m_UseMeshColors ? ChannelStream(vertices, kVertexAttrColor) : Stream{};
    if (streams.color.data == nullptr)
        streams.color = {streams.byteColors ? reinterpret_cast<const uint8_t*>(&kWhiteBytes) : reinterpret_cast<const uint8_t*>(kWhiteFloats), 0};

    const SkinningJobData* skin = module.m_SkinningData;
    // Declared outside the block below because the streams keep pointers into these arrays until
    // the particle loop has ended.
    dynamic_array<Vector3f> blendedPositions(kMemTempAlloc), blendedNormals(kMemTempAlloc);
    const uint32_t vertexCount = vertices.GetVertexCount();
    if (skin != nullptr && skin->activeBlendShapeCount > 0 && skin->blendShapes != nullptr)
    {
        blendedPositions.resize_uninitialized(vertexCount);
        blendedNormals.resize_uninitialized(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            // Copies the base pose first, since the blend shapes are applied to the arrays in
            // place. A default normal with stride 0 is simply repeated for each vertex.
            const float* p = FloatsAt(streams.position, v);
            const float* n = FloatsAt(streams.normal, v);
            blendedPositions[v] = Vector3f(p[0], p[1], p[2]);
            blendedNormals[v] = Vector3f(n[0], n[1], n[2]);
        }
        ApplyBlendShapes(*skin, blendedPositions.data(), blendedNormals.data(), nullptr);
        streams.blendedPositions = blendedPositions.data();
        streams.blendedNormals = blendedNormals.data();
    }

    const MeshSampler meshSampler{streams,
                                  module.m_Primitives,
                                  module.m_SizeLookup,
                                  module.m_TotalSize,
                                  module.m_CornersPerPrimitive,
                                  module.m_SubMeshColors,
                                  this->sampler,
                                  skin,
                                  module.m_MeshNormalOffset,
                                  vertexCount};
    // The count is passed as 1 because it matters for the burst spread alone, which this function
    // never evaluates.
    const MultiModeSource spawn = SourceFor(module.m_MeshSpawn, kMultiModeMeshSpawn, emission, 1);
    const int32_t mode = module.m_MeshSpawn.mode;
    const float spread = module.m_MeshSpawn.spread;
    // The edge search wants a fraction from 0 to 1, so the range is fixed at 1 and the spread is
    // itself the step, while the phases and timing are kept.
    MultiModeSource fraction = spawn;
    fraction.R = 1.0f;
    fraction.S = spread;
    ShapeRandom4& random = module.m_Random;
    for (size_t i = firstIndex; i < End(); i += 4)
    {
        MeshSampler::Vertex v[4];
        switch (module.placementMode)
        {
            case 0:
                if (mode == kMultiModeRandom)
                {
                    uint32_t r[4], r2[4];
                    random.NextRaw(r);
                    random.NextRaw(r2);
                    for (int k = 0; k < 4; ++k)
                        v[k] = meshSampler.RandomVertex(r[k], r2[k]);
                }
                else
                {
                    float unused[4];
                    // The values are not used, but the draw still moves the random state on by one
                    // step per group.
                    random.NextFloat(unused);
                    for (int k = 0; k < 4; ++k)
                    {
                        // Continues from the vertex where the previous call stopped;
                        // PlaceNewParticles advances the counter after the loop, so it stays
                        // constant in here.
                        const uint32_t running = module.m_NextVertex + uint32_t(i + size_t(k) - firstIndex);
                        uint32_t index;
                        if (mode == kMultiModeLoop)
                            index = running % vertexCount;
                        else
                        {
                            // One period runs through the vertices and back, with both ends
                            // visited twice in a row. For four vertices the order is 0, 1, 2, 3,
                            // 3, 2, 1, 0, and a running number of 5 gives 8 - 1 - 5 = 2.
                            const uint32_t m = running % (2u * vertexCount);
                            index = m < vertexCount ? m : 2u * vertexCount - 1u - m;
                        }
                        v[k] = meshSampler.IndexedVertex(index);
                    }
                }
                break;
            case 1:
            {
                float u[4];
                if (mode == kMultiModeRandom)
                {
                    random.NextFloat(u);
                    // Snaps the fraction down to multiples of the spread, so particles gather at
                    // fixed places along the summed sizes.
                    if (spread > 0.0f)
                        for (int k = 0; k < 4; ++k)
                            u[k] = spread * FloorFromTrunc(u[k] / spread);
                }
                else
                    for (int k = 0; k < 4; ++k)
                        u[k] = mode == kMultiModeLoop ? fraction.Loop(i + size_t(k)) : fraction.PingPong(i + size_t(k));
                for (int k = 0; k < 4; ++k)
                    v[k] = meshSampler.Edge(u[k]);
                break;
            }
            case 2:
            {
                float u[4], A[4], B[4];
                // Triangle placement is random whatever the spawn mode is: one draw picks the
                // triangle by size and two pick the point in it.
                random.NextFloat(u);
                random.NextFloat(A);
                random.NextFloat(B);
                for (int k = 0; k < 4; ++k)
                    v[k] = meshSampler.Triangle(u[k], A[k], B[k]);
                break;
            }
            // An unknown placement mode ends the call before anything is written to the particles.
            default: return;
        }
        Vec4x3 P, V;
        for (int k = 0; k < 4; ++k)
        {
            P.x[k] = v[k].p[0], P.y[k] = v[k].p[1], P.z[k] = v[k].p[2];
            V.x[k] = v[k].n[0], V.y[k] = v[k].n[1], V.z[k] = v[k].n[2];
        }
        // Called directly and not through Finish, because the sampler has already worked the
        // texture tint into the vertex colour.
        WriteShapeGroup(args, particles, i, P, V, random);
        for (size_t k = 0; k < 4; ++k)
        {
            uint32_t& color = particles.m_StartColor.data()[i + k];
            color = MultiplyColors8(color, v[k].color);
            // Alpha is the top byte. A particle that ends up fully transparent is marked as past
            // its lifetime, so it counts as expired from the start.
            if ((color >> 24) == 0)
                particles.m_AgePercent.data()[i + k] = kDeadAge;
        }
    }
}

void ShapeModule::PlaceNewParticles(const ParticleSystemState& state, ParticleSystemParticles& particles, const ParticleSystemEmissionState& emission,
                                    const Matrix4x4f& emitterMatrix, size_t firstIndex, bool shapeFlag, size_t count)
{
    ShapeEmission run{*this, particles, {}, {}, firstIndex};
    run.args.emitter = Columns3::From(emitterMatrix);
    // Built once per call, so the particles of one call share the same shape transform.
    run.args.shape = Columns3::From(GetShapeMatrix(state.shapeScale));
    run.args.randomDirection = randomDirectionAmount;
    run.args.sphericalDirection = sphericalDirectionAmount;
    run.args.randomPosition = randomPositionAmount;
    run.args.align = alignToDirection;
    run.args.writeAxis = shapeFlag;
    // Without cached pixels the sampler keeps its default state, and the emitters ask IsActive()
    // before using it.
    if (!m_TexturePixels.empty() && m_CachedTexture != nullptr)
    {
        ShapeTextureSampler& sampler = run.sampler;
        sampler.pixels = m_TexturePixels.data();
        sampler.width = m_TextureWidth;
        sampler.height = m_TextureHeight;
        sampler.clipChannel = m_TextureClipChannel;
        // The threshold becomes a whole number on a scale of 256, so 0.5 turns into 128.
        sampler.clipThreshold = int32_t(m_TextureClipThreshold * 256.0f);
        sampler.colorAffects = m_TextureColorAffectsParticles;
        sampler.alphaAffects = m_TextureAlphaAffectsParticles;
        sampler.bilinear = m_TextureBilinearFiltering;
    }
    if (IsMeshShapeType(type))
    {
        // Without mesh data or primitives nothing is placed and the particles keep their current
        // positions and velocities. The vertex counter isn't advanced either, so the sequence
        // resumes where it was.
        if (m_AcquiredMeshData != nullptr && !m_Primitives.empty())
        {
            run.Mesh(emission);
            // Advanced by the number of new particles, not by the lanes processed: five particles
            // take two groups of four, but the next call starts five vertices on.
            m_NextVertex += uint32_t(count);
        }
        return;
    }
    switch (type)
    {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            const MultiModeSource source = run.SourceFor(arc, kMultiModeArc, emission, count);
            ShapeEmission::ByMode(arc.mode, [&](auto mode) { run.Sphere<decltype(mode)::value>(source, type == kShapeHemisphere); });
            break;
        }
        case kShapeCone:
        case kShapeConeVolume:
        {
            // The plain cone mixes its random direction inside Cone, within the cone angle.
            // Leaving the amount set would randomise it a second time in WriteShapeGroup and let
            // particles leave the cone. The volume variant keeps the general blend.
            if (type == kShapeCone)
                run.args.randomDirection = 0.0f;
            const MultiModeSource source = run.SourceFor(arc, kMultiModeArc, emission, count);
            ShapeEmission::ByMode(arc.mode, [&](auto mode) { run.Cone<decltype(mode)::value>(source, type == kShapeConeVolume); });
            break;
        }
        case kShapeCircle:
        {
            const MultiModeSource source = run.SourceFor(arc, kMultiModeArc, emission, count);
            ShapeEmission::ByMode(arc.mode, [&](auto mode) { run.Circle<decltype(mode)::value>(source); });
            break;
        }
        case kShapeDonut:
        {
            const MultiModeSource source = run.SourceFor(arc, kMultiModeArc, emission, count);
            ShapeEmission::ByMode(arc.mode, [&](auto mode) { run.Donut<decltype(mode)::value>(source); });
            break;
        }
        case kShapeEdge:
        {
            // The edge is the one shape driven by the radius parameter and its own mode and phase;
            // the arc plays no part in it.
            const MultiModeSource source = run.SourceFor(radius, kMultiModeRadius, emission, count);
            ShapeEmission::ByMode(radius.mode, [&](auto mode) { run.Edge<decltype(mode)::value>(source); });
            break;
        }
        case kShapeBox: run.Box(); break;
        case kShapeBoxShell: run.BoxSurface(false); break;
        case kShapeBoxEdge: run.BoxSurface(true); break;
        case kShapeRectangle: run.Rectangle(); break;
        default: break;
    }
}
