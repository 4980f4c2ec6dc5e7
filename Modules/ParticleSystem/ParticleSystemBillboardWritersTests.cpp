// The quad writers: the camera roll, the facing and velocity frames, the billboard corners with
// limits, pivots, bias and local frames, the stretched and flat quads, and every writer against
// its scalar reference on the same particles.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace
{
// The tests read vertices through this struct over raw bytes: Fixture hands its buffer to the
// writers as uint8_t*, so member order and sizes must match the fixed layout: 12 bytes of
// position, 12 of normal, 4 of colour and 8 of texture coordinates.
struct FixedVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(FixedVertex) == 36, "the fixed particle vertex is 36 bytes");

// The axis must have unit length, because its components are scaled by the sine of the half angle
// without normalising. Example: (0, 0, 1) by 0.5 gives z = 0.2474 and w = 0.9689.
Quaternionf AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(x * s, y * s, z * s, std::cos(angle * 0.5f));
}
// Product a * b applies b first and then a, so a yaw times a pitch pitches about the camera's own,
// already yawed, side axis. Swapping the arguments gives another orientation.
Quaternionf Multiply(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// n particles at (i, 0, -5), size 1, no rotation, half their life, seed i.
void MakeParticles(ParticleSystemParticles& particles, size_t n)
{
    // Capacity and the loop below reach past n because the writers work on four particles at once:
    // with n = 5, elements 5 to 7 are read too and must hold defined values.
    particles.Reserve(RoundUpToMultiple(n, ParticleSystemParticles::kCapacityStep));
    particles.Resize(n);
    // The loop writes y and z of size and rotation even though the particles start in the
    // one-size, one-angle mode. Tests later switch m_Uses3DSize or m_Uses3DRotation on directly
    // and rely on these arrays being there.
    particles.Enable3DSize();
    particles.Enable3DRotation();
    particles.Disable3DSize();
    particles.Disable3DRotation();
    for (size_t i = 0; i < RoundUpToMultiple(n, 4); ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            particles.m_Position[c][i] = c == 0 ? float(i) : c == 2 ? -5.0f : 0.0f;
            particles.m_Velocity[c][i] = 0.0f;
            particles.m_AnimatedVelocity[c][i] = 0.0f;
            particles.m_StartSize[c][i] = 1.0f;
            particles.m_Rotation[c][i] = 0.0f;
        }
        particles.m_AgePercent[i] = 50.0f;
        particles.m_InvStartLifetime[i] = 0.5f;
        particles.m_RandomSeed[i] = uint32_t(i);
        particles.m_StartColor[i] = 0xFFFFFFFFu;
    }
}

Matrix4x4f Pose(const Vector3f& position, const Quaternionf& rotation, const Vector3f&)
{
    Matrix4x4f m;
    QuaternionToMatrix(rotation, m);
    // The matrix is column-major, so the translation occupies elements 12 to 14, behind the three
    // rotation columns.
    m.m_Data[12] = position.x, m.m_Data[13] = position.y, m.m_Data[14] = position.z;
    return m;
}

ParticleGeometryParams IdentityParams()
{
    ParticleGeometryParams params{};
    params.viewMatrix.SetIdentity();
    params.cameraMatrix.SetIdentity();
    params.simulationMatrix.SetIdentity();
    params.cameraRotation = Quaternionf(0, 0, 0, 1);
    params.systemRotation = Quaternionf(0, 0, 0, 1);
    params.systemScale = Vector3f(1, 1, 1);
    params.orthographicSizeLimits[0] = 0.0f;
    params.orthographicSizeLimits[1] = -1.0f; // no upper limit
    params.frameCount = 1.0f;
    // The flat writers take their plane from this pair. With (-x, +z) the quad lies in the
    // horizontal plane, and a vertical writer given the same pair places the same corners.
    params.axisA = Vector3f(-1, 0, 0);
    params.axisB = Vector3f(0, 0, 1);
    return params;
}

// Owns everything a QuadWriterArgs points at. The args hold references and raw pointers into these
// members, so they are good only while the fixture lives and until the next Args() call or a
// change to pairs.
struct Fixture
{
    ParticleSystemParticles particles;
    ParticleGeometryParams params = IdentityParams();
    ParticleRendererSettings settings;
    std::vector<ColorRGBA32> colors;
    std::vector<ParticleSortPair> pairs;
    ParticleScratch scratch;
    std::vector<FixedVertex> out;

    explicit Fixture(size_t n)
    {
        MakeParticles(particles, n);
        settings.vertexStride = 36;
    }
    QuadWriterArgs Args()
    {
        // Sized for whole batches plus four spare entries, since colours are fetched for the
        // padding elements as well.
        colors.assign(RoundUpToMultiple(particles.GetCount(), 4) + 4, ColorRGBA32(255, 255, 255, 255));
        scratch.colors = colors.data();
        // A null pair list means particle order; a filled list maps each output slot to a particle
        // index. Pairs must therefore be filled before Args() is called.
        scratch.sortPairs = pairs.empty() ? nullptr : pairs.data();
        // The last four vertices are a zeroed guard. Five particles round up to eight, which makes
        // 32 vertices written and 36 allocated, so a write past the end shows up in out[32].
        out.assign(4 * RoundUpToMultiple(particles.GetCount(), 4) + 4, FixedVertex{});
        return QuadWriterArgs{reinterpret_cast<uint8_t*>(out.data()), params, settings, particles, scratch, nullptr, 0, false};
    }
    // Clears and refills out on each call. A test that compares two writers has to copy the first
    // result before the second call.
    void Write(QuadWriterKind kind) { WriteQuads(kind, Args()); }
    // The index is an output slot. It equals the particle index only when pairs is empty; with
    // sorting, slot 0 belongs to the particle of the first pair.
    Vector3f Corner(size_t particle, int corner) const
    {
        const FixedVertex& v = out[4 * particle + size_t(corner)];
        return Vector3f(v.position[0], v.position[1], v.position[2]);
    }
};

// A tolerance of 0 demands equal coordinates, which the collapse check on lived-out particles
// makes use of.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(ParticleCameraRoll, RollAboutTheForwardAxisAgainstTheShortestTurn)
{
    struct Case
    {
        const char* name;
        Quaternionf rotation;
        float roll;
    };
    // For the yaw and pitch case forward is (0.71, 0.71, 0) and up is (-0.71, 0.71, 0). The
    // shortest turn from +z would carry +y to (-0.5, 0.5, -0.71); the dot product with up is 0.71,
    // hence a roll of 45 degrees.
    const Case cases[] = {
        {"identity", Quaternionf(0, 0, 0, 1), 0.0f},
        {"about +z by 0.5", AxisAngle(0, 0, 1, 0.5f), 0.5f},
        {"about +z by -2.5", AxisAngle(0, 0, 1, -2.5f), -2.5f},
        {"yaw 90 then pitch -45", Multiply(AxisAngle(0, 1, 0, 1.5707964f), AxisAngle(1, 0, 0, -0.7853982f)), 0.785398f},
        {"pitch only", AxisAngle(1, 0, 0, 0.6f), 0.0f},
        // Forward exactly along -z has no shortest turn: the half-turn limit, never NaN.
        {"forward along -z", Quaternionf(0, 1, 0, 0), 3.1415927f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.roll, ComputeCameraRollAngle(c.rotation), 2e-4f);
    }
}

TEST(ParticleCameraRoll, DotProductsPastOneByRoundingStayNumbers)
{
    // Slightly longer than unit: the up axes' dot product rounds past 1 (or -1 after a half turn).
    for (const Quaternionf& q : {Quaternionf(0, 0, 0, 1.0000005f), Quaternionf(0, 0, 1.0000005f, 0), Quaternionf(0.0001f, 0, 0, 1.00001f)})
    {
        // The angle comes from a dot product d and the root of 1 - d * d. If d passed 1 by
        // rounding, that term would turn negative and its root would be NaN.
        const float roll = ComputeCameraRollAngle(q);
        EXPECT_FALSE(std::isnan(roll));
        EXPECT_LE(std::fabs(roll), 3.1415927f);
    }
}

// The arc tangent polynomial on [0, 1], summed in its own order.
float ArcTan(float x)
{
    const float x2 = x * x, x4 = x2 * x2, x6 = x4 * x2, x8 = x6 * x2, x10 = x8 * x2, x12 = x10 * x2;
    // The parentheses and the way the powers are built are part of the result. Float addition is
    // not associative, so a Horner form would change the last bits and fail the exact comparison
    // of the random cameras.
    return x * (((((((-0.33326459f * x2) + 0.99999946f) + 0.19881524f * x4) + (-0.13487266f) * x6) + 0.083871357f * x8) + (-0.037013143f) * x10) +
                0.0078625083f * x12);
}

// The roll's square roots and reciprocal come from the processor's estimates refined by two
// Newton steps, so its last bits are those of this model over any camera, not of exact roots.
float ModelRoll(const Quaternionf& q)
{
    // Runs a four-lane function on one number: the value goes into lane 0, the other lanes are
    // zero, and only lane 0 is read back.
    const auto est = [](__m128 (*f)(__m128), float v) { return _mm_cvtss_f32(f(_mm_set_ss(v))); };
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // The third column of the rotation matrix, the camera's forward axis; u below is the second
    // column, its up axis.
    const float f[3] = {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y};
    const float u[3] = {2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x};
    const float length = est(&simd::Sqrt, f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // The shortest turn from +z to f as an unnormalised quaternion: the cross product z x f =
    // (-f.y, f.x, 0) and, as w, |f| + f.z. The z component is zero, which is why it does not
    // appear. For f along -z both parts vanish and no turn is defined.
    float ax = -f[1], ay = f[0], aw = f[2] + length;
    const float inv = est(&simd::ReciprocalSqrt, ax * ax + ay * ay + aw * aw);
    ax *= inv, ay *= inv, aw *= inv;
    // The second column of that turn's matrix with z = 0: where +y ends up when the camera has no
    // roll. The roll is the angle between this vector and u.
    const float r[3] = {2 * ax * ay, 1 - 2 * ax * ax, 2 * aw * ax};
    const float d = std::min(std::max(u[0] * r[0] + u[1] * r[1] + u[2] * r[2], -1.0f), 1.0f);
    // The tangent of the angle, without its sign. The quadrant is put back below from the sign of
    // d.
    const float t = std::fabs(est(&simd::Sqrt, 1.0f - d * d) / d);
    // The polynomial covers [0, 1] only, so larger tangents go through the reciprocal. For d =
    // 0.5, t is 1.732, the arc tangent of 0.577 is 0.5236, and a becomes 1.0472; for d = -0.5 the
    // next line turns that into 2.0944.
    const float a = t <= 1.0f ? ArcTan(t) : 1.5707964f - ArcTan(est(&simd::Reciprocal, t));
    const float angle = std::signbit(d) ? 3.1415927f - a : a;
    // The cross product r x u points along forward for a positive roll and against it for a
    // negative one. The comparison is strict, so a zero product keeps the positive angle.
    const float c[3] = {r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2], r[0] * u[1] - r[1] * u[0]};
    return f[0] * c[0] + f[1] * c[1] + f[2] * c[2] < 0.0f ? -angle : angle;
}

TEST(ParticleCameraRoll, RootsAndReciprocalsAreRefinedEstimates)
{
    // A fixed start value makes the sequence repeatable, so a failing quaternion comes up again at
    // the same step.
    uint32_t state = 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Drops the low eight bits. The remaining 24 fit a float's mantissa exactly, so the result
        // lies in [-1, 1) without rounding up to 1.
        return float(state >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    for (int i = 0; i < 2000; ++i)
    {
        const float x = next(), y = next(), z = next(), w = next();
        const float n = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
        const Quaternionf q(x * n, y * n, z * n, w * n);
        const float expected = ModelRoll(q);
        // Exact equality on purpose: a writer that used exact square roots, or a different number
        // of refinement steps, would pass a tolerance but not this.
        ASSERT_EQ(expected, ComputeCameraRollAngle(q)) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

// Four particles at (0..3, 0, 5) seen by a camera at the origin with up along +y. The matrix is
// the identity, and velocities, angles, pivots and half extents are zero, so a test sets just the
// values it is about.
CornerBuilderInput BuilderInput()
{
    CornerBuilderInput in{};
    for (int c = 0; c < 3; ++c)
    {
        in.scale[c] = 1.0f;
        for (int e = 0; e < 4; ++e)
            in.centre[c][e] = c == 2 ? 5.0f : float(e);
    }
    in.up[1] = 1.0f;
    in.matrix[0] = in.matrix[4] = in.matrix[8] = 1.0f;
    return in;
}

TEST(ParticleCornerBuilders, DegenerateDirectionsFallBackToTheIdentityAxes)
{
    // Half extents 0 and a pivot along one axis: the corner lies on that rotated axis.
    CornerBuilderOutput out;
    {
        SCOPED_TRACE("particle at the camera: depth (0, 0, 1)");
        CornerBuilderInput in = BuilderInput();
        // Only element 0 sits at the camera, where the direction to the particle has zero length.
        // The other three keep a usable direction, so just element 0 is checked.
        for (int c = 0; c < 3; ++c)
            in.cameraPosition[c] = in.centre[c][0];
        for (int e = 0; e < 4; ++e)
            in.pivot[2][e] = 1.0f;
        BuildCameraFacingCorners(in, out);
        EXPECT_NEAR(in.centre[2][0] + 1.0f, out.corners[0][2][0], 1e-6f);
        BuildCameraFacingCorners3D(in, out);
        EXPECT_NEAR(in.centre[2][0] + 1.0f, out.corners[2][2][0], 1e-6f);
    }
    {
        SCOPED_TRACE("zero velocity: depth (0, 0, 1)");
        CornerBuilderInput in = BuilderInput();
        for (int e = 0; e < 4; ++e)
            in.pivot[2][e] = 1.0f;
        // A pivot of 1 along the depth axis moves the point from z = 5 to 6 if the fallback depth
        // is (0, 0, 1). A missing fallback would spread NaN through the corner.
        BuildVelocityAlignedCorners(in, out);
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(6.0f, out.corners[1][2][e], 1e-6f);
        BuildVelocityAlignedCorners3D(in, out);
        EXPECT_NEAR(6.0f, out.corners[3][2][3], 1e-6f);
    }
    {
        SCOPED_TRACE("up parallel to the view: right (1, 0, 0)");
        CornerBuilderInput in = BuilderInput();
        in.up[0] = 0.0f, in.up[1] = 0.0f, in.up[2] = 1.0f; // camera at the origin, particles ahead along z
        for (int e = 0; e < 4; ++e)
        {
            // Centres on the z axis make the view direction exactly +z, parallel to up, so their
            // cross product is zero and the right axis has to come from the fallback. The pivot
            // then moves the corner by one along x.
            in.centre[0][e] = 0.0f;
            in.pivot[0][e] = 1.0f;
        }
        BuildCameraFacingCorners(in, out);
        EXPECT_NEAR(1.0f, out.corners[0][0][0], 1e-6f);
        EXPECT_NEAR(0.0f, out.corners[0][1][0], 1e-6f);
    }
}

TEST(ParticleCornerBuilders, ADeadParticleWithAPivotCollapsesToOnePoint)
{
    CornerBuilderInput in = BuilderInput();
    for (int e = 0; e < 4; ++e)
    {
        in.velocity[0][e] = 1.0f;
        in.rotation[2][e] = 0.3f * float(e);
        in.pivot[0][e] = 0.5f, in.pivot[1][e] = -0.25f, in.pivot[2][e] = 0.1f;
        // Zero half extents are how a lived-out particle reaches the builders: the limit factor
        // becomes 0 and multiplies both sizes.
        in.halfX[e] = in.halfY[e] = 0.0f;
    }
    CornerBuilderOutput out;
    using Builder = void (*)(const CornerBuilderInput&, CornerBuilderOutput&);
    for (Builder build : {&BuildCameraFacingCorners, &BuildCameraFacingCorners3D, &BuildVelocityAlignedCorners, &BuildVelocityAlignedCorners3D})
    {
        build(in, out);
        // Compared exactly: with no extent the four corners come from the same sums, and any
        // difference would leave a sliver with area. The varied z angles show that rotation does
        // not matter here.
        for (int e = 0; e < 4; ++e)
            for (int k = 1; k < 4; ++k)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(out.corners[0][c][e], out.corners[k][c][e]);
        // Not at the centre: the pivot still moves the point.
        EXPECT_GT(std::fabs(out.corners[0][0][0] - in.centre[0][0]) + std::fabs(out.corners[0][1][0] - in.centre[1][0]), 0.1f);
    }
}

// Three angles turn the frame by Ry(-y) Rx(-x) Rz(-z) in (R kx, U ky, D kz): corners from the
// rotated axes, pivot and half extents, with x and y angles as well as z, in a frame of the camera
// (up along +x) and in one of the velocity (along +x).
TEST(ParticleCornerBuilders, ThreeAnglesTurnTheFrameAboutAllThreeAxes)
{
    struct Case
    {
        const char* name;
        void (*build)(const CornerBuilderInput&, CornerBuilderOutput&);
        float r[3], u[3], d[3];
    };
    // Hand-derived axes. Facing: depth is +z, right is up x depth = (1, 0, 0) x (0, 0, 1) = (0,
    // -1, 0), and up is depth x right = (1, 0, 0). Velocity: depth is +x, right is (-vy, vx, 0)
    // normalised = (0, 1, 0), and up is (0, 0, 1).
    const Case cases[] = {
        {"facing", &BuildCameraFacingCorners3D, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"velocity", &BuildVelocityAlignedCorners3D, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    CornerBuilderInput in = BuilderInput();
    in.up[0] = 1.0f, in.up[1] = 0.0f;
    // Three different factors, so a scale applied to the wrong frame axis shows up in the corners.
    in.scale[0] = 1.0f, in.scale[1] = 2.0f, in.scale[2] = 3.0f;
    for (int e = 0; e < 4; ++e)
    {
        in.centre[0][e] = in.centre[1][e] = 0.0f;
        // The speeds differ but the direction does not; the frame must be the same for the four
        // elements, which checks that velocity is normalised.
        in.velocity[0][e] = 1.0f + float(e);
        in.rotation[0][e] = 0.4f + 0.1f * float(e);
        in.rotation[1][e] = -0.7f + 0.2f * float(e);
        in.rotation[2][e] = 0.3f - 0.1f * float(e);
        in.halfX[e] = 0.5f, in.halfY[e] = 0.25f;
        in.pivot[0][e] = 0.1f, in.pivot[1][e] = -0.2f, in.pivot[2][e] = 0.3f;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CornerBuilderOutput out;
        c.build(in, out);
        for (int e = 0; e < 4; ++e)
        {
            const float cx = std::cos(in.rotation[0][e]), sx = std::sin(in.rotation[0][e]);
            const float cy = std::cos(in.rotation[1][e]), sy = std::sin(in.rotation[1][e]);
            const float cz = std::cos(in.rotation[2][e]), sz = std::sin(in.rotation[2][e]);
            // Row a holds the shares of right, up and depth in the turned axis a, which is column
            // a of the rotation product. With x = y = 0 and z = 0.3, row 0 is (0.955, -0.296, 0):
            // a positive angle turns the right axis towards minus up.
            const float weights[3][3] = {{cy * cz - sx * sy * sz, -cx * sz, sy * cz + sx * cy * sz},
                                         {cy * sz + sx * sy * cz, cx * cz, sy * sz - sx * cy * cz},
                                         {-cx * sy, sx, cx * cy}};
            float axes[3][3];
            for (int a = 0; a < 3; ++a)
                for (int k = 0; k < 3; ++k)
                    axes[a][k] = c.r[k] * in.scale[0] * weights[a][0] + c.u[k] * in.scale[1] * weights[a][1] + c.d[k] * in.scale[2] * weights[a][2];
            const float hx = in.halfX[e], hy = in.halfY[e], qx = in.pivot[0][e], qy = in.pivot[1][e], qz = in.pivot[2][e];
            // Corner order is upper left, upper right, lower right, lower left. With pivot (0.1,
            // -0.2) and half extents (0.5, 0.25), x runs -0.4, 0.6, 0.6, -0.4 and y runs 0.05,
            // 0.05, -0.45, -0.45.
            const float xs[4] = {qx - hx, qx + hx, qx + hx, qx - hx};
            const float ys[4] = {qy + hy, qy + hy, qy - hy, qy - hy};
            for (int corner = 0; corner < 4; ++corner)
                for (int k = 0; k < 3; ++k)
                {
                    const float offset = axes[0][k] * xs[corner] + axes[1][k] * ys[corner] + axes[2][k] * qz;
                    EXPECT_NEAR(in.centre[k][e] + offset, out.corners[corner][k][e], 2e-5f) << "particle " << e << " corner " << corner;
                    // Besides the finished corners, the builders return the first two as offsets
                    // from the centre, pivot included.
                    if (corner < 2)
                    {
                        EXPECT_NEAR(offset, (corner == 0 ? out.offset0 : out.offset1)[k][e], 2e-5f) << "particle " << e;
                    }
                }
        }
    }
}

TEST(ParticleBillboardWriters, WorldCornersLimitsPivotAndBias)
{
    struct Case
    {
        const char* name;
        float minLimit, maxLimit;
        Vector3f pivot;
        float shadowBias;
        bool forShadows;
        Vector3f corners[4]; // relative to the particle's position
    };
    // How the limits give these numbers for size (2, 1): the larger side 2 is the measure. A
    // maximum of 0.5 allows a half extent of 0.25, a factor of 0.125 per unit of size, hence 0.25
    // by 0.125. A minimum of 3 gives a half extent of 1.5, a factor of 0.75, hence 1.5 by 0.75;
    // the aspect ratio is kept.
    const Case cases[] = {
        {"size (2, 1)", 0, -1, {0, 0, 0}, 0, false, {{-1, 0.5f, 0}, {1, 0.5f, 0}, {1, -0.5f, 0}, {-1, -0.5f, 0}}},
        {"limits 0 / 0.5", 0, 0.5f, {0, 0, 0}, 0, false, {{-0.25f, 0.125f, 0}, {0.25f, 0.125f, 0}, {0.25f, -0.125f, 0}, {-0.25f, -0.125f, 0}}},
        {"min 3, no max", 3, -1, {0, 0, 0}, 0, false, {{-1.5f, 0.75f, 0}, {1.5f, 0.75f, 0}, {1.5f, -0.75f, 0}, {-1.5f, -0.75f, 0}}},
        // Pivot x 0.5 at size x 2: one unit along x; the limits shrink the extent, not the shift.
        {"pivot x", 0, 0.5f, {0.5f, 0, 0}, 0, false, {{0.75f, 0.125f, 0}, {1.25f, 0.125f, 0}, {1.25f, -0.125f, 0}, {0.75f, -0.125f, 0}}},
        // Pivot z scaled by size x (2), not by the z size (7).
        {"pivot z", 0, -1, {0, 0, 0.5f}, 0, false, {{-1, 0.5f, 1}, {1, 0.5f, 1}, {1, -0.5f, 1}, {-1, -0.5f, 1}}},
        // Bias 0.5 at size x 2: one unit along the camera forward (here the camera's third column).
        {"shadow bias", 0, -1, {0, 0, 0}, 0.5f, true, {{-1, 0.5f, 1}, {1, 0.5f, 1}, {1, -0.5f, 1}, {-1, -0.5f, 1}}},
        {"bias outside shadow passes", 0, -1, {0, 0, 0}, 0.5f, false, {{-1, 0.5f, 0}, {1, 0.5f, 0}, {1, -0.5f, 0}, {-1, -0.5f, 0}}},
    };
    // Both forms that handle a pivot run on the same cases. With zero rotation the one-angle and
    // the three-angle writer must place the same corners.
    for (const Case& c : cases)
        for (QuadWriterKind kind : {kQuadBillboard, kQuadBillboard3D})
        {
            SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
            Fixture f(1);
            f.particles.m_Uses3DSize = true;
            f.particles.m_StartSize[0][0] = 2.0f, f.particles.m_StartSize[1][0] = 1.0f, f.particles.m_StartSize[2][0] = 7.0f;
            f.settings.renderAlignment = kParticleAlignWorld;
            f.settings.pivot = c.pivot;
            f.settings.shadowBias = c.shadowBias;
            f.params.orthographicSizeLimits[0] = c.minLimit;
            f.params.orthographicSizeLimits[1] = c.maxLimit;
            if (c.forShadows)
                f.params.geometryFlags |= kGeometryForShadowCasters;
            f.Write(kind);
            for (int k = 0; k < 4; ++k)
                ExpectNear(Vector3f(0, 0, -5) + c.corners[k], f.Corner(0, k), 2e-5f);
        }
}

TEST(ParticleBillboardWriters, LivedOutParticlesCollapseAndTheLastBatchFillsFour)
{
    Fixture f(5);
    // Life ends at exactly 100 percent: this particle loses its extent, while the one at 99.99
    // keeps its full size.
    f.particles.m_AgePercent[0] = 100.0f;
    f.particles.m_AgePercent[1] = 99.99f;
    f.Write(kQuadBillboardSimple);
    for (int k = 1; k < 4; ++k)
        ExpectNear(f.Corner(0, 0), f.Corner(0, k), 0.0f);
    EXPECT_NEAR(0.5f, f.Corner(1, 1).y, 1e-5f);
    // Two batches of four: 32 vertices, the last 12 from the elements past the count.
    EXPECT_NEAR(4.5f, f.Corner(4, 1).x, 1e-5f);
    // Element 7 lies past the count of five but is drawn at its own x = 7, half a unit to the left
    // of this corner. Callers must not take these trailing quads for real particles.
    EXPECT_NEAR(7.5f, f.Corner(7, 1).x, 1e-5f);
    // Vertex 32 is the first guard vertex behind the two batches and must still be zero.
    EXPECT_EQ(0.0f, f.out[32].position[0]);
}

TEST(ParticleBillboardWriters, LocalFramesAndUnknownAlignments)
{
    const float turn = 1.5707964f;
    {
        SCOPED_TRACE("local simulation: the simulation matrix's columns as they are");
        Fixture f(1);
        f.settings.renderAlignment = kParticleAlignLocal;
        // This scale must have no effect, because the simulation matrix's columns are used as they
        // stand. If it were applied as well, the corner would be at x = 3 instead of 1.
        f.params.systemScale = Vector3f(3, 3, 3);
        f.params.geometryFlags |= kGeometryLocalSimulation;
        f.params.simulationMatrix.SetScale(Vector3f(2, 2, 2));
        f.Write(kQuadBillboardSimple);
        ExpectNear(Vector3f(1, 1, -10), f.Corner(0, 1), 1e-5f); // centre (0, 0, -10), half 0.5 x 2
    }
    {
        SCOPED_TRACE("world simulation: the system rotation scaled by the system scale");
        Fixture f(1);
        f.settings.renderAlignment = kParticleAlignLocal;
        f.params.systemScale = Vector3f(3, 1, 1);
        // A quarter turn with an uneven scale tells the two orders apart. Scaling by world
        // component gives the corner (-1.5, 0.5); scaling each axis by its own factor would give
        // (-0.5, 1.5).
        f.params.systemRotation = AxisAngle(0, 0, 1, turn);
        f.Write(kQuadBillboardSimple);
        // Axes (0, 1, 0) and (-1, 0, 0), scaled by (3, 1, 1): x' = (0, 1), y' = (-3, 0).
        ExpectNear(Vector3f(-1.5f, 0.5f, -5), f.Corner(0, 1), 1e-5f);
    }
    {
        SCOPED_TRACE("alignment 9 is drawn as View without roll");
        Fixture f(1);
        f.settings.renderAlignment = 9;
        f.settings.allowRoll = false;
        // Only the rotation is rolled; the camera matrix stays the identity. Any turn of the quad
        // therefore comes from the computed roll angle and not from the frame's axes.
        f.params.cameraRotation = AxisAngle(0, 0, 1, 0.5f);
        f.Write(kQuadBillboardSimple);
        ExpectNear(Vector3f(0.5f, 0.5f, -5), f.Corner(0, 1), 1e-5f);
        f.settings.renderAlignment = kParticleAlignView;
        f.Write(kQuadBillboardSimple);
        // With roll: turned by 0.5 rad.
        const float r = 0.70710678f;
        // With rolling disallowed the camera's roll is added to the particle angle, and a positive
        // angle turns clockwise in the frame. The corner moves from 45 degrees to 0.785 - 0.5 =
        // 0.285 rad, about (0.679, 0.199), which cancels the roll of a camera turned by +0.5.
        ExpectNear(Vector3f(r * std::cos(0.7853982f - 0.5f), r * std::sin(0.7853982f - 0.5f), -5), f.Corner(0, 1), 2e-4f);
    }
}

TEST(ParticleStretchedWriters, DegenerateVelocitiesAndLimits)
{
    {
        SCOPED_TRACE("the camera's velocity: a point");
        Fixture f(1);
        f.particles.m_Velocity[0][0] = 2.0f;
        f.params.cameraVelocity = Vector3f(1, 0, 0);
        // Twice the camera's velocity (1, 0, 0) equals the particle's (2, 0, 0), so the relative
        // velocity is zero. There is no direction to stretch along, and the corners must meet in a
        // point rather than become NaN.
        f.settings.cameraVelocityScale = 2.0f;
        f.Write(kQuadStretched);
        for (int k = 1; k < 4; ++k)
            ExpectNear(f.Corner(0, 0), f.Corner(0, k), 1e-6f);
    }
    struct Case
    {
        float minLimit, maxLimit, half;
    };
    // For size 1 the half width is half the limited size: 0.5 without limits, 0.25 under a maximum
    // of 0.5 and 1.5 under a minimum of 3. A negative minimum gives 0, unlike a negative maximum,
    // which means no limit.
    for (const Case& c : {Case{-1, -1, 0.0f}, Case{0, -1, 0.5f}, Case{0, 0.5f, 0.25f}, Case{3, -1, 1.5f}})
    {
        SCOPED_TRACE(testing::Message() << "limits " << c.minLimit << " " << c.maxLimit);
        Fixture f(1);
        f.particles.m_Position[0][0] = 0.0f;
        f.particles.m_Velocity[1][0] = 1.0f;
        // The length scale works on the normalised direction, so the tail is 2 x size 1 = 2 units
        // behind the head whatever the speed.
        f.settings.lengthScale = 2.0f;
        f.params.orthographicSizeLimits[0] = c.minLimit;
        f.params.orthographicSizeLimits[1] = c.maxLimit;
        f.Write(kQuadStretchedSimple);
        // Moving up: head at the particle, tail two units below, width along x.
        EXPECT_NEAR(c.half, std::fabs(f.Corner(0, 0).x), 1e-5f);
        EXPECT_NEAR(0.0f, f.Corner(0, 0).y, 1e-5f);
        // Looser than the other checks because the length uses a reciprocal square root estimate
        // times 1.0019569, which can put the tail up to about 0.005 away from -2.
        EXPECT_NEAR(-2.0f, f.Corner(0, 1).y, 1e-2f);
    }
}

TEST(ParticleFlatWriters, HorizontalCornersOnTheDiagonalsAndSimpleFormsAgree)
{
    Fixture f(3);
    f.Write(kQuadHorizontalSimple);
    // Axis pair (-x, +z): corner 0 at 0.3536 along each.
    ExpectNear(Vector3f(-0.35355f, 0, -5 + 0.35355f), f.Corner(0, 0), 1e-4f);
    ExpectNear(Vector3f(0.35355f, 0, -5 + 0.35355f), f.Corner(0, 1), 1e-4f);
    ExpectNear(Vector3f(0.35355f, 0, -5 - 0.35355f), f.Corner(0, 2), 1e-4f);
    // Copied because the next Write refills f.out.
    const std::vector<FixedVertex> horizontal = f.out;
    f.Write(kQuadVerticalSimple);
    // Without a pivot and with equal axis pairs the two kinds must agree in normals, colours and
    // texture coordinates as well as positions. Comparing bytes works since the 36-byte struct has
    // no padding.
    EXPECT_EQ(0, std::memcmp(horizontal.data(), f.out.data(), horizontal.size() * sizeof(FixedVertex)));
}

// ---- The scalar reference of the quad writers: one particle at a time, the rotation composed from
// its three axis turns, the frames and limits written out from their rules.

enum Family
{
    // The order is tied to QuadWriterKind: TraitsOf halves a kind's distance from its group's
    // start and casts the result. Inserting or moving a family here without the same change there
    // makes the reference check the wrong writer.
    kFixed,
    kFacing,
    kVelocity,
    kStretched,
    kHorizontal,
    kVertical
};
struct Traits
{
    Family family;
    bool threeAngles;
    bool full; // pivot and sprite handling
};
// Even kinds handle pivots, odd ones are the simple forms. Examples: kQuadFacing3DSimple = 3 gives
// family 1, three angles, simple; kQuadVelocity = 10 gives (10 - 6) / 2 = 2; kQuadVertical = 16
// gives 3 + (16 - 12) / 2 = 5.
Traits TraitsOf(QuadWriterKind kind)
{
    const bool full = kind % 2 == 0;
    if (kind < kQuadBillboard)
        return {Family(kind / 2), true, full};
    if (kind < kQuadStretched)
        return {Family((kind - kQuadBillboard) / 2), false, full};
    return {Family(kStretched + (kind - kQuadStretched) / 2), false, full};
}

// Four floats per column with the fourth left out. Column 3 is the translation, which for the
// camera matrix is the camera's position.
Vector3f Column(const float* m, int c)
{
    return Vector3f(m[4 * c], m[4 * c + 1], m[4 * c + 2]);
}
// The threshold applies to the squared length, so vectors up to about 1e-15 long take the fallback
// and the division never sees zero.
Vector3f NormalizeOr(const Vector3f& a, const Vector3f& fallback)
{
    const float sq = Dot(a, a);
    return sq <= 1e-30f ? fallback : a * (1.0f / std::sqrt(sq));
}
// Multiplies by the 3 x 3 matrix whose columns are the frame vectors. No translation is added, so
// points need it separately and directions do not.
Vector3f InFrame(const Vector3f frame[3], const Vector3f& local)
{
    return frame[0] * local.x + frame[1] * local.y + frame[2] * local.z;
}

// Indexed by row first, unlike the column-major float arrays that Column reads.
struct M3
{
    float m[3][3]; // [row][column]
};
M3 Product(const M3& a, const M3& b)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}
// The right-handed turn by the angle whose sine and cosine are given, about axis 0, 1 or 2.
M3 Turn(int axis, float s, float c)
{
    M3 r{};
    // Taking the next two axes cyclically keeps the sign right for each axis. About y, a is z and
    // b is x, so +s lands in row x, column z, as a right-handed turn needs.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    r.m[axis][axis] = 1.0f;
    r.m[a][a] = c, r.m[a][b] = -s;
    r.m[b][a] = s, r.m[b][b] = c;
    return r;
}

size_t ParticleAt(const QuadWriterArgs& args, size_t slot)
{
    return args.scratch.sortPairs != nullptr ? args.scratch.sortPairs[slot].index : slot;
}
// The half-extent factor within the size limits at the particle's depth; 0 for a lived-out one.
float LimitFactor(const ParticleGeometryParams& params, const Vector3f& p, float sizeX, float sizeY, float age)
{
    // The depth is measured from the position in simulation space, before the simulation matrix
    // and any shadow bias are applied.
    const float d = params.depthRow[3] + (params.depthRow[2] * p.z + (params.depthRow[0] * p.x + params.depthRow[1] * p.y));
    const float minLimit = params.orthographicSizeLimits[0] + d * params.perspectiveSizeLimits[0];
    const float maxLimit = d * params.perspectiveSizeLimits[1] + params.orthographicSizeLimits[1];
    // The floor keeps the division at the end finite for a particle of size 0.
    const float m = std::max(std::max(sizeX, sizeY), 1e-6f);
    // A negative minimum switches the quad off, while a negative maximum on the next line leaves
    // the size alone. The maximum is applied last, so it wins when the two limits contradict each
    // other.
    const float lo = minLimit >= 0.0f ? std::max(m, minLimit) * 0.5f : 0.0f;
    const float hi = maxLimit >= 0.0f ? std::min(lo, maxLimit * 0.5f) : lo;
    return 100.0f > age ? hi / m : 0.0f;
}

// The particle's own and its animated velocity are added first, then the speed modifier scales the
// sum, so it slows animated motion too.
Vector3f TotalVelocity(const ParticleSystemParticles& ps, size_t i)
{
    const float modifier = ps.m_UsesSpeedModifier ? ps.m_SpeedModifier[i] : 1.0f;
    return Vector3f(ps.m_Velocity[0][i] + ps.m_AnimatedVelocity[0][i],
                    ps.m_Velocity[1][i] + ps.m_AnimatedVelocity[1][i],
                    ps.m_Velocity[2][i] + ps.m_AnimatedVelocity[2][i]) *
           modifier;
}

// The four corner positions of the particle at output position slot (the sorted order when
// sorting) as the writer of kind places them, without texture-sheet sprites.
void ReferenceQuadCorners(QuadWriterKind kind, const QuadWriterArgs& args, size_t slot, float out[4][3])
{
    const Traits traits = TraitsOf(kind);
    const ParticleGeometryParams& params = args.params;
    const ParticleRendererSettings& settings = args.settings;
    const ParticleSystemParticles& ps = args.particles;
    const size_t i = ParticleAt(args, slot);
    const float* cm = params.cameraMatrix.m_Data;
    const float* sm = params.simulationMatrix.m_Data;
    const Vector3f position(ps.m_Position[0][i], ps.m_Position[1][i], ps.m_Position[2][i]);
    const ParticleSystemParticles::FloatArray* set = ps.m_UsesCurrentSize ? ps.m_CurrentSize : ps.m_StartSize;
    const float sizeX = set[0][i];
    // Without per-axis sizes the y array is ignored and x serves both sides, which keeps the quad
    // square.
    const float sizeY = ps.m_Uses3DSize ? set[1][i] : sizeX;
    const float bias = (params.geometryFlags & kGeometryForShadowCasters) != 0 ? settings.shadowBias : 0.0f;
    const Vector3f simulation[3] = {Column(sm, 0), Column(sm, 1), Column(sm, 2)};
    const Vector3f world = InFrame(simulation, position) + Column(sm, 3);
    const Vector3f camera[4] = {Column(cm, 0), Column(cm, 1), Column(cm, 2), Column(cm, 3)};
    // The bias shifts along the camera's third column in proportion to the unlimited x size. It
    // comes before the frames are built, so a facing quad aims from the shifted centre.
    const Vector3f centre = world + camera[2] * (bias * sizeX);
    const float factor = LimitFactor(params, position, sizeX, sizeY, ps.m_AgePercent[i]);
    const int32_t alignment = settings.renderAlignment;
    const bool localSimulation = (params.geometryFlags & kGeometryLocalSimulation) != 0;
    Vector3f scale = params.systemScale;
    Vector3f corners[4];

    if (traits.family == kFixed || traits.family == kFacing || traits.family == kVelocity)
    {
        Vector3f q(0, 0, 0);
        if (traits.full)
            q = Vector3f(settings.pivot.x * sizeX, settings.pivot.y * sizeY, settings.pivot.z * sizeX);
        Vector3f frame[3];
        if (traits.family == kFixed)
        {
            // The simulation matrix's columns may already carry a scale, so the system scale must
            // not be multiplied in a second time.
            if (alignment == kParticleAlignLocal && localSimulation)
                scale = Vector3f(1, 1, 1);
            if (alignment == kParticleAlignWorld)
                frame[0] = kVector3AxisX, frame[1] = kVector3AxisY, frame[2] = kVector3AxisZ;
            else if (alignment == kParticleAlignLocal && localSimulation)
                frame[0] = simulation[0], frame[1] = simulation[1], frame[2] = simulation[2];
            else if (alignment == kParticleAlignLocal)
            {
                Matrix4x4f r;
                QuaternionToMatrix(params.systemRotation, r);
                frame[0] = Column(r.m_Data, 0), frame[1] = Column(r.m_Data, 1), frame[2] = Column(r.m_Data, 2);
            }
            else
                frame[0] = camera[0], frame[1] = camera[1], frame[2] = camera[2];
        }
        else if (traits.family == kFacing)
        {
            // Depth runs from the camera to the particle. It is normalised first and right second,
            // so up, their cross product, has unit length without another root.
            frame[2] = NormalizeOr(centre - camera[3], kVector3AxisZ);
            frame[0] = NormalizeOr(Cross(camera[1], frame[2]), kVector3AxisX);
            frame[1] = Cross(frame[2], frame[0]);
        }
        else
        {
            const Vector3f v = TotalVelocity(ps, i);
            frame[2] = NormalizeOr(InFrame(simulation, v), kVector3AxisZ);
            // Right is the velocity turned a quarter about the simulation's z axis. A velocity
            // along that axis makes it zero, and the x axis steps in.
            frame[0] = NormalizeOr(InFrame(simulation, Vector3f(-v.y, v.x, 0)), kVector3AxisX);
            frame[1] = Cross(frame[2], frame[0]);
        }
        // The fixed frame is scaled component by component, the per-particle frames axis by axis.
        for (int k = 0; k < 3; ++k)
            frame[k] = traits.family == kFixed ? Scale(frame[k], scale) : frame[k] * scale[k];
        const bool rollable =
            traits.family != kVelocity && !settings.allowRoll && (alignment == kParticleAlignView || alignment == kParticleAlignFacing);
        const float roll = rollable ? ComputeCameraRollAngle(params.cameraRotation) : 0.0f;
        // A three-angle writer still runs when the particles have a single angle; x and y then
        // count as zero and their arrays are not read.
        const bool three = traits.threeAngles && ps.m_Uses3DRotation;
        const float angles[3] = {three ? ps.m_Rotation[0][i] : 0.0f, three ? ps.m_Rotation[1][i] : 0.0f, ps.m_Rotation[2][i] + roll};
        M3 rotation;
        if (traits.threeAngles)
        {
            float sn[3], cs[3];
            for (int k = 0; k < 3; ++k)
                FastSinCosScalar(-angles[k], sn[k], cs[k]);
            // The z turn acts first, then x, then y. The angles were negated beforehand, which
            // gives the same sense of rotation as the one-angle branch.
            rotation = Product(Turn(1, sn[1], cs[1]), Product(Turn(0, sn[0], cs[0]), Turn(2, sn[2], cs[2])));
        }
        else
        {
            float sn, cs;
            FastSinCosScalar(angles[2], sn, cs);
            rotation = Turn(2, -sn, cs);
        }
        const float hx = sizeX * factor, hy = sizeY * factor;
        const float xs[4] = {q.x - hx, q.x + hx, q.x + hx, q.x - hx};
        const float ys[4] = {q.y + hy, q.y + hy, q.y - hy, q.y - hy};
        for (int k = 0; k < 4; ++k)
        {
            const float local[3] = {xs[k], ys[k], q.z};
            Vector3f turned;
            for (int row = 0; row < 3; ++row)
                turned[row] = rotation.m[row][0] * local[0] + rotation.m[row][1] * local[1] + rotation.m[row][2] * local[2];
            corners[k] = centre + InFrame(frame, turned);
        }
    }
    else if (traits.family == kStretched)
    {
        const float hw = sizeX * factor;
        const Vector3f v = TotalVelocity(ps, i);
        const float* vm = params.viewMatrix.m_Data;
        const Vector3f view[3] = {Column(vm, 0), Column(vm, 1), Column(vm, 2)};
        // Both velocities are compared in view space: the particle's is carried there through the
        // simulation and view matrices, and the camera's is subtracted as it stands.
        const Vector3f relative = InFrame(view, InFrame(simulation, v)) - params.cameraVelocity * (settings.cameraVelocityScale * scale.x);
        // The stretch length's reciprocal: the square root estimate with its bias correction.
        const float sq = Dot(relative, relative);
        const float inv = sq <= 1e-30f ? 0.0f : _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(sq))) * 1.0019569f;
        const Matrix4x4f inverse = ParticleAffineInverse(params.cameraMatrix);
        const Vector3f back[3] = {Column(inverse.m_Data, 0), Column(inverse.m_Data, 1), Column(inverse.m_Data, 2)};
        // Head and tail are positions relative to the camera, in its own axes. The eye is then the
        // origin, which the side vector below depends on.
        Vector3f head = InFrame(back, centre - camera[3]);
        // Multiplying by inv makes the direction unit length, so pivot y slides the quad along its
        // stretch by a distance that does not grow with speed.
        if (traits.full)
            head = head + relative * (sizeY * 2 * settings.pivot.y * scale.y * inv);
        // The stretch has two parts: velocityScale times the velocity, which grows with speed, and
        // a length from lengthScale and the y size, which does not.
        Vector3f tail = head - relative * (settings.velocityScale + settings.lengthScale * scale.x * sizeY * inv);
        // The x and y parts of tail x head, a normal of the plane through the eye, head and tail,
        // so the width lies across the streak as seen on screen. For head (0, 0, -5) and tail (0,
        // -2, -5) it is (10, 0). It vanishes when both lie on one line through the eye.
        Vector3f side(head.z * tail.y - head.y * tail.z, head.x * tail.z - head.z * tail.x, 0);
        const float length = std::sqrt(side.x * side.x + side.y * side.y);
        side = length * length <= 1e-30f ? kVector3Zero : side * (hw / length);
        if (traits.full)
        {
            const Vector3f shift = side * (2 * settings.pivot.x * scale.x);
            head = head + shift, tail = tail + shift;
        }
        const Vector3f h = InFrame(camera, head) + camera[3];
        const Vector3f t = InFrame(camera, tail) + camera[3];
        const Vector3f w = Scale(InFrame(camera, side), scale);
        corners[0] = h + w, corners[1] = t + w, corners[2] = t - w, corners[3] = h - w;
    }
    else
    {
        const bool horizontal = traits.family == kHorizontal;
        const float hx = sizeX * factor, hy = sizeY * factor;
        const float angle = ps.m_Rotation[2][i];
        float s45, c45, s0, c0;
        // The extra 45 degrees put the corners on the diagonals of the axis pair. At angle 0 and
        // half extents 0.5 each axis contributes 0.5 x 0.7071 = 0.3536, so a corner is 0.5 from
        // the centre.
        FastSinCosScalar(angle + 0.7853982f, s45, c45);
        FastSinCosScalar(angle, s0, c0);
        const Vector3f a1 = params.axisA, a2 = params.axisB;
        const auto toWorld = [&](const Vector3f& a) { return Scale(InFrame(camera, a), scale); };
        const Vector3f x = toWorld(a1 * (c45 * hx) + a2 * (s45 * hy));
        const Vector3f y = toWorld(a2 * (c45 * hy) - a1 * (s45 * hx));
        Vector3f pivot(0, 0, 0);
        if (traits.full)
        {
            // The pivot uses the unlimited sizes, so size limits shrink the quad without moving
            // it. The horizontal form turns pivot y and z by the particle's angle and leaves x;
            // the vertical form turns x and y and leaves z.
            const float fromX = settings.pivot.x * sizeX, fromY = settings.pivot.y * sizeY;
            const float bA = settings.pivot.z * sizeX;
            pivot = horizontal ? toWorld(Vector3f(fromX, c0 * bA - s0 * fromY, c0 * fromY + s0 * bA))
                               : toWorld(Vector3f(c0 * fromX + s0 * fromY, c0 * fromY - s0 * fromX, bA));
        }
        const Vector3f base = centre + pivot;
        // Opposite corners mirror each other about the base, so two diagonals describe the whole
        // quad.
        corners[0] = base + x, corners[1] = base + y, corners[2] = base - x, corners[3] = base - y;
    }
    for (int k = 0; k < 4; ++k)
        out[k][0] = corners[k].x, out[k][1] = corners[k].y, out[k][2] = corners[k].z;
}

TEST(ParticleQuadWriters, EveryWriterMatchesItsScalarReference)
{
    // Sorted, rotated, sized per axis, moving particles seen by a turned and rolled camera.
    Fixture f(7);
    f.particles.m_Uses3DSize = true;
    f.particles.m_Uses3DRotation = true;
    // Fills eight elements for seven particles, because the second batch reads the eighth.
    for (size_t i = 0; i < 8; ++i)
    {
        const float t = float(i);
        f.particles.m_Position[0][i] = 0.3f * t - 1.0f, f.particles.m_Position[1][i] = 0.2f * t, f.particles.m_Position[2][i] = -4.0f - 0.1f * t;
        f.particles.m_Velocity[0][i] = 0.5f - 0.1f * t, f.particles.m_Velocity[1][i] = 1.0f, f.particles.m_Velocity[2][i] = 0.25f * t;
        f.particles.m_Rotation[0][i] = 0.1f * t, f.particles.m_Rotation[1][i] = -0.2f * t, f.particles.m_Rotation[2][i] = 0.7f * t;
        f.particles.m_StartSize[0][i] = 0.5f + 0.1f * t, f.particles.m_StartSize[1][i] = 1.0f - 0.05f * t;
    }
    // Reverses the order, so slot 0 draws element 7 and slot 6 draws element 1. A writer that
    // ignored the pairs would put its quads in the wrong slots.
    for (uint32_t i = 0; i < 8; ++i)
        f.pairs.push_back(ParticleSortPair{(7 - i) % 8, float(i)});
    f.settings.pivot = Vector3f(0.2f, -0.1f, 0.3f);
    f.settings.allowRoll = false;
    f.settings.lengthScale = 1.5f;
    f.settings.velocityScale = 0.25f;
    // Set apart from the camera matrix on purpose: the frame's axes come from the matrix below and
    // the roll from this rotation, so a mix-up of the two changes the corners.
    f.params.cameraRotation = AxisAngle(0, 0, 1, 0.3f);
    const Matrix4x4f camera = Pose(Vector3f(0.5f, 0.25f, 1), AxisAngle(0.6f, 0.8f, 0, 0.4f), Vector3f(1, 1, 1));
    f.params.cameraMatrix = camera;
    // Must stay the inverse of the camera matrix. The stretched reference uses this for velocities
    // and inverts the camera matrix itself for positions, and the two have to describe the same
    // view.
    f.params.viewMatrix = ParticleAffineInverse(camera);
    f.params.systemScale = Vector3f(1.5f, 1, 0.5f);
    f.params.simulationMatrix = Pose(Vector3f(0, 1, 0), AxisAngle(0, 1, 0, 0.2f), Vector3f(1, 1, 1));
    f.params.axisA = Vector3f(-1, 0, 0);
    f.params.axisB = Vector3f(0, 0.6f, 0.8f);
    for (int32_t alignment : {kParticleAlignView, kParticleAlignWorld, kParticleAlignLocal, kParticleAlignFacing})
        for (int32_t k = 0; k < kQuadWriterKindCount; ++k)
        {
            SCOPED_TRACE(testing::Message() << "writer " << k << " alignment " << alignment);
            f.settings.renderAlignment = alignment;
            // Taken anew for each combination, which also zeroes the output, so a writer that
            // skips a quad cannot pass on its predecessor's vertices.
            const QuadWriterArgs args = f.Args();
            WriteQuads(QuadWriterKind(k), args);
            // Stops at the seven real slots; the eighth quad is batch filler and is not compared.
            for (size_t slot = 0; slot < 7; ++slot)
            {
                float corners[4][3];
                ReferenceQuadCorners(QuadWriterKind(k), args, slot, corners);
                for (int c = 0; c < 4; ++c)
                    ExpectNear(Vector3f(corners[c][0], corners[c][1], corners[c][2]), f.Corner(slot, c), 5e-4f);
            }
        }
}
} // namespace
