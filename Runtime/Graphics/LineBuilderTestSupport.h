/*
 * Runs the strip builder's template with plain scalar arithmetic, so a test can build the same
 * line twice and compare the results. ReferenceLineMath supplies the stateless arithmetic, and
 * BuildReferenceLine plugs it in and forwards its arguments unchanged. The caller must size the
 * buffer at out beforehand, as for the fast builder.
 */
#pragma once
// The reference strip builder for tests and the benchmark: the builder's own steps with scalar
// points and the library's sqrt, sin, cos and atan2.
#include <cmath>
#include "Runtime/Graphics/Internal/LineBuilderCore.h"

struct ReferenceLineMath
{
    struct V
    {
        float c[4];
    };

    static V Load(const float* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    static void Store(float* p, V v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v.c[i];
    }
    static V Add(V a, V b) { return V{{a.c[0] + b.c[0], a.c[1] + b.c[1], a.c[2] + b.c[2], a.c[3] + b.c[3]}}; }
    static V Sub(V a, V b) { return V{{a.c[0] - b.c[0], a.c[1] - b.c[1], a.c[2] - b.c[2], a.c[3] - b.c[3]}}; }
    // All four lanes count, so a difference of two points gives a plain 3D dot product only when
    // their fourth lanes are equal.
    static float Dot(V a, V b) { return a.c[0] * b.c[0] + a.c[1] * b.c[1] + a.c[2] * b.c[2] + a.c[3] * b.c[3]; }
    static float Sqrt(float x) { return std::sqrt(x); }
    static float InvSqrt(float x) { return 1.0f / std::sqrt(x); }
    static void SinCos(float angle, float& sine, float& cosine)
    {
        sine = std::sin(angle);
        cosine = std::cos(angle);
    }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    // The matrix is stored by columns, so m[12] to m[14] hold the translation; the fourth row is
    // ignored and nothing is divided by w.
    static void TransformPoint(const float* m, float x, float y, float z, float out[3])
    {
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    }
    // Also evaluates the fourth row, which gives 1 in out[3] for an affine matrix.
    static void TransformPoint4(const float* m, float x, float y, float z, float out[4])
    {
        for (int r = 0; r < 4; ++r)
            out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    }
};

inline void BuildReferenceLine(uint8_t*& out, const LineParameters& parameters, const Matrix4x4f& toBuildSpace, const Matrix4x4f& fromBuildSpace,
                               const Vector3f* positions, const float* widthFactors, int32_t count, bool loop, float depthBias)
{
    LineBuilderDetail::Build<ReferenceLineMath>(out, parameters, toBuildSpace, fromBuildSpace, positions, widthFactors, count, loop, depthBias);
}
