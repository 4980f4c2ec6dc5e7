/*
 * Builds the vertices of line strips by running the line-building templates with SSE arithmetic.
 * FastLineMath supplies the vector, root, angle and matrix operations, and the functions of the
 * namespace pass it as the template argument, so whole lines, prepared points and single vertices
 * share the same arithmetic. Vertices are written through a caller's cursor, which the
 * single-vertex writers move forward for the next call.
 */
#include "Runtime/Graphics/LineBuilder.h"

#include <smmintrin.h>
#include "Runtime/Graphics/Internal/LineBuilderCore.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace
{
// Four-wide points, estimated reciprocal roots refined by Newton steps, polynomial angles.
struct FastLineMath
{
    typedef __m128 V;

    // Loads and stores need no alignment but touch four floats, so a three-float point needs a
    // readable and writable fourth.
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    // The mask 0xF1 multiplies all four lanes and puts the sum in lane 0. The fourth lanes count
    // too, so for a three-component product one of them must be 0.
    static float Dot(V a, V b) { return _mm_cvtss_f32(_mm_dp_ps(a, b, 0xF1)); }
    static float Sqrt(float x) { return _mm_cvtss_f32(simd::Sqrt(_mm_set_ss(x))); }
    static float InvSqrt(float x) { return _mm_cvtss_f32(simd::ReciprocalSqrt(_mm_set_ss(x))); }

    // The angle is reduced by its nearest whole number of turns, then folded into [-pi/2, pi/2]
    // where odd and even polynomials of degree 11 and 12 hold to about 1e-7.
    static void SinCos(float angle, float& sine, float& cosine)
    {
        constexpr float kTwoPi = 6.28318530717959f;
        constexpr float kHalfPi = 1.57079632679490f;
        constexpr float kPi = 3.14159265358979f;
        // Adding half a turn's count with the angle's sign before the truncating cast rounds to
        // the nearest turn. For an angle of 4 this is int(0.637 + 0.5) = 1, so y = 4 - 6.283 =
        // -2.283. The number of turns has to fit an int32_t.
        float y = angle - kTwoPi * float(int32_t(angle * (1.0f / kTwoPi) + (angle >= 0.0f ? 0.5f : -0.5f)));
        float cosineSign = 1.0f;
        // Mirroring about a quarter turn keeps the sine and negates the cosine. The -2.283 from an
        // angle of 4 becomes -0.858, giving a sine of -0.757 and a cosine of -0.654.
        if (y > kHalfPi)
        {
            y = kPi - y;
            cosineSign = -1.0f;
        }
        else if (y < -kHalfPi)
        {
            y = -kPi - y;
            cosineSign = -1.0f;
        }
        const float y2 = y * y;
        sine =
            y * (1.0f + y2 * (-1.0f / 6.0f + y2 * (1.0f / 120.0f + y2 * (-1.0f / 5040.0f + y2 * (1.0f / 362880.0f + y2 * (-1.0f / 39916800.0f))))));
        cosine = cosineSign *
                 (1.0f + y2 * (-0.5f + y2 * (1.0f / 24.0f + y2 * (-1.0f / 720.0f +
                                                                  y2 * (1.0f / 40320.0f + y2 * (-1.0f / 3628800.0f + y2 * (1.0f / 479001600.0f)))))));
    }

    // A polynomial in the ratio of the smaller to the larger magnitude (within about 1e-5), then
    // the octant and quadrant fix-ups.
    static float Atan2(float y, float x)
    {
        constexpr float kHalfPi = 1.57079632679490f;
        constexpr float kPi = 3.14159265358979f;
        const float ax = std::fabs(x), ay = std::fabs(y);
        const float larger = ax > ay ? ax : ay;
        // Both inputs are 0 here, and the division below would be 0 / 0.
        if (larger == 0.0f)
            return 0.0f;
        const float z = (ax > ay ? ay : ax) / larger;
        const float z2 = z * z;
        float a = z * (0.99997726f + z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
        // The order of the fix-ups matters. For y = 2, x = -1 the ratio 0.5 gives 0.464; the
        // swapped axes make it 1.107, and the negative x then makes it 2.034.
        if (ay > ax)
            a = kHalfPi - a;
        if (x < 0.0f)
            a = kPi - a;
        return y < 0.0f ? -a : a;
    }

    // The matrix is stored by columns, with the translation at m + 12. The result goes through a
    // local array because out has room for three floats; w is dropped without a division.
    static void TransformPoint(const float* m, float x, float y, float z, float out[3])
    {
        const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(x)), _mm_mul_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(y))),
                                    _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(z)), _mm_loadu_ps(m + 12)));
        float lanes[4];
        _mm_storeu_ps(lanes, r);
        out[0] = lanes[0];
        out[1] = lanes[1];
        out[2] = lanes[2];
    }

    static void TransformPoint4(const float* m, float x, float y, float z, float out[4])
    {
        const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(x)), _mm_mul_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(y))),
                                    _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(z)), _mm_loadu_ps(m + 12)));
        _mm_storeu_ps(out, r);
    }
};
}

namespace LineBuilder
{
size_t GetVertexCount(int32_t count, bool loop, int32_t cornerVertices, int32_t capVertices)
{
    const size_t corners = cornerVertices > 0 ? size_t(cornerVertices) : 0;
    if (loop)
    {
        // A loop has count - 1 corners and one more vertex pair to close the strip, and no caps.
        // Five points with 2 corner vertices give 2 * 5 + 2 * 4 * 2 = 26.
        const size_t n = count > 1 ? size_t(count - 1) : 0;
        return 2 * (n + 1) + 2 * n * corners;
    }
    if (count < 2)
        return 0;
    // The check above keeps count - 2 from wrapping as a size_t. The two end points get no corner
    // vertices: 4 points with 2 corner vertices give 8 + 8 = 16, and 3 cap vertices add 12 + 8 for
    // 36.
    size_t vertices = 2 * size_t(count) + 2 * size_t(count - 2) * corners;
    if (capVertices >= 1)
        vertices += 4 * size_t(capVertices) + 8;
    return vertices;
}

void Build(uint8_t*& out, const LineParameters& parameters, const Matrix4x4f& toBuildSpace, const Matrix4x4f& fromBuildSpace,
           const Vector3f* positions, const float* widthFactors, int32_t count, bool loop, float depthBias)
{
    LineBuilderDetail::Build<FastLineMath>(out, parameters, toBuildSpace, fromBuildSpace, positions, widthFactors, count, loop, depthBias);
}

Vector4f PreparePoints(LineBuildScratch& scratch, const Matrix4x4f& toBuildSpace, const Vector3f* positions, float widthMultiplier)
{
    return LineBuilderDetail::PreparePoints<FastLineMath>(scratch, toBuildSpace, positions, widthMultiplier);
}

void WriteVertex(uint8_t*& cursor, const Matrix4x4f& fromBuildSpace, const Vector3f& point, ColorRGBA32 color, float u, float v)
{
    LineBuilderDetail::StripWriter<FastLineMath> writer(cursor, fromBuildSpace, false);
    writer.color = color;
    writer.u = u;
    writer.Emit(point.x, point.y, point.z, v, 0.0f, 0.0f);
    // The writer advances its own cursor, so it must be copied back or the next vertex would
    // overwrite this one.
    cursor = writer.cursor;
}

void WriteVertexLit(uint8_t*& cursor, const Matrix4x4f& fromBuildSpace, const Vector3f& point, ColorRGBA32 color, float u, const float direction[2],
                    float v)
{
    LineBuilderDetail::StripWriter<FastLineMath> writer(cursor, fromBuildSpace, true);
    writer.color = color;
    writer.u = u;
    writer.Emit(point.x, point.y, point.z, v, direction[0], direction[1]);
    cursor = writer.cursor;
}

ColorRGBA32 GradientColor32(const Gradient& gradient, float t)
{
    // The gradient is evaluated four times at once, so t fills all four slots and the first colour
    // is taken.
    const float times[4] = {t, t, t, t};
    ColorRGBA32 colors[4];
    gradient.EvaluateFour(times, colors);
    return colors[0];
}
}
