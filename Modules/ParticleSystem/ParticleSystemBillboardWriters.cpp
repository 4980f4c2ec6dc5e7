/*
 * Turns particles into camera-dependent quads and writes their vertices, four particles at a time.
 * WriteQuads maps the writer kind to traits, lets Setup fix everything constant for the call, then
 * runs one batch function per four particles to fill a shared QuadGroup with corners, axes,
 * centres and velocities. Random mirroring and texture-sheet coordinates follow, and last the
 * vertices are emitted, either in the fixed 36-byte layout or with custom stream records. The
 * order matters: mirroring chooses which coordinates each corner reads, and emission relies on
 * both. The scalar corner builders near the top work on their own input and output structures with
 * the same frame and rotation formulas as the SSE batches.
 */
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <smmintrin.h>
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Modules/ParticleSystem/ParticleWriterVectors.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/Simd/SimdMath.h"

// ---------------------------------------------------------------------------------------------
// Camera roll

namespace
{
using namespace particle_writer;

// Unit length, or the fallback for a squared length of at most 1e-30.
V3 NormalizeOr(V3 a, V3 fallback)
{
    // The comparison comes before the division, so a zero vector takes the fallback and never
    // divides by zero.
    const float sq = Dot(a, a);
    return sq <= 1e-30f ? fallback : Mul(a, 1.0f / std::sqrt(sq));
}

// Odd polynomial for the arc tangent, meant for x from 0 to 1. At x = 1 the coefficients add up to
// 0.785398, an eighth turn. ComputeCameraRollAngle passes the reciprocal for larger tangents.
float ArcTanPolynomial(float x)
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    const float x8 = x6 * x2;
    const float x10 = x8 * x2;
    const float x12 = x10 * x2;
    return x * (((((((-0.33326459f * x2) + 0.99999946f) + 0.19881524f * x4) + (-0.13487266f) * x6) + 0.083871357f * x8) + (-0.037013143f) * x10) +
                0.0078625083f * x12);
}
} // namespace

// Measures how far the camera is rolled about its own forward axis. It builds the frame that would
// look the same way without roll, takes that frame's up axis as reference, and returns the signed
// angle from the reference to the real up. A camera looking along +z with up (-0.5, 0.866, 0) has
// reference (0, 1, 0), d = 0.866 and t = 0.577, which gives +0.5236, or 30 degrees.
float ComputeCameraRollAngle(const Quaternionf& q)
{
    // Square roots and reciprocals from the processor's estimates refined by two Newton steps.
    const auto rsqrt = [](float v) { return _mm_cvtss_f32(simd::ReciprocalSqrt(_mm_set_ss(v))); };
    const auto sqrt = [](float v) { return _mm_cvtss_f32(simd::Sqrt(_mm_set_ss(v))); };
    V3 c[3];
    QuaternionColumns(q.x, q.y, q.z, q.w, c);
    const V3 forward = c[2];
    const V3 up = c[1];
    // The shortest turn from +z onto the forward axis.
    const float length = sqrt(Dot(forward, forward));
    // Quaternion of the shortest turn, not yet unit length: its axis is +z cross forward = (-y, x,
    // 0), and w is their dot product plus the length. Its z part is 0, so it adds no roll of its
    // own.
    float ax = -forward.y, ay = forward.x, aw = forward.z + length;
    const float sq = ax * ax + ay * ay + aw * aw;
    // Written as a negated "greater than" so that a NaN length also leaves here instead of
    // spreading into the angle.
    if (!(sq > 1e-30f))
        return 3.1415927f; // forward along -z: no shortest turn, the half-turn limit
    const float inv = rsqrt(sq);
    ax *= inv, ay *= inv, aw *= inv;
    V3 a[3];
    QuaternionColumns(ax, ay, 0.0f, aw, a);
    const V3 reference = a[1];
    float d = Dot(up, reference);
    // Rounding can push the cosine slightly past 1 or -1, and 1 - d * d would then be negative
    // under the square root.
    d = std::max(d, -1.0f);
    d = std::min(d, 1.0f);
    // The absolute tangent of the angle; the quadrant is put back from the sign of d below, and
    // the direction from the cross product at the end.
    const float t = std::fabs(sqrt(1.0f - d * d) / d);
    // The reciprocal of an infinite t (d = 0) keeps the estimate 0: the angle is a quarter turn.
    const float x = t <= 1.0f ? t : _mm_cvtss_f32(simd::Reciprocal(_mm_set_ss(t)));
    // Above 1 the identity atan(t) = quarter turn - atan(1 / t) keeps the polynomial inside its
    // range.
    float angle = t <= 1.0f ? ArcTanPolynomial(x) : 1.5707964f - ArcTanPolynomial(x);
    // A negative cosine means more than a quarter turn. For d = -0.5, t is 1.732, the polynomial
    // path gives 1.0472, and this step makes it 2.0944, or 120 degrees.
    if (std::signbit(d))
        angle = 3.1415927f - angle;
    // The cosine cannot tell left from right; the turn is positive when reference cross up points
    // along forward.
    return Dot(forward, Cross(reference, up)) < 0.0f ? -angle : angle;
}

// ---------------------------------------------------------------------------------------------
// Corner builders

namespace
{
// Sine and cosine of the stored angles; the three-angle forms take them of the negated angles.
void AngleSinCos(const float angle[4], bool negate, float s[4], float c[4])
{
    // Works on a copy, so the caller's angles stay as they are.
    float a[4];
    for (int32_t e = 0; e < 4; ++e)
        a[e] = negate ? -angle[e] : angle[e];
    FastSinCos4(a, s, c);
    // The sine of a negated angle is the negated sine, so this second sign change gives back the
    // sine of the stored angle: 30 degrees goes in as -30, yields -0.5 and ends as 0.5. The cosine
    // needs no change.
    if (negate)
        for (int32_t e = 0; e < 4; ++e)
            s[e] = -s[e];
}

// The rotated axes of element e from the frame (r, u, d): one angle (z) or three.
struct RotationTerms
{
    // One array per term with one element per particle, so the SSE batches can load a term for
    // four particles at once.
    float sx[4], cx[4], sy[4], cy[4], sz[4], cz[4];
};
void RotationTermsOf(const float rotation[3][4], bool threeAngles, RotationTerms& t)
{
    // Three-angle terms must be read by the three-angle formulas, so the same flag has to go to
    // this function and to the code that combines the axes.
    if (threeAngles)
    {
        AngleSinCos(rotation[0], true, t.sx, t.cx);
        AngleSinCos(rotation[1], true, t.sy, t.cy);
        AngleSinCos(rotation[2], true, t.sz, t.cz);
        return;
    }
    // With one angle the x and y terms are set to those of a zero angle. The three-angle formulas
    // would then reduce to the one-angle result, and no element is left uninitialised.
    AngleSinCos(rotation[2], false, t.sz, t.cz);
    for (int32_t e = 0; e < 4; ++e)
        t.sx[e] = 0.0f, t.cx[e] = 1.0f, t.sy[e] = 0.0f, t.cy[e] = 1.0f;
}
void RotatedAxes(const V3& r, const V3& u, const V3& d, const RotationTerms& t, int32_t e, bool threeAngles, V3 axes[3])
{
    if (!threeAngles)
    {
        // A plain turn within the quad's plane; d stays as the depth axis.
        const float c = t.cz[e], s = t.sz[e];
        axes[0] = Sub(Mul(r, c), Mul(u, s));
        axes[1] = Add(Mul(r, s), Mul(u, c));
        axes[2] = d;
        return;
    }
    const float cx = t.cx[e], sx = t.sx[e], cy = t.cy[e], sy = t.sy[e], cz = t.cz[e], sz = t.sz[e];
    // Weights the frame axes r, u and d to make one rotated axis.
    const auto combine = [&](float k0, float k1, float k2) {
        return V3{r.x * k0 + (u.x * k1 + d.x * k2), r.y * k0 + (u.y * k1 + d.y * k2), r.z * k0 + (u.z * k1 + d.z * k2)};
    };
    // The rows of the combined x, y and z rotation, in terms of r, u and d. A quarter turn about x
    // alone (sx = 1, cx = 0) leaves the first axis at r, turns the second into -d and the third
    // into u. BillboardBatch holds the same formulas in SSE form, so a change here has to be made
    // there too.
    axes[0] = combine(cz * cy - sz * sx * sy, -sz * cx, sz * cy * sx + cz * sy);
    axes[1] = combine(sy * cz * sx + sz * cy, cz * cx, sz * sy - sx * cz * cy);
    axes[2] = combine(-cx * sy, sx, cx * cy);
}

V3 Lane(const float v[3][4], int32_t e)
{
    return {v[0][e], v[1][e], v[2][e]};
}
void SetLane(float v[3][4], int32_t e, V3 a)
{
    v[0][e] = a.x, v[1][e] = a.y, v[2][e] = a.z;
}

// The four corners from the rotated axes, the half extents and the pivot shift.
void CornersFromAxes(const V3 axes[3], V3 centre, float hx, float hy, V3 q, V3 offsets[4])
{
    // Corners run top left, top right, bottom right, bottom left, the order SetDefaultQuadUVs and
    // the flip code count on. The pivot shift moves both sides equally: hx = 1 and q.x = 0.5 give
    // -0.5 and 1.5.
    const float xs[4] = {q.x - hx, q.x + hx, q.x + hx, q.x - hx};
    const float ys[4] = {q.y + hy, q.y + hy, q.y - hy, q.y - hy};
    for (int32_t k = 0; k < 4; ++k)
    {
        const V3 z = Mul(axes[2], q.z);
        // The offsets are relative to the particle's centre; the caller adds the centre.
        offsets[k] = Add(Mul(axes[0], xs[k]), Add(z, Mul(axes[1], ys[k])));
    }
    (void)centre;
}

// Scalar builder for four particles behind the four public functions below. For each element it
// makes a unit frame (r, u, d), scales it, turns it and spreads the corners, writing both absolute
// corners and the first two centre-relative offsets.
void BuildCorners(const CornerBuilderInput& in, CornerBuilderOutput& out, bool facing, bool threeAngles)
{
    RotationTerms terms;
    RotationTermsOf(in.rotation, threeAngles, terms);
    const V3 scale{in.scale[0], in.scale[1], in.scale[2]};
    const float* m = in.matrix;
    for (int32_t e = 0; e < 4; ++e)
    {
        const V3 p = Lane(in.centre, e);
        V3 d, r;
        if (facing)
        {
            // d runs from the camera to the particle and r is up cross d. The fallbacks cover a
            // particle at the camera position and one seen exactly along the up vector, where the
            // vectors have no direction.
            d = NormalizeOr(Sub(p, V3{in.cameraPosition[0], in.cameraPosition[1], in.cameraPosition[2]}), V3{0, 0, 1});
            r = NormalizeOr(Cross(V3{in.up[0], in.up[1], in.up[2]}, d), V3{1, 0, 0});
        }
        else
        {
            const V3 v = Lane(in.velocity, e);
            // The matrix is 3 x 3 and column-major: elements 0 to 2 are the image of the x axis.
            const auto apply = [m](V3 a) {
                return V3{m[0] * a.x + m[3] * a.y + m[6] * a.z, m[1] * a.x + m[4] * a.y + m[7] * a.z, m[2] * a.x + m[5] * a.y + m[8] * a.z};
            };
            d = NormalizeOr(apply(v), V3{0, 0, 1});
            // (-y, x, 0) is the velocity turned a quarter turn in the simulation's xy plane, so it
            // is perpendicular to the velocity before the matrix is applied. Motion purely along z
            // makes it zero, and the fallback is used.
            r = NormalizeOr(apply(V3{-v.y, v.x, 0.0f}), V3{1, 0, 0});
        }
        const V3 u = Cross(d, r);
        V3 axes[3];
        // The scale goes onto the frame before the turn, so an uneven scale stretches along the
        // frame's axes and not along the sides of the turned quad.
        RotatedAxes(Mul(r, scale.x), Mul(u, scale.y), Mul(d, scale.z), terms, e, threeAngles, axes);
        V3 offsets[4];
        CornersFromAxes(axes, p, in.halfX[e], in.halfY[e], Lane(in.pivot, e), offsets);
        SetLane(out.offset0, e, offsets[0]);
        SetLane(out.offset1, e, offsets[1]);
        for (int32_t k = 0; k < 4; ++k)
            SetLane(out.corners[k], e, Add(p, offsets[k]));
    }
}
} // namespace

// The four public builders differ only in the two flags they pass on: the frame from the camera or
// from the velocity, and one rotation angle or three.
void BuildCameraFacingCorners(const CornerBuilderInput& in, CornerBuilderOutput& out)
{
    BuildCorners(in, out, true, false);
}
void BuildCameraFacingCorners3D(const CornerBuilderInput& in, CornerBuilderOutput& out)
{
    BuildCorners(in, out, true, true);
}
void BuildVelocityAlignedCorners(const CornerBuilderInput& in, CornerBuilderOutput& out)
{
    BuildCorners(in, out, false, false);
}
void BuildVelocityAlignedCorners3D(const CornerBuilderInput& in, CornerBuilderOutput& out)
{
    BuildCorners(in, out, false, true);
}

// ---------------------------------------------------------------------------------------------
// Writers

namespace
{
// How a writer gets its quad's frame. Fixed uses one frame for the whole call, Facing and Velocity
// make one per particle, and these three share BillboardBatch. Stretched has its own batch
// function, and Horizontal and Vertical share FlatBatch.
enum Family : int32_t
{
    kFamilyFixed,
    kFamilyFacing,
    kFamilyVelocity,
    kFamilyStretched,
    kFamilyHorizontal,
    kFamilyVertical
};
struct KindTraits
{
    Family family;
    // Selects the three-angle rotation formulas; only BillboardBatch reads it.
    bool threeAngles;
    // Full writers apply the renderer's pivot and, in sprite mode, the sprite's size scale and
    // pivot offset. The others skip all of these.
    bool full;
};
KindTraits TraitsOf(QuadWriterKind kind)
{
    // Indexed by the kind's number, so the rows have to follow the order of QuadWriterKind. A kind
    // added without a row would be zero-filled and be drawn as a fixed, one-angle writer without
    // pivot.
    static const KindTraits kTraits[kQuadWriterKindCount] = {
        {kFamilyFixed, true, true},
        {kFamilyFixed, true, false},
        {kFamilyFacing, true, true},
        {kFamilyFacing, true, false},
        {kFamilyVelocity, true, true},
        {kFamilyVelocity, true, false},
        {kFamilyFixed, false, true},
        {kFamilyFixed, false, false},
        {kFamilyFacing, false, true},
        {kFamilyFacing, false, false},
        {kFamilyVelocity, false, true},
        {kFamilyVelocity, false, false},
        {kFamilyStretched, false, true},
        {kFamilyStretched, false, false},
        {kFamilyHorizontal, false, true},
        {kFamilyHorizontal, false, false},
        {kFamilyVertical, false, true},
        {kFamilyVertical, false, false},
    };
    // A kind outside the table falls back to the simple billboard instead of reading past the
    // array.
    const int32_t k = kind >= 0 && kind < kQuadWriterKindCount ? kind : kQuadBillboardSimple;
    return kTraits[k];
}

// The values one call fixes before its first batch.
struct WriterSetup
{
    V3 axes[3]; // the fixed frame, scaled
    float roll = 0.0f;
    float bias = 0.0f;
    V3 scale{1, 1, 1};
    const float* sizeX = nullptr;
    const float* sizeY = nullptr;
    V3 cameraRight, cameraUp, cameraForward, cameraPosition;
    // Directions only: the translation is dropped, because this matrix is applied to velocities.
    float view[9]; // world to camera, column-major
    float cameraInverse[9];
};

V3 Column(const float* m, int32_t c)
{
    // The matrix holds four floats per column, so column 3 is the translation.
    return {m[4 * c], m[4 * c + 1], m[4 * c + 2]};
}

// Works out the values all batches share: the fixed frame, the camera roll to cancel, the shadow
// bias, the size arrays and the camera matrices. The scale has to be settled first, because the
// axes are multiplied by it.
void Setup(const QuadWriterArgs& args, const KindTraits& traits, WriterSetup& s)
{
    const ParticleGeometryParams& params = args.params;
    const ParticleRendererSettings& settings = args.settings;
    const int32_t alignment = settings.renderAlignment;
    const bool localSimulation = (params.geometryFlags & kGeometryLocalSimulation) != 0;
    s.scale = V3{params.systemScale.x, params.systemScale.y, params.systemScale.z};
    // In this case the axes are the simulation matrix's own columns, which already carry whatever
    // scale that matrix has, so the system scale is not multiplied on top.
    if (alignment == kParticleAlignLocal && localSimulation)
        s.scale = V3{1, 1, 1};
    const float* cm = params.cameraMatrix.m_Data;
    const float* sm = params.simulationMatrix.m_Data;
    s.cameraRight = Column(cm, 0), s.cameraUp = Column(cm, 1), s.cameraForward = Column(cm, 2), s.cameraPosition = Column(cm, 3);
    if (alignment == kParticleAlignWorld)
    {
        s.axes[0] = {1, 0, 0}, s.axes[1] = {0, 1, 0}, s.axes[2] = {0, 0, 1};
    }
    else if (alignment == kParticleAlignLocal)
    {
        if (localSimulation)
            for (int32_t c = 0; c < 3; ++c)
                s.axes[c] = Column(sm, c);
        else
        {
            const Quaternionf& q = params.systemRotation;
            QuaternionColumns(q.x, q.y, q.z, q.w, s.axes);
        }
    }
    else
        for (int32_t c = 0; c < 3; ++c)
            s.axes[c] = Column(cm, c);
    // Only the fixed family reads these scaled axes; facing and velocity quads scale their own
    // frame in BillboardBatch.
    for (V3& axis : s.axes)
        axis = MulEach(axis, s.scale);
    // Only the camera-frame alignments turn with the camera; an unknown alignment is drawn as
    // View without roll.
    const bool rollable = traits.family == kFamilyFixed || traits.family == kFamilyFacing;
    // When roll is not allowed, the camera's roll is added to each particle's z angle and cancels
    // the tilt of the camera axes. With a camera rolled by 30 degrees, right is (0.866, 0.5, 0),
    // and turning the quad by the same 30 degrees brings its first axis back to (1, 0, 0).
    if (rollable && !settings.allowRoll && (alignment == kParticleAlignView || alignment == kParticleAlignFacing))
        s.roll = ComputeCameraRollAngle(params.cameraRotation);
    // Outside shadow passes the bias is 0, and the centre shift in Gather4 vanishes.
    s.bias = (params.geometryFlags & kGeometryForShadowCasters) != 0 ? settings.shadowBias : 0.0f;
    const ParticleSystemParticles& particles = args.particles;
    const ParticleSystemParticles::FloatArray* set = particles.GetSizes();
    s.sizeX = set[0].data();
    // Without separate sizes per axis both pointers name the same array, so the batches need no
    // special case for square quads.
    s.sizeY = particles.m_Uses3DSize ? set[1].data() : set[0].data();
    const float* vm = params.viewMatrix.m_Data;
    const Matrix4x4f inverse = ParticleAffineInverse(params.cameraMatrix);
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r)
        {
            s.view[3 * c + r] = vm[4 * c + r];
            s.cameraInverse[3 * c + r] = inverse.m_Data[4 * c + r];
        }
}

// The particle drawn at output position slot: the sorted order when sorting.
size_t ParticleAt(const QuadWriterArgs& args, size_t slot)
{
    // Slots count output positions, while the result indexes the particle arrays; the two differ
    // only when sorting.
    return args.scratch.sortPairs != nullptr ? args.scratch.sortPairs[slot].index : slot;
}

// The sprite record of a frame in sprite mode (clamped to the table), or null.
const SpriteUVInfo* SpriteOf(const QuadWriterArgs& args, float frame)
{
    // None of these conditions depends on the frame, so the answer is null for all particles of a
    // call or for none. Gather4 relies on this.
    if (!args.spriteMode || args.sprites == nullptr || args.spriteCount <= 0 || (args.params.geometryFlags & kGeometryTextureSheetActive) == 0)
        return nullptr;
    // The frame is a fraction of the sequence: with frameCount 4, 0.6 gives 2.4 and sprite 2,
    // while 1.0 gives 4 and is clamped to sprite 3 of a table of four. The upper limit is compared
    // in float before the cast, since casting a float too large for the integer is undefined.
    const float n = std::floor(args.params.frameCount * frame);
    const int32_t index = n >= float(args.spriteCount) ? args.spriteCount - 1 : n < 0.0f ? 0 : int32_t(n);
    return &args.sprites[index];
}

void NormalizedTangent(V3 from, V3 to, float tangent[3][4], int32_t e)
{
    const V3 t = Sub(to, from);
    const float sq = Dot(t, t);
    // Two coinciding corners, as in a quad of size zero, give a zero tangent rather than a
    // division by zero.
    const float inv = sq <= 1e-30f ? 0.0f : 1.0f / std::sqrt(sq);
    SetLane(tangent, e, Mul(t, inv));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Four-wide billboards: the fixed, facing and velocity frames of four particles per batch in SSE
// registers, one element per particle.

namespace
{
// Four vectors stored by component: x holds the x of all four particles, and one lane across x, y
// and z is one particle.
struct Vec4x3
{
    __m128 x, y, z;
};
Vec4x3 Add4(const Vec4x3& a, const Vec4x3& b)
{
    return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
Vec4x3 Sub4(const Vec4x3& a, const Vec4x3& b)
{
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
Vec4x3 Mul4(const Vec4x3& a, __m128 k)
{
    return {_mm_mul_ps(a.x, k), _mm_mul_ps(a.y, k), _mm_mul_ps(a.z, k)};
}
Vec4x3 Splat(V3 a)
{
    return {_mm_set1_ps(a.x), _mm_set1_ps(a.y), _mm_set1_ps(a.z)};
}
Vec4x3 Cross4(const Vec4x3& a, const Vec4x3& b)
{
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
            _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}
// Unit length per element, or the fallback where the squared length is at most 1e-30.
Vec4x3 NormalizeOr4(const Vec4x3& a, V3 fallback)
{
    const __m128 sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, a.x), _mm_mul_ps(a.y, a.y)), _mm_mul_ps(a.z, a.z));
    const __m128 small = _mm_cmple_ps(sq, _mm_set1_ps(1e-30f));
    // Computed for all lanes, including zero vectors, where it becomes infinite and the product
    // NaN. The blend below then replaces those lanes, so the blend must stay last.
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(sq));
    return {_mm_blendv_ps(_mm_mul_ps(a.x, inv), _mm_set1_ps(fallback.x), small),
            _mm_blendv_ps(_mm_mul_ps(a.y, inv), _mm_set1_ps(fallback.y), small),
            _mm_blendv_ps(_mm_mul_ps(a.z, inv), _mm_set1_ps(fallback.z), small)};
}
Vec4x3 Load4x3(const float a[3][4])
{
    return {_mm_loadu_ps(a[0]), _mm_loadu_ps(a[1]), _mm_loadu_ps(a[2])};
}
void Store4x3(const Vec4x3& a, float out[3][4])
{
    _mm_storeu_ps(out[0], a.x);
    _mm_storeu_ps(out[1], a.y);
    _mm_storeu_ps(out[2], a.z);
}
// m (3 x 3, column-major) times a, per element.
Vec4x3 Apply4(const float* m, const Vec4x3& a)
{
    // One row of the column-major product, for all four particles.
    const auto row = [&](int32_t r) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[r]), a.x), _mm_mul_ps(_mm_set1_ps(m[3 + r]), a.y)),
                          _mm_mul_ps(_mm_set1_ps(m[6 + r]), a.z));
    };
    return {row(0), row(1), row(2)};
}

// Four values of an array: the block at index[0] (unsorted), or the four sorted particles.
__m128 Load4(const float* values, const size_t index[4], bool linear)
{
    // Reads four neighbouring values even when fewer particles remain, so the arrays need readable
    // room up to the next multiple of four.
    if (linear)
        return _mm_loadu_ps(values + index[0]);
    return _mm_setr_ps(values[index[0]], values[index[1]], values[index[2]], values[index[3]]);
}

// LimitFactor of four particles.
__m128 LimitFactor4(const ParticleGeometryParams& params, const Vec4x3& p, __m128 sizeX, __m128 sizeY, __m128 age)
{
    // Returns the factor that turns a size into a half extent, after the size limits. Without an
    // active limit it is 0.5. With sizes 2 and 1, a minimum of 0 and a maximum of 1, the larger
    // size is halved to 1, capped to 0.5 and divided by 2, giving 0.25: the quad becomes 1 by 0.5
    // and keeps its proportions.
    const float* row = params.depthRow;
    // Depth as the dot product of the row with (x, y, z, 1). The caller passes untransformed
    // particle positions, so the row has to match simulation space.
    const __m128 d = _mm_add_ps(
        _mm_set1_ps(row[3]),
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(row[2]), p.z), _mm_add_ps(_mm_mul_ps(_mm_set1_ps(row[0]), p.x), _mm_mul_ps(_mm_set1_ps(row[1]), p.y))));
    const __m128 zero = _mm_setzero_ps();
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 minLimit = _mm_add_ps(_mm_set1_ps(params.orthographicSizeLimits[0]), _mm_mul_ps(d, _mm_set1_ps(params.perspectiveSizeLimits[0])));
    const __m128 maxLimit = _mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(params.perspectiveSizeLimits[1])), _mm_set1_ps(params.orthographicSizeLimits[1]));
    // The floor of 1e-6 keeps the final division finite for particles of size zero.
    const __m128 m = _mm_max_ps(_mm_max_ps(sizeX, sizeY), _mm_set1_ps(1e-6f));
    // A negative minimum zeroes the factor, so the quad collapses to a point instead of taking a
    // negative size.
    const __m128 lo = _mm_and_ps(_mm_cmpge_ps(minLimit, zero), _mm_mul_ps(_mm_max_ps(minLimit, m), half));
    // A negative maximum means no upper limit; otherwise the cap wins even over the minimum.
    const __m128 hi = _mm_blendv_ps(lo, _mm_min_ps(lo, _mm_mul_ps(maxLimit, half)), _mm_cmpge_ps(maxLimit, zero));
    // Particles whose age has reached 100 percent get 0. Their vertices are still written, but the
    // quad has no area, so the vertex count does not depend on who has died.
    return _mm_and_ps(_mm_cmplt_ps(age, _mm_set1_ps(100.0f)), _mm_div_ps(hi, m));
}

// The gathered values of the four particles at slots first .. first + 3: positions, velocities,
// sizes (as stored, and scaled by the sprite's size scale in sprite mode of the full writers, with
// the sprite's pivot offsets), centres, half-extent factors and z angles plus the camera roll. The
// seeds and texture-sheet frames go to seeds and frames.
struct Batch4
{
    Vec4x3 position, velocity, centre;
    __m128 sizeX, sizeY, scaledX, scaledY, offsetX, offsetY, factor, angle;
    bool sprite;
    size_t index[4];
    bool linear;
};
// Loads everything the three batch functions have in common, so sorting, sprite scaling, size
// limits and camera roll behave the same for all families. It must run before any other use of the
// batch, because nothing in Batch4 has default values.
void Gather4(const QuadWriterArgs& args, const WriterSetup& s, const KindTraits& traits, size_t first, Batch4& b, uint32_t seeds[4], float frames[4])
{
    const ParticleSystemParticles& ps = args.particles;
    const ParticleGeometryParams& params = args.params;
    const bool linear = b.linear = args.scratch.sortPairs == nullptr;
    size_t* index = b.index;
    // Filled in the unsorted case too, since the seeds and sprites are looked up one particle at a
    // time.
    for (int32_t e = 0; e < 4; ++e)
        index[e] = ParticleAt(args, first + size_t(e));
    b.position = {
        Load4(ps.m_Position[0].data(), index, linear), Load4(ps.m_Position[1].data(), index, linear), Load4(ps.m_Position[2].data(), index, linear)};
    // Outside sprite mode the scaled sizes stay equal to the stored ones, so later code can use
    // scaledX and scaledY without asking.
    b.sizeX = b.scaledX = Load4(s.sizeX, index, linear);
    b.sizeY = b.scaledY = Load4(s.sizeY, index, linear);
    b.offsetX = b.offsetY = _mm_setzero_ps();
    for (int32_t e = 0; e < 4; ++e)
        seeds[e] = ps.m_RandomSeed[index[e]];
    const bool sheet = (params.geometryFlags & kGeometryTextureSheetActive) != 0 && args.scratch.frames != nullptr;
    _mm_storeu_ps(frames, sheet ? Load4(args.scratch.frames, index, linear) : _mm_setzero_ps());

    const __m128 modifier = ps.m_UsesSpeedModifier ? Load4(ps.m_SpeedModifier.data(), index, linear) : _mm_set1_ps(1.0f);
    // Velocity is the simulated plus the animated part, times the speed modifier when there is
    // one, and still in simulation space.
    const auto speed = [&](int32_t c) {
        return _mm_mul_ps(_mm_add_ps(Load4(ps.m_Velocity[c].data(), index, linear), Load4(ps.m_AnimatedVelocity[c].data(), index, linear)), modifier);
    };
    b.velocity = {speed(0), speed(1), speed(2)};

    // Testing the first frame is enough, because whether a sprite record exists does not depend on
    // the frame. The lookups below can therefore use the pointer unchecked.
    b.sprite = traits.full && SpriteOf(args, frames[0]) != nullptr;
    if (b.sprite)
    {
        alignas(16) float scaleX[4], scaleY[4], offsetX[4], offsetY[4];
        for (int32_t e = 0; e < 4; ++e)
        {
            const SpriteUVInfo* sprite = SpriteOf(args, frames[e]);
            scaleX[e] = sprite->sizeScale.x, scaleY[e] = sprite->sizeScale.y;
            offsetX[e] = sprite->pivotOffset.x, offsetY[e] = sprite->pivotOffset.y;
        }
        b.scaledX = _mm_mul_ps(b.sizeX, _mm_load_ps(scaleX));
        b.scaledY = _mm_mul_ps(b.sizeY, _mm_load_ps(scaleY));
        b.offsetX = _mm_load_ps(offsetX);
        b.offsetY = _mm_load_ps(offsetY);
    }

    const float* sm = params.simulationMatrix.m_Data;
    const Vec4x3& p = b.position;
    // One row of the simulation matrix times the position, with the translation in elements 12 to
    // 14.
    const auto transform = [&](int32_t r) {
        return _mm_add_ps(
            _mm_mul_ps(p.x, _mm_set1_ps(sm[r])),
            _mm_add_ps(_mm_mul_ps(p.y, _mm_set1_ps(sm[4 + r])), _mm_add_ps(_mm_mul_ps(p.z, _mm_set1_ps(sm[8 + r])), _mm_set1_ps(sm[12 + r]))));
    };
    // The shadow bias pushes the centre along the camera's forward axis in proportion to size x,
    // so larger particles move further.
    b.centre = Add4(Vec4x3{transform(0), transform(1), transform(2)}, Mul4(Splat(s.cameraForward), _mm_mul_ps(_mm_set1_ps(s.bias), b.sizeX)));
    // The limit sees the sprite-scaled sizes, so it applies to the extents that are drawn.
    b.factor = LimitFactor4(params, p, b.scaledX, b.scaledY, Load4(ps.m_AgePercent.data(), index, linear));
    b.angle = _mm_add_ps(Load4(ps.m_Rotation[2].data(), index, linear), _mm_set1_ps(s.roll));
}

// One batch of the fixed, facing and velocity billboards: the corners, axes, centres and
// velocities of the particles at slots first .. first + 3 into group, their seeds and frames.
void BillboardBatch(const QuadWriterArgs& args, const WriterSetup& s, const KindTraits& traits, size_t first, QuadGroup& group, uint32_t seeds[4],
                    float frames[4])
{
    const ParticleSystemParticles& ps = args.particles;
    const ParticleGeometryParams& params = args.params;
    const ParticleRendererSettings& settings = args.settings;
    Batch4 b;
    Gather4(args, s, traits, first, b, seeds, frames);
    const size_t* index = b.index;
    const bool linear = b.linear;
    const Vec4x3& velocity = b.velocity;
    const Vec4x3& centre = b.centre;
    const float* sm = params.simulationMatrix.m_Data;

    // The pivot shift q, with the sprite's pivot offset in sprite mode.
    Vec4x3 q{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if (traits.full)
    {
        // The pivot is measured in whole sizes: 0.5 on a quad of size 2 shifts it by 1, half its
        // width. It uses the stored sizes, without the size limit, and z borrows size x because
        // only two sizes are loaded.
        q = {_mm_mul_ps(_mm_set1_ps(settings.pivot.x), b.sizeX),
             _mm_mul_ps(_mm_set1_ps(settings.pivot.y), b.sizeY),
             _mm_mul_ps(_mm_set1_ps(settings.pivot.z), b.sizeX)};
        if (b.sprite)
        {
            // The sprite's own offset is relative to the sprite-scaled size and comes on top of
            // the renderer's pivot.
            q.x = _mm_add_ps(q.x, _mm_mul_ps(b.scaledX, b.offsetX));
            q.y = _mm_add_ps(q.y, _mm_mul_ps(b.scaledY, b.offsetY));
        }
    }
    const __m128 hx = _mm_mul_ps(b.scaledX, b.factor), hy = _mm_mul_ps(b.scaledY, b.factor);

    // The frame (r, u, d), scaled.
    Vec4x3 r, u, d;
    // These axes were already scaled in Setup and must not be scaled again; the other two families
    // scale theirs below.
    if (traits.family == kFamilyFixed)
        r = Splat(s.axes[0]), u = Splat(s.axes[1]), d = Splat(s.axes[2]);
    else
    {
        if (traits.family == kFamilyFacing)
        {
            // d points from the camera to the particle, as in BuildCorners.
            d = NormalizeOr4(Sub4(centre, Splat(s.cameraPosition)), V3{0, 0, 1});
            r = NormalizeOr4(Cross4(Splat(s.cameraUp), d), V3{1, 0, 0});
        }
        else
        {
            // Drops the translation from the simulation matrix, because a velocity is a direction.
            float m3[9];
            for (int32_t c = 0; c < 3; ++c)
                for (int32_t row = 0; row < 3; ++row)
                    m3[3 * c + row] = sm[4 * c + row];
            d = NormalizeOr4(Apply4(m3, velocity), V3{0, 0, 1});
            r = NormalizeOr4(Apply4(m3, Vec4x3{_mm_sub_ps(_mm_setzero_ps(), velocity.y), velocity.x, _mm_setzero_ps()}), V3{1, 0, 0});
        }
        // u is taken from the unit vectors first. Scaling r or d before this cross product would
        // carry their scale into u as well.
        u = Mul4(Cross4(d, r), _mm_set1_ps(params.systemScale.y));
        r = Mul4(r, _mm_set1_ps(params.systemScale.x));
        d = Mul4(d, _mm_set1_ps(params.systemScale.z));
    }

    // The rotation: the z angle (plus the camera roll), or the three negated angles.
    const bool three = traits.threeAngles && ps.m_Uses3DRotation;
    float angles[3][4];
    _mm_storeu_ps(angles[2], b.angle);
    for (int32_t c = 0; c < 2; ++c)
        _mm_storeu_ps(angles[c], three ? Load4(ps.m_Rotation[c].data(), index, linear) : _mm_setzero_ps());
    RotationTerms terms;
    RotationTermsOf(angles, traits.threeAngles, terms);
    const __m128 cz = _mm_loadu_ps(terms.cz), sz = _mm_loadu_ps(terms.sz);
    Vec4x3 axes[3];
    if (!traits.threeAngles)
    {
        axes[0] = Sub4(Mul4(r, cz), Mul4(u, sz));
        axes[1] = Add4(Mul4(r, sz), Mul4(u, cz));
        axes[2] = d;
    }
    else
    {
        const auto combine = [&](__m128 k0, __m128 k1, __m128 k2) { return Add4(Mul4(r, k0), Add4(Mul4(u, k1), Mul4(d, k2))); };
        const __m128 cx = _mm_loadu_ps(terms.cx), sx = _mm_loadu_ps(terms.sx), cy = _mm_loadu_ps(terms.cy), sy = _mm_loadu_ps(terms.sy);
        const __m128 zero = _mm_setzero_ps();
        // The same terms as in RotatedAxes, lane by lane; the two have to stay in step.
        axes[0] = combine(_mm_sub_ps(_mm_mul_ps(cz, cy), _mm_mul_ps(_mm_mul_ps(sz, sx), sy)),
                          _mm_mul_ps(_mm_sub_ps(zero, sz), cx),
                          _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sz, cy), sx), _mm_mul_ps(cz, sy)));
        axes[1] = combine(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(sy, cz), sx), _mm_mul_ps(sz, cy)),
                          _mm_mul_ps(cz, cx),
                          _mm_sub_ps(_mm_mul_ps(sz, sy), _mm_mul_ps(_mm_mul_ps(sx, cz), cy)));
        axes[2] = combine(_mm_mul_ps(_mm_sub_ps(zero, cx), sy), sx, _mm_mul_ps(cx, cy));
    }

    // The corners: centre + axes[0] x + (axes[2] q.z + axes[1] y).
    const __m128 xs[4] = {_mm_sub_ps(q.x, hx), _mm_add_ps(q.x, hx), _mm_add_ps(q.x, hx), _mm_sub_ps(q.x, hx)};
    const __m128 ys[4] = {_mm_add_ps(q.y, hy), _mm_add_ps(q.y, hy), _mm_sub_ps(q.y, hy), _mm_sub_ps(q.y, hy)};
    // The pivot's depth part is equal for all four corners, so it is computed once.
    const Vec4x3 depth = Mul4(axes[2], q.z);
    for (int32_t k = 0; k < 4; ++k)
    {
        const Vec4x3 offset = Add4(Mul4(axes[0], xs[k]), Add4(depth, Mul4(axes[1], ys[k])));
        // The offsets of corners 0 and 1 serve as the two axes for the normals. Their cross
        // product points against d, which for a camera frame is back towards the viewer.
        if (k == 0)
            Store4x3(offset, group.axisA);
        else if (k == 1)
            Store4x3(offset, group.axisB);
        Store4x3(Add4(centre, offset), group.corners[k]);
    }
    Store4x3(centre, group.centre);
    Store4x3(velocity, group.velocity);
}

// One batch of the stretched writers: quads from the head (the centre, shifted by the pivot) back
// along the speed relative to the camera, in camera space, their width across it.
void StretchedBatch(const QuadWriterArgs& args, const WriterSetup& s, const KindTraits& traits, size_t first, QuadGroup& group, uint32_t seeds[4],
                    float frames[4])
{
    const ParticleGeometryParams& params = args.params;
    const ParticleRendererSettings& settings = args.settings;
    Batch4 b;
    Gather4(args, s, traits, first, b, seeds, frames);
    const float* sm = params.simulationMatrix.m_Data;
    // Only the width uses the size limit; the length comes from speed and size y below.
    const __m128 hw = _mm_mul_ps(b.scaledX, b.factor);
    float m3[9];
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t row = 0; row < 3; ++row)
            m3[3 * c + row] = sm[4 * c + row];
    const V3 cameraVelocity{params.cameraVelocity.x, params.cameraVelocity.y, params.cameraVelocity.z};
    // The velocity goes from simulation to world and then to camera space, where the camera's own
    // velocity is subtracted; params.cameraVelocity therefore has to be given in camera space.
    const Vec4x3 relative = Sub4(Apply4(s.view, Apply4(m3, b.velocity)), Splat(Mul(cameraVelocity, settings.cameraVelocityScale * s.scale.x)));
    const __m128 sq =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(relative.x, relative.x), _mm_mul_ps(relative.y, relative.y)), _mm_mul_ps(relative.z, relative.z));
    // The reciprocal square root estimate with its bias correction, 0 for no relative speed.
    const __m128 inv = _mm_andnot_ps(_mm_cmple_ps(sq, _mm_set1_ps(1e-30f)), _mm_mul_ps(_mm_rsqrt_ps(sq), _mm_set1_ps(1.0019569f)));
    // The camera position is subtracted first, so the 3 x 3 inverse is enough to bring the centre
    // into camera space.
    Vec4x3 head = Apply4(s.cameraInverse, Sub4(b.centre, Splat(s.cameraPosition)));
    // Moves the head along the direction of travel by 2 * pivot.y times the scaled size y.
    // relative times inv is the unit direction, and it is zero for a particle without relative
    // speed.
    if (traits.full)
        head = Add4(
            head,
            Mul4(relative,
                 _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(b.scaledY, _mm_set1_ps(2.0f)), _mm_set1_ps(settings.pivot.y)), _mm_set1_ps(s.scale.y)),
                            inv)));
    // The trail's length is speed times velocityScale plus size y times lengthScale. With speed 4,
    // velocityScale 0.5, lengthScale 2 and size 1, inv is 0.25 and k is 0.5 + 0.5 = 1, so the tail
    // lies 4 units behind the head.
    const __m128 k =
        _mm_add_ps(_mm_set1_ps(settings.velocityScale), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(settings.lengthScale * s.scale.x), b.scaledY), inv));
    Vec4x3 tail = Sub4(head, Mul4(relative, k));
    // The x and y parts of tail cross head, both seen from the camera. This direction is across
    // the streak and across the line of sight, which turns the quad's broad side to the viewer.
    const __m128 sideX = _mm_sub_ps(_mm_mul_ps(head.z, tail.y), _mm_mul_ps(head.y, tail.z));
    const __m128 sideY = _mm_sub_ps(_mm_mul_ps(head.x, tail.z), _mm_mul_ps(head.z, tail.x));
    const __m128 sideSq = _mm_add_ps(_mm_mul_ps(sideX, sideX), _mm_mul_ps(sideY, sideY));
    // Scales the side vector to the half width. A streak of no length, or one pointing straight at
    // the camera, has no side direction; it gets 0, and the quad collapses to a line.
    const __m128 scaleSide = _mm_andnot_ps(_mm_cmple_ps(sideSq, _mm_set1_ps(1e-30f)), _mm_div_ps(hw, _mm_sqrt_ps(sideSq)));
    const __m128 sx = _mm_mul_ps(sideX, scaleSide), sy = _mm_mul_ps(sideY, scaleSide);
    if (traits.full)
    {
        // The side vector is half the width, so the factor 2 makes pivot.x count in whole widths.
        // Head and tail move alike and the streak keeps its direction.
        const __m128 shift = _mm_set1_ps(2.0f * settings.pivot.x * s.scale.x);
        head.x = _mm_add_ps(head.x, _mm_mul_ps(sx, shift)), head.y = _mm_add_ps(head.y, _mm_mul_ps(sy, shift));
        tail.x = _mm_add_ps(tail.x, _mm_mul_ps(sx, shift)), tail.y = _mm_add_ps(tail.y, _mm_mul_ps(sy, shift));
    }
    const Vec4x3 right = Splat(s.cameraRight), up = Splat(s.cameraUp), forward = Splat(s.cameraForward), origin = Splat(s.cameraPosition);
    const auto toWorld = [&](const Vec4x3& a) { return Add4(Add4(Add4(Mul4(right, a.x), Mul4(up, a.y)), Mul4(forward, a.z)), origin); };
    const Vec4x3 worldHead = toWorld(head), worldTail = toWorld(tail);
    const Vec4x3 across = Add4(Mul4(right, sx), Mul4(up, sy));
    // The system scale acts per world axis here, after the side has been rotated out of camera
    // space.
    const Vec4x3 worldSide{
        _mm_mul_ps(across.x, _mm_set1_ps(s.scale.x)), _mm_mul_ps(across.y, _mm_set1_ps(s.scale.y)), _mm_mul_ps(across.z, _mm_set1_ps(s.scale.z))};
    // Corners 0 and 3 are at the head and 1 and 2 at the tail, so with the default coordinates u
    // runs from head to tail.
    Store4x3(Add4(worldHead, worldSide), group.corners[0]);
    Store4x3(Add4(worldTail, worldSide), group.corners[1]);
    Store4x3(Sub4(worldTail, worldSide), group.corners[2]);
    Store4x3(Sub4(worldHead, worldSide), group.corners[3]);
    Store4x3(worldSide, group.axisA);
    Store4x3(Sub4(worldTail, worldHead), group.axisB);
    Store4x3(b.centre, group.centre);
    Store4x3(b.velocity, group.velocity);
}

// One batch of the horizontal and vertical writers: quads spanned by the two fixed axes turned by
// the angle plus a quarter of a half turn, with the pivot turned by the angle.
void FlatBatch(const QuadWriterArgs& args, const WriterSetup& s, const KindTraits& traits, size_t first, QuadGroup& group, uint32_t seeds[4],
               float frames[4])
{
    const ParticleGeometryParams& params = args.params;
    const ParticleRendererSettings& settings = args.settings;
    Batch4 b;
    Gather4(args, s, traits, first, b, seeds, frames);
    const bool horizontal = traits.family == kFamilyHorizontal;
    float angles[4], turned[4], s0[4], c0[4], s45[4], c45[4];
    _mm_storeu_ps(angles, b.angle);
    // Adds an eighth turn because the vectors built below are the quad's diagonals, not its sides.
    // The pivot uses the plain angle, hence the two sets of sines and cosines.
    _mm_storeu_ps(turned, _mm_add_ps(b.angle, _mm_set1_ps(0.7853982f)));
    FastSinCos4(angles, s0, c0);
    FastSinCos4(turned, s45, c45);
    const __m128 vc45 = _mm_loadu_ps(c45), vs45 = _mm_loadu_ps(s45);
    const __m128 hx = _mm_mul_ps(b.scaledX, b.factor), hy = _mm_mul_ps(b.scaledY, b.factor);
    const Vec4x3 a1 = Splat(V3{params.axisA.x, params.axisA.y, params.axisA.z});
    const Vec4x3 a2 = Splat(V3{params.axisB.x, params.axisB.y, params.axisB.z});
    const Vec4x3 right = Splat(s.cameraRight), up = Splat(s.cameraUp), forward = Splat(s.cameraForward);
    const __m128 scaleX = _mm_set1_ps(s.scale.x), scaleY = _mm_set1_ps(s.scale.y), scaleZ = _mm_set1_ps(s.scale.z);
    // Takes camera-space components to world space without translation and then scales per world
    // axis; it is for offsets, not positions.
    const auto toWorld = [&](const Vec4x3& a) {
        const Vec4x3 w = Add4(Add4(Mul4(right, a.x), Mul4(up, a.y)), Mul4(forward, a.z));
        return Vec4x3{_mm_mul_ps(w.x, scaleX), _mm_mul_ps(w.y, scaleY), _mm_mul_ps(w.z, scaleZ)};
    };
    // x and y lead to corners 0 and 1, and the opposite corners are their mirror images. At angle
    // 0, x is 0.7071 * (hx * a1 + hy * a2) and y is 0.7071 * (hy * a2 - hx * a1).
    const Vec4x3 x = toWorld(Add4(Mul4(a1, _mm_mul_ps(vc45, hx)), Mul4(a2, _mm_mul_ps(vs45, hy))));
    const Vec4x3 y = toWorld(Sub4(Mul4(a2, _mm_mul_ps(vc45, hy)), Mul4(a1, _mm_mul_ps(vs45, hx))));
    Vec4x3 base = b.centre;
    if (traits.full)
    {
        // Pivot terms from size x and size y, with the sprite's pivot offset in sprite mode.
        __m128 termX = _mm_mul_ps(_mm_set1_ps(settings.pivot.x), b.sizeX);
        __m128 termY = _mm_mul_ps(_mm_set1_ps(settings.pivot.y), b.sizeY);
        const __m128 bA = _mm_mul_ps(_mm_set1_ps(settings.pivot.z), b.sizeX);
        if (b.sprite)
        {
            termX = _mm_add_ps(termX, _mm_mul_ps(b.scaledX, b.offsetX));
            termY = _mm_add_ps(termY, _mm_mul_ps(b.scaledY, b.offsetY));
        }
        const __m128 vc0 = _mm_loadu_ps(c0), vs0 = _mm_loadu_ps(s0);
        // Horizontal: A from size x, w from size y; vertical: w from size x, A from size y.
        const __m128 A = horizontal ? termX : termY;
        const __m128 w = horizontal ? termY : termX;
        const Vec4x3 pivot =
            horizontal ? toWorld(Vec4x3{A, _mm_sub_ps(_mm_mul_ps(vc0, bA), _mm_mul_ps(vs0, w)), _mm_add_ps(_mm_mul_ps(vc0, w), _mm_mul_ps(vs0, bA))})
                       : toWorld(Vec4x3{_mm_add_ps(_mm_mul_ps(vc0, w), _mm_mul_ps(vs0, A)), _mm_sub_ps(_mm_mul_ps(vc0, A), _mm_mul_ps(vs0, w)), bA});
        // Only the corners move by the pivot; the centre stored in the group stays at the
        // particle.
        base = Add4(base, pivot);
    }
    Store4x3(Add4(base, x), group.corners[0]);
    Store4x3(Add4(base, y), group.corners[1]);
    Store4x3(Sub4(base, x), group.corners[2]);
    Store4x3(Sub4(base, y), group.corners[3]);
    Store4x3(x, group.axisA);
    Store4x3(y, group.axisB);
    Store4x3(b.centre, group.centre);
    Store4x3(b.velocity, group.velocity);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Per batch, after its corners: the random mirroring, the texture-sheet coordinates and the
// batch's vertices (with custom streams from the particles' records, else the fixed 36 bytes).

namespace
{
// Added to the particle's seed so that the two mirror decisions draw different random numbers. The
// seed itself does not change, so a particle with the same seed and settings is mirrored the same
// way on every call.
constexpr uint32_t kFlipXOffset = 693089735u;
constexpr uint32_t kFlipYOffset = 13945730u;
} // namespace

void SetDefaultQuadUVs(QuadUVs& uvs)
{
    // In corner order: top left, top right, bottom right, bottom left, with v pointing up.
    static const float kU[4] = {0, 1, 1, 0};
    static const float kV[4] = {1, 1, 0, 0};
    for (int32_t corner = 0; corner < 4; ++corner)
        for (int32_t e = 0; e < 4; ++e)
        {
            uvs.u[corner][e] = kU[corner];
            uvs.v[corner][e] = kV[corner];
        }
}

// Decides per particle whether to mirror in x and y. Corner positions are not touched: cornerOrder
// names the corner whose texture coordinates each corner takes. corner0 and corner1 serve only for
// the tangent and are changed here, so the caller must pass copies.
void ApplyRandomFlip(float flipX, float flipY, const uint32_t seeds[4], int32_t cornerOrder[4][4], float corner0[3][4], float corner1[3][4],
                     float tangentSign[4])
{
    uint32_t sx[4], sy[4];
    for (int32_t e = 0; e < 4; ++e)
    {
        sx[e] = seeds[e] + kFlipXOffset;
        sy[e] = seeds[e] + kFlipYOffset;
    }
    float rx[4], ry[4];
    ParticleRandom4(sx, rx);
    ParticleRandom4(sy, ry);
    for (int32_t e = 0; e < 4; ++e)
    {
        // Starts from the identity for each particle, so nothing is left over from the batch
        // before. Mirroring both ways ends in {2, 3, 0, 1}, a half turn of the texture.
        int32_t order[4] = {0, 1, 2, 3};
        const bool fx = flipX > rx[e];
        const bool fy = flipY > ry[e];
        if (fx)
        {
            std::swap(order[0], order[1]);
            std::swap(order[2], order[3]);
            // Mirroring x reverses the direction in which u grows, so the tangent from corner 0 to
            // corner 1 has to reverse with it.
            for (int32_t c = 0; c < 3; ++c)
                std::swap(corner0[c][e], corner1[c][e]);
        }
        if (fy)
        {
            std::swap(order[0], order[3]);
            std::swap(order[1], order[2]);
        }
        for (int32_t corner = 0; corner < 4; ++corner)
            cornerOrder[corner][e] = order[corner];
        // One mirroring changes the handedness of the tangent frame and two cancel out: none or
        // both give -1, exactly one gives 1.
        tangentSign[e] = fx != fy ? 1.0f : -1.0f;
    }
}

namespace
{
// The four corners of frame f: sprite record (clamped to the list) or grid tile.
void FrameCorners(int32_t f, float frameNumber, uint32_t tilesX, uint32_t tilesY, bool spriteMode, const SpriteUVInfo* sprites, int32_t spriteCount,
                  float u[4], float v[4])
{
    float uMin, uMax, vMin, vMax;
    if (spriteMode)
    {
        // Without sprites the whole texture is used.
        if (sprites == nullptr || spriteCount <= 0)
        {
            uMin = vMin = 0.0f;
            uMax = vMax = 1.0f;
        }
        else
        {
            // The clamp lets a frame number past either end show the first or last sprite.
            const SpriteUVInfo& s = sprites[std::clamp(f, 0, spriteCount - 1)];
            uMin = s.uvMin.x;
            vMin = s.uvMin.y;
            uMax = s.uvMax.x;
            vMax = s.uvMax.y;
        }
        u[0] = uMin, v[0] = vMax;
        u[1] = uMax, v[1] = vMax;
        u[2] = uMax, v[2] = vMin;
        u[3] = uMin, v[3] = vMin;
        return;
    }
    const float tx = float(tilesX), ty = float(tilesY);
    // f has to be the floor of frameNumber, because the row comes from one and the column from the
    // other. On a 4 x 2 sheet, frame 5 is row 1, column 1: u from 0.25 to 0.5 and v from 0 to 0.5.
    const float row = std::floor(frameNumber / tx);
    const float column = float(f) - tx * row;
    const float left = column / tx;
    const float right = left + 1.0f / tx;
    // Frames count from the top row down while v points up, hence the subtraction from 1. Rows
    // past the sheet are not wrapped here: frame 8 of a 4 x 2 sheet gives v from -0.5 to 0, which
    // is the top row again on a repeating texture.
    const float bottom = 1.0f - 1.0f / ty - row / ty;
    const float top = bottom + 1.0f / ty;
    u[0] = left, v[0] = top;
    u[1] = right, v[1] = top;
    u[2] = right, v[2] = bottom;
    u[3] = left, v[3] = bottom;
}
} // namespace

void ComputeTextureSheetUVs(const ParticleGeometryParams& params, const float frameNumbers[4], uint32_t channelMask, bool spriteMode,
                            const SpriteUVInfo* sprites, int32_t spriteCount, bool noCustomStreams, QuadUVs& uv, QuadUVs& uv2)
{
    // A stored tile count of 0 is treated as 1, which avoids dividing by zero in FrameCorners.
    const uint32_t tilesX = std::max(params.geometryFlags & kGeometryTilesXMask, 1u);
    const uint32_t tilesY = std::max((params.geometryFlags >> kGeometryTilesYShift) & kGeometryTilesYMask, 1u);
    for (int32_t e = 0; e < 4; ++e)
    {
        const float number = frameNumbers[e];
        const int32_t f = int32_t(std::floor(number));
        float u[4], v[4];
        // Bit 0 of the mask selects the first coordinate set and bit 1 the second. A set that is
        // not selected keeps what the caller put there, in WriteQuads the full 0 to 1 square.
        if ((channelMask & 1u) != 0)
        {
            FrameCorners(f, number, tilesX, tilesY, spriteMode, sprites, spriteCount, u, v);
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                uv.u[corner][e] = u[corner];
                uv.v[corner][e] = v[corner];
            }
        }
        // The second set holds the following frame. The fixed layout has no room for it, so it is
        // not computed there.
        if ((channelMask & 2u) != 0 && !noCustomStreams)
        {
            // Sprite sequences wrap: with frameCount 4, the frame after 3 is 0. Grid frames just
            // count on.
            int32_t next = f + 1;
            if (spriteMode && float(next) >= params.frameCount)
                next = 0;
            FrameCorners(next, spriteMode ? float(next) : number + 1.0f, tilesX, tilesY, spriteMode, sprites, spriteCount, u, v);
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                uv2.u[corner][e] = u[corner];
                uv2.v[corner][e] = v[corner];
            }
        }
    }
}

namespace
{
// Uses the same threshold as NormalizeOr4, so both emitters switch to the fallback axes in the
// same cases.
void Normalize3(const float in[3][4], int32_t e, const float fallback[3], float out[3])
{
    const float x = in[0][e], y = in[1][e], z = in[2][e];
    const float sq = x * x + y * y + z * z;
    if (sq <= 1e-30f)
    {
        out[0] = fallback[0], out[1] = fallback[1], out[2] = fallback[2];
        return;
    }
    const float inv = 1.0f / std::sqrt(sq);
    out[0] = x * inv, out[1] = y * inv, out[2] = z * inv;
}
} // namespace

// Writes four particles as 16 vertices and returns the cursor behind them. With custom streams,
// position, normal, tangent and colour go straight to the cursor, and the remaining streams are
// copied from the particle's record, whose velocity, coordinate, centre and vertex number fields
// are completed here first.
uint8_t* EmitQuadVertices(const ParticleSortPair* sortPairs, size_t first, bool fixedLayout, const StreamPointerTable& table, uint8_t* recordBase,
                          uint32_t recordStride, const float simulationToWorld[16], const QuadGroup& group, float normalBend, uint8_t* cursor,
                          const ColorRGBA32* colors, const QuadUVs& uv, const QuadUVs& uv2)
{
    static const float kFallbackA[3] = {1, 0, 0};
    static const float kFallbackB[3] = {0, 1, 0};
    const float k = normalBend;
    const bool velocityListed = table.slots[kStreamVelocity] != nullptr || table.slots[kStreamSpeed] != nullptr;
    for (int32_t e = 0; e < 4; ++e)
    {
        // Colours and records are indexed by particle, while the group's lanes are indexed by
        // slot; with sorting the two differ.
        const size_t particle = sortPairs != nullptr ? sortPairs[first + size_t(e)].index : first + size_t(e);
        float a[3], b[3];
        Normalize3(group.axisA, e, kFallbackA, a);
        Normalize3(group.axisB, e, kFallbackB, b);
        // The plane normal, weighted by 1 - k.
        const float cr[3] = {(1 - k) * (a[1] * b[2] - a[2] * b[1]), (1 - k) * (a[2] * b[0] - a[0] * b[2]), (1 - k) * (a[0] * b[1] - a[1] * b[0])};
        float normals[4][3];
        for (int32_t c = 0; c < 3; ++c)
        {
            // A bend of 0 gives all four corners the plane normal, and 1 points each outwards
            // along its own axis. Values between are not normalised: at 0.5 with perpendicular
            // axes the length is 0.7071.
            normals[0][c] = k * a[c] + cr[c];
            normals[1][c] = k * b[c] + cr[c];
            normals[2][c] = cr[c] - k * a[c];
            normals[3][c] = cr[c] - k * b[c];
        }
        const ColorRGBA32 colour = colors[particle];
        if (fixedLayout)
        {
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                // Only the texture coordinates follow the mirrored order; position and normal keep
                // the real corner.
                const int32_t source = group.cornerOrder[corner][e];
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, group.corners[corner][c][e]);
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, normals[corner][c]);
                cursor = Put(cursor, colour);
                cursor = Put(cursor, uv.u[source][e]);
                cursor = Put(cursor, uv.v[source][e]);
            }
            continue;
        }
        uint8_t* record = recordBase + particle * recordStride;
        // The table's pointers lie in the first record, so their distance from recordBase is the
        // field's offset in every record. For the streams written directly, the pointer is only
        // tested for null.
        const auto field = [&](uint8_t id) { return record + (table.slots[id] - recordBase); };
        // Centre, velocity and speed are the same for all four corners, so they are stored in the
        // record once, before the corner loop.
        if (table.slots[kStreamCenter] != nullptr)
            for (int32_t c = 0; c < 3; ++c)
                Put(field(kStreamCenter) + 4 * c, group.centre[c][e]);
        if (velocityListed)
        {
            const float* m = simulationToWorld;
            const float vx = group.velocity[0][e], vy = group.velocity[1][e], vz = group.velocity[2][e];
            // Direction transform without translation; the speed below is the length of this
            // world-space vector.
            const float world[3] = {m[0] * vx + m[4] * vy + m[8] * vz, m[1] * vx + m[5] * vy + m[9] * vz, m[2] * vx + m[6] * vy + m[10] * vz};
            if (table.slots[kStreamVelocity] != nullptr)
                for (int32_t c = 0; c < 3; ++c)
                    Put(field(kStreamVelocity) + 4 * c, world[c]);
            if (table.slots[kStreamSpeed] != nullptr)
            {
                const float sq = world[0] * world[0] + world[1] * world[1] + world[2] * world[2];
                Put(field(kStreamSpeed), sq > 0.0f ? std::sqrt(sq) : 0.0f);
            }
        }
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const int32_t source = group.cornerOrder[corner][e];
            for (int32_t c = 0; c < 3; ++c)
                cursor = Put(cursor, group.corners[corner][c][e]);
            if (table.slots[kStreamNormal] != nullptr)
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, normals[corner][c]);
            if (table.slots[kStreamTangent] != nullptr)
            {
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, group.tangent[c][e]);
                cursor = Put(cursor, group.tangentW[e]);
            }
            if (table.slots[kStreamColor] != nullptr)
                cursor = Put(cursor, colour);
            // With no record bytes there is nothing to complete or copy, and the vertex ends here.
            if (recordStride == 0)
                continue;
            // These fields differ per corner and overwrite the ones from the previous corner, so
            // they have to be set before the copy below.
            if (table.slots[kStreamUV] != nullptr)
            {
                Put(field(kStreamUV), uv.u[source][e]);
                Put(field(kStreamUV) + 4, uv.v[source][e]);
            }
            if (table.slots[kStreamUV2] != nullptr)
            {
                Put(field(kStreamUV2), uv2.u[source][e]);
                Put(field(kStreamUV2) + 4, uv2.v[source][e]);
            }
            if (table.slots[kStreamVertexID] != nullptr)
                Put(field(kStreamVertexID), float(corner));
            // Copies whole 4-byte words only; bytes of a stride beyond a multiple of 4 would be
            // left out.
            std::memcpy(cursor, record, recordStride / 4 * 4);
            cursor += recordStride / 4 * 4;
        }
    }
    return cursor;
}

namespace
{
// The 16 fixed 36-byte vertices of one batch (position, normal, colour, u, v) at cursor, particle
// by particle and corner by corner; returns the cursor behind them. The normals bend between the
// quad's plane normal and its two axes as EmitQuadVertices bends them.
uint8_t* StoreFixedVertices(const QuadGroup& group, float normalBend, const uint32_t colours[4], const QuadUVs& uv, bool reordered, uint8_t* cursor)
{
    const Vec4x3 a = NormalizeOr4(Load4x3(group.axisA), V3{1, 0, 0});
    const Vec4x3 b = NormalizeOr4(Load4x3(group.axisB), V3{0, 1, 0});
    const __m128 k = _mm_set1_ps(normalBend);
    const Vec4x3 cr = Mul4(Cross4(a, b), _mm_set1_ps(1.0f - normalBend));
    const Vec4x3 ka = Mul4(a, k), kb = Mul4(b, k);
    const Vec4x3 normals[4] = {Add4(ka, cr), Add4(kb, cr), Sub4(cr, ka), Sub4(cr, kb)};
    __m128 colour;
    // The colour's bytes travel through a float register unchanged; only moves and shuffles touch
    // them, no arithmetic.
    std::memcpy(&colour, colours, sizeof(colour));
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        __m128 u, v;
        // Without mirroring, the order is the identity and whole rows can be loaded.
        if (!reordered)
            u = _mm_loadu_ps(uv.u[corner]), v = _mm_loadu_ps(uv.v[corner]);
        else
        {
            // Each lane may read from a different corner, so the four values are picked one by
            // one.
            const int32_t* from = group.cornerOrder[corner];
            u = _mm_setr_ps(uv.u[from[0]][0], uv.u[from[1]][1], uv.u[from[2]][2], uv.u[from[3]][3]);
            v = _mm_setr_ps(uv.v[from[0]][0], uv.v[from[1]][1], uv.v[from[2]][2], uv.v[from[3]][3]);
        }
        // Eight of the nine values fill two 4 x 4 blocks: position and normal x, then normal y and
        // z, colour and u. Transposing turns four particles per component into 16 consecutive
        // bytes per particle; v follows on its own.
        __m128 r0 = _mm_loadu_ps(group.corners[corner][0]), r1 = _mm_loadu_ps(group.corners[corner][1]);
        __m128 r2 = _mm_loadu_ps(group.corners[corner][2]), r3 = normals[corner].x;
        __m128 s0 = normals[corner].y, s1 = normals[corner].z, s2 = colour, s3 = u;
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
        const __m128 front[4] = {r0, r1, r2, r3};
        const __m128 back[4] = {s0, s1, s2, s3};
        alignas(16) float vs[4];
        _mm_store_ps(vs, v);
        for (int32_t e = 0; e < 4; ++e)
        {
            // Vertices are grouped by particle although the loop runs by corner: corner 1 of
            // particle 2 is vertex 9, at byte 324. A stride of 36 is not a multiple of 16, so the
            // stores have to be the unaligned kind.
            uint8_t* vertex = cursor + size_t(4 * e + corner) * 36;
            _mm_storeu_ps(reinterpret_cast<float*>(vertex), front[e]);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex + 16), back[e]);
            std::memcpy(vertex + 32, &vs[e], 4);
        }
    }
    return cursor + 16 * 36;
}
} // namespace

// ---------------------------------------------------------------------------------------------

void WriteQuads(QuadWriterKind kind, const QuadWriterArgs& args)
{
    const KindTraits traits = TraitsOf(kind);
    WriterSetup s;
    Setup(args, traits, s);
    const ParticleGeometryParams& params = args.params;
    const ParticleRendererSettings& settings = args.settings;
    const ParticleSystemParticles& particles = args.particles;
    const size_t n = particles.GetCount();

    // The custom stream records of all particles: on the stack while small.
    const bool custom = settings.useCustomVertexStreams;
    const uint32_t recordStride = custom ? settings.texCoordBytes : 0;
    // Rounded up to whole batches, because the last batch addresses records for all four of its
    // slots.
    const size_t recordBytes = RoundUpToMultiple(n, 4) * recordStride;
    alignas(16) uint8_t stackRecords[2000];
    uint8_t* records = stackRecords;
    void* heapRecords = nullptr;
    // Requests of 1985 bytes or more go to the temporary heap: 30 particles at 24 bytes take 32 *
    // 24 = 768 and stay on the stack, while 100 take 2400. The block is freed at the end of the
    // function.
    if (recordBytes + 15 >= sizeof(stackRecords))
        records = static_cast<uint8_t*>(heapRecords = VZ_MALLOC_ALIGNED(kMemTempAlloc, recordBytes, 16));
    StreamPointerTable table;
    // A null slot means the stream is not in use, and EmitQuadVertices tests for exactly that.
    std::fill(std::begin(table.slots), std::end(table.slots), nullptr);
    const bool quadFamily = traits.family == kFamilyFixed || traits.family == kFamilyFacing || traits.family == kFamilyVelocity;
    // Prepares the records of all particles before the loop; each batch later completes the fields
    // that depend on its quads.
    if (custom)
        WriteVertexStreamRecords(
            settings.effectiveStreams, records, recordStride, quadFamily, params, nullptr, particles, args.scratch, table, false);

    QuadUVs uv, uv2;
    // These stay in force for the whole call when no texture sheet is active.
    SetDefaultQuadUVs(uv);
    SetDefaultQuadUVs(uv2);
    QuadGroup group;
    std::memset(&group, 0, sizeof(group));
    // The identity order, which holds for all batches unless random flipping rewrites it.
    for (int32_t corner = 0; corner < 4; ++corner)
        for (int32_t e = 0; e < 4; ++e)
            group.cornerOrder[corner][e] = corner;
    const bool sheet = (params.geometryFlags & kGeometryTextureSheetActive) != 0 && args.scratch.frames != nullptr;
    const bool flipped = (params.geometryFlags & kGeometryFlipped) != 0;
    const uint32_t channelMask = (params.geometryFlags >> kGeometryUVChannelShift) & kGeometryUVChannelMask;
    const float* sm = params.simulationMatrix.m_Data;

    uint8_t* cursor = args.vertices;
    // A last incomplete batch is still processed as four: 5 particles make 8 quads, or 1152 bytes
    // in the fixed layout. The vertex buffer, the colours and the sort pairs therefore need room
    // up to the next multiple of four.
    for (size_t first = 0; first < n; first += 4)
    {
        uint32_t seeds[4];
        float frames[4];
        switch (traits.family)
        {
            case kFamilyStretched: StretchedBatch(args, s, traits, first, group, seeds, frames); break;
            case kFamilyHorizontal:
            case kFamilyVertical: FlatBatch(args, s, traits, first, group, seeds, frames); break;
            default: BillboardBatch(args, s, traits, first, group, seeds, frames); break;
        }
        if (flipped)
        {
            // Copies, because flipping swaps the corners it is given while the drawn positions
            // must stay put.
            float copy0[3][4], copy1[3][4];
            std::memcpy(copy0, group.corners[0], sizeof(copy0));
            std::memcpy(copy1, group.corners[1], sizeof(copy1));
            ApplyRandomFlip(settings.flip.x, settings.flip.y, seeds, group.cornerOrder, copy0, copy1, group.tangentW);
            if (custom)
                for (int32_t e = 0; e < 4; ++e)
                    NormalizedTangent(Lane(copy0, e), Lane(copy1, e), group.tangent, e);
        }
        else if (custom)
            for (int32_t e = 0; e < 4; ++e)
            {
                NormalizedTangent(Lane(group.corners[0], e), Lane(group.corners[1], e), group.tangent, e);
                // The same sign ApplyRandomFlip gives a particle that is not mirrored.
                group.tangentW[e] = -1.0f;
            }
        if (sheet)
        {
            // Turns the fraction of the sequence into a frame number, for example 0.6 of 4 frames
            // into 2.4.
            float numbers[4];
            for (int32_t e = 0; e < 4; ++e)
                numbers[e] = params.frameCount * frames[e];
            ComputeTextureSheetUVs(params, numbers, channelMask, args.spriteMode, args.sprites, args.spriteCount, !custom, uv, uv2);
        }
        if (custom)
        {
            cursor = EmitQuadVertices(args.scratch.sortPairs,
                                      first,
                                      false,
                                      table,
                                      records,
                                      recordStride,
                                      sm,
                                      group,
                                      params.normalBend,
                                      cursor,
                                      args.scratch.colors,
                                      uv,
                                      uv2);
            continue;
        }
        uint32_t colours[4];
        // Picks the colours in drawing order, since StoreFixedVertices knows nothing about
        // sorting.
        for (int32_t e = 0; e < 4; ++e)
            std::memcpy(&colours[e], &args.scratch.colors[ParticleAt(args, first + size_t(e))], 4);
        cursor = StoreFixedVertices(group, params.normalBend, colours, uv, flipped, cursor);
    }
    // Only the heap block is released; small record sets live on the stack and leave this pointer
    // null.
    if (heapRecords != nullptr)
        VZ_FREE(kMemTempAlloc, heapRecords);
}

void WriteBillboardQuadsSimple(uint8_t* vertices, const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                               const ParticleSystemParticles& particles, const ParticleScratch& scratch, const SpriteUVInfo* sprites,
                               int32_t spriteCount, bool spriteMode)
{
    WriteQuads(kQuadBillboardSimple, QuadWriterArgs{vertices, params, settings, particles, scratch, sprites, spriteCount, spriteMode});
}
